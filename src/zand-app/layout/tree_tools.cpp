// The tree header tools' geometry and fades.

#include "zand-app/layout/tree_tools.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

namespace {

// The title wants this much beyond its text (badge, gap, chevron, margin),
// and never less than this from its start.
constexpr float TITLE_EXTRA = 34 + 18 + 8;
constexpr float TITLE_MINIMUM = 34 + 48;
// The first slot is narrower by the gap it does not need.
constexpr float SLOT_GAP = 2;
// The title always keeps room for one button's width from the edge.
constexpr float LAST_BUTTON_ROOM = 28;
// The gap between the title and the first button.
constexpr float TITLE_GAP = 4;

} // namespace

size_t tree_tool_slots(float title_x, float title_width, float right) {
    const float need = title_x + title_width + TITLE_EXTRA;
    const float minimum = title_x + TITLE_MINIMUM;
    const float slots = std::floor(
        (right - std::max(std::min(need, right - LAST_BUTTON_ROOM), minimum) + SLOT_GAP) / TREE_TOOL_PITCH);
    // NaN and negative widths give no slots.
    if (!(slots > 0)) return 0;
    return size_t(std::min(slots, float(TREE_TOOL_COUNT)));
}

TreeToolLayout tree_tool_layout(size_t slots, float right) {
    TreeToolLayout layout;
    if (slots == 0) return layout;
    if (slots >= TREE_TOOL_COUNT) {
        for (size_t i = 0; i < TREE_TOOL_COUNT; ++i)
            layout.shown[i] = {TreeTool(i), right - TREE_TOOL_PITCH * float(TREE_TOOL_COUNT - i) + SLOT_GAP};
        layout.count = TREE_TOOL_COUNT;
        return layout;
    }
    for (size_t i = 0; i + 1 < slots; ++i)
        layout.shown[i] = {TreeTool(i),
                           right - TREE_TOOL_PITCH * float(slots) + SLOT_GAP + TREE_TOOL_PITCH * float(i)};
    layout.count = slots - 1;
    layout.overflow = true;
    layout.overflow_x = right - TREE_TOOL_PITCH + SLOT_GAP;
    return layout;
}

std::array<float, TREE_TOOL_COUNT + 1> TreeToolLayout::targets() const {
    std::array<float, TREE_TOOL_COUNT + 1> t{};
    for (size_t i = 0; i < count; ++i)
        t[size_t(shown[i].tool)] = 1;
    t[TREE_TOOL_OVERFLOW] = overflow ? 1 : 0;
    return t;
}

float TreeToolLayout::title_limit(float right) const {
    if (count > 0) return shown[0].x - TITLE_GAP;
    if (overflow) return overflow_x - TITLE_GAP;
    return right;
}

bool step_tree_tool_fade(TreeToolFade& fade, const std::array<float, TREE_TOOL_COUNT + 1>& targets,
                         Instant now, bool can_animate) {
    fade.targets = targets;
    if (!fade.initialised || !can_animate) {
        fade.values = targets;
        fade.initialised = true;
        fade.fading = false;
        fade.last_step = now;
        return false;
    }
    if (fade.values == targets) {
        fade.fading = false;
        fade.last_step = now;
        return false;
    }
    bool begins = false;
    if (!fade.fading) {
        // A fade starts from where the values rest now, however long the
        // window sat idle before.
        fade.fading = true;
        fade.last_step = now;
        begins = true;
    }
    const float elapsed = fade.last_step && now > *fade.last_step
                              ? std::chrono::duration<float>(now - *fade.last_step).count()
                              : 0;
    const float step = elapsed / std::chrono::duration<float>(TREE_TOOL_FADE).count();
    fade.last_step = now;
    bool arrived = true;
    for (size_t i = 0; i < fade.values.size(); ++i) {
        float& v = fade.values[i];
        const float goal = fade.targets[i];
        v = v < goal ? std::min(goal, v + step) : std::max(goal, v - step);
        arrived &= v == goal;
    }
    if (arrived) fade.fading = false;
    return begins;
}

float tree_tool_weight(float value) {
    const float v = std::clamp(value, 0.0f, 1.0f);
    return (3 - 2 * v) * v * v;
}

std::array<float, TREE_TOOL_COUNT + 1>
tree_tool_painted_x(const std::array<float, TREE_TOOL_COUNT + 1>& values, float right) {
    std::array<float, TREE_TOOL_COUNT + 1> x{};
    float x0 = right - TREE_TOOL_PITCH * tree_tool_weight(values[TREE_TOOL_OVERFLOW]);
    for (size_t i = TREE_TOOL_COUNT; i-- > 0;) {
        const float w = tree_tool_weight(values[i]);
        if (!(w > 0)) continue;
        x0 -= TREE_TOOL_PITCH * w;
        x[i] = x0 + SLOT_GAP;
    }
    x[TREE_TOOL_OVERFLOW] = right - TREE_TOOL_PITCH + SLOT_GAP;
    return x;
}

} // namespace zand::app
