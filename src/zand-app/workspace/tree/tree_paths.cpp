// Paths for the file commands: the path a command applies to, paths and
// code references put on the clipboard, and a path relative to the folder.

#include "zand-app/app/app.h"
#include "zand-app/workspace/internal.h"
#include "zand-app/workspace/state/search_panel.h"
#include "zand-config/app_state.h"
#include "zand-editor/document.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/path_components.h"
#include "zand-platform/utf8.h"
#include "zand-workspace/file_tree.h"

#include <algorithm>

namespace zand::app {

// Gives nullopt when no folder is open, for the folder itself and for paths outside it, so a
// returned path names something inside.
std::optional<std::string> workspace_relative_path(const App& app, const std::filesystem::path& path) {
    if (!app.file_tree) return std::nullopt;
    const std::string& root = app.file_tree->root;
    if (platform::paths_equal(path.native(), root) || !platform::path_starts_with(path.native(), root))
        return std::nullopt;
    std::vector<std::string_view> parts = platform::path_components(path.native());
    // Both paths are split the same way, so skipping as many parts as the root has leaves the
    // rest: root "/w/app" and path "/w/app/src/a.c" give "src/a.c".
    const size_t skip = platform::path_components(root).size();
    std::string relative;
    for (size_t i = skip; i < parts.size(); ++i) {
        if (!relative.empty()) relative += '/';
        // Bytes that are not valid UTF-8 are replaced, so the result is text to show or copy and
        // may not lead back to the file.
        platform::utf8_lossy_append(relative, parts[i]);
    }
    return relative;
}

void App::copy_paths(std::span<const std::filesystem::path> paths, bool relative) {
    std::vector<std::string> texts;
    for (const std::filesystem::path& path : paths) {
        if (!relative) {
            texts.push_back(platform::utf8_lossy(path.native()));
        } else if (std::optional<std::string> inside = workspace_relative_path(*this, path)) {
            // Paths outside the folder have no relative form and are left out.
            texts.push_back(std::move(*inside));
        }
    }
    // With nothing to copy, the clipboard keeps what it had and no notice appears.
    if (texts.empty()) return;
    std::string text;
    for (const std::string& one : texts)
        text += (text.empty() ? "" : "\n") + one;
    // Only a copy that reached the clipboard is reported.
    if (set_clipboard_text(std::move(text)))
        show_notice_owned(
            i18n::format_message_current(relative ? "menu-copied-relative-path" : "menu-copied-path"));
}

// Builds "path:line" or "path:first-last" from the primary selection. A document without a path
// has nothing to refer to and gets a notice instead.
void App::copy_reference(bool absolute) {
    const editor::Document* doc = active_document();
    if (!doc) return;
    if (!doc->path) {
        show_notice_owned(i18n::format_message_current("menu-copy-reference-unsaved"));
        return;
    }
    // The head lies before the anchor when the selection was made backwards, so the two are put in
    // order first.
    const uint64_t lower = std::min(doc->primary_anchor, doc->primary_head);
    const uint64_t upper = std::max(doc->primary_anchor, doc->primary_head);
    const uint64_t first = doc->text().char_to_line(lower);
    uint64_t last = doc->text().char_to_line(upper);
    // A selection ending at the very start of a line does not take that line.
    if (last > first && doc->text().line_to_char(last) == upper) --last;

    // A file outside the open folder has no relative form, so its full path is used even when a
    // relative one was asked for.
    std::optional<std::string> shown = absolute ? std::nullopt : workspace_relative_path(*this, *doc->path);
    std::string reference = shown ? std::move(*shown) : platform::utf8_lossy(doc->path->native());
    // Lines count from 0 in the document and from 1 in the reference. A selection from line index
    // 2 to the very start of index 4 has `last` lowered to 3 and gives ":3-4"; a bare caret on
    // index 2 gives ":3".
    reference += ':' + std::to_string(first + 1);
    if (last > first) reference += '-' + std::to_string(last + 1);

    // Worded before the reference is moved to the clipboard, but shown only if the clipboard took
    // it.
    std::string notice = i18n::format_message_current("menu-copied-reference",
                                                      i18n::MessageArgs().set("reference", reference));
    if (set_clipboard_text(std::move(reference))) show_notice_owned(std::move(notice));
}

// Focus alone decides the source. A tree or result list with nothing selected gives nullopt and
// does not fall back to the open document, so a command cannot act on a file the user is not
// pointing at.
std::optional<std::filesystem::path> App::focused_item_path() const {
    if (focus == Focus::FileTree) {
        // The cursor is a row number and is checked against the current row count before use.
        if (!file_tree || !file_tree->cursor || *file_tree->cursor >= file_tree->rows.size())
            return std::nullopt;
        return std::filesystem::path(file_tree->rows[*file_tree->cursor].path());
    }
    if (focus == Focus::SearchResults) {
        if (!search_panel.selection) return std::nullopt;
        return std::filesystem::path(search_panel.selection->path);
    }
    const editor::Document* doc = active_document();
    if (!doc || !doc->path) return std::nullopt;
    return *doc->path;
}

} // namespace zand::app
