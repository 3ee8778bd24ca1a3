#pragma once
// What the search panel's operations share: the query its fields ask for,
// the unsaved text of an open file, and keeping the list's selection in
// view. Main thread only.

#include "zand-app/input/state/menu_action.h"
#include "zand-app/workspace/state/search_fields.h"
#include "zand-app/workspace/state/search_panel.h"
#include "zand-editor/document_list.h"
#include "zand-workspace/project_search.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

namespace zand::app {

struct App;

// The query, include and exclude texts and the three options as they stand.
workspace::SearchQuery snapshot_search_query(const SearchPanel& panel, const SearchFields& fields);

// The unsaved text of the first open document with the path, when it has
// unsaved changes and is not a large document; else none, and the file's
// own bytes are what counts.
std::shared_ptr<const editor::DocumentText> find_tab_with_path(const editor::DocumentList& documents,
                                                               const std::filesystem::path& path);

// How many rows PageUp and PageDown move in a list this high: the whole
// rows that fit, minus one, at least one.
size_t search_page_rows(float list_height);

// The result list's operations (search_selection.cpp, search_commands.cpp,
// search_start.cpp), beside the App operations that call them: a row
// selected and kept in view; the selection moved with wrap-around; a row's
// match opened in the editor (focus_editor: the editor takes the keys, else
// the list keeps them); a file's matches folded away or shown; the rows
// rebuilt with the row at a position selected; the focus moved around the
// panel's parts; a context-menu entry run on the row a selection names.
void select_search_row(App& app, size_t row);
void move_search_selection(App& app, int64_t step);
void open_search_result(App& app, size_t row, bool focus_editor);
void set_result_file_collapsed(App& app, size_t group, bool collapsed);
void refresh_search_rows(App& app, size_t row);
void cycle_search_focus(App& app, bool backwards);
void run_search_result_menu_action(App& app, const MenuAction& action, const SearchSelection& target);
// The fields ask for another search than the one listed, or a restart is
// waiting.
bool search_query_changed(const App& app);

// Scrolls the list so that `row` shows, then clamps the scroll.
void keep_search_row_visible(App& app, size_t row);
// The scroll clamped to what the rows allow.
void clamp_search_scroll(App& app);
// The caret shows at once and the window redraws.
void restart_search_caret(App& app);

} // namespace zand::app
