#pragma once
// The cases of a secondary press between the file tree and the editor text,
// in their order: search results, commit panel rows, a history tab's files
// and commits, a diff tab's texts, the terminal's tabs and grid, and the
// Markdown preview.

#include <cstdint>
#include <optional>

namespace zand::app {

struct App;

// Opens the menu of the first case that applies; false when none does.
bool open_context_menu_by_region(App& app, float x, float y);

// The terminal strip's case: the tab under the point is activated; its
// terminal's id when it has one.
std::optional<uint16_t> terminal_strip_context_press(App& app, float x, float y);

} // namespace zand::app
