#pragma once
// What the window does with the records of zand-app/diff/state/diff_pointer.h.

#include "zand-app/diff/state/diff_pointer.h"
#include "zand-app/diff/diff_tabs.h"
#include "zand-editor/document_text.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

namespace zand::app {

struct App;

// The followed document's line and column under a point, and the same as a
// char offset; none above the body, on a fold row, or when the document is
// not open (and may not or cannot be opened).
std::optional<DiffRightLocation> diff_right_location(App& app, FollowedOpening open, float x, float y);

// Scrolls the active tab one row while y lies above the body or below the
// area, and gives y held inside the body.
float diff_drag_autoscroll(App& app, float y);

std::optional<ActiveDiff> active_diff(const App& app);

} // namespace zand::app
