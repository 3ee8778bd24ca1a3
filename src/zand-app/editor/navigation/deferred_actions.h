#pragma once
// The second half of commands that open a file and then go to a place in
// it, kept while the file's tab is still loading (App::place_location_action
// queues or runs them).

#include "zand-app/editor/state/navigation_state.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace zand::app {

// A project-search match: when known, its line (clamped) centred and
// [start, end) selected.
DeferredLocationAction goto_search_match_action(bool known, uint64_t line, uint64_t start_column,
                                                uint64_t end_column);
// A recorded place of the location history.
DeferredLocationAction goto_line_column_action(uint64_t line, uint64_t column);
// A reopened tab's caret.
DeferredLocationAction restore_caret_action(std::filesystem::path path, uint64_t caret);
// A position typed in quick open ("line[:column]"), when one was typed.
DeferredLocationAction open_location_action(std::optional<std::string> location);
// A Markdown link's fragment (after the first "#") and the preview mode of
// the tab it was clicked in (0 source, 1 split, 2 preview; 255 none).
inline constexpr uint8_t NO_PREVIEW_MODE = 255;
DeferredLocationAction markdown_link_action(std::optional<std::string> fragment, uint8_t preview_mode);

} // namespace zand::app
