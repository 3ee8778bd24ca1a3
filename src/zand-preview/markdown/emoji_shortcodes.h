#pragma once
// The emoji shortcode table of the Markdown preview: ":smile:" shows as its
// emoji. The table is one constant text of lines "shortcode<TAB>emoji\n",
// sorted by shortcode in byte order; a lookup is a binary search over the
// line starts, which are found once per process.
//
// Every function here may run on several threads at once.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zand::preview {

// 1,913 lines, 34,774 bytes, first "+1", last "zzz" (checked when compiled).
extern const std::string_view EMOJI_SHORTCODES;

// Offsets of the lines of EMOJI_SHORTCODES, a table made when compiled.
std::span<const uint32_t> emoji_line_starts();
// How many times emoji_line_starts has been built in this process, for
// tests: none, as the table is constant.
uint64_t emoji_line_starts_builds();

// The shortcode of the line at `line_start` against `name`, byte by byte;
// on a common prefix the shorter orders first.
std::strong_ordering compare_shortcode(size_t line_start, std::string_view name);

// The emoji of a shortcode (exact, case-sensitive), a view into the table.
std::optional<std::string_view> lookup_emoji(std::string_view name);

// The longest shortcode, in bytes: longer names are never looked up.
inline constexpr size_t MAX_SHORTCODE_LEN = 40;

} // namespace zand::preview
