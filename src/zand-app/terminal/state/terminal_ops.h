#pragma once
// The terminal panel's operations on a window: its helper, its tabs, the
// messages the helper sends, opening and sizing terminals, and input. All
// run on the window's main thread.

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

// How long a started helper may stay silent before it is ended.
inline constexpr std::chrono::seconds HELPER_HELLO_DEADLINE{5};
// The shortest time between two Resizes of one terminal.
inline constexpr std::chrono::milliseconds RESIZE_INTERVAL{100};
// The largest Input message of a paste.
inline constexpr size_t INPUT_CHUNK = 1'048'576;
inline constexpr uint32_t DEFAULT_SCROLLBACK = 10'000;

// ---- The tab strip (terminal/tab_strip.cpp).
inline constexpr float TERMINAL_TAB_GAP = 4;
// Opening tabs grow and moved tabs glide for this long.
inline constexpr std::chrono::milliseconds TERMINAL_TAB_ANIMATION{150};
// TerminalTabDrag states.
inline constexpr uint8_t TERMINAL_TAB_PRESSED = 0;
inline constexpr uint8_t TERMINAL_TAB_DRAGGING = 1;
inline constexpr uint8_t TERMINAL_TAB_NO_DRAG = 2;
// Where tab `index` starts: the strip's origin, the widths and gaps before it.
float terminal_tab_left(const TerminalPanel& panel, size_t index);
// How far a sliding tab still is from its slot.
float terminal_tab_slide_offset(const TerminalTabSlide& slide, Instant now);
// Drops the closing tabs, slides and opening animations that have ended;
// whether any still runs.
bool prune_terminal_strip_animations(TerminalPanel& panel, Instant now);

// ---- Close confirmations (terminal/close_confirm.cpp).
// The program that closing the tab would end; none for an ended tab and a
// shell at its prompt.
std::optional<std::string> foreground_program_name(const TerminalTab& tab);

// ---- Opening and sizing (terminal/open_terminals.cpp).
struct TerminalGrid {
    pty::TerminalSize size;
    float strip_height = 0;
    float top_leftover = 0; // the space above the bottom-aligned rows
};
TerminalGrid terminal_grid_size(const render::Rect& panel, float cell_width, float line_height, float scale);
// The Open environment: ours in its order without ZAND_PROMPT, then
// ZAND_PROMPT=0 when the prompt is switched off.
std::vector<std::pair<std::string, std::string>> terminal_environment(bool prompt_off);

// ---- The pointer over the grid (terminal/terminal_pointer.cpp).
struct TerminalGridPoint {
    uint64_t line = 0, column = 0; // absolute line, display column
    bool operator==(const TerminalGridPoint&) const = default;
};
// What a press means for command blocks.
struct TerminalBlockHit {
    enum class Kind : uint8_t { None, PinnedRow, Block };
    Kind kind = Kind::None;
    size_t block = 0; // index into the tab's blocks
    bool operator==(const TerminalBlockHit&) const = default;
};
// What the context menu is for; a point on the panel's body focuses the
// terminal.
struct TerminalGridHit {
    enum class Kind : uint8_t { Outside, Body, Block };
    Kind kind = Kind::Outside;
    uint32_t block_id = 0;
    bool operator==(const TerminalGridHit&) const = default;
};

} // namespace zand::app
