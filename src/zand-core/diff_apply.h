#pragma once
// Replacing a document's text by another version of it as a minimal edit:
// the line diff as whole-line changes, and positions carried from the old
// text to the new one by content, so a caret stays on its word when the
// lines around it are re-indented, re-spaced or re-wrapped.

#include "zand-core/text_change.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace zand::core {

// One change per hunk of the line diff, from the last hunk to the first, so
// that applying the list in order keeps every offset valid and every offset
// is also one of the old text. Empty when the texts' lines are equal.
std::vector<TextChange> diff_to_changes(std::string_view old_text, std::string_view new_text);

// Maps positions of the old text through a list shaped as diff_to_changes
// returns it. A position inside a removed text is placed by content within
// the change (line by line where the lines still correspond); one at the end
// of a removed text moves to the end of what replaced it.
std::vector<uint64_t> remap_selections_through_diff(std::span<const TextChange> changes,
                                                    std::span<const uint64_t> positions);

// Position in `new_text` on the same content as char position `position` of
// `old_text`, counting only non-white-space chars; a position in leading
// white space goes to the first content char of the corresponding line.
uint64_t map_offset_by_content(std::string_view old_text, std::string_view new_text, uint64_t position);

// FNV-1a 64 of the line's bytes without tab, LF, FF, CR and space: lines that
// differ only in those hash alike.
uint64_t line_content_hash(std::string_view line);

} // namespace zand::core
