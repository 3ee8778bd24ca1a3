#pragma once
// Line-by-line comparison of two texts: the common start and end are
// trimmed, and a bounded Myers search runs over the rest. Past the bounds the
// whole differing middle becomes one hunk, so unrelated or huge texts cost a
// predictable time.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zand::core {

// The most inserted plus deleted lines the search looks for.
inline constexpr uint64_t MAX_DIFF_COST = 1000;
// The search's work budget: diagonals visited plus lines followed along snakes.
inline constexpr uint64_t DIFF_WORK_LIMIT = 20'000'000;

// Old lines [old_start, old_end) are replaced by new lines [new_start, new_end).
struct DiffHunk {
    uint64_t old_start = 0; // line indices
    uint64_t old_end = 0;
    uint64_t new_start = 0;
    uint64_t new_end = 0;

    bool operator==(const DiffHunk&) const = default;
};

// Hunks in ascending order with at least one pair of equal lines between two
// of them; empty when the line lists are equal.
using LineDiff = std::vector<DiffHunk>;

// The lines of a text, each with its break (LF, CR LF or a lone CR); a final
// piece without a break is a line too; an empty text has none.
std::vector<std::string_view> split_lines(std::string_view text);

// How the search of a diff ended: with the diff it looked for, or given up
// at its cost bound or work limit (then the differing middle is one hunk).
enum class DiffSearch : uint8_t { Found, GaveUp };

// Lines are equal when their bytes are, break included. `search`, when given,
// tells how the search ended.
LineDiff diff_lines(std::span<const std::string_view> old_lines, std::span<const std::string_view> new_lines,
                    DiffSearch* search = nullptr);
LineDiff diff_texts(std::string_view old_text, std::string_view new_text, DiffSearch* search = nullptr);

// The identity of a hunk between two line lists, which stays the same while
// the hunk's text does: SipHash-1-3 with zero keys over the old lines' bytes
// (breaks included), the byte 0xFF, then the new lines' bytes. The diff view
// records left-out changes by it and the commit job finds them again.
uint64_t hunk_key(std::span<const std::string_view> old_lines, std::span<const std::string_view> new_lines,
                  const DiffHunk& hunk);

struct InternedLines {
    std::vector<uint32_t> old_ids;
    std::vector<uint32_t> new_ids;
};

// Equal lines get equal ids, numbered in order of first appearance (the old
// lines first).
InternedLines intern_lines(std::span<const std::string_view> old_lines,
                           std::span<const std::string_view> new_lines);

// The greedy forward Myers search for at most min(N + M, MAX_DIFF_COST)
// edits within DIFF_WORK_LIMIT; none when it gives up. Hunks are in the
// coordinates of the two lists.
std::optional<LineDiff> myers_diff_bounded(std::span<const uint32_t> old_ids,
                                           std::span<const uint32_t> new_ids);
// The same over 64-bit keys (line hashes).
std::optional<LineDiff> myers_diff_bounded(std::span<const uint64_t> old_keys,
                                           std::span<const uint64_t> new_keys);

} // namespace zand::core
