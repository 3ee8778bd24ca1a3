#pragma once
// Work counters of the preview's text parsers. The math and diagram parsers
// run on the main thread at every layout pass over text the user (or a
// downloaded file) wrote, so their work must stay a fixed multiple of the
// input; tests hold them to that with these counters instead of timers.

#include <cstddef>

namespace zand::preview {

struct ParseCost {
    size_t chars_read = 0;     // characters looked at, copied or skipped
    size_t bytes_searched = 0; // bytes scanned while looking ahead for a text
    size_t nodes_made = 0;     // tree nodes, graph nodes, edges, memberships, items
    size_t nodes_visited = 0;  // nodes walked again after they were made

    size_t total() const { return chars_read + bytes_searched + nodes_made + nodes_visited; }
};

} // namespace zand::preview
