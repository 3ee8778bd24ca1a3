// Paste into the editor and the fields: text, links, and in Markdown
// documents pasted files and images as links.

#include "zand-app/app/app.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/editor/internal.h"
#include "zand-app/editor/link_paste.h"
#include "zand-app/editor/state/navigation_state.h"
#include "zand-app/settings/state/model.h"
#include "zand-editor/document.h"
#include "zand-i18n/format_message.h"
#include "zand-navigation/markdown_fence.h"
#include "zand-platform/utf8.h"
#include "zand-workspace/file_index.h"
#include "zand-workspace/file_tree.h"
#include "zand-workspace/paste_files.h"
#include "zand-workspace/search_results.h"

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

// The folder of a saved document, where pasted files and images go.
std::optional<std::string> document_folder(const editor::Document& doc) {
    if (!doc.path || !doc.path->has_parent_path()) return std::nullopt;
    return doc.path->parent_path().native();
}

bool is_markdown(const editor::Document& doc) {
    return doc.language().id == "markdown";
}

// Whether the document takes a paste; a refusal is said as a notice.
bool takes_paste(App& app, const editor::Document& doc) {
    if (!doc.text_is_interactive()) return false;
    if (std::optional<std::string> refusal = doc.edit_refusal(EditActionKind::Paste)) {
        app.show_notice_owned(std::move(*refusal));
        return false;
    }
    return true;
}

// Links inserted with the one label selected, and the new files made known
// to the tree and to quick open.
void insert_links(App& app, const workspace::MarkdownLinks& links, std::span<const std::string> new_files) {
    app.paste_text_selecting(links.text, links.label_range);
    if (new_files.empty()) return;
    if (app.file_tree) workspace::tree_refresh_path(*app.file_tree, new_files);
    app.refresh_file_index_entry(std::vector<std::string>(new_files.begin(), new_files.end()));
    app.relayout();
}

void paste_file_list(App& app, const std::vector<std::filesystem::path>& list) {
    editor::Document* doc = app.active_document();
    if (!doc || !takes_paste(app, *doc)) return;
    std::vector<std::string> paths;
    paths.reserve(list.size());
    for (const std::filesystem::path& path : list)
        paths.push_back(path.native());
    std::optional<std::string> folder = document_folder(*doc);
    if (!is_markdown(*doc) || !folder) {
        std::string text;
        for (const std::string& path : paths)
            text += (text.empty() ? "" : "\n") + platform::utf8_lossy(path);
        app.apply_edit_action(EditAction::with_text(EditActionKind::Paste, std::move(text)));
        return;
    }
    std::optional<std::string> window_folder;
    if (app.folder) window_folder = app.folder->native();
    auto prepared = workspace::prepare_pasted_paths(*folder, window_folder, paths);
    if (!prepared) {
        std::string name = workspace::file_name_or_empty(prepared.error().path);
        if (name.empty()) name = platform::utf8_lossy(prepared.error().path);
        app.show_error_notice(i18n::format_message_current(
            "editor-paste-copy-failed",
            i18n::MessageArgs().set("name", name).set("error", prepared.error().error.text())));
        return;
    }
    // The images copied beside the document are the new files.
    std::vector<std::string> copies;
    for (size_t i = 0; i < paths.size(); ++i)
        if ((*prepared)[i] != paths[i]) copies.push_back((*prepared)[i]);
    insert_links(app, workspace::markdown_image_link(*folder, window_folder, *prepared), copies);
}

void paste_image(App& app, std::string_view png) {
    editor::Document* doc = app.active_document();
    if (!doc || !is_markdown(*doc)) {
        app.show_notice_owned(i18n::format_message_current("editor-paste-image-markdown-only"));
        return;
    }
    std::optional<std::string> folder = document_folder(*doc);
    if (!folder) {
        app.show_notice_owned(i18n::format_message_current("editor-paste-image-save-first"));
        return;
    }
    if (!takes_paste(app, *doc)) return;
    auto saved = workspace::save_clipboard_image(
        *folder, std::span(reinterpret_cast<const uint8_t*>(png.data()), png.size()));
    if (!saved) {
        app.show_error_notice(i18n::format_message_current(
            "editor-paste-image-save-failed", i18n::MessageArgs().set("error", saved.error().text())));
        return;
    }
    std::optional<std::string> window_folder;
    if (app.folder) window_folder = app.folder->native();
    std::string path = std::move(*saved);
    insert_links(app, workspace::markdown_image_link(*folder, window_folder, std::span(&path, 1)),
                 std::span(&path, 1));
}

void paste_into_editor(App& app) {
    // A file list first, then text, then an image.
    if (auto list = clipboard_file_list(app); list && !list->empty()) {
        paste_file_list(app, *list);
        return;
    }
    std::optional<std::string> text = app.read_clipboard();
    if (!text || text->empty()) {
        if (std::optional<std::string> png = app.clipboard_png()) paste_image(app, *png);
        return;
    }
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
    app.restart_caret_blink();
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
    restart_caret_blink();
    needs_redraw = true;
}

} // namespace zand::app
