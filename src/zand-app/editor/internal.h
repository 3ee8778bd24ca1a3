#pragma once
// What the files of the editor share of the window, and no other room calls.

#include "zand-app/app/app.h"
#include "zand-app/editor/state/navigation_state.h"

namespace zand::app {

std::optional<std::pair<uint64_t, uint64_t>> identifier_range_at_caret(const App& app);
void reveal_definition_target(App& app, const PendingPlace& place);
void hint_definition_not_found(App& app, std::string_view name, bool at_caret);
void start_usages_search(App& app, std::string name, uint64_t origin_line,
                         std::shared_ptr<const navigation::DefinitionMatcher> matcher);
void start_place_search(App& app, std::shared_ptr<PlaceSearch> search);
void open_places_popup(App& app, navigation::PlaceKind kind, std::string name,
                       std::vector<navigation::Place> places);
// The usages of a local binding on the caret's line within its function
// (editor/definition/go_to_definition.cpp).
void list_local_usages(App& app, const std::string& name, uint64_t caret_line,
                       const navigation::DefinitionMatcher& matcher);
// The window's clipboard handle, made on first use; null when it cannot
// be made.
shell::Clipboard* clipboard_handle(const App& app);
// The clipboard's file list as absolute paths, in order; none without a
// list (editor/paste/clipboard_files.cpp).
std::optional<std::vector<std::filesystem::path>> clipboard_file_list(const App& app);
// Tells once that the last store of the active document dropped
// selections over the cap.
void report_cursor_cap(App& app);
void select_match_near(App& app, uint64_t position, bool previous);
void clear_line_filter(App& app);
void refresh_line_filter(App& app);
// The painter's view of the search (`find`).
void sync_find_view(App& app);

} // namespace zand::app
