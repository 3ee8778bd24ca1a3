#pragma once
// A selection: where it started (anchor) and where the caret is (head), as
// char offsets. Equal ends make a plain cursor.

#include <algorithm>
#include <cstdint>

namespace zand::core {

struct Selection {
    uint64_t anchor = 0; // char offsets
    uint64_t head = 0;

    uint64_t start() const { return std::min(anchor, head); }
    uint64_t end() const { return std::max(anchor, head); }
    bool is_empty() const { return anchor == head; }
    bool is_backward() const { return head < anchor; }

    bool operator==(const Selection&) const = default;
};

} // namespace zand::core
