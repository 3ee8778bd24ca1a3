#pragma once
// What the tab strip's operations share: where a tab's slot starts from the
// widths the painter recorded, and the slides that carry a tab into its
// new slot. Main thread only.

#include <chrono>
#include <cstdint>
#include <span>

namespace zand::app {

struct App;

// The strip coordinate of slot `index`: the widths before it, each with
// its 4 px gap.
float tab_slot_x(std::span<const float> widths, size_t index);

// Slides `tab` by `offset` px back into its slot, starting `delay` from now;
// a slide still running is replaced and its remaining offset added, so the
// tab goes on from where it is drawn. None without a native window.
void start_tab_slide(App& app, uint64_t tab, float offset, std::chrono::milliseconds delay);

} // namespace zand::app
