#pragma once
// The command palette's matching: how a query is folded, scored against a
// command's label and English name, and which chars a row highlights.

#include "zand-app/input/state/commands.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zand::app {

// One char of a folded text and the index of the source char it came from
// (every source char counts, white space included).
struct FoldedChar {
    char32_t ch = 0;
    uint32_t position = 0;
};
// The chars of `text` without white space, lower-cased in full.
std::vector<FoldedChar> fold_text(std::string_view text);
// The folded chars of a query (leading ">" not skipped: callers do that).
std::vector<char32_t> normalise_query(std::string_view query);

// Smaller is better: a contiguous match scores where it starts in the folded
// text, a scattered one 1000 plus where its first char is. `query` is not
// empty.
std::optional<uint32_t> fuzzy_match_score(std::span<const char32_t> query, std::string_view text);
// Ascending char positions of `text` to highlight for a raw query (its
// leading ">" skipped); empty when nothing matches.
std::vector<uint32_t> palette_match_positions(std::string_view raw_query, std::string_view text);

// The commands the palette can list, in display order.
inline constexpr size_t PALETTE_COMMAND_COUNT = 135;
std::span<const Command> palette_commands();

struct PaletteRow {
    Command command = Command::None;
    uint32_t score = 0;
};
// The palette's list for a raw query: ranked, stable among equal scores,
// without the commands of a module that is off.
std::vector<PaletteRow> palette_list(std::string_view raw_query, bool git_enabled, bool terminal_enabled);

} // namespace zand::app
