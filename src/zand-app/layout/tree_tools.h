#pragma once
// Where the file tree's header tools go: how many slots the header has room
// for beside the title, which tools take them, and how their fades advance
// and slide. Pure geometry, table-tested; the painter is
// sidebar/paint/tree_view.cpp.

#include "zand-app/sidebar/state/sidebar_state.h"

#include <array>
#include <chrono>
#include <cstddef>

namespace zand::app {

// A tool button's side, and the distance from one button to the next.
inline constexpr float TREE_TOOL_SIZE = 24;
inline constexpr float TREE_TOOL_PITCH = 26;
// A full fade in or out.
inline constexpr std::chrono::milliseconds TREE_TOOL_FADE{160};
// The overflow button's index among the fade values.
inline constexpr size_t TREE_TOOL_OVERFLOW = TREE_TOOL_COUNT;

// The slots for tools between the title (starting at `title_x`,
// `title_width` wide) and the tools' right edge `right`; at least 0.
size_t tree_tool_slots(float title_x, float title_width, float right);

struct TreeToolSlot {
    TreeTool tool = TreeTool::NewFile;
    float x = 0;
};

// The tools that fit, left to right, and the overflow button when some do
// not.
struct TreeToolLayout {
    std::array<TreeToolSlot, TREE_TOOL_COUNT> shown{};
    size_t count = 0;
    bool overflow = false;
    float overflow_x = 0;
    // 1 for each shown element, tools then the overflow button.
    std::array<float, TREE_TOOL_COUNT + 1> targets() const;
    // Where the title must end: before the first button, else at `right`.
    float title_limit(float right) const;
};

TreeToolLayout tree_tool_layout(size_t slots, float right);

// Moves the fade values towards `targets`: on the first call, or when
// nothing can animate, they take their targets at once; otherwise linearly
// by the time since the last step over TREE_TOOL_FADE. True when a fade
// begins now and the caller must keep frames coming.
bool step_tree_tool_fade(TreeToolFade& fade, const std::array<float, TREE_TOOL_COUNT + 1>& targets,
                         Instant now, bool can_animate);

// The weight a fade value is drawn with: smoothstep.
float tree_tool_weight(float value);

// Where each element is painted while fading: tools are laid from the
// right edge leftwards by their weights, so they slide as they fade; a tool
// of weight 0 keeps x 0. The overflow button stays in the last slot.
std::array<float, TREE_TOOL_COUNT + 1>
tree_tool_painted_x(const std::array<float, TREE_TOOL_COUNT + 1>& values, float right);

} // namespace zand::app
