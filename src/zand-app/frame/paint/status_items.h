#pragma once
// What the window does with the records of zand-app/frame/state/status_items.h.

#include "zand-app/frame/state/status_items.h"
#include "zand-app/kit/animation.h"
#include "zand-app/kit/hit_rect.h"
#include "zand-editor/files/indentation.h"
#include "zand-platform/function_ref.h"
#include "zand-render/geometry.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zand::app {

struct App;

// Brings the group's states to `items` and paints the group from `right_x`
// leftwards, leaving `right_x` at its left end and appending the clickable
// boxes to `hits`. `alpha` multiplies every alpha of the group.
void draw_status_items(render::Canvas& canvas, const App& app, StatusItems& states,
                       StatusTransitions transitions, std::span<const uint8_t> group_slots, float alpha,
                       std::span<const StatusItem> items, render::Rect row, float& right_x,
                       std::vector<HitRect>& hits, const StatusItemHighlight& highlight, Instant now);

// One text of one item with its left edge at x; the branch item (key 0)
// leaves room for its icon and ends with a menu chevron.
void draw_status_item_text(render::Canvas& canvas, const App& app, render::Rect row, std::string_view text,
                           uint8_t key, float x, float alpha);

} // namespace zand::app
