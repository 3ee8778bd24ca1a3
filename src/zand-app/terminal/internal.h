#pragma once
// What the files of the terminal panel share of the window, and no other
// room calls.

#include "zand-app/app/app.h"
#include "zand-app/terminal/state/terminal_ops.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-pty/host_key_encoding.h"
#include "zand-render/geometry.h"
#include "zand-shell/shell.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zand::app {

// ---- The helper (terminal/helper_link.cpp).
// The window's part of an ended helper: the connection dropped and the
// panel's helper state as it now stands.
void end_terminal_helper(App& app);

// Sends one message while a helper runs; nothing otherwise.
void send_to_helper(App& app, const pty::EditorMessage& message);

// Every window drops its helper when it closes.
void drop_terminal_helper(App& app);

// ---- Tabs and the panel (terminal/panel_state.cpp).
void close_terminal_tab(App& app, size_t index);

void forget_terminal_id(App& app, uint16_t id);

void report_terminal_focus_out(App& app);

// Activates the tab after (or before) the active one, wrapping around.
void cycle_terminal_tab(App& app, bool forward);

// Whether the focus is on the terminal, its find bar or its rename field.
bool terminal_has_focus(const App& app);

// (Re)starts one tab's slide towards its slot from `offset` away; a slide
// under way adds what it has left.
void start_terminal_tab_slide(App& app, uint16_t id, float offset);

// ---- Helper messages (terminal/helper_messages.cpp).
void apply_helper_message(App& app, pty::HelperMessage&& message);

void alert_terminal_tab(App& app, uint16_t id, std::optional<std::string> text);

// ---- Error navigation (terminal/error_locations.cpp).
// All rows fetched for the tab's error scan, the first at `first_line`.
void scan_error_locations(App& app, uint16_t id, uint64_t first_line, std::vector<TerminalRow> rows);

// Announces the scan's current location and selects its span.
void show_error_location(App& app);

std::optional<std::pair<uint16_t, uint16_t>> terminal_cell_at(const App& app, float x, float y);

std::optional<TerminalGridPoint> terminal_grid_position(const App& app, bool snap, float x, float y);

TerminalBlockHit terminal_block_hit(const App& app, float x, float y);

// ---- Input (terminal/terminal_input.cpp).
void send_to_active_terminal(App& app, std::string_view bytes);

// Alt counts as Meta for the held Alt key (`terminal.optionAsMeta`).
bool alt_acts_as_meta(const App& app);

void scroll_terminal_by(App& app, int64_t lines);

void request_rows(App& app, TerminalTab& tab, uint64_t first, uint64_t end, RowRequestPurpose purpose);

} // namespace zand::app
