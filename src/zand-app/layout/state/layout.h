#pragma once
// The rectangles of a window's fixed frame, rewritten whole by App::relayout
// at least once a frame; views paint into them and pointer handling tests
// them. Logical pixels; a rectangle that does not apply is all zeros.

#include "zand-render/geometry.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace zand::editor {
class Document;
}

namespace zand::app {

using render::Rect;

struct LayoutMetrics {
    Rect window;
    Rect sidebar;
    Rect sidebar_header;
    Rect file_tree;
    Rect sidebar_resize_handle;
    Rect sidebar_toggle;
    Rect top_bar;
    Rect window_controls;
    Rect tab_strip;
    Rect view_mode_switch;
    Rect link_button;
    Rect split_preview;
    Rect split_divider;
    Rect editor_area;
    Rect gutter;
    Rect text_area;
    Rect find_bar;
    Rect quick_open;
    Rect status_bar;
    Rect terminal_panel;
    Rect terminal_resize_handle;
    bool operator==(const LayoutMetrics&) const = default;
};

// Fixed sizes of the frame, logical pixels.
inline constexpr float STATUS_BAR_HEIGHT = 26;
inline constexpr float TOP_BAR_Y = 6;
inline constexpr float TOP_BAR_HEIGHT = 40;
inline constexpr float EDITOR_TOP = 46;
inline constexpr float FRAME_MARGIN = 6;
inline constexpr float OVERLAY_Y = 54;

// Which side the terminal panel is docked on, and how far it is revealed.
enum class TerminalSide : uint8_t { Bottom, Right };
struct TerminalPanelReveal {
    TerminalSide side = TerminalSide::Bottom;
    float fraction = 0;
};

// A previewable SVG, Markdown or table file: the view-mode switch shows.
bool shows_preview_switch(const editor::Document& doc);

// Rounds halves away from zero.
float round_half_away(float v);

} // namespace zand::app
