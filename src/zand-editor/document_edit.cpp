#include "zand-core/display_width.h"
#include "zand-core/soft_wrap.h"
#include "zand-core/text_tests.h"
#include "zand-editor/document.h"
#include "zand-editor/lex_state_window.h"
#include "zand-editor/text_columns.h"
#include "zand-editor/text_edit_target.h"
#include "zand-i18n/cached_message.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <functional>

namespace zand::editor {
namespace {

using core::WordCharClass;

// Chars read at a time when a word is extended.
constexpr uint64_t WORD_WINDOW = 256;

bool is_word(char32_t c) {
    return core::word_char_class(c) == WordCharClass::Word;
}

// Finds a needle's bytes in a rope from a byte offset on, reading chunk by
// chunk. The buffer holds the needle's length minus one bytes carried over
// from earlier chunks plus a block of new ones, so matches across chunk edges
// are found and no copy of the text is made.
class RopeByteFinder {
  public:
    RopeByteFinder(const Rope& rope, std::string_view needle)
        : m_rope(rope), m_needle(needle), m_searcher(needle.begin(), needle.end()) {}

    std::optional<size_t> find_from(size_t byte) const {
        if (m_needle.empty()) return std::nullopt;
        const size_t keep = m_needle.size() - 1;
        const size_t block = std::max<size_t>(2 * m_needle.size(), 65536);
        std::string buffer;
        size_t buffer_start = byte; // text offset of buffer[0]
        auto chunks = m_rope.chunks_at_byte(byte);
        bool done = false;
        while (!done) {
            while (buffer.size() < block) {
                auto chunk = chunks.next();
                if (!chunk) {
                    done = true;
                    break;
                }
                buffer.append(*chunk);
            }
            auto hit = std::search(buffer.begin(), buffer.end(), m_searcher);
            if (hit != buffer.end()) return buffer_start + size_t(hit - buffer.begin());
            if (buffer.size() > keep) {
                buffer_start += buffer.size() - keep;
                buffer.erase(0, buffer.size() - keep);
            }
        }
        return std::nullopt;
    }

  private:
    const Rope& m_rope;
    std::string_view m_needle;
    std::boyer_moore_horspool_searcher<std::string_view::const_iterator> m_searcher;
};

// A row or line moved by a signed count; none above 0, saturated below.
std::optional<uint64_t> moved_by(uint64_t from, int64_t by) {
    if (by < 0) {
        uint64_t up = uint64_t(-(by + 1)) + 1;
        return from >= up ? std::optional(from - up) : std::nullopt;
    }
    return from > UINT64_MAX - uint64_t(by) ? UINT64_MAX : from + uint64_t(by);
}

} // namespace

ErrorOr<void> Document::apply_edit(EditStep step) {
    if (read_only) return {};
    TextEditTarget target{m_text, m_rows, bookmarks};
    const uint64_t old_len = m_text.len_chars();
    const uint64_t old_lines = m_text.len_lines();
    TRY(DocumentText::apply_changes(target, step.changes));
    uint64_t len = m_text.len_chars();
    primary_anchor = std::min(step.primary_after.anchor, len);
    primary_head = std::min(step.primary_after.head, len);
    std::vector<Selection> others = step.others_after;
    if (!step.changes.empty()) {
        uint64_t first_changed = UINT64_MAX;
        for (const auto& change : step.changes)
            first_changed = std::min(first_changed, change.offset);
        if (step.changes.size() == 1) {
            // Where the change's text ends now: its offset, plus the chars it
            // removed, plus what the text grew by.
            const core::TextChange& change = step.changes.front();
            const uint64_t end = change.offset + change.removed.len_chars() + len - old_len;
            m_history.record(std::move(step));
            // A rope's states after the change wait as stale ones.
            StaleLexStates stale;
            const Rope* rope = m_text.rope();
            if (rope) stale = take_states_after_change(lex, *rope, first_changed, end, old_lines);
            clamp_to_line_count(first_changed);
            if (rope) keep_stale_states(lex, std::move(stale));
        } else {
            m_history.record(std::move(step));
            clamp_to_line_count(first_changed);
        }
    }
    if (!others.empty()) set_extra_selections(others);
    return {};
}

std::optional<std::pair<uint64_t, uint64_t>> Document::word_at(uint64_t offset) const {
    offset = std::min(offset, m_text.len_chars());
    uint64_t line = m_text.char_to_line(offset);
    const uint64_t line_start = m_text.line_to_char(line);
    const uint64_t line_end = line_start + m_text.line_len_chars(line);
    if (line_end == line_start) return std::nullopt;
    // Only the chars around the offset are read, a window at a time, so a
    // word in a very long line costs its own length.
    auto chars = [&](uint64_t start, uint64_t end) {
        return platform::utf8_to_u32(m_text.slice_string(start, end));
    };
    uint64_t x = std::min(offset, line_end);
    // Start from the char at the caret, or the one before it at the end of
    // the line or right after a word.
    uint64_t at = x;
    if (at == line_end) {
        --at;
    } else if (at > line_start) {
        std::u32string pair = chars(at - 1, at + 1);
        if (pair.size() == 2 && is_word(pair[0]) && !is_word(pair[1])) --at;
    }
    std::u32string first = chars(at, at + 1);
    if (first.empty() || !is_word(first[0])) return std::nullopt;
    uint64_t from = at, to = at + 1;
    while (from > line_start) {
        std::u32string window = chars(std::max(line_start, from - std::min<uint64_t>(from, WORD_WINDOW)), from);
        size_t k = 0;
        while (k < window.size() && is_word(window[window.size() - 1 - k]))
            ++k;
        from -= k;
        if (k < window.size() || window.empty()) break;
    }
    while (to < line_end) {
        std::u32string window = chars(to, std::min(line_end, to + WORD_WINDOW));
        size_t k = 0;
        while (k < window.size() && is_word(window[k]))
            ++k;
        to += k;
        if (k < window.size() || window.empty()) break;
    }
    return std::pair{from, to};
}

ErrorOr<bool> Document::add_next_match_cursor(NextMatch mode) {
    push_selection_history();
    if (primary_anchor == primary_head) {
        if (!word_at(primary_head)) return false;
        SelectionSet set = selection_snapshot();
        for (Selection& s : set.selections) {
            if (!s.is_empty()) continue;
            if (auto word = word_at(s.head)) s = {word->first, word->second};
        }
        store_selections(set.selections, {}, set.primary);
        selections.set_whole_word(true);
        return true;
    }

    const uint64_t len = m_text.len_chars();
    const Selection current{std::min(primary_anchor, len), std::min(primary_head, len)};
    bool whole_word = others_current() && selections.whole_word();
    SelectionSet set = selection_snapshot();
    std::vector<std::pair<uint64_t, uint64_t>> taken;
    taken.reserve(set.selections.size());
    for (const Selection& s : set.selections)
        taken.push_back({s.start(), s.end()});
    std::sort(taken.begin(), taken.end());

    if (m_text.is_large())
        return std::unexpected(Error::from_string(std::string(ZAND_CACHED_MESSAGE("editor-large-no-multi-cursor"))));

    const Rope& rope = *m_text.rope();
    std::string needle = m_text.slice_string(current.start(), current.end());
    const uint64_t n = current.end() - current.start();
    if (n == 0) return false;
    RopeByteFinder finder(rope, needle);

    auto rejected = [&](uint64_t q) {
        if (whole_word) {
            if (q > 0 && is_word(rope.char_at(size_t(q - 1)))) return true;
            if (q + n < rope.len_chars() && is_word(rope.char_at(size_t(q + n)))) return true;
        }
        auto next = std::partition_point(taken.begin(), taken.end(), [&](const auto& r) { return r.second <= q; });
        return next != taken.end() && next->first < q + n;
    };
    // Candidates left to right that never overlap one another: a rejected one
    // is skipped whole. The second pass wraps round to the start and ends
    // where the first began.
    auto search = [&](uint64_t from, std::optional<uint64_t> stop_at) -> std::optional<uint64_t> {
        size_t byte = rope.char_to_byte(size_t(from));
        while (auto hit = finder.find_from(byte)) {
            uint64_t q = rope.byte_to_char(*hit);
            if (stop_at && q >= *stop_at) return std::nullopt;
            if (!rejected(q)) return q;
            byte = *hit + needle.size();
        }
        return std::nullopt;
    };
    std::optional<uint64_t> match = search(current.end(), std::nullopt);
    if (!match) match = search(0, current.end());
    if (!match) return false;

    if (mode == NextMatch::Move) set.selections.erase(set.selections.begin() + ptrdiff_t(set.primary));
    set.selections.push_back({*match, *match + n});
    store_selections(set.selections, {}, set.selections.size() - 1);
    return true;
}

void Document::move_vertically(int64_t rows_to_move, SelectionExtend extend, uint64_t tab_width) {
    const uint64_t old_head = std::min(primary_head, m_text.len_chars());
    const uint64_t len = m_text.len_chars();
    auto at = char_to_line_col(m_text, old_head);
    uint64_t goal = 0;
    uint64_t target = 0;

    if (m_rows.has_wrap_table()) {
        const size_t tab = size_t(std::max<uint64_t>(m_rows.wrap_tab_width(), 1));
        WrapBreaks wrap = wrap_breaks(at.line);
        if (primary_goal_column) {
            goal = *primary_goal_column;
        } else {
            std::string line = m_text.slice_string(m_text.line_to_char(at.line), old_head);
            goal = core::visual_column_in_row(line, wrap, size_t(at.char_in_line), tab);
        }
        uint64_t on_row = uint64_t(std::upper_bound(wrap.breaks.begin(), wrap.breaks.end(), size_t(at.char_in_line)) -
                                   wrap.breaks.begin());
        std::optional<uint64_t> row = moved_by(m_rows.row_of_line(at.line) + on_row, rows_to_move);
        if (!row)
            target = 0;
        else if (*row >= visual_row_count())
            target = len;
        else
            target = offset_at_row_column(*row, goal, tab);
    } else {
        const uint64_t tab = std::max<uint64_t>(tab_width, 1);
        // A table measures through its aligned cells.
        std::shared_ptr<const core::TableLayout> layout = build_table_layout(tab);
        goal = primary_goal_column ? *primary_goal_column
                                   : line_prefix_width(layout.get(), at.line, at.char_in_line, tab);
        // The target line, through the hidden lines when there are any;
        // none above the first line, past the last when below it.
        std::optional<uint64_t> line;
        if (!m_rows.folds.empty() || !m_rows.filter_hidden.empty()) {
            std::optional<uint64_t> row = moved_by(m_rows.row_of_line(at.line), rows_to_move);
            if (row) line = *row >= visual_row_count() ? m_text.len_lines() : m_rows.line_of_row(*row).line;
        } else {
            line = moved_by(at.line, rows_to_move);
        }
        if (!line) {
            target = 0;
        } else if (*line >= m_text.len_lines()) {
            target = len;
        } else {
            uint64_t index = line_char_at_column(layout.get(), *line, goal, tab);
            target = snap_to_grapheme_boundary(m_text, m_text.offset_of(*line, index));
        }
    }

    primary_goal_column = goal;
    primary_head = target;
    if (extend == SelectionExtend::Move) primary_anchor = target;
    move_caret_out_of_fold(old_head);
}

} // namespace zand::editor
