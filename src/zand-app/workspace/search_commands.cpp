// The search panel's buttons and toggles, the sidebar's view switch, the
// focus ring through the panel's parts and the context menu of a result row.

#include "zand-app/workspace/search_panel_ops.h"

#include "zand-app/app/app.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/layout/state/sidebar.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/workspace/state/search_fields.h"
#include "zand-app/workspace/state/search_panel.h"
#include "zand-app/workspace/state/search_restart.h"
#include "zand-config/app_state.h"
#include "zand-config/json.h"
#include "zand-config/whole_file.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/document_list.h"
#include "zand-editor/open_document.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/path_components.h"

#include <algorithm>
#include <string_view>

namespace zand::app {

namespace {

// Line `line` of an open, loaded document without its break; none for a
// large document or a line it does not have.
std::optional<std::string> document_line(const editor::Document& doc, uint64_t line) {
    const editor::DocumentText& text = doc.text();
    // The caller then falls back to the match's preview.
    if (text.is_large() || line >= text.len_lines()) return std::nullopt;
    return text.line_text(line);
}

// Line `line` of the file on disk, decoded as an open would, without its
// "\n" and a "\r" before it.
std::optional<std::string> disk_line(const std::filesystem::path& path, uint64_t line) {
    platform::ErrorOr<std::string> bytes = config::read_whole_file(path);
    if (!bytes) return std::nullopt;
    const std::string text = editor::decode_bytes_to_string(*bytes).text;
    size_t start = 0;
    for (uint64_t n = 0; n < line; ++n) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) return std::nullopt;
        start = end + 1;
    }
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // The test against start keeps an empty line from reaching back into the break before it.
    if (end > start && text[end - 1] == '\r') --end;
    return text.substr(start, end - start);
}

// The text a match's line has now: the editor's when the file is open,
// else the disk's; the match's preview when neither can tell.
std::string match_line_text(const App& app, const workspace::FileMatches& group,
                            const workspace::SearchMatch& match) {
    // A document still pending is passed over, so its line is read from disk instead.
    const editor::Document* open = nullptr;
    for (const editor::Document& doc : app.documents.documents)
        if (doc.path && !doc.pending && platform::paths_equal(doc.path->native(), group.path)) {
            open = &doc;
            break;
        }
    // Once an open document is found the disk is not tried, even if the document has no such line:
    // the preview is used then.
    std::optional<std::string> line =
        open ? document_line(*open, match.line) : disk_line(group.path, match.line);
    return line ? std::move(*line) : match.preview;
}

} // namespace

// Commands that change what matches start a new search, the others only rearrange the panel. All
// of them end in the scroll clamp and caret restart below the switch, so a case must break and not
// return.
void App::search_panel_command(SearchPanelControl command) {
    SearchPanel& panel = search_panel;
    switch (command) {
    case SearchPanelControl::SearchAgain:
        start_global_search();
        break;
    case SearchPanelControl::Clear: {
        workspace::cancel_project_search(*panel.results);
        TextField& query = search_fields.query;
        // The query goes into the history before it is emptied, so the user can get it back.
        query.history.push(query.text);
        query.select_all();
        (void)query.replace_range("", false);
        rebuild_search_rows(panel);
        panel.selection.reset();
        panel.scroll = 0;
        // A restart scheduled by earlier typing must not fire for the cleared query.
        search_restart.search_deadline.reset();
        focus = Focus::SearchQuery;
        break;
    }
    case SearchPanelControl::ExpandCollapseAll:
        // Expands only when every file is collapsed. With two of three collapsed, the first press
        // collapses the third and the next one opens them all.
        if (all_result_files_collapsed(panel)) {
            panel.collapsed.clear();
        } else {
            // Cleared here too, so that paths of files no longer among the results do not linger
            // in the set.
            panel.collapsed.clear();
            for (const workspace::FileMatches& file : panel.results->files)
                platform::path_set_insert(panel.collapsed, file.path);
        }
        // A selected match gives way to its file's row, which stays shown.
        if (panel.selection) panel.selection = SearchSelection{panel.selection->path, SearchRowKind::File, 0};
        rebuild_search_rows(panel);
        panel.scroll = 0;
        break;
    case SearchPanelControl::ReplaceToggle:
        // The focus follows the field: into it when it appears, and back to the query when it
        // goes, so keys do not reach a hidden field.
        panel.replace_shown = !panel.replace_shown;
        focus = panel.replace_shown ? Focus::SearchReplace : Focus::SearchQuery;
        break;
    case SearchPanelControl::MatchCase:
        panel.case_sensitive = !panel.case_sensitive;
        start_global_search();
        break;
    case SearchPanelControl::WholeWord:
        panel.whole_word = !panel.whole_word;
        start_global_search();
        break;
    case SearchPanelControl::Regex:
        panel.regex = !panel.regex;
        start_global_search();
        break;
    case SearchPanelControl::ReplaceAll:
        request_replace_all();
        break;
    case SearchPanelControl::Filters:
        panel.filters_shown = !panel.filters_shown;
        if (panel.filters_shown) focus = Focus::SearchInclude;
        // The keys must not go on into fields that are no longer shown.
        else if (focus == Focus::SearchInclude || focus == Focus::SearchExclude)
            focus = Focus::SearchQuery;
        break;
    }
    // The rows or the panel's parts may have changed above, which can leave the old scroll
    // position past the end.
    clamp_search_scroll(*this);
    restart_search_caret(*this);
}

// Does nothing if the view is already shown, so callers can call it freely without restarting the
// animation. An open name box is settled as part of the switch.
void App::set_sidebar_search_shown(SidebarView view) {
    if (sidebar.view == view) return;
    sidebar.previous_view = sidebar.view;
    sidebar.view = view;
    sidebar.view_switch = start_animation(*this, SIDEBAR_VIEW_SWITCH);
    if (tree_view.name_edit) {
        commit_tree_edit();
        // A name that could not be committed is dropped with its box.
        if (tree_view.name_edit) {
            tree_view.name_edit.reset();
            // The focus is moved only if no prompt field is there to hold it.
            if (focus == Focus::Prompt && !prompt_field) focus = Focus::FileTree;
        }
        relayout();
    }
    // The scroll limit below reads the tree's height, so the layout must match the new view first.
    relayout();
    if (view == SidebarView::Files) {
        // One empty row may show below the last.
        const float rows = file_tree ? float(file_tree->rows.size()) : 0;
        // With 10 rows and room for 4, the scroll may reach 7 row heights. A tree shorter than its
        // area gives a negative end, which is raised to zero so that the clamp's bounds stay in
        // order.
        const float end = (rows + 1) * TREE_ROW_HEIGHT - layout.file_tree.height;
        tree_view.scroll_y = std::clamp(tree_view.scroll_y, 0.0f, std::max(end, 0.0f));
        tree_follow_active_tab();
    }
    needs_redraw = true;
}

void App::show_files_view() {
    set_sidebar_search_shown(SidebarView::Files);
    if (!sidebar_visible) set_sidebar_visible(true);
    // Set after the switch, which may itself change the focus.
    focus = Focus::FileTree;
    needs_redraw = true;
}

// The ring is built anew on each call from the parts now shown, in the order query, replace,
// include, exclude, results. Hidden fields and an empty result list are left out.
void cycle_search_focus(App& app, bool backwards) {
    const SearchPanel& panel = app.search_panel;
    std::vector<Focus> ring{Focus::SearchQuery};
    if (panel.replace_shown) ring.push_back(Focus::SearchReplace);
    if (panel.filters_shown) {
        ring.push_back(Focus::SearchInclude);
        ring.push_back(Focus::SearchExclude);
    }
    if (!panel.rows.empty()) ring.push_back(Focus::SearchResults);
    const auto at = std::ranges::find(ring, app.focus);
    // A focus outside the ring counts as standing on the query.
    const size_t from = at == ring.end() ? 0 : size_t(at - ring.begin());
    // Going back adds the size less one, as subtracting from an unsigned 0 would wrap. In a ring
    // of three, back from 0 is (0 + 2) % 3 = 2.
    const size_t to = backwards ? (from + ring.size() - 1) % ring.size() : (from + 1) % ring.size();
    app.focus = ring[to];
    app.input_state.preedit_field.clear();
    // The result list needs a selected row for the keys to act on, so the first is taken if there
    // is none.
    if (app.focus == Focus::SearchResults && !panel.row_target()) select_search_row(app, 0);
    restart_search_caret(app);
}

void App::search_result_menu_action(const MenuAction& action, uint64_t row, bool file_heading) {
    // The menu was opened on this row: the entry acts on what it shows.
    (void)file_heading;
    // The results may have changed while the menu was open, so the row and its file index are both
    // checked before use. The row is then turned into a path, kind and match, which can be found
    // again after rows move.
    if (row >= search_panel.rows.size()) return;
    const SearchRow shown = search_panel.rows[size_t(row)];
    if (shown.file >= search_panel.results->files.size()) return;
    run_search_result_menu_action(
        *this, action,
        SearchSelection{search_panel.results->files[shown.file].path, shown.kind, shown.match});
}

void run_search_result_menu_action(App& app, const MenuAction& action, const SearchSelection& target) {
    SearchPanel& panel = app.search_panel;
    panel.selection = target;
    app.needs_redraw = true;
    // Finds the row the target has now. If there is none the action is dropped, though the
    // selection has been set.
    const std::optional<size_t> row = panel.row_target();
    if (!row) return;
    const SearchRow shown = panel.rows[*row];
    const workspace::FileMatches& group = panel.results->files[shown.file];
    // The row and path are copies, because the actions below can change the results they came
    // from.
    const std::filesystem::path path = group.path;
    switch (action.tag) {
    case MenuActionTag::OpenSelected:
        open_search_result(app, *row, true);
        break;
    case MenuActionTag::SearchResultReplace:
        app.replace_result(*row);
        break;
    case MenuActionTag::SearchResultDismiss:
        app.dismiss_search_result(*row);
        break;
    case MenuActionTag::Copy:
        // A file heading has no line to copy, and a match index past the end is ignored; neither
        // touches the clipboard or shows the notice.
        if (shown.kind != SearchRowKind::Match || shown.match >= group.matches.size()) break;
        (void)app.set_clipboard_text(match_line_text(app, group, group.matches[shown.match]));
        app.show_notice(i18n::format_message_current("workspace-search-line-copied"));
        break;
    case MenuActionTag::CopyPath:
    case MenuActionTag::CopyRelativePath:
        app.copy_one_path(path, action.tag == MenuActionTag::CopyRelativePath);
        break;
    case MenuActionTag::RevealInTree:
        app.set_sidebar_search_shown(SidebarView::Files);
        if (!app.sidebar_visible) app.set_sidebar_visible(true);
        app.focus = Focus::FileTree;
        // Comes after the switch, which can itself scroll the tree to the active tab.
        app.reveal_in_tree(path);
        break;
    default:
        break;
    }
}

} // namespace zand::app
