#pragma once
// A terminal tab's selection as a range of cells and as text to copy.

#include "zand-app/terminal/state/terminal_tab.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace zand::app {

// Ordered, end exclusive; an end column of LINE_END_COLUMN reaches the end of
// the line.
struct TerminalRange {
    uint64_t start_line = 0, start_column = 0, end_line = 0, end_column = 0;
    bool operator==(const TerminalRange&) const = default;
};
std::optional<TerminalRange> terminal_selection_range(const TerminalTab& tab);

struct WordBounds {
    uint64_t line = 0, start_column = 0, end_column = 0;
    bool operator==(const WordBounds&) const = default;
};
std::optional<WordBounds> word_bounds_at(const TerminalTab& tab, uint64_t line, uint64_t column);

// Nothing selected, the text, or the history lines [first, end) to fetch
// first.
struct MissingRows {
    uint64_t first = 0, end = 0;
    bool operator==(const MissingRows&) const = default;
};
using SelectedText = std::variant<std::monostate, std::string, MissingRows>;
// With `force`, lines not held are skipped instead of asked for.
SelectedText selected_terminal_text(const TerminalTab& tab, bool force);

// Select all: from (H, 0) to the end of the last screen row with a character
// other than a space (the first screen row when none has one).
void select_all_terminal_text(TerminalTab& tab);

} // namespace zand::app
