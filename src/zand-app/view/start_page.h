#pragma once
// The start page of a window without folder or tab: what its items leave for
// pointer handling. Main thread only.

#include "zand-render/geometry.h"

#include <cstdint>
#include <vector>

namespace zand::app {

// Kinds of start-page items, as presses carry them.
inline constexpr uint64_t START_PAGE_SETTINGS = 0;
inline constexpr uint64_t START_PAGE_NEW_FILE = 1;
inline constexpr uint64_t START_PAGE_OPEN_FILE = 2;
inline constexpr uint64_t START_PAGE_OPEN_FOLDER = 3;
// START_PAGE_RECENT (4) is in press_kinds.h.
inline constexpr uint64_t START_PAGE_REMOVE_RECENT = 5;

struct StartPageItem {
    render::Rect rect;
    uint64_t kind = 0;
    // The recent folder's row, for kinds 4 and 5.
    uint64_t index = 0;
};

struct StartPageState {
    // In the order pointer handling searches them: a remove button before
    // its row.
    std::vector<StartPageItem> items;
};

} // namespace zand::app
