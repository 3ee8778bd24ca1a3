#pragma once
// The pointer's buttons and the constants of the press handlers. Main
// thread only.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace zand::app {

// The pointer's buttons as the shell numbers them.
enum class PointerButton : uint8_t { Left = 0, Right = 1, Middle = 2, Back = 3, Forward = 4 };

// The history tab's divider part.
inline constexpr uint64_t HISTORY_PART_DIVIDER = 10;
// The sidebar width a double click on its resize handle restores.
inline constexpr float DEFAULT_SIDEBAR_WIDTH = 300;
// The start page's recent-folder action, which Alt opens in a new window.
inline constexpr uint64_t START_PAGE_RECENT = 4;

// Copies of dragged tree entries into the folder under the pointer.
struct TreeCopyPlan {
    std::vector<std::filesystem::path> paths;
    std::filesystem::path target;
};

} // namespace zand::app
