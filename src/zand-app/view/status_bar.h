#pragma once
// The status bar's state between frames. Main thread only.

#include "zand-app/view/status_items.h"
#include "zand-render/geometry.h"

#include <optional>
#include <string>
#include <vector>

namespace zand::app {

// A clickable segment of the key path at the caret.
struct BreadcrumbSegment {
    render::Rect rect;
    size_t index = 0;
};

struct StatusBarState {
    StatusItems items;
    std::vector<BreadcrumbSegment> breadcrumbs;
    // Shown while the branch item fades out.
    std::optional<std::string> remembered_branch;
};

} // namespace zand::app
