#pragma once
// What the close flow shares with the folder's lifecycle, and what it calls
// of the terminal panel, which comes later.

#include <cstdint>

namespace zand::app {

struct App;

// Ends every terminal tab of the window and its helper (a folder switched
// or closed).
void close_all_terminals(App& app);

// Starts the terminal panel's hide animation from the reveal `from` (0 to
// 1); a duration of 0 hides it at once.
void start_terminal_panel_hide(App& app, float from, uint32_t duration_ms);

} // namespace zand::app
