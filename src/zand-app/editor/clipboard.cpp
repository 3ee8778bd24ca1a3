// The window's clipboard: text put on it and read from it, and the copy and
// cut of the active tab.

#include "zand-app/app/app.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/editor/internal.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-core/line_ending.h"
#include "zand-editor/document.h"
#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"
#include "zand-shell/clipboard.h"

namespace zand::app {

namespace {

using editor::EditAction;
using editor::EditActionKind;

// The most a copy takes at once.
constexpr uint64_t COPY_LIMIT_BYTES = uint64_t(64) << 20;
constexpr uint64_t COPY_LIMIT_MB = 64;

// What a copy of the text editor collected, and how a cut then removes it.
struct Collected {
    std::string text;
    bool whole_line = false;
    EditAction cut;
};

enum class CollectFailure : uint8_t { TooLarge, ReadFailed };
struct CollectError {
    CollectFailure failure;
    std::string read_error;
};

// The line with its break; the text's last line has none, so the caller adds
// the document's line ending to it. Only the last line: a line before a
// final break also ends at the text's end, but already holds its break.
struct WholeLine {
    uint64_t start = 0, end = 0;
    bool add_break = false;
};
WholeLine whole_line(const editor::DocumentText& text, uint64_t line) {
    auto [start, end] = text.line_char_range(line);
    return {start, end, line + 1 >= text.len_lines()};
}

std::expected<Collected, CollectError> collect_copy(const editor::Document& doc) {
    const editor::DocumentText& text = doc.text();
    const std::string_view ending = core::line_ending_text(doc.line_ending);
    editor::SelectionSet set = doc.selection_snapshot();
    bool all_empty = true;
    for (const editor::Selection& s : set.selections)
        if (s.anchor != s.head) all_empty = false;

    Collected out;
    out.whole_line = all_empty;
    if (all_empty)
        out.cut = EditAction::of(EditActionKind::DeleteLines);
    else if (set.selections.size() > 1)
        out.cut = EditAction::with_text(EditActionKind::InsertText, "");
    else
        out.cut = EditAction::of(EditActionKind::DeleteForward);

    // Byte sizes are summed before anything is read, so that a huge
    // selection is refused without reading it.
    uint64_t total = 0;
    std::optional<uint64_t> previous_line;
    struct Part {
        uint64_t start, end;
        bool add_break;
    };
    std::vector<Part> ranges;
    for (size_t i = 0; i < set.selections.size(); ++i) {
        const editor::Selection& s = set.selections[i];
        uint64_t start = std::min(s.anchor, s.head), end = std::max(s.anchor, s.head);
        bool add_break = false;
        if (all_empty) {
            uint64_t line = text.char_to_line(s.head);
            // A second cursor on the same line adds nothing.
            if (previous_line == line) continue;
            previous_line = line;
            WholeLine whole = whole_line(text, line);
            start = whole.start;
            end = whole.end;
            add_break = whole.add_break;
            if (add_break) total += ending.size();
        } else if (i > 0) {
            total += ending.size();
        }
        auto bytes = text.range_byte_len(start, end);
        if (!bytes) return std::unexpected(CollectError{CollectFailure::ReadFailed, bytes.error().text()});
        total += *bytes;
        if (total > COPY_LIMIT_BYTES) return std::unexpected(CollectError{CollectFailure::TooLarge, {}});
        ranges.push_back({start, end, add_break});
    }
    out.text.reserve(total);
    for (size_t i = 0; i < ranges.size(); ++i) {
        const Part& p = ranges[i];
        if (!all_empty && i > 0) out.text += ending;
        auto part = text.read_range(p.start, p.end);
        if (!part) return std::unexpected(CollectError{CollectFailure::ReadFailed, part.error().text()});
        out.text += *part;
        if (p.add_break) out.text += ending;
    }
    return out;
}

} // namespace

shell::Clipboard* clipboard_handle(const App& app) {
    ClipboardState& clip = app.pane.clipboard;
    if (!clip.handle) {
        if (clip.unavailable || !app.native_window) return nullptr;
        auto made = app.native_window->create_clipboard();
        if (!made) {
            clip.unavailable = true;
            return nullptr;
        }
        clip.handle = std::move(*made);
    }
    return clip.handle.get();
}

bool App::set_clipboard_text(std::string text, bool whole_line) {
    if (whole_line)
        pane.clipboard.whole_line_copy = text;
    else
        pane.clipboard.whole_line_copy.reset();
    shell::Clipboard* clipboard = clipboard_handle(*this);
    return clipboard && clipboard->put_text(text);
}

std::optional<std::string> App::read_clipboard() {
    shell::Clipboard* clipboard = clipboard_handle(*this);
    if (!clipboard) return std::nullopt;
    return clipboard->text();
}

void App::copy_selection(bool cut) {
    // The history tab copies its details pane's selected text, else the
    // selected commit's id. A cut removes nothing from a view that shows.
    // A clipboard that took nothing is no copy: the notice says which.
    const auto copied = [this](std::string text) {
        if (set_clipboard_text(std::move(text)))
            show_notice(ZAND_CACHED_MESSAGE("editor-selection-copied"));
        else
            show_error_notice(i18n::format_message_current("editor-clipboard-unavailable"));
    };
    if (active_tab_shows_history_log()) {
        if (cut) return;
        if (!copy_git_details_selection()) git_log_action(git_log_target(GitLogTargetKind::CommitOid));
        return;
    }
    if (table_preview_active()) {
        if (std::optional<std::string> text = table_selection_text()) copied(std::move(*text));
        return;
    }
    if (preview_takes_input()) {
        if (std::optional<std::string> text = copy_preview_selection(); text && !text->empty())
            copied(std::move(*text));
        return;
    }
    editor::Document* doc = active_document();
    if (!doc || !doc->text_is_interactive()) return;
    auto collected = collect_copy(*doc);
    if (!collected) {
        if (collected.error().failure == CollectFailure::TooLarge)
            show_notice(i18n::format_message_current("editor-selection-too-large-to-copy",
                                                     i18n::MessageArgs().set("size", double(COPY_LIMIT_MB))));
        else
            show_error_notice(std::move(collected.error().read_error));
        return;
    }
    // A cut removes only what the clipboard took, so no text is ever lost.
    bool taken = set_clipboard_text(std::move(collected->text), collected->whole_line);
    if (!cut) return;
    if (!taken) {
        show_error_notice(i18n::format_message_current("editor-clipboard-unavailable"));
        return;
    }
    apply_edit_action(std::move(collected->cut));
}

} // namespace zand::app
