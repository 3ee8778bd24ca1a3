// A terminal tab's selection as a range of cells and as the text to copy.

#include "zand-app/terminal/selection_text.h"

#include "zand-app/terminal/row_store.h"
#include "zand-app/terminal/row_text.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <tuple>
#include <vector>

namespace zand::app {

namespace {

// Appends the row's chars that fall in columns [from, to): a char of width w
// at column x when x < to and from < x + w; a zero-width char when the char
// before it was taken.
void append_columns(std::string& out, const TerminalRow& row, uint64_t from, uint64_t to) {
    const RowChars cells = row_chars_with_columns(row.text);
    size_t next = 0; // the next char of non-zero width
    bool taken = false;
    for (size_t byte = 0; byte < row.text.size();) {
        const platform::Utf8Step step = platform::utf8_decode(row.text, byte);
        byte += step.len;
        if (next < cells.chars.size() && cells.chars[next] == step.cp) {
            const uint64_t x = cells.column_of(next);
            const uint64_t x_end = cells.column_of(next + 1);
            ++next;
            taken = x < to && from < x_end;
        }
        if (taken) platform::utf8_append(out, step.cp);
    }
}

} // namespace

std::optional<TerminalRange> terminal_selection_range(const TerminalTab& tab) {
    const TerminalSelection& sel = tab.selection;
    if (sel.mode == TerminalSelectionMode::None) return std::nullopt;
    uint64_t start_line = sel.anchor_line, start_column = sel.anchor_column;
    uint64_t end_line = sel.extent_line, end_column = sel.extent_column;
    if (std::tie(end_line, end_column) < std::tie(start_line, start_column)) {
        std::swap(start_line, end_line);
        std::swap(start_column, end_column);
    }
    if (sel.mode == TerminalSelectionMode::Word) {
        if (const std::optional<WordBounds> word = word_bounds_at(tab, start_line, start_column))
            start_column = word->start_column;
        if (const std::optional<WordBounds> word = word_bounds_at(tab, end_line, end_column))
            end_column = word->end_column;
        else if (end_column != LINE_END_COLUMN)
            ++end_column; // the char under the end point is included
    } else if (sel.mode == TerminalSelectionMode::Line) {
        start_column = 0;
        end_column = LINE_END_COLUMN;
    }
    if (std::tie(start_line, start_column) >= std::tie(end_line, end_column)) return std::nullopt;
    return TerminalRange{start_line, start_column, end_line, end_column};
}

std::optional<WordBounds> word_bounds_at(const TerminalTab& tab, uint64_t line, uint64_t column) {
    const TerminalRow* row = terminal_row_at(tab, line);
    if (!row) return std::nullopt;
    const std::vector<RowCell> cells = row_cells(row->text);
    const auto hit = std::find_if(cells.begin(), cells.end(),
                                  [&](const RowCell& cell) { return cell.column + cell.width > column; });
    if (hit == cells.end() || !is_terminal_word_char(hit->ch)) return std::nullopt;
    auto first = hit, last = hit;
    while (first != cells.begin() && is_terminal_word_char(std::prev(first)->ch))
        --first;
    while (std::next(last) != cells.end() && is_terminal_word_char(std::next(last)->ch))
        ++last;
    return WordBounds{line, first->column, last->column + last->width};
}

SelectedText selected_terminal_text(const TerminalTab& tab, bool force) {
    const std::optional<TerminalRange> range = terminal_selection_range(tab);
    if (!range) return std::monostate{};
    const uint64_t first = std::max(range->start_line, tab.history_start);
    const uint64_t last = range->end_line;

    const uint64_t t = tab.screen_top;
    // History lines run up to the screen or past the last line, whichever
    // comes first.
    const uint64_t history_stop = last < t ? last + 1 : t;
    if (!force) {
        // Only history lines can be missing: a screen line is either held or
        // not there to fetch.
        std::optional<MissingRows> missing;
        auto held = tab.history_rows.lower_bound(first);
        for (uint64_t line = first; line < history_stop; ++line) {
            if (held != tab.history_rows.end() && held->first == line) {
                ++held;
                continue;
            }
            if (!missing) missing = MissingRows{line, line + 1};
            missing->end = line + 1;
        }
        if (missing) return *missing;
    }

    std::string text;
    const auto add_line = [&](uint64_t line, const TerminalRow& row) {
        const uint64_t from = line == range->start_line ? range->start_column : 0;
        const uint64_t to = line == last ? range->end_column : LINE_END_COLUMN;
        const size_t before = text.size();
        append_columns(text, row, from, to);
        if (line != last && row.wrapped) {
            // The row goes on in the next line: no break and the spaces are
            // kept, but the space left where a wide char did not fit is dropped.
            if (!row.runs.empty() && (row.runs.back().flags & pty::attr::WRAP_GAP) != 0 &&
                text.size() > before && text.back() == ' ')
                text.pop_back();
        } else {
            while (text.size() > before && text.back() == ' ')
                text.pop_back();
            if (line != last) text.push_back('\n');
        }
    };
    // The held history lines (lines not held are skipped), then the screen rows.
    for (auto it = tab.history_rows.lower_bound(first);
         it != tab.history_rows.end() && it->first < history_stop; ++it)
        add_line(it->first, it->second);
    for (uint64_t line = std::max(first, t); line <= last; ++line) {
        const TerminalRow* row = terminal_row_at(tab, line);
        if (!row) break; // past the screen rows
        add_line(line, *row);
        if (line == last) break;
    }
    return text;
}

void select_all_terminal_text(TerminalTab& tab) {
    size_t last_row = 0;
    for (size_t i = tab.rows.size(); i > 0; --i) {
        if (tab.rows[i - 1].text.find_first_not_of(' ') != std::string::npos) {
            last_row = i - 1;
            break;
        }
    }
    tab.selection = {tab.history_start, 0, tab.screen_top + last_row, LINE_END_COLUMN,
                     TerminalSelectionMode::Character};
}

} // namespace zand::app
