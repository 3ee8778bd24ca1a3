/*
 * Compares two texts by line, finds the changed columns inside small hunks, and lays both sides
 * out as rows whose anchors keep them aligned while scrolling. compute_diff fills parallel lists
 * of hunks, inline changes and hashes, which new_view and replace_right install before they call
 * layout_rows. That step derives the rows, hunk row ranges and anchors from the hunks, the texts,
 * the fold state and the kept lines, so a change to one of these needs a new layout. The scroll
 * functions read just the resulting anchors and rows.
 */
#include "zand-editor/diff_view.h"

#include "zand-core/diff_tokens.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace zand::editor {

namespace {

constexpr uint64_t U64_MAX = std::numeric_limits<uint64_t>::max();

uint64_t add_saturating(uint64_t a, uint64_t b) {
    // Comparing with U64_MAX - b keeps the test itself from overflowing.
    return a > U64_MAX - b ? U64_MAX : a + b;
}

// a + d clamped to [0, 2^64 - 1]: line numbers shift by a signed count.
uint64_t shift_saturating(uint64_t a, int64_t d) {
    if (d >= 0) return add_saturating(a, uint64_t(d));
    uint64_t down = uint64_t(-(d + 1)) + 1; // |d| without overflow at INT64_MIN
    return a > down ? a - down : 0;
}

bool is_break(char c) {
    return c == '\n' || c == '\r';
}

} // namespace

// ---- line counting ----

uint64_t diff_line_count(std::string_view text) {
    uint64_t breaks = 0;
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        // A CRLF pair counts once, at its line feed, and a lone carriage return counts by itself.
        // So "a\r\nb" has one break plus an open last line, 2 in all, while "a\n" has 1.
        if (text[i] == '\n') ++breaks;
        else if (text[i] == '\r' && (i + 1 == n || text[i + 1] != '\n')) ++breaks;
    }
    return breaks + (n > 0 && !is_break(text.back()) ? 1 : 0);
}

// layout_rows ends the last unchanged run at this count, so it has to agree with how the diff
// splits lines.
uint64_t diff_line_count(const platform::Rope& text) {
    const size_t chars = text.len_chars();
    if (chars == 0) return 0;
    char32_t last = text.char_at(chars - 1);
    return text.len_line_breaks() + (last == U'\n' || last == U'\r' ? 0 : 1);
}

// ---- computation ----

HunkSideText hunk_side_text(std::span<const std::string_view> lines, uint64_t first, uint64_t end) {
    HunkSideText side;
    // Clamping end before first turns a range past the lines into an empty side instead of a read
    // out of bounds.
    end = std::min<uint64_t>(end, lines.size());
    first = std::min(first, end);
    size_t bytes = 0;
    for (uint64_t i = first; i < end; ++i)
        bytes += lines[i].size();
    // No char takes less than one byte, so this is enough for `text`; utf8 may still grow, as a
    // replaced bad byte takes three.
    side.utf8.reserve(bytes);
    side.text.reserve(bytes);
    side.line_starts.reserve(end - first);
    for (uint64_t i = first; i < end; ++i) {
        side.line_starts.push_back(side.text.size());
        // Invalid bytes become U+FFFD in both forms, so words compare as
        // they are shown and the splitter's char offsets index `text`.
        platform::utf8_for_each(lines[i], [&](char32_t c, size_t byte, size_t len) {
            side.text.push_back(c);
            if (c == platform::REPLACEMENT_CHAR) platform::utf8_append(side.utf8, c);
            else side.utf8.append(lines[i].substr(byte, len));
        });
    }
    return side;
}

// Ranges must be ascending and must not overlap, because r only moves forward. With the text
// "ab\ncd" and the range [1, 4), the first line gets [1, 2) and the second [0, 1); the break
// between them is left out.
std::vector<ColumnRanges> split_ranges_by_line(const HunkSideText& side,
                                               std::span<const std::pair<uint64_t, uint64_t>> ranges) {
    const std::u32string& text = side.text;
    const size_t lines = side.line_starts.size();
    std::vector<ColumnRanges> out(lines);
    size_t r = 0; // the first range that may still reach the current line
    for (size_t i = 0; i < lines; ++i) {
        const uint64_t start = side.line_starts[i];
        const uint64_t next = i + 1 < lines ? side.line_starts[i + 1] : text.size();
        uint64_t end = std::max(start, next);
        // Line feed first, then carriage return, so a CRLF pair loses both chars and a lone one of
        // either kind is dropped too.
        if (end > start && text[end - 1] == U'\n') --end;
        if (end > start && text[end - 1] == U'\r') --end;
        while (r < ranges.size() && ranges[r].second <= start)
            ++r;
        // k runs ahead while r stays, since a range that reaches past this line must be seen again
        // for the next one.
        for (size_t k = r; k < ranges.size() && ranges[k].first < end; ++k) {
            uint64_t s = std::max(ranges[k].first, start), e = std::min(ranges[k].second, end);
            // An empty line inside a range gives s == e and gets no columns.
            if (s < e) out[i].emplace_back(s - start, e - start);
        }
    }
    return out;
}

namespace {

using CharRanges = std::vector<std::pair<uint64_t, uint64_t>>;

// Merges a range into the previous one when they touch and drops empty ones. Callers push in
// ascending order, which gives split_ranges_by_line the sorted list it needs.
void push_range(CharRanges& ranges, uint64_t start, uint64_t end) {
    if (start >= end) return;
    if (!ranges.empty() && ranges.back().second == start) ranges.back().second = end;
    else ranges.emplace_back(start, end);
}

// The views point into side.utf8, so the side must outlive them.
std::vector<std::string_view> token_texts(const HunkSideText& side, const std::vector<core::DiffToken>& tokens) {
    std::vector<std::string_view> texts;
    texts.reserve(tokens.size());
    for (const core::DiffToken& t : tokens)
        texts.push_back(t.text(side.utf8));
    return texts;
}

} // namespace

// Diffs the hunk a second time with tokens in place of lines: both sides are split into tokens,
// equal tokens share a number, the numbers are diffed, and each token hunk is turned back into a
// char range and then into columns per line.
std::optional<HunkInlineChanges> hunk_inline_changes(std::span<const std::string_view> old_lines,
                                                     std::span<const std::string_view> new_lines,
                                                     const core::DiffHunk& hunk) {
    const uint64_t old_count = hunk.old_end > hunk.old_start ? hunk.old_end - hunk.old_start : 0;
    const uint64_t new_count = hunk.new_end > hunk.new_start ? hunk.new_end - hunk.new_start : 0;
    if (old_count == 0 || new_count == 0) return std::nullopt;
    // The limit holds for each side alone: 200 lines against 200 are still compared, 201 against 1
    // are not.
    if (old_count > INLINE_DIFF_MAX_LINES || new_count > INLINE_DIFF_MAX_LINES) return std::nullopt;

    HunkSideText old_side = hunk_side_text(old_lines, hunk.old_start, hunk.old_end);
    HunkSideText new_side = hunk_side_text(new_lines, hunk.new_start, hunk.new_end);
    std::vector<core::DiffToken> old_tokens = core::split_diff_tokens(old_side.utf8);
    std::vector<core::DiffToken> new_tokens = core::split_diff_tokens(new_side.utf8);
    core::InternedLines ids = core::intern_lines(token_texts(old_side, old_tokens), token_texts(new_side, new_tokens));
    std::optional<core::LineDiff> found = core::myers_diff_bounded(std::span<const uint32_t>(ids.old_ids),
                                                                   std::span<const uint32_t>(ids.new_ids));
    CharRanges old_ranges, new_ranges;
    if (!found) {
        // Too different to say which words changed: each side changed whole.
        push_range(old_ranges, 0, old_side.text.size());
        push_range(new_ranges, 0, new_side.text.size());
    } else {
        for (const core::DiffHunk& t : *found) {
            // An empty token range has no last token, and old_end - 1 would wrap around at zero.
            if (t.old_start < t.old_end)
                push_range(old_ranges, old_tokens[t.old_start].char_start, old_tokens[t.old_end - 1].char_end);
            if (t.new_start < t.new_end)
                push_range(new_ranges, new_tokens[t.new_start].char_start, new_tokens[t.new_end - 1].char_end);
        }
    }
    HunkInlineChanges changes;
    changes.old_lines = split_ranges_by_line(old_side, old_ranges);
    changes.new_lines = split_ranges_by_line(new_side, new_ranges);
    return changes;
}

DiffComputation compute_diff(std::string_view left, std::string_view right) {
    DiffComputation out;
    const std::vector<std::string_view> old_lines = core::split_lines(left);
    const std::vector<std::string_view> new_lines = core::split_lines(right);
    out.hunks = core::diff_lines(old_lines, new_lines);
    out.inline_changes.reserve(out.hunks.size());
    out.hunk_hashes.reserve(out.hunks.size());
    // Entry i of all three lists belongs to hunk i, so a hunk without inline changes still pushes
    // its nullopt.
    for (const core::DiffHunk& h : out.hunks) {
        out.inline_changes.push_back(hunk_inline_changes(old_lines, new_lines, h));
        out.hunk_hashes.push_back(core::hunk_key(old_lines, new_lines, h));
    }
    return out;
}

DiffComputation compute_diff(const platform::Rope& left, const platform::Rope& right) {
    // The split lines are views into these strings, which therefore have to live until the inner
    // call returns.
    const std::string l = left.to_string();
    const std::string r = right.to_string();
    return compute_diff(std::string_view(l), std::string_view(r));
}

// ---- the view ----

DiffView DiffView::new_view(TextSnapshot left, TextSnapshot right) {
    DiffView view;
    view.left = std::move(left);
    view.right = std::move(right);
    DiffComputation c = compute_diff(view.left.text, view.right.text);
    view.hunks = std::move(c.hunks);
    view.inline_changes = std::move(c.inline_changes);
    view.hunk_hashes = std::move(c.hunk_hashes);
    // Set before layout_rows, which reads the flag to decide what folds.
    view.fold_unchanged = true;
    view.right_focused = false;
    view.layout_rows();
    return view;
}

uint64_t DiffView::left_line_count() const {
    return diff_line_count(left.text);
}
uint64_t DiffView::right_line_count() const {
    return diff_line_count(right.text);
}

// Rebuilds all rows from scratch, alternating unchanged runs and hunks: run w comes before hunk w,
// and run n follows the last hunk. A run always adds equally many rows to both sides; only hunks
// may differ, which the anchors at the end make up for.
void DiffView::layout_rows() {
    const uint64_t n = hunks.size();
    const uint64_t left_lines = left_line_count(), right_lines = right_line_count();
    left_rows.clear();
    right_rows.clear();
    left_hunk_rows.clear();
    right_hunk_rows.clear();
    anchors.clear();
    left_hunk_rows.reserve(n);
    right_hunk_rows.reserve(n);
    anchors.reserve(2 * n);

    auto push_line = [&](uint64_t old_line, uint64_t new_line) {
        left_rows.push_back(DiffLineRow{old_line, std::nullopt});
        right_rows.push_back(DiffLineRow{new_line, std::nullopt});
    };

    for (uint64_t w = 0; w <= n; ++w) {
        // Run w reaches from the end of hunk w - 1 to the start of hunk w, with the text's own
        // start and end at the outer runs.
        const uint64_t old_s = w > 0 ? hunks[w - 1].old_end : 0;
        const uint64_t new_s = w > 0 ? hunks[w - 1].new_end : 0;
        const uint64_t old_e = w < n ? hunks[w].old_start : left_lines;
        const uint64_t new_e = w < n ? hunks[w].new_start : right_lines;
        // Both sides of a run have one length; a view whose hunks do not fit
        // its texts shows the shorter one rather than lines past an end.
        const uint64_t len = std::min(old_e > old_s ? old_e - old_s : 0, new_e > new_s ? new_e - new_s : 0);
        // Context is kept only beside a hunk, so the first run has none at its top and the last
        // none at its bottom.
        const uint64_t before = w > 0 ? FOLD_CONTEXT_LINES : 0;
        const uint64_t after = w < n ? FOLD_CONTEXT_LINES : 0;
        // Between two hunks a run of 9 lines stays whole, since folding would hide just one line;
        // a run of 10 hides two. Texts without hunks never fold.
        const bool folded = fold_unchanged && n > 0 && std::ranges::find(expanded_runs, w) == expanded_runs.end() &&
                            len > before + after + 1;
        if (!folded) {
            for (uint64_t k = 0; k < len; ++k)
                push_line(old_s + k, new_s + k);
        } else {
            // Pieces are the stretches to keep visible, as offsets from the run's start, so they
            // hold for both sides; the gaps between them fold.
            std::pair<uint64_t, uint64_t> pieces[3];
            size_t count = 0;
            pieces[count++] = {0, before};
            pieces[count++] = {len - after, len};
            if (kept_lines && kept_lines->start >= new_s && kept_lines->start <= new_s + len) {
                // Kept lines count right-side lines, hence new_s. In a run of 100 between two
                // hunks, kept offsets [50, 52) grow to [46, 56), which leaves folds over [4, 46)
                // and [56, 96).
                const uint64_t from = kept_lines->start - new_s;
                const uint64_t to = std::max(kept_lines->end, kept_lines->start) - new_s;
                pieces[count++] = {from > FOLD_CONTEXT_LINES ? from - FOLD_CONTEXT_LINES : 0,
                                   std::min(add_saturating(to, FOLD_CONTEXT_LINES), len)};
            }
            // The kept piece was added last but may lie anywhere in the run, and c below only
            // moves forward.
            std::sort(pieces, pieces + count);
            uint64_t c = 0;
            for (size_t i = 0; i < count; ++i) {
                auto [s, e] = pieces[i];
                if (s >= e) continue;
                if (c + 1 < s) {
                    left_rows.push_back(DiffFoldRow{w, old_s + c, old_s + s});
                    right_rows.push_back(DiffFoldRow{w, new_s + c, new_s + s});
                } else if (c + 1 == s) {
                    push_line(old_s + c, new_s + c); // folding one line saves nothing
                }
                // Starting at c skips lines that an overlapping earlier piece has already pushed.
                for (uint64_t k = std::max(s, c); k < e; ++k)
                    push_line(old_s + k, new_s + k);
                c = std::max(c, e);
            }
            // Only the run after the last hunk gets here: its bottom piece is empty, so nothing
            // above closed its fold.
            if (c < len) {
                left_rows.push_back(DiffFoldRow{w, old_s + c, old_s + len});
                right_rows.push_back(DiffFoldRow{w, new_s + c, new_s + len});
            }
        }
        if (w == n) break;
        const core::DiffHunk& h = hunks[w];
        // A side without lines in the hunk gets an empty range at the spot where its rows would
        // be.
        RowRange l{left_rows.size(), left_rows.size()}, r{right_rows.size(), right_rows.size()};
        for (uint64_t line = h.old_start; line < h.old_end; ++line)
            left_rows.push_back(DiffLineRow{line, w});
        for (uint64_t line = h.new_start; line < h.new_end; ++line)
            right_rows.push_back(DiffLineRow{line, w});
        l.end = left_rows.size();
        r.end = right_rows.size();
        left_hunk_rows.push_back(l);
        right_hunk_rows.push_back(r);
    }

    // Between hunks both sides hold the same rows, so one visual counter
    // follows both.
    double v = 0;
    uint64_t p = 0;
    for (uint64_t i = 0; i < n; ++i) {
        const RowRange& l = left_hunk_rows[i];
        const RowRange& r = right_hunk_rows[i];
        // p is the right row where the previous hunk ended, so this adds the unchanged rows in
        // between. For a hunk with left rows [4, 5) and right rows [4, 6), the anchors are (4, 4,
        // 4) and (6, 5, 6): the shorter side waits for the longer.
        v += double(r.start - p);
        anchors.push_back(RowAnchor{float(v), float(l.start), float(r.start)});
        v += double(std::max(l.end - l.start, r.end - r.start));
        anchors.push_back(RowAnchor{float(v), float(l.end), float(r.end)});
        p = r.end;
    }
}

namespace {

// Chars the two texts share at their start; a difference inside a multi-byte
// char counts from that char's start.
uint64_t common_prefix_chars(const platform::Rope& a, const platform::Rope& b) {
    // The chunks of two ropes need not break at the same places, so each step compares the overlap
    // of the current pieces and refills whichever has run out. When one text ends first, all of it
    // is the shared prefix.
    platform::RopeChunks ca = a.chunks(), cb = b.chunks();
    std::string_view x, y;
    uint64_t bytes = 0;
    while (true) {
        if (x.empty()) {
            auto next = ca.next();
            if (!next) break;
            x = *next;
            continue;
        }
        if (y.empty()) {
            auto next = cb.next();
            if (!next) break;
            y = *next;
            continue;
        }
        const size_t n = std::min(x.size(), y.size());
        // memcmp passes over equal pieces quickly; the exact byte is looked up only in the piece
        // that differs.
        if (std::memcmp(x.data(), y.data(), n) != 0) {
            auto [px, py] = std::mismatch(x.begin(), x.begin() + ptrdiff_t(n), y.begin());
            bytes += uint64_t(px - x.begin());
            return a.byte_to_char(bytes);
        }
        bytes += n;
        x.remove_prefix(n);
        y.remove_prefix(n);
    }
    return a.byte_to_char(bytes);
}

} // namespace

// The computation must be the diff of the current left text against `text`; nothing here checks
// that. The old right text stays in place until the lexer cache and the kept lines are adjusted,
// since both adjustments are worked out from it.
void DiffView::replace_right(platform::Rope text, DiffComputation computation) {
    const uint64_t prefix = common_prefix_chars(right.text, text);
    const uint64_t line = right.text.char_to_line(std::min<uint64_t>(prefix, right.text.len_chars()));

    // Lines up to the first changed one lex as before.
    syntax::LexStateCache& cache = right.lex_states;
    if (cache.states.size() > line + 1) cache.states.resize(line + 1);
    // The window's first entry belongs to window_start, so a window that begins after the changed
    // line has nothing left to keep.
    if (line < cache.window_start) cache.window.clear();
    else if (cache.window.size() > line - cache.window_start + 1) cache.window.resize(line - cache.window_start + 1);

    if (kept_lines) {
        const int64_t d = int64_t(text.len_line_breaks()) - int64_t(right.text.len_line_breaks());
        LineRange& k = *kept_lines;
        if (line < k.start) {
            k.start = std::max(shift_saturating(k.start, d), line);
            k.end = std::max(shift_saturating(k.end, d), line);
        } else if (line < k.end) {
            k.end = std::max(shift_saturating(k.end, d), line);
        }
    }

    right.text = std::move(text);
    right.missing = false;
    // Runs and hunks are numbered by position: a new count renumbers them.
    if (computation.hunks.size() != hunks.size()) {
        expanded_runs.clear();
        current_change.reset();
    }
    hunks = std::move(computation.hunks);
    inline_changes = std::move(computation.inline_changes);
    hunk_hashes = std::move(computation.hunk_hashes);
    widest_line.reset();
    layout_rows();
}

void DiffView::set_right_text(platform::Rope text) {
    // The diff has to be taken before the next statement moves the text away.
    DiffComputation c = compute_diff(left.text, text);
    replace_right(std::move(text), std::move(c));
}

void DiffView::expand_run(uint64_t run) {
    if (std::ranges::find(expanded_runs, run) != expanded_runs.end()) return;
    expanded_runs.push_back(run);
    layout_rows();
}

bool DiffView::has_empty_side() const {
    return left.text.len_chars() == 0 || right.text.len_chars() == 0;
}

// Maps a point m rows below the top to this side's rows through the anchors, then goes back up by
// m, so the sides line up there and not at the top edge. m is half the screen but no more than
// `top`, which lets both sides start at row 0.
float DiffView::side_scroll(DiffSide side, float top, float visible_rows) const {
    const bool is_left = side == DiffSide::Left;
    auto coord = [&](const RowAnchor& a) { return is_left ? a.left : a.right; };
    const float half = visible_rows / 2;
    // std::min would hand back a NaN given as its first argument.
    float m = std::isnan(half) ? top : std::min(half, top);
    m = std::max(m, 0.0f);
    const float p = top + m;
    // The anchors after the last one above p.
    auto next = std::partition_point(anchors.begin(), anchors.end(), [&](const RowAnchor& a) { return a.visual < p; });
    float g = 0, f = 0;
    if (next != anchors.begin()) {
        g = std::prev(next)->visual;
        f = coord(*std::prev(next));
    }
    float o = p - g;
    if (next != anchors.end()) {
        // Between two anchors the side moves in proportion. With visual 10 to 20 against left 10
        // to 15, top 10 and 12 visible rows, p is 16, the left row is 13 and the result is 7. The
        // guard avoids dividing by zero when the first hunk starts at row 0 and p is 0.
        const float factor = next->visual > g ? o / (next->visual - g) : 1.0f;
        o = (coord(*next) - f) * factor;
    }
    const float rows = float(this->rows(side).size());
    // Past the last anchor o is unscaled, one row for each visual row.
    float first = std::max(f + o - m, 0.0f);
    return std::min(first, rows);
}

// Both anchors of a pure deletion share one right coordinate, and the search stops at the first.
// With right 5 at visual 5 and 8, row 5 maps to 5, the top of the gap, and row 6 lands below it.
float DiffView::visual_of_right_row(float row) const {
    auto next =
        std::partition_point(anchors.begin(), anchors.end(), [&](const RowAnchor& a) { return a.right < row; });
    float c = 0, d = 0;
    if (next != anchors.begin()) {
        c = std::prev(next)->visual;
        d = std::prev(next)->right;
    }
    if (next == anchors.end()) return c + (row - d);
    if (next->right > d) return c + (next->visual - c) * (row - d) / (next->right - d);
    return c;
}

uint64_t DiffView::visual_row_count() const {
    double rows = double(right_rows.size());
    if (!anchors.empty()) {
        const RowAnchor& last = anchors.back();
        rows = std::ceil(double(last.visual) + (rows - double(last.right)));
    }
    if (!(rows >= 1)) return 1; // also NaN
    // Converting a double of 2^64 or more to uint64_t is undefined, so it is capped first.
    if (rows >= 18446744073709551616.0) return U64_MAX;
    return uint64_t(rows);
}

uint64_t row_index_for_line(std::span<const DiffRow> rows, uint64_t line) {
    auto it = std::partition_point(rows.begin(), rows.end(), [&](const DiffRow& row) {
        if (const auto* l = std::get_if<DiffLineRow>(&row)) return l->line < line;
        return std::get<DiffFoldRow>(row).end <= line;
    });
    return uint64_t(it - rows.begin());
}

} // namespace zand::editor
