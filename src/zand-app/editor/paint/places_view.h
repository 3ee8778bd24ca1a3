#pragma once
// What one paint of the places popup reads: the popup's places and quick
// open's filter, selection, scroll and caret, gathered from the window.

#include "zand-render/canvas.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zand::app {

struct App;
struct PlacesPopup;

struct PlacesView {
    // The row under the pointer, as a position in `filtered`.
    std::optional<size_t> hovered_row;
    // Mutable for its name-column cache.
    PlacesPopup* popup = nullptr;
    // Indexes into the popup's items, in display order.
    std::span<const uint64_t> filtered;
    std::string_view query;
    size_t selected_row = 0;
    float scroll = 0;
    bool caret_visible = false;
};

// Paints the popup into `rect`; returns the query caret's rectangle when
// `focused` (keyboard focus is on quick open), else nothing.
std::optional<render::Rect> paint_places_popup(const App& app, render::Canvas& canvas,
                                               const render::Rect& rect, const PlacesView& view,
                                               bool focused);

} // namespace zand::app
