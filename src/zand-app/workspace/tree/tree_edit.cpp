// The file tree's inline name box: the tree tools that open it, a new entry
// or a rename typed into it, and committing what was typed. The box's field
// and error text live in the tree view (which paints them); the rest of the
// box is `tree_commands.edit`.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/workspace/state/tree_commands.h"
#include "zand-config/app_state.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/path_components.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

namespace zand::app {

namespace {

namespace fs = std::filesystem;

// The more-actions menu opens this far below its button.
constexpr float MORE_MENU_GAP = 9;

// One row height beyond the rows themselves stays scrollable. With 9 rows in a panel 4 row heights
// tall, the limit is 6 row heights; content shorter than the panel gives 0, not a negative offset.
float max_tree_scroll(const App& app) {
    float rows = app.file_tree ? float(app.file_tree->rows.size()) : 0.0f;
    return std::max(0.0f, (rows + 1) * TREE_ROW_HEIGHT - app.layout.file_tree.height);
}

// Needed whenever the rows are replaced as a whole: motion begun on the old rows must not play on
// over the new ones.
void drop_fold_animation(App& app) {
    app.tree_view.row_motion.reset();
    app.tree_view.row_animation = {};
}

// The prompt bar and the name box both use Focus::Prompt, so the bar has to go before the box
// opens. Focus moves to the editor only if the bar held it.
void close_prompt_bar(App& app) {
    if (!app.prompt_field) return;
    app.prompt_field.reset();
    if (app.focus == Focus::Prompt) app.focus = Focus::Editor;
}

// Looks through the rows now in the tree, so an entry without a row, such as one under a collapsed
// folder, gives nullopt and the callers give up.
std::optional<size_t> row_of_path(const workspace::FileTree& tree, std::string_view path) {
    for (size_t row = 0; row < tree.rows.size(); ++row)
        if (platform::paths_equal(tree.rows[row].path(), path)) return row;
    return std::nullopt;
}

// Opens the box for a new entry, for a rename, and again after a failed commit. The view's copies
// of row, depth and kind are read from `edit` before it is moved into `tree_commands`.
void install_box(App& app, TextField name, TreeEdit edit) {
    TreeViewState& view = app.tree_view;
    view.name_edit = std::move(name);
    view.name_error.clear();
    if (edit.rename_target) {
        // A rename is drawn in an existing row. A row left here would be taken for a new entry's
        // by `tree_name_edit_row`, which looks at this field first.
        view.new_entry_row.reset();
    } else {
        view.new_entry_row = edit.row;
        view.new_entry_depth = edit.depth;
        view.new_entry_is_folder = !edit.is_file;
    }
    app.tree_commands.edit = std::move(edit);
    app.focus = Focus::Prompt;
}

// A failed attempt puts the box back as it was, with the error under it.
void reopen_with_error(App& app, TextField name, TreeEdit edit, std::string error) {
    install_box(app, std::move(name), std::move(edit));
    // Set after `install_box`, which clears the error text.
    app.tree_view.name_error = std::move(error);
    app.relayout();
    app.needs_redraw = true;
}

// Unicode white space trimmed from both ends, as the model trims a new
// entry's name.
std::string trimmed(std::string_view s) {
    size_t start = 0;
    while (start < s.size()) {
        platform::Utf8Step step = platform::utf8_decode(s, start);
        // A malformed byte stops the trimming and stays in the name. A string of white space alone
        // moves `start` to the end, so the loop below does not run and the result is empty.
        if (!step.valid || !platform::is_white_space(step.cp)) break;
        start += step.len;
    }
    size_t end = s.size();
    while (end > start) {
        size_t len = platform::utf8_prev_len(s, end);
        platform::Utf8Step step = platform::utf8_decode(s, end - len);
        // The character found by stepping back must decode to exactly that many bytes; otherwise
        // the tail is malformed and is kept.
        if (step.len != len || !step.valid || !platform::is_white_space(step.cp)) break;
        end -= len;
    }
    return std::string(s.substr(start, end - start));
}

// A blank name cancels, a failed creation reopens the box with the typed text, and success moves
// focus to the new file or back to the tree.
void commit_new_entry(App& app, TextField name, TreeEdit edit, bool box_had_focus) {
    if (trimmed(name.text).empty()) {
        // Focus returns to the tree only if the box still held it; a commit made after focus went
        // elsewhere must not pull it back.
        if (box_had_focus && !app.prompt_field) app.focus = Focus::FileTree;
        app.relayout();
        app.needs_redraw = true;
        return;
    }
    if (!app.file_tree) {
        app.show_notice_owned(i18n::format_message_current("workspace-open-folder-first"));
        return;
    }
    // Given content makes the entry a file whatever `is_file` says. The content is copied into the
    // call below, so that `edit` is still whole if the box must reopen.
    const bool is_file = edit.is_file || edit.content.has_value();
    platform::ErrorOr<std::string> created = workspace::tree_create_entry(
        *app.file_tree, edit.folder, name.text,
        is_file ? workspace::TreeEntryKind::File : workspace::TreeEntryKind::Folder,
        edit.content.value_or(""));
    if (!created) {
        std::string error = created.error().text();
        reopen_with_error(app, std::move(name), std::move(edit), std::move(error));
        return;
    }
    if (app.file_tree->cursor) app.tree_scroll_row_into_view(*app.file_tree->cursor);
    if (is_file) {
        app.focus = Focus::Editor;
        app.open_path(*created);
    } else {
        app.focus = Focus::FileTree;
    }
    // The index learns of the new top-level path: "a/b/c.txt" adds "a".
    std::string first = trimmed(name.text);
    // Leading slashes are dropped first, or the cut at the next slash would leave nothing:
    // "/a/b.txt" becomes "a/b.txt", then "a". A plain "c.txt" has no slash and stays whole.
    first.erase(0, first.find_first_not_of('/'));
    first = first.substr(0, first.find('/'));
    workspace::refresh_file_index_entry(app.quick_open.index_state,
                                        {{platform::path_join(edit.folder, first)}, false});
    app.relayout();
    app.needs_redraw = true;
}

void finish_rename(App& app) {
    app.focus = Focus::FileTree;
    if (app.file_tree && app.file_tree->cursor) app.tree_scroll_row_into_view(*app.file_tree->cursor);
    app.relayout();
    app.needs_redraw = true;
}

// Checks the typed name, renames on disk, then updates the tree and whatever refers to the old
// path. Each refusal or disk error returns through `reopen_with_error` before the tree is touched.
void commit_rename(App& app, TextField name, TreeEdit edit) {
    // No save may write to the old path once it has moved.
    app.wait_for_saves_in_flight();
    if (!app.file_tree) {
        app.relayout();
        app.needs_redraw = true;
        return;
    }
    workspace::FileTree& tree = *app.file_tree;
    const std::string typed = trimmed(name.text);
    // Unlike a new entry's name, a rename takes a single path component: a slash would move the
    // entry to another folder, and "." or ".." would name a folder that already exists.
    if (typed.empty() || typed == "." || typed == ".." || typed.find('/') != std::string::npos) {
        reopen_with_error(app, std::move(name), std::move(edit),
                          i18n::format_message_current("workspace-tree-invalid-name"));
        return;
    }
    // A copy, because `edit` is moved away when the box reopens while `source` is needed to the
    // end.
    const std::string source = *edit.rename_target;
    // The root itself cannot be renamed here, nor can a path that lies outside it.
    if (platform::paths_equal(source, tree.root) || !platform::path_starts_with(source, tree.root)) {
        reopen_with_error(app, std::move(name), std::move(edit),
                          i18n::format_message_current("workspace-tree-cannot-rename"));
        return;
    }
    std::string_view parent = platform::path_parent(source);
    const std::string target =
        platform::path_join(parent.empty() ? std::string_view(tree.root) : parent, typed);
    // An unchanged name skips the disk and the tree update but still goes through the closing
    // steps, so the box closes without an error.
    if (!platform::paths_equal(target, source)) {
        struct stat st {};
        platform::ErrorOr<void> renamed{};
        // A plain rename would silently replace an existing file, so the target is tested first.
        // `lstat` does not follow links, so even a dangling link counts as a taken name.
        if (::lstat(target.c_str(), &st) == 0) {
            // One file under both names: only the letter case differs on a
            // file system that ignores it.
            if (!workspace::names_equal_ignoring_case(source, target)) {
                reopen_with_error(app, std::move(name), std::move(edit),
                                  i18n::format_message_current("workspace-tree-name-taken"));
                return;
            }
            // Changing "Readme" to "README" can land here on a file system that ignores case,
            // since the new name already finds the old file. The rename then goes by way of a
            // temporary name.
            renamed = workspace::temp_rename_path(source, target);
            // Where both names are links of one file on a file system that
            // keeps letter case, the second step finds them one file and
            // does nothing: the extra link under the temporary name goes.
            const std::string temporary = workspace::temp_rename_temporary(source, ::getpid());
            // Removed only after a successful rename and only when the temporary name and the
            // target are the same file, so the file keeps its name at the target.
            if (renamed && workspace::names_equal_ignoring_case(temporary, target)) ::unlink(temporary.c_str());
        } else if (::rename(source.c_str(), target.c_str()) != 0) {
            // errno has to be read straight after `rename`, before another call can change it.
            renamed = std::unexpected(platform::Error::from_last_errno("rename", source));
        }
        if (!renamed) {
            std::string error = renamed.error().text();
            reopen_with_error(app, std::move(name), std::move(edit), std::move(error));
            return;
        }
        // The tree follows only once the disk rename has succeeded, so a failure leaves its rows
        // showing the old name.
        workspace::tree_rename_path(tree, source, target);
    }
    app.retarget_moved_path(source, target);
    finish_rename(app);
}

} // namespace

// Gives the byte offset where the part before the extension ends, for preselecting it.
// "notes.tar.gz" gives 9, before the last dot; ".gitignore" gives 10, its full length; a folder
// "v1.2" gives 4, as folders have no extension.
size_t tree_base_name_end(std::string_view name, bool is_file) {
    if (!is_file) return name.size();
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return name.size();
    // A dot is one byte, so this is a char boundary already; kept safe for
    // any future separator.
    while (dot > 0 && (uint8_t(name[dot]) & 0xC0) == 0x80)
        --dot;
    return dot;
}

void App::run_tree_tool(TreeTool tool) {
    switch (tool) {
    case TreeTool::NewFile:
    case TreeTool::NewFolder:
        new_tree_entry(tool == TreeTool::NewFile, TextField{}, std::nullopt);
        return;
    case TreeTool::Refresh:
        if (file_tree) {
            workspace::tree_refresh_all(*file_tree);
            drop_fold_animation(*this);
            // The refreshed tree may have fewer rows, which would leave the old offset past the
            // end.
            tree_view.scroll_y = std::min(tree_view.scroll_y, max_tree_scroll(*this));
        }
        // The file index is rebuilt apart from the tree, and only if it has a root. The stale mark
        // is cleared as the new run starts, and an open quick-open list is updated at once.
        if (quick_open.index_state.root) {
            quick_open.index_stale = false;
            start_file_index(*quick_open.index_state.root);
            if (quick_open.visible) update_quick_open_results();
        }
        needs_redraw = true;
        return;
    case TreeTool::CollapseAll:
        if (file_tree) {
            // The root stays expanded, or its top-level entries would vanish too. The rows are
            // derived from this set and must be rebuilt after it changes.
            std::erase_if(file_tree->expanded,
                          [&](const std::string& p) { return !platform::paths_equal(p, file_tree->root); });
            workspace::tree_rebuild_rows(*file_tree);
            drop_fold_animation(*this);
            tree_view.scroll_y = 0;
            tree_view.scroll_x = 0;
        }
        needs_redraw = true;
        return;
    case TreeTool::RevealActive:
        // Checked before focus moves, so without a document the user stays where they were.
        if (!active_document()) {
            show_notice_owned(i18n::format_message_current("workspace-no-open-file"));
            return;
        }
        focus = Focus::FileTree;
        tree_follow_active_tab();
        needs_redraw = true;
        return;
    default:
        return;
    }
}

// Places the box in the selected folder, opens it and scrolls it into view. Nothing is created on
// disk until `commit_tree_edit`. `content`, when given, is held in the edit and written to the new
// file then.
void App::new_tree_entry(bool is_file, TextField name, std::optional<std::string> content) {
    close_prompt_bar(*this);
    if (!file_tree) {
        show_notice_owned(i18n::format_message_current("workspace-open-folder-first"));
        return;
    }
    std::string target = workspace::tree_selected_folder(*file_tree);
    // These values serve the root, whose box comes before the first row. For a folder at row 4 and
    // depth 1 they become row 5 and depth 2, directly under the folder and above its children.
    size_t row = 0, depth = 0;
    if (!platform::paths_equal(target, file_tree->root)) {
        std::optional<size_t> folder_row = row_of_path(*file_tree, target);
        // A target folder without a row leaves no place for the box, so none opens.
        if (!folder_row) return;
        if (!file_tree->rows[*folder_row].expanded)
            set_tree_folder_expanded(*folder_row, FolderExpand::Expand);
        row = *folder_row + 1;
        depth = file_tree->rows[*folder_row].depth + 1;
    }
    tree_view.scroll_x = 0;
    install_box(*this, std::move(name),
                TreeEdit{target, std::nullopt, false, std::move(content), row, depth, is_file});
    // The box's row shows below its pinned ancestors, as a row of its depth.
    float y = TREE_ROW_HEIGHT * float(row);
    float h = layout.file_tree.height;
    // Pinned ancestors cover the top of the panel, but at most 7 rows and 40 percent of its
    // height. In a panel 11 rows tall, depth 6 gives min(6, 7, 4) = 4 pinned rows.
    float pinned = std::min({float(depth), 7.0f, std::floor(0.4f * h / TREE_ROW_HEIGHT)});
    float& s = tree_view.scroll_y;
    // Continuing with 4 pinned rows and the box at row 20: a scroll of 18 rows moves back to 16,
    // so the box clears them, while a scroll of 5 moves on to 10, so its bottom edge meets the
    // panel's.
    if (s > y - TREE_ROW_HEIGHT * pinned)
        s = std::max(y - TREE_ROW_HEIGHT * pinned, 0.0f);
    else if (y + TREE_ROW_HEIGHT > s + h)
        s = std::max(y + TREE_ROW_HEIGHT - h, 0.0f);
    relayout();
    needs_redraw = true;
}

void App::new_tree_file_with_content(std::string suggested_name, std::string content) {
    TextField name;
    name.text = std::move(suggested_name);
    name.anchor = 0;
    // The selection runs from 0 to the end of the base name, so typing replaces "report" in
    // "report.txt" and keeps the extension. The text must be set before this is measured.
    name.caret = tree_base_name_end(name.text, true);
    new_tree_entry(true, std::move(name), std::move(content));
}

// Renames only an entry that has a row now. The prompt bar closes even when no box opens
// afterwards.
void App::start_tree_rename(const std::filesystem::path& path) {
    close_prompt_bar(*this);
    if (!file_tree || file_tree->rows.empty()) return;
    std::optional<size_t> row = row_of_path(*file_tree, path.native());
    if (!row) return;
    workspace::tree_set_cursor(*file_tree, *row);
    // These references point into the tree's rows, so they are taken after the cursor is set and
    // what the box needs is copied from them.
    const workspace::TreeRow& shown = file_tree->rows[*row];
    const workspace::TreeEntry& entry = shown.entry();
    TextField name;
    name.text = entry.name;
    name.anchor = 0;
    name.caret = tree_base_name_end(name.text, entry.is_file);
    std::string parent(platform::path_parent(entry.path));
    install_box(*this, std::move(name),
                TreeEdit{parent, entry.path, shown.expanded, std::nullopt, *row, shown.depth, entry.is_file});
    tree_scroll_row_into_view(*row);
    relayout();
    needs_redraw = true;
}

// Takes the box apart completely before committing, so that the commit starts with no box open and
// a failure can install a new one from the moved name and edit.
void App::commit_tree_edit() {
    if (!tree_view.name_edit) {
        // Without a field there is nothing typed to commit, so a leftover edit is dropped.
        tree_commands.edit.reset();
        return;
    }
    TextField name = std::move(*tree_view.name_edit);
    tree_view.name_edit.reset();
    tree_view.new_entry_row.reset();
    tree_view.name_error.clear();
    std::optional<TreeEdit> edit = std::move(tree_commands.edit);
    // A moved-from optional still counts as holding a value, so it must be reset by hand.
    tree_commands.edit.reset();
    if (!edit) return;
    // Focus::Prompt alone does not prove the box had focus, since the prompt bar uses it too.
    const bool box_had_focus = focus == Focus::Prompt && !prompt_field;
    if (edit->rename_target)
        commit_rename(*this, std::move(name), std::move(*edit));
    else
        commit_new_entry(*this, std::move(name), std::move(*edit), box_had_focus);
}

void App::open_tree_tools_menu() {
    if (hits.more_actions) {
        const Rect button = *hits.more_actions;
        sidebar.menu_opener = MENU_OPENER_TREE_OVERFLOW;
        build_context_menu(MenuKind::of(MenuKindTag::TreeToolsMenu), button.x,
                           button.y + button.height + MORE_MENU_GAP);
        // The opener is set before the menu is built and taken back if no menu resulted, so the
        // button is not left marked as the opener of nothing.
        if (!context_menu) sidebar.menu_opener = MENU_OPENER_NONE;
    }
    needs_redraw = true;
}

// A new entry's box sits where the tree view put it; a rename's in the
// renamed row.
std::optional<size_t> App::tree_new_entry_row() const {
    if (!tree_view.name_edit) return std::nullopt;
    return tree_view.new_entry_row;
}

std::optional<size_t> App::tree_name_edit_row() const {
    // A new entry's row wins. Otherwise the row comes from the edit, and only while a rename has
    // both its field and its target.
    if (tree_view.new_entry_row) return tree_view.new_entry_row;
    if (!tree_view.name_edit || !tree_commands.edit || !tree_commands.edit->rename_target)
        return std::nullopt;
    return tree_commands.edit->row;
}

} // namespace zand::app
