#pragma once
// How many closing overlays a window keeps at once, and their array: named
// here apart from the snapshot's record so the window's header can hold the
// array by reference without the painting types behind it.

#include <array>
#include <cstddef>

namespace zand::app {

struct ClosingSnapshot;
inline constexpr size_t CLOSING_SNAPSHOT_SLOTS = 4;
using ClosingSnapshots = std::array<ClosingSnapshot, CLOSING_SNAPSHOT_SLOTS>;

} // namespace zand::app
