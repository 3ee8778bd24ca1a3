/*
 * Builds the text that resolves a conflict by copying line ranges out of the rope, with the
 * region's marker lines as bounds.
 */
#include "zand-git/conflict_region.h"

#include "zand-editor/text_access.h"

namespace zand::git {

using namespace zand::editor;

std::string conflict_side_text(const platform::Rope& text, const ConflictRegion& region, ConflictSide side) {
    // With a base marker, the current side ends there, leaving out the ancestor's lines.
    uint64_t current_end = region.base_line.value_or(region.separator_line);
    std::string current;
    rope_lines_text(text, region.start_line + 1, current_end, current);
    if (side == ConflictSide::Current) return current;
    std::string incoming;
    rope_lines_text(text, region.separator_line + 1, region.end_line, incoming);
    if (side == ConflictSide::Incoming) return incoming;
    if (!current.empty() && current.back() != '\n') current += '\n';
    return current + incoming;
}

} // namespace zand::git
