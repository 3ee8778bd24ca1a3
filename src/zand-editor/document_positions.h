#pragma once
// Small helpers of the fold commands and the row map: the rows of one line,
// the next candidate range that is not folded yet, and the records that lie
// inside a line range.

#include "zand-editor/visual_row_map.h"

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace zand::editor {

class DocumentText;

// Visual rows of a line: 1 + its extra rows in the row table, 1 without an
// entry.
uint64_t rows_of_line(std::span<const RowTableEntry> row_table, uint64_t line);

// Candidate (first line, last line) ranges, consumed from the front.
using FoldCandidates = std::span<const std::pair<uint64_t, uint64_t>>;

// The next candidate that spans lines and whose header line is not folded
// yet, as a new fold; the candidates up to it are consumed. None when they run
// out.
std::optional<FoldRange> next_unfolded_range(FoldCandidates& candidates, const DocumentText& text,
                                             std::span<const FoldRange> folds);

// The records (with `header_line` and `last_line`, such as folds and scopes)
// that lie within lines first..last, in order.
template <class Record>
std::vector<Record> folds_within_lines(std::span<const Record> records, uint64_t first, uint64_t last) {
    std::vector<Record> out;
    for (const Record& r : records) {
        if (r.header_line < first || r.last_line > last) continue;
        if (out.empty()) out.reserve(4);
        out.push_back(r);
    }
    return out;
}

} // namespace zand::editor
