// What a finished run does to its document and what the user is told.

#include "zand-app/app/app.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/app/state/timed_work.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/format/format_save_step.h"
#include "zand-app/format/state/format_state.h"
#include "zand-app/format/internal.h"
#include "zand-app/frame/state/notices.h"
#include "zand-core/diff_apply.h"
#include "zand-editor/document_list.h"
#include "zand-editor/files/indentation.h"
#include "zand-i18n/format_message.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

namespace {

using tools::FormatErrorKind;
using tools::FormatTask;

// The changes as one undoable step, the caret and the first visible line
// carried through them, the view kept where the user was reading.
void apply_format_changes(App& app, editor::Document& doc, std::vector<core::TextChange> changes) {
    // Both floors matter: a line height under 1 would blow up the quotient or divide by zero, and
    // a window lower than one line still counts as showing one row.
    const float rows_shown = std::max(std::floor(app.editor_text_rect().height /
                                                 std::max(app.fonts.editor_line_height, 1.0f)),
                                      1.0f);
    const float old_y = std::isfinite(doc.scroll_y) ? std::max(doc.scroll_y, 0.0f) : 0;
    // The caret's row and the first visible line are measured before the edit, as the old layout
    // cannot be asked afterwards. The three positions come back in the same order: mapped[0] is
    // the anchor, mapped[1] the head and mapped[2] the start of the first visible line.
    const uint64_t len = doc.text().len_chars();
    const uint64_t head = std::min(doc.primary_head, len);
    const uint64_t old_caret_row = doc.visual_position_of_char(head);
    const uint64_t first_line = doc.rows().line_of_row(uint64_t(old_y)).line;
    const uint64_t first_char = doc.text().line_to_char(std::min<uint64_t>(first_line, doc.text().len_lines() - 1));
    const uint64_t positions[] = {std::min(doc.primary_anchor, len), head, first_char};
    std::vector<uint64_t> mapped = core::remap_selections_through_diff(changes, positions);

    core::EditStep step;
    step.primary_before = doc.primary();
    step.primary_after = {mapped[0], mapped[1]};
    step.changes = std::move(changes);
    step.time = core::MonotonicInstant::now();
    // Keeps the step from joining the typing before it, so one undo takes back the formatting
    // alone.
    step.no_merge = true;
    // A refused edit leaves the selection, the indentation and the scroll position as they were.
    if (!doc.apply_edit(std::move(step))) return;
    doc.set_selection(mapped[0], mapped[1]);
    doc.indent_detected = editor::detect_indentation(doc.text());

    const float caret_row = float(old_caret_row);
    float y;
    // A caret that was in view stays at the same height in the window. With old_y 10.5 and the
    // caret going from row 20 to row 23, the view moves to 10.5 - 20 + 23 = 13.5.
    if (caret_row >= std::floor(old_y) && caret_row < old_y + rows_shown) {
        y = old_y - caret_row + float(doc.visual_position_of_char(mapped[1]));
    } else {
        // With the caret out of view, the line that was at the top stays there, along with the
        // part of a row scrolled past: if it now starts at row 12 and old_y was 10.5, y is 12.5.
        const uint64_t line = doc.text().char_to_line(mapped[2]);
        y = float(doc.rows().row_of_line(line)) + (old_y - std::floor(old_y));
    }
    // The new text may be shorter than the old one. With 100 visual rows the view starts at row 98
    // at the latest, and with two or fewer at 0.
    const float last = std::max(float(doc.visual_row_count()) - 2, 0.0f);
    doc.scroll_y = std::clamp(y, 0.0f, last);
}

std::string task_text(FormatTask task) {
    return std::string(tools::task_word(task));
}

} // namespace

void App::on_format_result() {
    // The channel is emptied before any result is handled, as handling one may write files, show
    // notices and start further runs.
    std::vector<FormatJobResult> arrived;
    drain_channel(results.format.receiver, [&](FormatJobResult message) { arrived.push_back(std::move(message)); });
    for (FormatJobResult& message : arrived) {
        // 1. Without its entry the tab was closed: the result is dropped.
        auto at = std::ranges::find(formatting.jobs, message.document, &FormatJobEntry::document);
        if (at == formatting.jobs.end()) continue;
        // Moved out and erased before the result is handled: the next step of a save may start
        // another run for the same document, which may have only one entry, and a growing list
        // would leave the iterator dangling.
        FormatJobEntry entry = std::move(*at);
        formatting.jobs.erase(at);
        const uint64_t id = entry.document;
        needs_redraw = true;
        // 2. A failure.
        if (!message.result) {
            // In a save a failure is just the end of a step: the chain goes on to the write, with
            // a note for some kinds of error. Elsewhere the user gets an error notice.
            if (entry.continue_save)
                continue_save_after_format(*this, entry.task, id,
                                           format_save_step_message(entry.task, message.result.error()));
            else
                report_format_failure(entry.task, id, message.result.error());
            continue;
        }
        // 3-4. Applied only over the very text the tool was given: edits
        // made meanwhile win.
        tools::FormatOutcome& outcome = *message.result;
        auto found = std::ranges::find(documents.documents, id, &editor::Document::id);
        editor::Document* doc = found == documents.documents.end() ? nullptr : &*found;
        const platform::Rope* rope = doc ? doc->text().rope() : nullptr;
        // Also false for a closed document, one not held as a rope and one that is read-only. It
        // stays true when the tool had nothing to change, which is what tells "already clean" from
        // "modified meanwhile" below.
        const bool applied = rope && !doc->readonly_reason() && *rope == entry.text;
        if (applied && !outcome.changes.empty()) {
            apply_format_changes(*this, *doc, std::move(outcome.changes));
            const editor::Document* active = active_document();
            // Only the active tab is on screen; another document needs no new layout now.
            if (active && active->id == id) {
                relayout();
                clamp_active_editor_scroll();
                restart_caret_blink();
            }
        }
        // 5. The message.
        const std::string task = task_text(entry.task);
        // A save shows no notice of its own here; its note joins the one shown after the write. A
        // result that was not applied, or changed nothing, leaves no note, and the save goes on.
        if (entry.continue_save) {
            std::optional<std::string> note;
            if (applied && outcome.changed_lines > 0)
                note = i18n::format_message_current("format-save-note",
                                                    i18n::MessageArgs()
                                                        .set("tool", outcome.tool)
                                                        .set("task", task)
                                                        .set("count", double(outcome.changed_lines)));
            continue_save_after_format(*this, entry.task, id, std::move(note));
            continue;
        }
        // No name means the document is the active tab or is gone, and the texts without a name
        // are used.
        const std::optional<std::string> name = tab_display_name(*this, id);
        i18n::MessageArgs args;
        args.set("task", task).set("tool", outcome.tool).set("count", double(outcome.changed_lines));
        if (name) args.set("name", *name);
        std::string_view text_id;
        if (!applied)
            text_id = name ? "format-modified-during-named" : "format-modified-during";
        else if (outcome.changed_lines > 0)
            text_id = name ? "format-applied-named" : entry.selection ? "format-applied-selection" : "format-applied";
        else if (entry.task == FormatTask::Fix)
            text_id = name ? "format-fix-clean-named" : "format-fix-clean";
        else
            text_id = name ? "format-clean-named" : entry.selection ? "format-clean-selection" : "format-clean";
        show_notice_owned(i18n::format_message_current(text_id, args));
    }
}

// Shows the error first and then, for kinds the user can act on, adds a button to that same
// notice. A cancelled run is passed over in silence.
void App::report_format_failure(FormatTask task, uint64_t id, const tools::FormatError& error) {
    if (error.kind == FormatErrorKind::Cancelled) return;
    const std::optional<std::string> name = tab_display_name(*this, id);
    i18n::MessageArgs args;
    args.set("task", task_text(task)).set("error", error.text());
    if (name) args.set("name", *name);
    const std::string text = i18n::format_message_current(name ? "format-failed-named" : "format-failed", args);
    show_error_notice(text);

    std::optional<NoticeAction> action;
    switch (error.kind) {
    case FormatErrorKind::ToolNotFound:
    case FormatErrorKind::NoneInstalled: {
        std::vector<std::string> names;
        // The missing tool is offered for installation only when the error allows it and names the
        // tool; with no names left the notice gets no button.
        if (error.kind == FormatErrorKind::ToolNotFound && error.install_help && !error.tool.empty())
            names.push_back(error.tool);
        if (error.kind == FormatErrorKind::NoneInstalled) names = error.candidates;
        if (names.empty()) break;
        std::optional<std::string> from;
        const editor::Document* doc = documents.find_by_id(id);
        // The document's folder goes along to the install hint; a document without a path gives
        // none.
        if (doc && doc->path) from = doc->path->parent_path().string();
        action = NoticeAction{NoticeAction::Install{std::move(names), std::move(from)}};
        break;
    }
    case FormatErrorKind::NotConfigured:
        action = NoticeAction{NoticeAction::OpenSettings{}};
        break;
    case FormatErrorKind::ToolFailed:
        action = NoticeAction{NoticeAction::ShowOutput{error.transcript}};
        break;
    default:
        break;
    }
    // An error held back for the window's focus keeps the plain form.
    if (!action || notices.error.text != text) return;
    // The notice is the one set above, so it gets its button and a new expiry counted from now, in
    // place of the plain notice's.
    notices.error.action = std::move(action);
    notices.error.expiry = instant_after(shell::monotonic_now(), Notices::ACTION_ERROR_DURATION);
}

} // namespace zand::app
