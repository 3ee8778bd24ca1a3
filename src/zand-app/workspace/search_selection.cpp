// The search panel's result list: selecting and moving through its rows,
// presses, opening a match in the editor, folding a file's matches away and
// dismissing results.

#include "zand-app/workspace/search_panel_ops.h"

#include "zand-app/app/app.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/editor/navigation/deferred_actions.h"
#include "zand-app/editor/state/navigation_state.h"
#include "zand-app/layout/state/sidebar.h"
#include "zand-app/workspace/state/search_panel.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

namespace {

constexpr std::chrono::milliseconds FOLD_DURATION{160};

bool group_folded(const SearchPanel& panel, size_t group) {
    return group < panel.results->files.size() &&
           platform::path_set_contains(panel.collapsed, panel.results->files[group].path);
}

} // namespace

// One row less than fits: room for 8.6 rows gives 7. Negative heights count as zero, and the
// result is at least 1, so a page key still moves in a tiny list.
size_t search_page_rows(float list_height) {
    const float whole = std::floor(std::max(list_height, 0.0f) / SEARCH_ROW_PITCH);
    return whole >= 2 ? size_t(whole) - 1 : 1;
}

void clamp_search_scroll(App& app) {
    app.search_panel.scroll = std::clamp(app.search_panel.scroll, 0.0f, app.search_results_max_scroll());
}

// Moves the scroll no further than needed: a row above the view lands at its top edge, one below
// at its bottom edge, and a fully visible one changes nothing. Counted in rows, with a list 5 high
// and scroll 2, row 9 ends at 10 > 7, so the scroll becomes 5.
void keep_search_row_visible(App& app, size_t row) {
    const float list = app.search_results_layout().list.height;
    const float top = float(row) * SEARCH_ROW_PITCH;
    float& scroll = app.search_panel.scroll;
    if (scroll > top)
        scroll = top;
    else if (top + SEARCH_ROW_PITCH > scroll + list)
        scroll = top + SEARCH_ROW_PITCH - list;
    clamp_search_scroll(app);
}

// `row` is a position, not an item, so whatever now stands there gets selected. If the last of 6
// rows went away, row 5 becomes min(5, 4) = 4. The scroll is only clamped, not moved to the
// selected row.
void refresh_search_rows(App& app, size_t row) {
    SearchPanel& panel = app.search_panel;
    rebuild_search_rows(panel);
    if (panel.rows.empty())
        panel.selection.reset();
    else
        panel.select_row(std::min(row, panel.rows.size() - 1));
    clamp_search_scroll(app);
    app.needs_redraw = true;
}

void select_search_row(App& app, size_t row) {
    SearchPanel& panel = app.search_panel;
    if (panel.rows.empty()) return;
    row = std::min(row, panel.rows.size() - 1);
    panel.select_row(row);
    keep_search_row_visible(app, row);
    app.needs_redraw = true;
}

void move_search_selection(App& app, int64_t step) {
    const size_t count = app.search_panel.rows.size();
    if (count == 0) return;
    // With nothing selected, a step down starts at the first row and a step up at the last.
    size_t row = 0;
    if (std::optional<size_t> selected = app.search_panel.row_target()) {
        const int64_t n = int64_t(count);
        // The remainder of a negative number is negative in C++, hence the added n. From row 0 of
        // 5 with step -1: -1 % 5 = -1, plus 5 is 4, and 4 % 5 = 4, the last row.
        row = size_t((((int64_t(*selected) + step) % n) + n) % n);
    } else if (step < 0) {
        row = count - 1;
    }
    select_search_row(app, row);
}

void App::step_search_result(bool forward) {
    if (search_panel.results->files.empty()) return;
    const bool any_folded =
        std::ranges::any_of(search_panel.results->files, [&](const workspace::FileMatches& f) {
            return platform::path_set_contains(search_panel.collapsed, f.path);
        });
    // Folded matches have no rows, so stepping would pass over them. The selection survives the
    // rebuild because it names its item by path.
    if (any_folded) {
        search_panel.collapsed.clear();
        rebuild_search_rows(search_panel);
    }
    const int64_t step = forward ? 1 : -1;
    move_search_selection(*this, step);
    // Every group has a match, so one more step leaves a file row.
    std::optional<size_t> row = search_panel.row_target();
    // With one file and two matches in rows 1 and 2, stepping back from row 1 reaches the file row
    // 0, and the second step wraps around to row 2.
    if (row && search_panel.rows[*row].kind == SearchRowKind::File) {
        move_search_selection(*this, step);
        row = search_panel.row_target();
    }
    if (row) open_search_result(*this, *row, false);
}

void App::click_result_row(size_t row) {
    focus = Focus::SearchResults;
    // A press beyond the last row clears the selection here and stops below, but the list still
    // takes the focus.
    search_panel.select_row(row);
    needs_redraw = true;
    if (row >= search_panel.rows.size()) return;
    // Copied, because opening or folding can rebuild the rows while the target is still needed.
    const SearchRow target = search_panel.rows[row];
    if (target.kind == SearchRowKind::Match)
        open_search_result(*this, row, false);
    else
        set_result_file_collapsed(*this, target.file, !group_folded(search_panel, target.file));
}

void open_search_result(App& app, size_t row, bool focus_editor) {
    const SearchPanel& panel = app.search_panel;
    if (row >= panel.rows.size()) return;
    const SearchRow target = panel.rows[row];
    const std::vector<workspace::FileMatches>& files = panel.results->files;
    if (target.file >= files.size()) return;
    const workspace::FileMatches& group = files[target.file];
    // Stays empty for a file row, so the file is opened without asking for a place in it.
    std::optional<LineColumnTarget> place;
    if (target.kind == SearchRowKind::Match && target.match < group.matches.size()) {
        const workspace::SearchMatch& match = group.matches[target.match];
        place = LineColumnTarget{match.line, match.start_column, match.end_column};
    }
    // Copied: opening the file may run work that changes the results.
    const std::filesystem::path path = group.path;
    app.open_path(path);
    // A tab still loading takes the place once its text is there.
    if (place)
        app.place_location_action(
            goto_search_match_action(true, place->line, place->start_column, place->end_column));
    app.focus = focus_editor ? Focus::Editor : Focus::SearchResults;
    app.needs_redraw = true;
}

void set_result_file_collapsed(App& app, size_t group, bool collapsed) {
    SearchPanel& panel = app.search_panel;
    const std::vector<workspace::FileMatches>& files = panel.results->files;
    if (group >= files.size()) return;
    const std::string& path = files[group].path;
    const bool changed = collapsed ? platform::path_set_insert(panel.collapsed, path)
                                   : platform::path_set_remove(panel.collapsed, path);
    // Nothing changed, as when Left is pressed on a file already folded: returning here keeps the
    // rows and a running animation as they are.
    if (!changed) return;

    // Taken before the rebuild, because folding drops the match rows that the shrinking animation
    // still has to show.
    std::vector<SearchRow> before = panel.rows;
    rebuild_search_rows(panel);
    std::optional<size_t> file_row;
    for (size_t i = 0; i < panel.rows.size() && !file_row; ++i)
        if (panel.rows[i].kind == SearchRowKind::File && panel.rows[i].file == group) file_row = i;

    // The painter draws the group shrinking over the rows that still hold
    // its matches, or growing over the new ones.
    Animation timing = start_animation(app, FOLD_DURATION);
    const size_t matches = files[group].matches.size();
    // Set only after rebuild_search_rows, which resets collapse_animation and would discard it. A
    // file without matches, or timing that is not running, changes at once.
    if (file_row && matches > 0 && timing.running())
        panel.collapse_animation = SearchCollapseAnimation{collapsed ? std::move(before) : panel.rows, timing,
                                                           *file_row, matches, !collapsed};
    else
        panel.collapse_animation.reset();
    // Folding shortens the list, so the old scroll may lie past its new end.
    clamp_search_scroll(app);
    app.needs_redraw = true;
}

void App::dismiss_search_result(size_t row) {
    if (row >= search_panel.rows.size()) return;
    const SearchRow target = search_panel.rows[row];
    workspace::SearchResults& found = *search_panel.results;
    if (target.file >= found.files.size()) return;
    // Copied, because the removal works on the very list that holds this string.
    const std::string path = found.files[target.file].path;
    if (target.kind == SearchRowKind::Match)
        workspace::remove_match_result(found, path, target.match);
    else
        workspace::remove_file_results(found, path);
    // Passing the same position selects the item that moved up into it, so repeated Delete presses
    // work down the list.
    refresh_search_rows(*this, row);
}

} // namespace zand::app
