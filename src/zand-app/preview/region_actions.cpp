// What a click on one of the Markdown preview's regions does: copy a code
// block, flip a task box in the source, edit a table, open or close a
// details block, jump to an anchor, or follow a link.

#include "zand-app/app/app.h"
#include "zand-app/preview/internal.h"
#include "zand-app/preview/preview_links.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-editor/document.h"
#include "zand-editor/edit_action.h"
#include "zand-i18n/format_message.h"

#include <charconv>
#include <string>
#include <string_view>

namespace zand::app {

namespace {

// The rest of `action` after the mark and `name`, when it starts so.
std::optional<std::string_view> internal_action(std::string_view action, std::string_view name) {
    if (action.empty() || action.front() != PREVIEW_ACTION_MARK) return std::nullopt;
    action.remove_prefix(1);
    if (!action.starts_with(name)) return std::nullopt;
    return action.substr(name.size());
}

// A whole unsigned number in `base` with an optional leading "+"; signs
// alone, other characters and values past 64 bits give none.
std::optional<uint64_t> action_number(std::string_view text, int base) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Flips the task box whose "[" stands at byte `offset` of the active
// document, as one undo step, leaving every selection where it was.
void flip_task_box(App& app, uint64_t offset) {
    editor::Document* doc = app.active_document();
    if (!doc || !doc->text().rope()) return;
    const platform::Rope& rope = *doc->text().rope();
    const uint64_t len = rope.len_bytes();
    // The text may have changed since the box was drawn.
    if (offset >= len) return;
    const std::string box = rope.slice_bytes(offset, std::min(offset + 3, len));
    if (box != "[ ]" && box != "[x]" && box != "[X]") return;
    const std::string mark = box == "[ ]" ? "x" : " ";

    const editor::SelectionSet saved = doc->selection_snapshot();
    doc->commit_pending_selection();
    const uint64_t middle = rope.byte_to_char(offset) + 1;
    const editor::Selection target{middle, middle + 1};
    doc->set_selections(std::span(&target, 1), 0);
    app.apply_edit_action(editor::EditAction::with_text(editor::EditActionKind::InsertText, mark));
    doc->set_selections(saved.selections, saved.primary);

    MarkdownPreviewState& md = app.previews->markdown_preview;
    if (md.edited_from_preview != doc->id) {
        md.edited_from_preview.reset();
        md.task_scroll.reset();
        if (std::optional<uint64_t> caret = caret_byte_offset(app))
            md.task_scroll = PreviewTaskScroll{doc->id, *caret, doc->version()};
    }
    app.needs_redraw = true;
}

void toggle_details(MarkdownPreviewState& md, std::string_view action, std::string_view id) {
    if (std::optional<uint64_t> hash = action_number(id, 16))
        if (!md.open_details.erase(*hash)) md.open_details.insert(*hash);
    // Kept even when malformed: the painter compares it with the summary.
    md.last_details_action = std::string(action);
}

} // namespace

void App::markdown_preview_click(uint64_t region) {
    MarkdownPreviewState& md = previews->markdown_preview;
    if (region >= md.regions.size()) return;
    // The action may edit the document, which leads to new regions.
    const std::string action = md.regions[size_t(region)].action;

    if (action == copy_action()) {
        if (!md.copy_text) return;
        set_clipboard_text(*md.copy_text);
        show_notice(i18n::format_message_current("preview-markdown-code-copied"));
        return;
    }
    if (std::optional<std::string_view> name = internal_action(action, "table:")) {
        if (!name->empty()) edit_markdown_table(*name);
        return;
    }
    if (std::optional<std::string_view> offset = internal_action(action, "task:")) {
        if (std::optional<uint64_t> at = action_number(*offset, 10)) flip_task_box(*this, *at);
        return;
    }
    if (std::optional<std::string_view> id = internal_action(action, "details:")) {
        toggle_details(md, action, *id);
        needs_redraw = true;
        return;
    }
    // Any other internal action is one this version does not know.
    if (action.starts_with(PREVIEW_ACTION_MARK)) return;
    if (action.starts_with('#')) {
        if (std::optional<float> y = jump_to_preview_anchor(std::string_view(action).substr(1)))
            scroll_markdown_preview(*y);
        else
            show_notice(i18n::format_message_current("preview-markdown-heading-not-found"));
        return;
    }
    follow_preview_link(*this, action);
}

} // namespace zand::app
