/*
 * Carries out edit actions on a document: caret moves, selection growth, undo and redo, and the
 * commands that change text. run_edit_action is the entry and sorts the kinds in stages: vertical
 * moves first, then the other caret moves, whose new selection selection_after_move works out
 * without storing it, then expand, shrink and history steps. What is left goes to
 * compute_edit_changes, and the step it returns to apply_edit. The helpers at the top only read
 * the text and find bracket targets and candidate ranges. The expansion stack ties ExpandSelection
 * and ShrinkSelection together.
 */
#include "zand-core/display_width.h"
#include "zand-core/line_ending.h"
#include "zand-core/text_tests.h"
#include "zand-editor/char_window.h"
#include "zand-editor/document.h"
#include "zand-editor/edit_commands.h"
#include "zand-editor/lex_state_window.h"
#include "zand-editor/text_columns.h"
#include "zand-editor/text_edit_target.h"
#include "zand-editor/word_boundaries.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

#include <algorithm>

namespace zand::editor {
namespace {

bool is_bracket(char32_t c) {
    return c == U'(' || c == U')' || c == U'[' || c == U']' || c == U'{' || c == U'}';
}

uint64_t leading_blanks_of_line(const DocumentText& text, uint64_t line) {
    // A rope's line is counted through a slice, without building a string. The slice gets its line
    // number directly, so it is clamped here, while line_text clamps for itself.
    if (const Rope* rope = text.rope())
        return core::leading_blank_count(
            core::RopeSlice::line(*rope, size_t(std::min(line, text.len_lines() - 1))));
    return core::leading_blank_count(text.line_text(line));
}

uint64_t line_text_end(const DocumentText& text, uint64_t line) {
    return text.line_to_char(line) + text.line_len_chars(line);
}

// The bracket "Go to Bracket" jumps to from the caret, or none.
std::optional<uint64_t> bracket_target(const DocumentText& text, uint64_t h) {
    // The pair found has a bracket directly before or after the caret. At the opener the target is
    // the closer, otherwise the opener: in "(ab)" a caret at 0 or 1 goes to 3, and one at 3 or 4
    // goes to 0.
    if (auto pair = text.matching_bracket(h, EXPAND_BRACKET_BUDGET)) {
        auto [open, close] = *pair;
        uint64_t target = (h == open || h == open + 1) ? close : open;
        // Between the brackets of an empty pair: the opening one.
        return target == h ? open : target;
    }
    // With no matched bracket beside the caret, the nearest opener around it is tried, and only
    // then the search forward.
    if (auto open = text.enclosing_open_bracket(h, EXPAND_BRACKET_BUDGET)) return open;
    // The next bracket after the caret; the chars of each line break stand
    // for the step a line costs.
    core::LineCol at = char_to_line_col(text, h);
    uint64_t i = text.line_to_char(at.line) + at.char_in_line;
    CharWindow chars(text);
    for (uint64_t steps = 0; i < chars.len() && steps < EXPAND_BRACKET_BUDGET; ++i, ++steps)
        if (is_bracket(chars.at(i, true))) return i;
    return std::nullopt;
}

struct Range {
    uint64_t start = 0, end = 0;
    bool operator==(const Range&) const = default;
};

// The quoted strings of a line that hold [lo, hi): their contents, then
// themselves with their quotes, in the order they close.
void add_string_ranges(const DocumentText& text, uint64_t line, uint64_t lo, uint64_t hi,
                       std::vector<Range>& out) {
    // Decoded to one element per char, so an index here plus line_start is an offset in the
    // document.
    const std::u32string chars = platform::utf8_to_u32(text.line_text(line));
    const uint64_t line_start = text.line_to_char(line);
    auto is_quote = [](char32_t c) { return c == U'"' || c == U'\'' || c == U'`'; };
    char32_t quote = 0; // the char that opened the current string, 0 outside one
    size_t open = 0;
    bool escaped = false;
    // The first char is handled apart because the loop looks at the char before each one. `open`
    // is already 0, its position.
    if (!chars.empty() && is_quote(chars[0])) quote = chars[0];
    for (size_t i = 1; i < chars.size(); ++i) {
        char32_t c = chars[i];
        if (quote == 0) {
            // A single quote after a letter or digit is an apostrophe.
            if (c == U'"' || c == U'`' || (c == U'\'' && !platform::is_alphanumeric(chars[i - 1]))) {
                quote = c;
                open = i;
            }
            continue;
        }
        // Within a string a backslash takes the next char with it, so an escaped quote does not
        // close the string, and the second of two backslashes does not escape what follows.
        if (escaped) {
            escaped = false;
        } else if (c == U'\\') {
            escaped = true;
        } else if (c == quote) {
            uint64_t o = line_start + open, close = line_start + i;
            // The selection is tested against the string with its quotes, so the contents alone
            // may be too small for it; run_edit_action drops such candidates. In x="ab" the quotes
            // are at 2 and 5, giving 3 to 5 and 2 to 6.
            if (o <= lo && close + 1 >= hi) {
                out.push_back({o + 1, close});
                out.push_back({o, close + 1});
            }
            quote = 0;
        }
    }
}

// The candidates of "Expand Selection", smallest kinds first.
std::vector<Range> expansion_candidates(const DocumentText& text, uint64_t lo, uint64_t hi) {
    std::vector<Range> out;
    if (lo == hi) {
        auto [start, end] = word_range_at(text, lo);
        std::u32string word = platform::utf8_to_u32(text.slice_string(start, end));
        // The range found may hold only blanks or punctuation, so it counts as a word only with a
        // letter, a digit or an underscore in it.
        if (std::any_of(word.begin(), word.end(),
                        [](char32_t c) { return c == U'_' || platform::is_alphanumeric(c); }))
            out.push_back({start, end});
    }
    const uint64_t first = text.char_to_line(lo);
    uint64_t last = text.char_to_line(hi);
    if (first == last) add_string_ranges(text, first, lo, hi, out);

    uint64_t p = lo, budget = EXPAND_BRACKET_BUDGET;
    // Walks outwards from one enclosing opener to the next until a pair also reaches past the end
    // of the selection. In f(a[b]) with b selected, 4 to 5, the opener at 3 matches 5 and gives 4
    // to 5 and 3 to 6; the round brackets come at a later expansion. `p` falls with each round, so
    // the loop ends.
    while (auto q = text.enclosing_open_bracket(p, EXPAND_BRACKET_BUDGET)) {
        // Asking one past the opener makes matching_bracket look at that opener first. If it has
        // no match, another bracket's pair may come back, which the test of `open` below rejects.
        auto pair = text.matching_bracket(*q + 1, budget);
        if (!pair) break;
        auto [open, close] = *pair;
        // The budget for matching is shared by all rounds and charged by the width of each pair,
        // so deep nesting cannot multiply the work. Once it is used up no pair is found and the
        // loop breaks.
        budget -= std::min(budget, close - open);
        if (open == *q && close >= hi) {
            out.push_back({*q + 1, close});
            out.push_back({*q, close + 1});
            break;
        }
        p = *q;
    }

    // A selection that ends at a line's start (a line with its break) does
    // not take the line after it: the next step is the whole text.
    if (last > first && text.line_to_char(last) == hi) --last;
    const uint64_t first_start = text.line_to_char(first);
    const uint64_t last_end = line_text_end(text, last);
    // From here the candidates widen: the lines without their leading blanks, the full lines, the
    // lines with the last break, then the whole text. The last one contains every selection, so
    // expansion can go on until all is selected.
    out.push_back({first_start + leading_blanks_of_line(text, first), last_end});
    out.push_back({first_start, last_end});
    out.push_back({text.line_range_with_break(first).first, text.line_range_with_break(last).second});
    out.push_back({0, text.len_chars()});
    return out;
}

} // namespace

std::optional<uint64_t> Document::row_home_or_end(RowSide side) const {
    const uint64_t h = std::min(primary_head, m_text.len_chars());
    core::LineCol at = char_to_line_col(m_text, h);
    WrapBreaks wrap = wrap_breaks(at.line);
    if (wrap.breaks.empty()) return std::nullopt;
    const uint64_t line_start = m_text.line_to_char(at.line);
    // A break is the column at which the next row starts, so a column equal to a break belongs to
    // the row after it. With breaks at 10 and 20, column 9 is in row 0, column 10 in row 1 and
    // column 20 in row 2.
    const size_t row =
        size_t(std::upper_bound(wrap.breaks.begin(), wrap.breaks.end(), size_t(at.char_in_line)) -
               wrap.breaks.begin());
    if (side == RowSide::Home) {
        // No value hands the key back to the caller's handling of the whole line. That happens on
        // the first row and, below, when the caret is already at its row's start, so a second Home
        // goes on to the line's own start.
        if (row == 0) return std::nullopt;
        uint64_t row_start = wrap.breaks[row - 1];
        if (at.char_in_line == row_start) return std::nullopt;
        return line_start + row_start;
    }
    if (row == wrap.breaks.size()) return std::nullopt;
    uint64_t row_end = wrap.breaks[row];
    // A second End on the same row goes on to the end of the line.
    if (at.char_in_line == row_end - 1) return line_start + m_text.line_len_chars(at.line);
    // The row's end is one column before the break, since the break itself already counts as the
    // next row. With breaks at 10 and 20, End from column 12 goes to 19.
    return line_start + row_end - 1;
}

Selection Document::selection_after_move(const EditAction& action) const {
    const uint64_t len = m_text.len_chars();
    // Stored positions may lie past the end of the text, so both are clamped before use.
    const uint64_t a = std::min(primary_anchor, len), h = std::min(primary_head, len);
    const bool by_word = action.flag1 == ACTION_BY_WORD;
    switch (action.kind) {
    case EditActionKind::MoveLeft:
    case EditActionKind::MoveRight: {
        const bool left = action.kind == EditActionKind::MoveLeft;
        // The horizontal moves use flag1 for moving by word, so their extend flag is flag2. Both
        // constants are 1 and must not be read from the wrong field.
        const bool extend = action.flag2 == ACTION_EXTEND;
        uint64_t head = 0;
        // A move by word starts from the head even when there is a selection; only a plain move
        // without extending collapses to an edge.
        if (by_word)
            head = left ? word_start_before(m_text, h) : word_end_after(m_text, h);
        else if (extend || a == h)
            head = left ? grapheme_start_before(m_text, h) : next_grapheme_boundary(m_text, h);
        else // a selection collapses to its edge
            head = left ? std::min(a, h) : std::max(a, h);
        return {extend ? a : head, head};
    }
    case EditActionKind::LineHome:
    case EditActionKind::LineEnd: {
        const bool extend = action.flag1 == ACTION_EXTEND;
        const bool home = action.kind == EditActionKind::LineHome;
        std::optional<uint64_t> head = row_home_or_end(home ? RowSide::Home : RowSide::End);
        if (!head) {
            core::LineCol at = char_to_line_col(m_text, h);
            const uint64_t line_start = m_text.line_to_char(at.line);
            if (home) {
                // Smart home: the first non-blank char, and from there the
                // line start.
                uint64_t blanks = leading_blanks_of_line(m_text, at.line);
                // With a line start at 100 and 4 leading blanks, Home from 109 goes to 104, from
                // there to 100, and from 100 back to 104.
                head = at.char_in_line == blanks ? line_start : line_start + blanks;
            } else {
                head = line_start + m_text.line_len_chars(at.line);
            }
        }
        return {extend ? a : *head, *head};
    }
    case EditActionKind::DocumentStart:
        return {action.flag1 == ACTION_EXTEND ? a : 0, 0};
    case EditActionKind::DocumentEnd:
        return {action.flag1 == ACTION_EXTEND ? a : len, len};
    case EditActionKind::SelectAll:
        return {0, len};
    case EditActionKind::GoToBracket:
        if (auto target = bracket_target(m_text, h)) return {*target, *target};
        return {a, h};
    default:
        return {a, h};
    }
}

ErrorOr<void> Document::run_edit_action(EditAction action, uint64_t page_rows, uint64_t tab_width) {
    const EditActionKind kind = action.kind;
    const SelectionExtend extend =
        action.flag1 == ACTION_EXTEND ? SelectionExtend::Extend : SelectionExtend::Move;
    // Capped at the largest signed value, so the conversion keeps the sign and the negation for
    // PageUp cannot overflow.
    const auto page = int64_t(std::min<uint64_t>(page_rows, uint64_t(INT64_MAX)));
    switch (kind) {
    case EditActionKind::MoveUp:
        move_vertically(-1, extend, tab_width);
        return {};
    case EditActionKind::MoveDown:
        move_vertically(1, extend, tab_width);
        return {};
    case EditActionKind::PageUp:
        move_vertically(-page, extend, tab_width);
        return {};
    case EditActionKind::PageDown:
        move_vertically(page, extend, tab_width);
        return {};
    default:
        break;
    }
    // The vertical moves have returned by now, so the goal column lasts through a run of them and
    // is dropped by any other action.
    primary_goal_column.reset();

    // Relies on the numbering of the kinds, where the moves up to SelectAll come first. A new kind
    // placed among them would be taken for a caret move.
    if (kind <= EditActionKind::SelectAll || kind == EditActionKind::GoToBracket) {
        // Taken before the head is overwritten, because leaving a fold depends on where the caret
        // came from.
        const uint64_t old_head = std::min(primary_head, m_text.len_chars());
        Selection moved = selection_after_move(action);
        primary_anchor = moved.anchor;
        primary_head = moved.head;
        // A caret that lands on a folded line leaves the fold.
        if (kind == EditActionKind::MoveLeft || kind == EditActionKind::MoveRight ||
            (kind == EditActionKind::DocumentEnd && extend == SelectionExtend::Move))
            move_caret_out_of_fold(old_head);
        return {};
    }

    switch (kind) {
    case EditActionKind::ExpandSelection: {
        const Selection now = primary();
        // An entry holds the anchor and head before an expansion, then the start and end it
        // produced. If the selection is no longer that result, it was changed in between and the
        // old steps no longer apply.
        if (!expand_stack.empty() && Selection{expand_stack.back()[2], expand_stack.back()[3]} != now)
            expand_stack.clear();
        const uint64_t lo = now.start(), hi = now.end();
        std::optional<Range> chosen;
        for (const Range& r : expansion_candidates(m_text, lo, hi)) {
            // A candidate must contain the selection and be larger than it, or expanding would
            // stand still. The smallest of these wins, and among equals the first in the list.
            if (r.start > lo || r.end < hi || (r.start == lo && r.end == hi)) continue;
            if (!chosen || r.end - r.start < chosen->end - chosen->start) chosen = r;
        }
        if (chosen) {
            expand_stack.push_back({now.anchor, now.head, chosen->start, chosen->end});
            primary_anchor = chosen->start;
            primary_head = chosen->end;
        }
        return {};
    }
    case EditActionKind::ShrinkSelection: {
        if (expand_stack.empty()) return {};
        SelectionExpansion last = expand_stack.back();
        expand_stack.pop_back();
        // Shrinking undoes an expansion only while its result is still selected. It brings back
        // the anchor and head as they were, so the direction of the selection returns too;
        // otherwise the whole stack is dropped.
        if (Selection{last[2], last[3]} == primary()) {
            primary_anchor = last[0];
            primary_head = last[1];
        } else {
            expand_stack.clear();
        }
        return {};
    }
    case EditActionKind::Undo:
    case EditActionKind::Redo: {
        if (read_only) return {};
        const bool undo = kind == EditActionKind::Undo;
        const EditStep* step = undo ? m_history.undo() : m_history.redo();
        if (!step) return {};
        TextEditTarget target{m_text, m_rows, bookmarks};
        // Both measures must be taken before the text changes: the length gives the end of a
        // redone change below, and the line count goes with the lexer states.
        const uint64_t old_len = m_text.len_chars();
        const uint64_t old_lines = m_text.len_lines();
        if (undo)
            TRY(DocumentText::revert_changes(target, step->changes));
        else
            TRY(DocumentText::apply_changes(target, step->changes));
        // The largest value lets any offset win the minimum that follows; a step without changes
        // uses 0.
        uint64_t first_changed = step->changes.empty() ? 0 : UINT64_MAX;
        for (const auto& change : step->changes)
            first_changed = std::min(first_changed, change.offset);
        const Selection place = undo ? step->primary_before : step->primary_after;
        const std::vector<Selection> others = undo ? step->others_before : step->others_after;
        if (step->changes.size() == 1) {
            // Where the change's text ends now: undone, the removed text is
            // back; redone, the text grew by the change once more.
            const core::TextChange& change = step->changes.front();
            // Redo derives the inserted length from the growth of the text. If "ab" at 10 became
            // "xyz" and the text grew from 50 to 51, the end is 10 + 2 + 51 - 50 = 13; undone, it
            // is 10 + 2 = 12.
            const uint64_t end =
                undo ? change.offset + change.removed.len_chars()
                     : change.offset + change.removed.len_chars() + m_text.len_chars() - old_len;
            // A rope's states after the change wait as stale ones.
            StaleLexStates stale;
            const Rope* rope = m_text.rope();
            // The states are taken out before clamp_to_line_count runs and handed back only after
            // it, so this order must stay. A large text has no rope and skips both steps.
            if (rope) stale = take_states_after_change(lex, *rope, first_changed, end, old_lines);
            clamp_to_line_count(first_changed);
            if (rope) keep_stale_states(lex, std::move(stale));
        } else {
            // Several changes have no single end after which the old states could be lined up, so
            // none are carried over.
            clamp_to_line_count(first_changed);
        }
        // The step may have brought in or taken out the breaks that decided
        // the line ending.
        if (const Rope* rope = m_text.rope(); rope && m_text.len_lines() > 1)
            line_ending = core::vote_line_ending(*rope);
        const uint64_t len = m_text.len_chars();
        // The recorded selection is clamped to the text as it is now before it becomes the primary
        // one.
        primary_anchor = std::min(place.anchor, len);
        primary_head = std::min(place.head, len);
        set_extra_selections(others);
        return {};
    }
    default:
        break;
    }

    // The edit commands.
    std::optional<EditStep> step = TRY(compute_edit_changes(*this, action, tab_width));
    // A command that finds nothing to change gives no step, and then apply_edit is not called. An
    // error from either call is returned to the caller.
    if (step) TRY(apply_edit(std::move(*step)));
    return {};
}

} // namespace zand::editor
