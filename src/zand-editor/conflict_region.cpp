/*
 * Cuts the text of either side of a merge conflict, or both sides joined, out of a rope by the
 * region's line numbers.
 */
#include "zand-editor/conflict_region.h"

namespace zand::editor {

namespace {

// Lines [first, end) with their breaks; a range past the text is clamped.
std::string lines_text(const platform::Rope& text, uint64_t first, uint64_t end) {
    if (first >= end) return {};
    size_t lines = text.len_lines();
    size_t from = text.line_to_char(std::min<uint64_t>(first, lines));
    size_t to = text.line_to_char(std::min<uint64_t>(end, lines));
    return text.slice_string(from, to);
}

} // namespace

std::string conflict_side_text(const platform::Rope& text, const ConflictRegion& region, ConflictSide side) {
    // With a base section the current side stops at it, so base text lands in neither side.
    uint64_t current_end = region.base_line.value_or(region.separator_line);
    std::string current = lines_text(text, region.start_line + 1, current_end);
    if (side == ConflictSide::Current) return current;
    std::string incoming = lines_text(text, region.separator_line + 1, region.end_line);
    if (side == ConflictSide::Incoming) return incoming;
    // Without this break the first incoming line would run on from the last current one.
    if (!current.empty() && current.back() != '\n') current += '\n';
    return current + incoming;
}

} // namespace zand::editor
