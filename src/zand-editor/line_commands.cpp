/*
 * Turns line commands on a selection into edit steps: the text is read but not altered, and what
 * comes back is the list of changes with the selection before and after. Ends are first clamped to
 * the text and, in most commands, widened to whole lines; the changes are then built and handed to
 * make_step with an explicit selection, or to mapped_step, which derives it from the changes.
 * Positions are char offsets, and each change's position counts in the text as the changes before
 * it in the same step leave it. An empty optional means there is nothing to do, an error that a
 * read failed.
 */
#include "zand-editor/line_commands.h"

#include "zand-core/char_walk.h"
#include "zand-core/display_width.h"
#include "zand-core/selection_mapping.h"
#include "zand-editor/text_columns.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

#include <fmt/format.h>

#include <algorithm>

namespace zand::editor {

using core::Selection;
using core::TextChange;

namespace {

uint64_t char_count(std::string_view s) {
    return platform::utf8_char_count(s);
}

uint64_t line_start(const DocumentText& text, uint64_t line) {
    return text.line_to_char(line);
}
// The char offset just after the line's last char, before its break.
uint64_t line_end(const DocumentText& text, uint64_t line) {
    return text.line_to_char(line) + text.line_len_chars(line);
}

// Each step of these commands passes through here, so all of them carry no_merge and the time they
// were made.
EditStep make_step(uint64_t anchor, uint64_t head, std::vector<TextChange> changes, Selection after) {
    EditStep step;
    step.changes = std::move(changes);
    step.primary_before = {anchor, head};
    step.primary_after = after;
    step.time = core::MonotonicInstant::now();
    step.no_merge = true;
    return step;
}

// A step of one change (moved in: an initializer list would copy it).
EditStep make_step(uint64_t anchor, uint64_t head, TextChange change, Selection after) {
    std::vector<TextChange> changes;
    changes.push_back(std::move(change));
    return make_step(anchor, head, std::move(changes), after);
}

// The selection is mapped before the changes are moved into the step, since the mapping needs the
// list intact.
EditStep mapped_step(uint64_t anchor, uint64_t head, std::vector<TextChange> changes) {
    Selection after = core::map_range_through_changes(anchor, head, changes);
    return make_step(anchor, head, std::move(changes), after);
}

// One change replacing chars [start, end) by `inserted`.
ErrorOr<TextChange> replacement(const DocumentText& text, uint64_t start, uint64_t end,
                                std::string inserted) {
    // The old chars are read from the text as it stands, so the change holds both what goes and
    // what comes; a failed read returns its error instead.
    return TextChange{TRY(text.removed_text(start, end)), std::move(inserted), start};
}

// Lines first..last read in one piece: each line's text and the break after
// it (none after the last). Held as byte ranges, so that moving the block
// (its text may sit in the string's own buffer) keeps them valid.
struct LineBlock {
    struct Range {
        size_t from = 0, size = 0;
    };
    std::string text;
    std::vector<Range> line_ranges; // a line's break lies between it and the next

    size_t count() const { return line_ranges.size(); }
    std::string_view line(size_t i) const { return view(line_ranges[i]); }
    Range break_range(size_t i) const {
        size_t end = line_ranges[i].from + line_ranges[i].size;
        return {end, line_ranges[i + 1].from - end};
    }
    std::string_view line_break(size_t i) const { return view(break_range(i)); }
    std::string_view view(Range r) const { return std::string_view(text).substr(r.from, r.size); }
};

// Reads the whole block once and splits it by the document's own break rules, so that the parts
// can be put together in a new order without further reads.
ErrorOr<LineBlock> read_line_block(const DocumentText& text, uint64_t first, uint64_t last) {
    LineBlock block;
    block.text = TRY(text.read_range(line_start(text, first), line_end(text, last)));
    // A rope breaks lines at LF, CR LF and a lone CR; a large text at LF
    // only, a CR before it going with the break.
    const bool lone_cr = !text.is_large();
    std::string_view s = block.text;
    block.line_ranges.reserve(size_t(last - first + 1));
    size_t from = 0;
    // Returns the byte where the next break at or after `at` begins, or the text's size when there
    // is none.
    auto next_break = [&](size_t at) -> size_t {
        size_t lf = s.find('\n', at);
        // The test lf > at comes first so that a line feed at the very start does not look at the
        // byte before the text.
        if (!lone_cr)
            return lf == std::string_view::npos ? s.size() : (lf > at && s[lf - 1] == '\r' ? lf - 1 : lf);
        // The search for a CR ends at the next LF: a text without any CR would otherwise be
        // scanned to its end once for every line.
        size_t cr = s.substr(0, lf == std::string_view::npos ? s.size() : lf).find('\r', at);
        if (cr != std::string_view::npos) return cr;
        return lf == std::string_view::npos ? s.size() : lf;
    };
    // A break at the very end leaves `from` at the text's size, and the push after the loop then
    // adds the empty last line: "a\n" gives the lines "a" and "".
    while (from <= s.size()) {
        size_t at = next_break(from);
        if (at >= s.size()) break;
        // CR LF is one break of two bytes; taking the CR alone would add an empty line between
        // them.
        size_t len = s[at] == '\r' && at + 1 < s.size() && s[at + 1] == '\n' ? 2 : 1;
        block.line_ranges.push_back({from, at - from});
        from = at + len;
    }
    block.line_ranges.push_back({from, s.size() - from});
    // A large file that changed under the document reads other lines.
    if (block.count() != last - first + 1)
        return std::unexpected(Error::from_string(
            fmt::format("lines {} to {} read as {} lines", first + 1, last + 1, block.count())));
    return block;
}

// Walks a UTF-8 text backwards from its end while `keep` holds; the byte
// length of that run.
template <class Keep> size_t trailing_run_bytes(std::string_view s, Keep keep) {
    // Steps back by whole chars, so `keep` sees code points and the result is a cut between chars.
    // With a test for spaces and tabs, "ab \t" gives 2.
    size_t end = s.size();
    while (end > 0) {
        size_t len = platform::utf8_prev_len(s, end);
        if (!keep(platform::utf8_decode(s, end - len).cp)) break;
        end -= len;
    }
    return s.size() - end;
}

// The result is a view into the caller's bytes, which must outlive it; the same goes for
// trim_start_white_space.
std::string_view trim_end_white_space(std::string_view s) {
    return s.substr(0, s.size() - trailing_run_bytes(s, platform::is_white_space));
}

std::string_view trim_start_white_space(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        auto step = platform::utf8_decode(s, i);
        if (!platform::is_white_space(step.cp)) break;
        i += step.len;
    }
    return s.substr(i);
}

// The walk has to stop at the first hit, because `found` is set anew for each char and a later
// punctuation mark would clear it.
bool holds_letter_or_digit(std::string_view s) {
    bool found = false;
    core::walk_chars(s, [&](char32_t c) {
        found = platform::is_alphanumeric(c);
        return !found;
    });
    return found;
}

// Gathers the bits of all bytes; the top bit is set in the result if one byte has it. An empty
// text counts as ASCII.
bool is_ascii(std::string_view s) {
    unsigned char any = 0;
    for (char c : s)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

// Compares two sort keys byte by byte with ASCII letters folded to lower case
// (a shorter key that is a prefix of the other first). Keys lowered whole
// beforehand hold no ASCII capitals, so folding leaves them as they are.
unsigned fold_ascii(char c) {
    // Taken as unsigned, so bytes of multi-byte chars sort after ASCII instead of as negative
    // numbers.
    auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u;
}

// The first eight bytes of a key, folded, as a big-endian number (short keys
// padded with zeros): ordered as compare_folded orders the keys, up to ties.
uint64_t folded_prefix(std::string_view key) {
    // "Ab" gives 0x6162000000000000. Equal prefixes do not prove equal keys: longer keys may
    // differ after byte eight, and a zero byte looks like padding, so a tie needs compare_folded.
    uint64_t prefix = 0;
    for (size_t i = 0; i < 8; ++i)
        prefix = prefix << 8 | (i < key.size() ? fold_ascii(key[i]) : 0);
    return prefix;
}

int compare_folded(std::string_view a, std::string_view b) {
    const auto fold = fold_ascii;
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned x = fold(a[i]), y = fold(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    // One key is the start of the other, or they are equal: "ab" comes before "abc".
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Ends past the text are taken at its end.
void clamp_ends(const DocumentText& text, uint64_t& anchor, uint64_t& head) {
    const uint64_t len = text.len_chars();
    anchor = std::min(anchor, len);
    head = std::min(head, len);
}

} // namespace

LineSpan selection_lines(const DocumentText& text, uint64_t anchor, uint64_t head) {
    const uint64_t len = text.len_chars();
    const uint64_t lo = std::min({anchor, head, len}), hi = std::min(std::max(anchor, head), len);
    LineSpan span{text.char_to_line(lo), text.char_to_line(hi)};
    if (span.last > span.first && hi == text.line_to_char(span.last)) --span.last;
    return span;
}

// The lines of first..last that hold something besides leading blanks, in ascending order, which
// the running shifts of the callers depend on.
std::vector<uint64_t> non_blank_lines(const DocumentText& text, uint64_t first, uint64_t last) {
    std::vector<uint64_t> lines;
    last = std::min(last, text.len_lines() - 1);
    for (uint64_t line = first; line <= last; ++line) {
        std::string s = text.line_text(line);
        if (core::leading_blank_count(s) < char_count(s)) lines.push_back(line);
    }
    return lines;
}

// Blank lines get no indentation. When all lines are blank the step comes back with no changes, as
// this command has no empty result.
EditStep indent_lines_step(const DocumentText& text, uint64_t anchor, uint64_t head, std::string_view unit) {
    clamp_ends(text, anchor, head);
    LineSpan span = selection_lines(text, anchor, head);
    const uint64_t unit_chars = char_count(unit);
    std::vector<TextChange> changes;
    // Each earlier insertion pushed this line on by one unit: with a unit of four spaces, the
    // third changed line, starting at 20 in the old text, gets its insertion at 28.
    for (uint64_t line : non_blank_lines(text, span.first, span.last))
        changes.push_back({{}, std::string(unit), line_start(text, line) + changes.size() * unit_chars});
    return mapped_step(anchor, head, std::move(changes));
}

ErrorOr<std::optional<EditStep>> outdent_lines_step(const DocumentText& text, uint64_t anchor, uint64_t head,
                                                    std::string_view unit, uint64_t tab_width) {
    clamp_ends(text, anchor, head);
    LineSpan span = selection_lines(text, anchor, head);
    // At least 1, so that an empty unit or a tab width of 0 still takes a space.
    const uint64_t width = std::max<uint64_t>(unit == "\t" ? tab_width : char_count(unit), 1);
    std::vector<TextChange> changes;
    uint64_t shift = 0; // chars removed so far
    uint64_t removed_on_last = 0, blanks_on_last = 0;
    for (uint64_t line = span.first; line <= span.last; ++line) {
        std::string s = text.line_text(line);
        uint64_t take = 0;
        // A leading tab goes alone, whatever its width. Otherwise up to `width` spaces go,
        // stopping at the first other char: with width 4, "  x" loses two.
        if (!s.empty() && s[0] == '\t') {
            take = 1;
        } else {
            while (take < width && take < s.size() && s[take] == ' ')
                ++take;
        }
        if (take == 0) continue;
        // The line's start is an old position; taking off `shift` moves it to where the line
        // stands once the earlier removals are made.
        changes.push_back({s.substr(0, take), {}, line_start(text, line) - shift});
        shift += take;
        if (line == span.last) {
            removed_on_last = take;
            blanks_on_last = core::leading_blank_count(s);
        }
    }
    if (changes.empty()) return std::nullopt;
    EditStep step = mapped_step(anchor, head, std::move(changes));
    // An end of the selection inside the indentation taken from the last line
    // goes to that line's first non-blank char rather than its start.
    const uint64_t hi = std::max(anchor, head);
    if (span.first != span.last && removed_on_last > 0 && text.char_to_line(hi) == span.last) {
        // The column is one of the old text. Column 0 is left out, as an end at the line's start
        // stays there.
        uint64_t column = hi - line_start(text, span.last);
        if (column >= 1 && column <= removed_on_last) {
            // The line's new start plus the blanks it keeps. With the last line at 20, 4 chars
            // removed above it, and 4 of its 6 blanks taken, `shift` is 8 and the end goes to 20 -
            // 4 + 2 = 18.
            uint64_t at =
                line_start(text, span.last) - (shift - removed_on_last) + (blanks_on_last - removed_on_last);
            (head > anchor ? step.primary_after.head : step.primary_after.anchor) = at;
        }
    }
    return step;
}

ErrorOr<std::optional<EditStep>> toggle_line_comment_step(const DocumentText& text, uint64_t anchor,
                                                          uint64_t head,
                                                          std::optional<std::string_view> comment_prefix) {
    clamp_ends(text, anchor, head);
    if (!comment_prefix) return std::nullopt;
    const std::string_view prefix = *comment_prefix;
    // Lines are tested against the prefix without its trailing space, so with "// " a line "//x"
    // counts as commented too. A prefix of white space alone gives no step.
    const std::string_view trimmed = trim_end_white_space(prefix);
    if (trimmed.empty()) return std::nullopt;
    LineSpan span = selection_lines(text, anchor, head);
    std::vector<uint64_t> lines = non_blank_lines(text, span.first, span.last);
    if (lines.empty()) return std::nullopt;

    std::vector<std::string> texts;
    texts.reserve(lines.size());
    for (uint64_t line : lines)
        texts.push_back(text.line_text(line));
    // Leading blanks are ASCII, so their char count is their byte count.
    auto body = [](const std::string& s) { return std::string_view(s).substr(core::leading_blank_count(s)); };
    // Comments are removed when every non-blank line has one. A single line without one makes all
    // of them get the prefix, including those already commented.
    const bool uncomment = std::all_of(texts.begin(), texts.end(),
                                       [&](const std::string& s) { return body(s).starts_with(trimmed); });

    std::vector<TextChange> changes;
    int64_t shift = 0;
    if (uncomment) {
        for (size_t i = 0; i < lines.size(); ++i) {
            // The prefix's trailing space goes with it where the line has it: both "// x" and
            // "//x" become "x".
            std::string_view taken = body(texts[i]).starts_with(prefix) ? prefix : trimmed;
            uint64_t at = line_start(text, lines[i]) + core::leading_blank_count(texts[i]);
            changes.push_back({taken, {}, uint64_t(int64_t(at) + shift)});
            shift -= int64_t(char_count(taken));
        }
    } else {
        // All prefixes go at the smallest indentation, so they line up: lines indented by 4 and 8
        // both get theirs at column 4. `lines` is not empty here, so the start value is replaced.
        size_t column = SIZE_MAX;
        for (const std::string& s : texts)
            column = std::min(column, core::leading_blank_count(s));
        for (size_t i = 0; i < lines.size(); ++i) {
            changes.push_back(
                {{}, std::string(prefix), line_start(text, lines[i]) + column + uint64_t(shift)});
            shift += int64_t(char_count(prefix));
        }
    }
    return mapped_step(anchor, head, std::move(changes));
}

ErrorOr<std::optional<EditStep>> delete_lines_step(const DocumentText& text, uint64_t anchor, uint64_t head) {
    clamp_ends(text, anchor, head);
    LineSpan span = selection_lines(text, anchor, head);
    const uint64_t column = char_to_line_col(text, head).char_in_line;
    // These values stand when the span covers every line: the whole text goes and the caret ends
    // at 0.
    uint64_t from = 0, to = text.len_chars(), caret = 0;
    // With a line below, the break after the span goes and the caret takes its column on that
    // line, which moves up to `from`. At the end of the text the break before the span goes
    // instead, so no empty line is left, and the caret goes to the line above. The column is cut
    // to the length of the line it lands on.
    if (span.last + 1 < text.len_lines()) {
        from = line_start(text, span.first);
        to = line_start(text, span.last + 1);
        caret = from + std::min(text.line_len_chars(span.last + 1), column);
    } else if (span.first > 0) {
        from = line_end(text, span.first - 1);
        caret = line_start(text, span.first - 1) + std::min(text.line_len_chars(span.first - 1), column);
    }
    // An empty text has nothing to delete.
    if (from == to) return std::nullopt;
    TextChange change = TRY(replacement(text, from, to, {}));
    return make_step(anchor, head, std::move(change), {caret, caret});
}

ErrorOr<std::optional<EditStep>> move_lines_step(const DocumentText& text, uint64_t anchor, uint64_t head,
                                                 LineDirection direction) {
    clamp_ends(text, anchor, head);
    LineSpan span = selection_lines(text, anchor, head);
    const bool down = direction == LineDirection::Down;
    if (down ? span.last + 1 >= text.len_lines() : span.first == 0) return std::nullopt;
    // The block and its neighbour swap; the break between them stays between.
    const uint64_t first = down ? span.first : span.first - 1, last = down ? span.last + 1 : span.last;
    const LineBlock block = TRY(read_line_block(text, first, last));
    std::string moved;
    int64_t shift = 0;
    if (down) {
        // The break before the last line, which is the neighbour. The block has at least two lines
        // here, so the index is valid.
        const LineBlock::Range sep = block.break_range(block.count() - 2);
        std::string_view next = block.line(block.count() - 1), lines = block.view({0, sep.from});
        moved.append(next).append(block.view(sep)).append(lines);
        // The lines move on by the neighbour and the break. Break bytes are ASCII, so their size
        // is also their char count: "ab" moved below "xyz" shifts by 3 + 1 = 4.
        shift = int64_t(char_count(next) + sep.size);
    } else {
        const LineBlock::Range sep = block.break_range(0);
        std::string_view prev = block.line(0);
        std::string_view lines = std::string_view(block.text).substr(sep.from + sep.size);
        moved.append(lines).append(block.view(sep)).append(prev);
        shift = -int64_t(char_count(prev) + sep.size);
    }
    TextChange change =
        TRY(replacement(text, line_start(text, first), line_end(text, last), std::move(moved)));
    const int64_t len = int64_t(text.len_chars());
    // The clamp is needed when a selection ends at the start of the line after its span. In
    // "ab\nc" with chars 0 to 3 selected, moving down shifts by 2, which would put the end at 5 in
    // a text of 4 chars.
    auto moved_by = [&](uint64_t offset) {
        return uint64_t(std::clamp<int64_t>(int64_t(offset) + shift, 0, len));
    };
    return make_step(anchor, head, std::move(change), {moved_by(anchor), moved_by(head)});
}

ErrorOr<std::optional<EditStep>> copy_lines_step(const DocumentText& text, uint64_t anchor, uint64_t head,
                                                 LineDirection direction, std::string_view line_ending) {
    clamp_ends(text, anchor, head);
    LineSpan span = selection_lines(text, anchor, head);
    const std::string block = TRY(text.read_range(line_start(text, span.first), line_end(text, span.last)));
    if (direction == LineDirection::Down) {
        // The copy goes after the span's last line with the break in front, which also works on a
        // last line without a break. The selection moves on by all that was inserted and so lies
        // on the lower copy at the same columns.
        std::string inserted = std::string(line_ending) + block;
        const uint64_t n = char_count(inserted);
        TextChange change{{}, std::move(inserted), line_end(text, span.last)};
        return make_step(anchor, head, std::move(change), {anchor + n, head + n});
    }
    // Inserted above, the copy takes the old offsets, so the unchanged selection lies on the upper
    // copy.
    TextChange change{{}, block + std::string(line_ending), line_start(text, span.first)};
    return make_step(anchor, head, std::move(change), {anchor, head});
}

std::string title_case(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::string lower_run; // chars lowered together, so a final sigma is seen as final
    auto flush = [&] {
        out += platform::to_lower(lower_run);
        lower_run.clear();
    };
    std::optional<char32_t> p, p2;
    auto is_letter = [](char32_t c) { return platform::is_alphabetic(c); };
    core::walk_chars(text, [&](char32_t c) {
        // A word goes on after a letter or digit, and after an apostrophe that follows a letter:
        // "don't" becomes "Don't", while "'tis" becomes "'Tis". In "3d" the digit keeps the d
        // small.
        bool starts_word = !(p && (platform::is_alphanumeric(*p) || (*p == U'\'' && p2 && is_letter(*p2))));
        if (starts_word && is_letter(c)) {
            // The pending run comes before this capital in the text, so it must be written out
            // first.
            flush();
            out += platform::to_upper(platform::utf8_encode(c));
        } else {
            lower_run += platform::utf8_encode(c);
        }
        p2 = p;
        p = c;
        return true;
    });
    flush();
    return out;
}

ErrorOr<std::optional<EditStep>> transform_case_step(const DocumentText& text, uint64_t anchor, uint64_t head,
                                                     CaseChange change, std::pair<uint64_t, uint64_t> word) {
    const uint64_t len = text.len_chars();
    anchor = std::min(anchor, len);
    head = std::min(head, len);
    const bool caret = anchor == head;
    const uint64_t start = caret ? std::min(word.first, len) : std::min(anchor, head);
    // The lower bound `start` keeps the range from turning backwards if the word's end lies before
    // its start.
    const uint64_t end = caret ? std::clamp(word.second, start, len) : std::max(anchor, head);
    const std::string old = TRY(text.read_range(start, end));
    // A caret on a word of punctuation or blanks alone changes nothing.
    if (caret && !holds_letter_or_digit(old)) return std::nullopt;
    std::string changed = change == CaseChange::Upper   ? platform::to_upper(old)
                          : change == CaseChange::Lower ? platform::to_lower(old)
                                                        : title_case(old);
    if (changed == old) return std::nullopt;
    // Counted from the changed text, so the selection fits it even if the change of case altered
    // the number of chars.
    const uint64_t n = char_count(changed);
    Selection after;
    if (caret)
        after = {std::min(start + n, head), std::min(start + n, head)};
    else if (head < anchor)
        after = {start + n, start};
    else
        after = {start, start + n};
    TextChange replaced = TRY(replacement(text, start, end, std::move(changed)));
    return make_step(anchor, head, std::move(replaced), after);
}

ErrorOr<std::optional<EditStep>> sort_lines_step(const DocumentText& text, uint64_t anchor, uint64_t head,
                                                 SortOrder order) {
    clamp_ends(text, anchor, head);
    LineSpan span = selection_lines(text, anchor, head);
    uint64_t first = span.first, last = span.last;
    // A span of one line sorts the whole text.
    if (first == last) {
        first = 0;
        last = text.len_lines() - 1;
    }
    // A final line break ends the text; the empty line after it stays last.
    if (last == text.len_lines() - 1 && last > first && text.line_len_chars(last) == 0) --last;
    if (last <= first) return std::nullopt;
    const LineBlock block = TRY(read_line_block(text, first, last));
    const size_t count = block.count();

    // The keys, made once per line: an ASCII line is its own key, folded as
    // it is compared; another line's key is its lower-case form, made here.
    std::string lowered;
    // Offsets rather than views, because `lowered` may move its buffer while it grows. The records
    // take pointers into it in a second pass, once it is complete.
    std::vector<std::pair<size_t, size_t>> lowered_spans; // (offset, size) of each non-ASCII line's key
    for (size_t i = 0; i < count; ++i) {
        if (is_ascii(block.line(i))) continue;
        size_t from = lowered.size();
        lowered += platform::to_lower(block.line(i));
        lowered_spans.push_back({from, lowered.size() - from});
    }
    // The first eight folded bytes of a key as a number decide most
    // comparisons without touching the text.
    struct Record {
        uint64_t prefix;
        const char* key;
        uint32_t key_size;
        uint32_t index;
    };
    std::vector<Record> records(count);
    for (size_t i = 0, next_lowered = 0; i < count; ++i) {
        // Non-ASCII lines come up in the same order as in the first pass, so next_lowered picks
        // the matching key.
        std::string_view key = block.line(i);
        if (!is_ascii(key)) {
            auto [from, size] = lowered_spans[next_lowered++];
            key = std::string_view(lowered).substr(from, size);
        }
        records[i] = {folded_prefix(key), key.data(), uint32_t(key.size()), uint32_t(i)};
    }
    // Lines with equal keys and equal texts cannot be told apart, so an
    // unstable sort gives what a stable one would.
    std::sort(records.begin(), records.end(), [&](const Record& a, const Record& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        int by_key = compare_folded({a.key, a.key_size}, {b.key, b.key_size});
        if (by_key != 0) return by_key < 0;
        // Lines that differ in ASCII case alone get a fixed order: "a" (0x61) comes before "A"
        // (0x41), and the reverse when descending.
        return block.line(a.index) > block.line(b.index); // equal keys: the greater text first
    });
    if (order == SortOrder::Descending) std::reverse(records.begin(), records.end());
    // Texts are compared as well as indexes, since equal lines may have changed places without a
    // visible change.
    bool moved = false;
    for (size_t i = 0; i < count && !moved; ++i)
        moved = records[i].index != i && block.line(records[i].index) != block.line(i);
    if (!moved) return std::nullopt;

    std::string sorted_text;
    sorted_text.reserve(block.text.size());
    // Breaks stay at their positions while the lines move, so a text with mixed breaks keeps their
    // sequence and the last line gains none.
    for (size_t i = 0; i < count; ++i) {
        sorted_text.append(block.line(records[i].index));
        if (i + 1 < count) sorted_text.append(block.line_break(i));
    }
    const uint64_t range_start = line_start(text, first), range_end = line_end(text, last);
    // An end on a line of the range keeps its place in the range and its
    // column; an end elsewhere keeps its offset.
    auto place = [&](uint64_t offset) {
        offset = std::min(offset, text.len_chars());
        uint64_t line = text.char_to_line(offset);
        if (line < first || line > last) return offset;
        size_t position = size_t(line - first);
        uint64_t column = offset - line_start(text, line);
        uint64_t start = range_start;
        for (size_t i = 0; i < position; ++i)
            start += char_count(block.line(records[i].index)) + block.break_range(i).size; // breaks are ASCII
        return start + std::min(column, char_count(block.line(records[position].index)));
    };
    Selection after{place(anchor), place(head)};
    TextChange change = TRY(replacement(text, range_start, range_end, std::move(sorted_text)));
    return make_step(anchor, head, std::move(change), after);
}

ErrorOr<std::optional<EditStep>> join_lines_step(const DocumentText& text, uint64_t anchor, uint64_t head) {
    clamp_ends(text, anchor, head);
    LineSpan span = selection_lines(text, anchor, head);
    // Within one line, the line below is joined to it; the text's last line has none.
    if (span.first == span.last) {
        if (span.first + 1 >= text.len_lines()) return std::nullopt;
        span.last = span.first + 1;
    }
    const LineBlock block = TRY(read_line_block(text, span.first, span.last));
    std::string joined(trim_end_white_space(block.line(0)));
    const uint64_t first_chars = char_count(joined);
    uint64_t joint = first_chars; // chars of the joined text before the last joint
    for (size_t i = 1; i < block.count(); ++i) {
        std::string_view t = trim_start_white_space(block.line(i));
        if (t.empty()) continue;
        // White space at the end of the text so far goes before the single space is added, so "a
        // ", "" and "  b" become "a b". Blank lines add no space, and the last piece keeps its
        // trailing white space.
        joined.resize(trim_end_white_space(joined).size());
        joint = char_count(joined);
        if (!joined.empty()) joined += ' ';
        joined += t;
    }
    const uint64_t start = line_start(text, span.first);
    const uint64_t lo = std::min({anchor, head, text.len_chars()});
    // A caret goes to the last joint, before its space: offset 1 in "a b". A selection keeps its
    // start, unless that lay past the first line's trimmed text, and reaches to the end of the
    // joined line.
    Selection after = anchor == head
                          ? Selection{start + joint, start + joint}
                          : Selection{std::min(start + first_chars, lo), start + char_count(joined)};
    TextChange change = TRY(replacement(text, start, line_end(text, span.last), std::move(joined)));
    return make_step(anchor, head, std::move(change), after);
}

// Works on every line of the document; the selection is merely mapped through the removals.
ErrorOr<std::optional<EditStep>> trim_trailing_whitespace_step(const DocumentText& text, uint64_t anchor,
                                                               uint64_t head) {
    clamp_ends(text, anchor, head);
    std::vector<TextChange> changes;
    uint64_t shift = 0;
    auto blank = [](char32_t c) { return c == U' ' || c == U'\t'; };
    const uint64_t lines = text.len_lines();
    for (uint64_t line = 0; line < lines; ++line) {
        const uint64_t end = line_end(text, line), start = line_start(text, line);
        uint64_t run = 0;
        if (const Rope* rope = text.rope()) {
            // Only the line's end is read.
            auto chars = rope->chars_at(size_t(end));
            // Stops at the line's start, so a line of blanks alone does not run back into the line
            // before it.
            while (end - run > start) {
                auto c = chars.prev();
                if (!c || !blank(*c)) break;
                ++run;
            }
        } else {
            std::string s = text.line_text(line);
            run = trailing_run_bytes(s, blank); // spaces and tabs: one byte each
        }
        if (run == 0) continue;
        // The blanks are read at their old position but recorded at the shifted one. In "a  \nb "
        // the first change is at 1 and removes two chars; the second blank, at 5, is recorded at
        // 3.
        changes.push_back({TRY(text.read_range(end - run, end)), {}, end - run - shift});
        shift += run;
    }
    if (changes.empty()) return std::nullopt;
    return mapped_step(anchor, head, std::move(changes));
}

} // namespace zand::editor
