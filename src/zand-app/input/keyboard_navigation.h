#pragma once
// The pure parts of keyboard navigation: the file tree's type-ahead test and
// the tab strip's test of how many trailing path components tell a path
// apart.

#include "zand-workspace/file_tree.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zand::app {

struct RowPrefixMatch {
    bool matches = false;
    // The row index the caller gave, taken modulo the row count.
    size_t row = 0;
};

// Whether the lower-cased name of row `index` (taken modulo the row count,
// which callers keep above zero) starts with `typed`, byte for byte.
RowPrefixMatch tree_row_matches_prefix(std::span<const workspace::TreeRow> rows, size_t index,
                                       std::string_view typed);

struct PathTailTest {
    bool unique = false;
    size_t k = 0;
};

// True when no path of `paths` ends in the same last `k` components as `path`
// (a path with fewer components compares whole). True for an empty list.
PathTailTest path_tail_is_unique(std::span<const std::vector<std::string>> paths,
                                 std::span<const std::string> path, size_t k);

} // namespace zand::app
