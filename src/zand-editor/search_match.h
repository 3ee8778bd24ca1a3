#pragma once
// A match of the project search, as far as replacing in a file reads it.

#include <cstdint>

namespace zand::editor {

// Its line (from 0) and its start and end columns, in chars within the line.
struct SearchMatch {
    uint64_t line = 0;
    uint64_t start_column = 0;
    uint64_t end_column = 0;
};

} // namespace zand::editor
