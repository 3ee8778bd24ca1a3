// Paste into the editor and the fields.

#include "zand-app/app/app.h"
#include "zand-app/editor/link_paste.h"
#include "zand-navigation/markdown_fence.h"
#include "zand-platform/utf8.h"

#include <algorithm>

namespace zand::app {

namespace {

using editor::EditAction;
using editor::EditActionKind;

// The Markdown link that replaces the selected text when a link is pasted
// over it; none where a plain paste is wanted: outside Markdown, at several
// cursors, over text that spans lines, is code or is a link itself.
std::optional<std::string> link_over_selection(const editor::Document& doc, std::string_view clipboard) {
    if (doc.preview_kind() != editor::PreviewKind::Markdown) return std::nullopt;
    if (doc.selection_snapshot().selections.size() > 1) return std::nullopt;
    const editor::DocumentText& text = doc.text();
    if (text.is_large()) return std::nullopt;
    std::string_view link = trim_white_space(clipboard);
    if (!is_link_text(link)) return std::nullopt;
    editor::Selection s = doc.primary();
    uint64_t start = std::min(s.anchor, s.head), end = std::max(s.anchor, s.head);
    if (start == end) return std::nullopt;
    std::string selected = text.slice_string(start, end);
    if (selected.find_first_of("\n`") != std::string::npos || is_link_text(selected)) return std::nullopt;
    uint64_t line = text.char_to_line(start);
    if (inside_inline_code(text.slice_string(text.line_to_char(line), start))) return std::nullopt;
    if (const platform::Rope* rope = text.rope(); rope && navigation::markdown_fence_open_after(*rope, line))
        return std::nullopt;
    return markdown_link(selected, link);
}

void paste_into_editor(App& app) {
    // File lists and images on the clipboard come with the documents' own
    // paste; text is all the editor takes here.
    std::optional<std::string> text = app.read_clipboard();
    if (!text || text->empty()) return;
    editor::Document* doc = app.active_document();
    if (doc) {
        if (std::optional<std::string> link = link_over_selection(*doc, *text)) {
            app.apply_edit_action(EditAction::with_text(EditActionKind::InsertText, std::move(*link)));
            return;
        }
    }
    bool all_carets = doc != nullptr;
    if (doc)
        for (const editor::Selection& s : doc->selection_snapshot().selections)
            if (s.anchor != s.head) all_carets = false;
    // Lines this window copied whole go in above the carets' lines again.
    bool whole_lines = all_carets && app.pane.clipboard.whole_line_copy == *text;
    app.apply_edit_action(EditAction::with_text(
        whole_lines ? EditActionKind::PasteLines : EditActionKind::Paste, std::move(*text)));
}

// The focused field; the find bar's two fields while it is shown.
TextField* pasted_field(App& app) {
    if (TextField* field = app.field_of_focus()) return field;
    if (!app.find_bar_visible) return nullptr;
    if (app.focus == Focus::FindField) return &app.find.query;
    if (app.focus == Focus::ReplaceField) return &app.find.replace;
    return nullptr;
}

void paste_into_field(App& app) {
    TextField* field = pasted_field(app);
    if (!field) return;
    std::optional<std::string> text = app.read_clipboard();
    if (!text) return;
    if (field->insert_text(*text)) {
        // Runs the field's live reaction, restarts the caret blink and redraws.
        app.field_changed();
        return;
    }
    app.caret_blink_start = shell::monotonic_now();
    app.caret_visible = true;
    app.needs_redraw = true;
}

} // namespace

void App::paste() {
    switch (focus) {
    case Focus::Editor:
        paste_into_editor(*this);
        break;
    case Focus::FileTree:
        paste_clipboard_as_file();
        break;
    case Focus::Terminal:
        confirm_terminal_paste();
        break;
    case Focus::SearchResults:
    case Focus::SettingsPage:
    case Focus::GitChangeList:
        break;
    default:
        paste_into_field(*this);
        break;
    }
}

void App::paste_text_selecting(std::string text, std::optional<std::pair<uint64_t, uint64_t>> select) {
    uint64_t chars = platform::utf8_char_count(text);
    apply_edit_action(EditAction::with_text(EditActionKind::Paste, std::move(text)));
    editor::Document* doc = active_document();
    if (!select || !doc) return;
    // The text just went in before the caret.
    uint64_t head = doc->primary().head;
    uint64_t start = head >= chars ? head - chars : 0;
    uint64_t len = doc->text().len_chars();
    doc->set_selection(std::min(start + select->first, len), std::min(start + select->second, len));
    doc->primary_goal_column.reset();
    float shown = doc->scroll_y;
    reveal_caret();
    if (doc->scroll_y != shown) animated_scroll_y(shown);
    caret_blink_start = shell::monotonic_now();
    caret_visible = true;
    needs_redraw = true;
}

} // namespace zand::app
