#pragma once
// The terminal panel as painted each frame: its header (the tab strip, the
// new-tab, dock and hide buttons, the find box or a banner) and the active
// tab's grid with its command-block marks, folds, pinned command row, cursor
// and scrollbar. The painter records the header's rectangles in
// `TerminalPanel::hits` for the pointer. Main thread only.

#include "zand-render/canvas.h"
#include "zand-render/color.h"
#include "zand-render/geometry.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zand::app {

struct App;
struct TerminalPanelHit;
struct TextField;

// Every header control, a tab included, is this high.
inline constexpr float TERMINAL_HEADER_CONTROL = 26;

// The header's banner: the helper has ended, or the active tab's program
// exited (with the close hint).
struct TerminalBanner {
    std::string text;
    render::Color color;
    std::optional<std::string_view> hint;
};
std::optional<TerminalBanner> terminal_banner(const App& app);

void terminal_panel_view(App& app, render::Canvas& canvas);

// A count with a blank between groups of three digits from the right.
std::string group_digits(uint64_t n);

// ---- The tab strip (terminal/paint/tab_strip_view.cpp).

// Widths that fit `available`: each natural width kept when all fit, else
// capped by one common width (whole units, at least 72).
void fit_terminal_tab_widths(std::vector<float>& widths, float available);
// How far the strip scrolls so that the active tab's right edge shows,
// never past the strip's end.
float terminal_strip_scroll(std::span<const float> widths, size_t active, float available);
// Frame start: a single new tab starts growing; animations of tabs that
// are gone are dropped; the ids are kept for the next frame.
void start_terminal_tab_openings(App& app);
// Fits, scrolls and paints the tabs from `origin` within `available` units
// at `tab_top`, clipped to `header`; the x after the last tab and its gap.
float paint_terminal_tab_strip(App& app, render::Canvas& canvas, float origin, float available, float tab_top,
                               const render::Rect& header);
// One tab; the rename field's caret when that field has the focus.
std::optional<render::Rect> terminal_tab_strip_view(App& app, render::Canvas& canvas, size_t index,
                                                    const render::Rect& tab, const render::Rect& clip,
                                                    std::vector<TerminalPanelHit>& hits, TextField* rename);
void draw_terminal_tab_label(const App& app, render::Canvas& canvas, const render::Rect& tab,
                             const render::Rect& clip, std::string_view label, bool active, bool hovered,
                             const render::Color& label_color);

} // namespace zand::app
