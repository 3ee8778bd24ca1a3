#include "zand-editor/edit_commands.h"

#include "zand-core/display_width.h"
#include "zand-core/line_diff.h"
#include "zand-core/line_ending.h"
#include "zand-core/text_tests.h"
#include "zand-editor/document.h"
#include "zand-editor/line_commands.h"
#include "zand-editor/text_columns.h"
#include "zand-editor/word_boundaries.h"
#include "zand-platform/byte_count.h"
#include "zand-platform/invariant.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zand::editor {
namespace {

using platform::utf8_char_count;

bool is_word_char(char32_t c) {
    return core::word_char_class(c) == core::WordCharClass::Word;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// High bit of each byte of `x` that is zero, exactly (no borrow between bytes).
uint64_t zero_bytes(uint64_t x) {
    constexpr uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    return ~(((x & low7) + low7) | x) & ~low7;
}

#if defined(__SSE2__)
// Bit i set where byte i of the 32 at p is `c`.
uint32_t byte_bits(const char* p, char c) {
    auto half = [c](const char* q) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        return uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))));
    };
    return half(p) | half(p + 16) << 16;
}
#endif

// 32 bytes (or eight) at a time: indentation runs are long and vary, which
// makes a byte loop's exit a coin toss for the branch predictor.
std::string_view blank_run(std::string_view s) {
    size_t n = 0;
#if defined(__SSE2__)
    for (; n + 32 <= s.size(); n += 32) {
        uint32_t other = ~(byte_bits(s.data() + n, ' ') | byte_bits(s.data() + n, '\t'));
        if (other) return s.substr(0, n + size_t(std::countr_zero(other)));
    }
#endif
    constexpr uint64_t ones = 0x0101010101010101ull;
    for (; n + 8 <= s.size(); n += 8) {
        uint64_t w;
        std::memcpy(&w, s.data() + n, 8);
        uint64_t other = ~(zero_bytes(w ^ (ones * ' ')) | zero_bytes(w ^ (ones * '\t'))) & (ones << 7);
        if (other) return s.substr(0, n + size_t(std::countr_zero(other)) / 8);
    }
    while (n < s.size() && is_blank(s[n]))
        ++n;
    return s.substr(0, n);
}

// The primary selection, clamped to the text.
struct Sel {
    uint64_t anchor = 0, head = 0, lo = 0, hi = 0;
    bool empty() const { return lo == hi; }
};

Sel selection_of(const Document& doc) {
    uint64_t len = doc.text().len_chars();
    uint64_t a = std::min(doc.primary_anchor, len), h = std::min(doc.primary_head, len);
    return {a, h, std::min(a, h), std::max(a, h)};
}

EditStep step_at(Sel s, core::Selection after, Merge merge) {
    EditStep step;
    step.primary_before = {s.anchor, s.head};
    step.primary_after = after;
    step.time = core::MonotonicInstant::now();
    step.no_merge = merge == Merge::Never;
    return step;
}

// Replacing nothing by nothing is no step.
ErrorOr<std::optional<EditStep>> replace_or_none(const DocumentText& text, Sel s, std::string new_text,
                                                 Merge merge) {
    if (s.empty() && new_text.empty()) return std::nullopt;
    return TRY(replace_selection_step(text, s.anchor, s.head, std::move(new_text), merge));
}

// A step that changes nothing is none.
std::optional<EditStep> unless_empty(EditStep step) {
    if (step.changes.empty()) return std::nullopt;
    return step;
}

// The char of a pair that closes `c` when it is typed, or none.
std::optional<char32_t> closer_for(char32_t c, Sel s, std::optional<char32_t> prev,
                                   const syntax::Language& lang) {
    auto quote_rule = [&]() -> std::optional<char32_t> {
        if (!prev) return c;
        // After a word a quote is an apostrophe or a suffix, unless it wraps.
        if (is_word_char(*prev)) return s.empty() ? std::nullopt : std::optional(c);
        if (s.empty() && *prev == c) return std::nullopt;
        return c;
    };
    switch (c) {
    case U'(':
        return U')';
    case U'[':
        return U']';
    case U'{':
        return U'}';
    case U'"':
        return quote_rule();
    case U'\'':
        return lang.single_quote_strings ? quote_rule() : std::nullopt;
    case U'`':
        return lang.backtick_strings ? quote_rule() : std::nullopt;
    default:
        if (s.empty()) return std::nullopt;
        return lang.surround_chars.find(c) != std::u32string_view::npos ? std::optional(c) : std::nullopt;
    }
}

ErrorOr<std::optional<EditStep>> insert_text(const Document& doc, const EditContext& ctx,
                                             std::string_view typed) {
    const DocumentText& text = doc.text();
    const std::string t = core::normalize_line_breaks(typed, ctx.line_ending_text);
    const Sel s = selection_of(doc);
    const bool one_char = !t.empty() && platform::utf8_decode(t, 0).len == t.size();
    const Merge merge = s.empty() && one_char ? Merge::Allowed : Merge::Never;
    if (!one_char) return replace_or_none(text, s, t, merge);

    const char32_t c = platform::utf8_decode(t, 0).cp;
    const std::optional<char32_t> next = text.char_at(s.head);
    const std::optional<char32_t> prev = s.lo > 0 ? text.char_at(s.lo - 1) : std::nullopt;

    // A typed closer over the same closer moves the caret past it.
    if (s.empty() && next == c && std::u32string_view(U")]}\"'`").find(c) != std::u32string_view::npos)
        return step_at(s, {s.head + 1, s.head + 1}, Merge::Never);

    std::optional<char32_t> closer = closer_for(c, s, prev, doc.language());
    bool pairing = !s.empty() || !next || platform::is_white_space(*next) ||
                   std::u32string_view(U"),:;]}").find(*next) != std::u32string_view::npos;
    if (closer && pairing) {
        std::string selected = TRY(text.read_range(s.lo, s.hi));
        uint64_t selected_chars = s.hi - s.lo;
        std::string pair = t + selected + platform::utf8_encode(*closer);
        EditStep step = TRY(replace_selection_step(text, s.anchor, s.head, std::move(pair), Merge::Never));
        step.primary_after = {s.lo + 1, s.lo + 1 + selected_chars};
        return step;
    }
    return replace_or_none(text, s, t, merge);
}

// Calls f(start, end) for the lines of `t`, each with its break (which ends
// in `brk`; the last line may have none). The breaks are found a block at a
// time, not by a search a line: pasted lines are short.
template <class F> void for_each_line(std::string_view t, char brk, F&& f) {
    constexpr size_t BLOCK = 4096;
    uint32_t breaks[BLOCK + 8]; // byte_offset_room(BLOCK)
    size_t start = 0;
    for (size_t at = 0; at < t.size(); at += BLOCK) {
        size_t n = platform::byte_offsets(t.substr(at, BLOCK), brk, breaks);
        for (size_t i = 0; i < n; ++i) {
            size_t end = at + breaks[i] + 1;
            f(start, end);
            start = end;
        }
    }
    if (start < t.size()) f(start, t.size());
}

// The start of a line: its blanks, how many of them lead as spaces and as
// tabs, and whether nothing but its break (or the text's end) follows them.
struct LineHead {
    size_t blanks = 0, spaces = 0, tabs = 0;
    bool blank = false;
};

// The head of the line that starts `rest` (blanks never run past a break,
// so the rest of the text may follow it): from one vector load of 32 bytes
// where the text has them and the blanks are fewer.
LineHead line_head(std::string_view rest) {
#if defined(__SSE2__)
    if (rest.size() >= 32) {
        uint32_t spaces = byte_bits(rest.data(), ' '), tabs = byte_bits(rest.data(), '\t');
        uint32_t breaks = byte_bits(rest.data(), '\n') | byte_bits(rest.data(), '\r');
        if (uint32_t other = ~(spaces | tabs)) {
            auto n = unsigned(std::countr_zero(other));
            return {n, size_t(std::countr_one(spaces)), size_t(std::countr_one(tabs)),
                    ((breaks >> n) & 1) != 0};
        }
    }
#endif
    std::string_view run = blank_run(rest);
    auto leading = [&](char c) { return std::min(run.find_first_not_of(c), run.size()); };
    return {run.size(), leading(' '), leading('\t'),
            run.size() == rest.size() || rest[run.size()] == '\r' || rest[run.size()] == '\n'};
}

// Whole lines of `t` (its breaks all end in `brk`) moved under `prefix`:
// the blanks every non-blank line shares give way to `prefix` on all lines
// but the first, and blank lines lose their blanks. None when every line is
// blank. Two scans and one allocation, as pastes can be megabytes; where the
// shared blanks are the prefix itself, the text between the lines that
// change is copied whole instead of scanned again.
std::optional<std::string> reindent_lines(std::string_view t, char brk, std::string_view prefix) {
    // Where each blank line starts and how many blanks it has; the scan that
    // writes needs no other facts of a line.
    struct Blank {
        size_t start, blanks;
    };
    std::vector<Blank> blank_lines;
    std::optional<std::string_view> base;
    // The base is all spaces or all tabs in most texts: its share of a
    // line's blanks is then a minimum, not a comparison.
    LineHead base_head;
    size_t filled = 0, dropped = 0;
    for_each_line(t, brk, [&](size_t start, size_t) {
        const LineHead head = line_head(t.substr(start));
        if (head.blank) {
            blank_lines.push_back({start, head.blanks});
            dropped += head.blanks;
            return;
        }
        ++filled;
        std::string_view run = t.substr(start, head.blanks);
        if (!base) {
            base = run;
            base_head = head;
            return;
        }
        size_t k = 0;
        if (base_head.spaces == base->size()) {
            k = std::min(base->size(), head.spaces);
        } else if (base_head.tabs == base->size()) {
            k = std::min(base->size(), head.tabs);
        } else {
            while (k < base->size() && k < run.size() && (*base)[k] == run[k])
                ++k;
        }
        if (k < base->size()) {
            base = base->substr(0, k);
            base_head = {k, std::min(base_head.spaces, k), std::min(base_head.tabs, k), false};
        }
    });
    if (!base) return std::nullopt;

    const bool first_blank = !blank_lines.empty() && blank_lines.front().start == 0;
    const size_t indented = filled - (first_blank ? 0 : 1);
    const size_t size = t.size() - dropped - filled * base->size() + indented * prefix.size();
    std::string out;
    out.resize_and_overwrite(size, [&](char* data, size_t) {
        char* w = data;
        auto put = [&](const char* bytes, size_t n) {
            std::memcpy(w, bytes, n);
            w += n;
        };
        if (*base == prefix) {
            // The shared blanks give way to the same blanks: only the first
            // line and the blank lines change.
            size_t from = first_blank ? 0 : base->size();
            for (const Blank& line : blank_lines) {
                put(t.data() + from, line.start - from);
                from = line.start + line.blanks;
            }
            put(t.data() + from, t.size() - from);
        } else {
            size_t next_blank = 0;
            for_each_line(t, brk, [&](size_t start, size_t end) {
                size_t cut = base->size();
                if (next_blank < blank_lines.size() && blank_lines[next_blank].start == start)
                    cut = blank_lines[next_blank++].blanks;
                else if (start > 0)
                    put(prefix.data(), prefix.size());
                put(t.data() + start + cut, end - start - cut);
            });
        }
        ZAND_INVARIANT(size_t(w - data) == size, "re-indented text of the size counted");
        return size;
    });
    return out;
}

// Whole lines copied with their indentation land under the caret's
// indentation, keeping their indentation relative to one another.
ErrorOr<std::optional<EditStep>> paste(const Document& doc, const EditContext& ctx, std::string_view pasted) {
    const DocumentText& text = doc.text();
    // Text whose breaks are already the document's is read where it lies:
    // only the text that goes in is copied.
    std::string normalized;
    std::string_view t = pasted;
    if (ctx.line_ending_text != "\n" || pasted.find('\r') != std::string_view::npos) {
        normalized = core::normalize_line_breaks(pasted, ctx.line_ending_text);
        t = normalized;
    }
    const Sel s = selection_of(doc);
    core::LineCol at = char_to_line_col(text, s.lo);
    const bool multi_line = t.find_first_of("\r\n") != std::string::npos;
    if (at.char_in_line > 0 && multi_line && is_blank(t[0])) {
        std::string line = text.line_text(at.line);
        size_t leading = blank_run(line).size();
        if (at.char_in_line <= leading) {
            std::string_view prefix = std::string_view(line).substr(0, size_t(at.char_in_line));
            if (auto moved = reindent_lines(t, ctx.line_ending_text.back(), prefix))
                return replace_or_none(text, s, std::move(*moved), Merge::Never);
        }
    }
    return replace_or_none(text, s, normalized.empty() ? std::string(t) : std::move(normalized),
                           Merge::Never);
}

ErrorOr<std::optional<EditStep>> paste_lines(const Document& doc, const EditContext& ctx,
                                             std::string_view pasted) {
    const std::string t = core::normalize_line_breaks(pasted, ctx.line_ending_text);
    const Sel s = selection_of(doc);
    if (t.empty()) return std::nullopt;
    uint64_t n = utf8_char_count(t);
    EditStep step = step_at(s, {s.head + n, s.head + n}, Merge::Never);
    step.changes.push_back(
        {.removed = {}, .inserted = t, .offset = doc.text().line_to_char(doc.text().char_to_line(s.head))});
    return step;
}

ErrorOr<std::optional<EditStep>> newline(const Document& doc, const EditContext& ctx) {
    const DocumentText& text = doc.text();
    const Sel s = selection_of(doc);
    core::LineCol at = char_to_line_col(text, s.lo);
    core::LineCol end = char_to_line_col(text, s.hi);
    const std::u32string line = platform::utf8_to_u32(text.line_text(at.line));
    const size_t column = size_t(std::min<uint64_t>(at.char_in_line, line.size()));
    size_t indent_len = 0;
    while (indent_len < column && (line[indent_len] == U' ' || line[indent_len] == U'\t'))
        ++indent_len;
    std::optional<char32_t> prev;
    for (size_t i = column; i-- > 0;)
        if (!platform::is_white_space(line[i])) {
            prev = line[i];
            break;
        }
    const std::u32string end_line =
        end.line == at.line ? line : platform::utf8_to_u32(text.line_text(end.line));
    const size_t end_column = size_t(std::min<uint64_t>(end.char_in_line, end_line.size()));
    std::optional<char32_t> next;
    for (size_t i = end_column; i < end_line.size(); ++i)
        if (!platform::is_white_space(end_line[i])) {
            next = end_line[i];
            break;
        }

    const std::string before = platform::u32_to_utf8(std::u32string_view(line).substr(0, column));
    // Each test applies when the ones before it fail: markup languages have
    // triggers too (for their scripts), and an opening tag still indents.
    bool increase = prev && ctx.indent_triggers.find(*prev) != std::u32string_view::npos;
    if (!increase && !ctx.indent_triggers.empty())
        increase = core::line_opens_bracket(before, ctx.comment_prefix.value_or(""),
                                            ctx.single_quote_strings ? core::SingleQuote::OpensString
                                                                     : core::SingleQuote::Plain);
    if (!increase && prev == U'>' && ctx.markup)
        increase = core::opens_unclosed_tag(
            before, platform::u32_to_utf8(std::u32string_view(end_line).substr(end_column)));
    const bool between =
        (prev == U'(' && next == U')') || (prev == U'[' && next == U']') || (prev == U'{' && next == U'}');

    const std::string indent = platform::u32_to_utf8(std::u32string_view(line).substr(0, indent_len));
    std::string new_text = std::string(ctx.line_ending_text) + indent;
    if (increase) new_text += ctx.indent_unit;
    const uint64_t caret = s.lo + utf8_char_count(new_text);
    if (between) (new_text += ctx.line_ending_text) += indent;
    EditStep step = TRY(replace_selection_step(text, s.anchor, s.head, std::move(new_text), Merge::Never));
    step.primary_after = {caret, caret};
    return step;
}

enum class Direction : uint8_t { Backward, Forward, ToLineStart };

ErrorOr<std::optional<EditStep>> delete_command(const Document& doc, const EditContext& ctx,
                                                Direction direction, bool by_word) {
    const DocumentText& text = doc.text();
    const Sel s = selection_of(doc);
    if (!s.empty()) return delete_range_step(text, s.anchor, s.head, s.lo, s.hi);
    const uint64_t p = s.head;
    switch (direction) {
    case Direction::Backward: {
        if (by_word) return delete_range_step(text, p, p, word_start_before(text, p), p);
        core::LineCol at = char_to_line_col(text, p);
        const uint64_t line_start = text.line_to_char(at.line);
        // In leading spaces Backspace goes back to the previous indentation
        // stop.
        if (at.char_in_line >= 1 && text.char_at(p - 1) == U' ') {
            std::string before = text.slice_string(line_start, line_start + at.char_in_line);
            if (before.size() == at.char_in_line && before.find_first_not_of(' ') == std::string::npos) {
                uint64_t w = std::max<uint64_t>(ctx.unit_width, 1);
                uint64_t target = line_start + (at.char_in_line - 1) - ((at.char_in_line - 1) % w);
                return delete_range_step(text, p, p, target, p);
            }
        }
        return delete_range_step(text, p, p, grapheme_start_before(text, p), p);
    }
    case Direction::Forward:
        return delete_range_step(text, p, p, p,
                                 by_word ? word_end_after(text, p) : next_grapheme_boundary(text, p));
    case Direction::ToLineStart: {
        core::LineCol at = char_to_line_col(text, p);
        uint64_t target = at.char_in_line == 0 ? grapheme_start_before(text, p) : text.line_to_char(at.line);
        return delete_range_step(text, p, p, target, p);
    }
    }
    return std::nullopt;
}

ErrorOr<std::optional<EditStep>> tab(const Document& doc, const EditContext& ctx) {
    const Sel s = selection_of(doc);
    // A selection is indented as whole lines.
    if (!s.empty()) return unless_empty(indent_lines_step(doc.text(), s.anchor, s.head, ctx.indent_unit));
    if (ctx.indent_unit == "\t")
        return TRY(replace_selection_step(doc.text(), s.head, s.head, "\t", Merge::Never));
    core::LineCol at = char_to_line_col(doc.text(), s.head);
    uint64_t column = line_prefix_width(doc.text(), at.line, at.char_in_line, size_t(ctx.tab_width));
    uint64_t w = std::max<uint64_t>(ctx.unit_width, 1);
    return TRY(replace_selection_step(doc.text(), s.head, s.head, std::string(size_t(w - column % w), ' '),
                                      Merge::Never));
}

// The line commands, for the primary selection.
ErrorOr<std::optional<EditStep>> line_command(const Document& doc, const EditContext& ctx,
                                              const EditAction& action) {
    const DocumentText& text = doc.text();
    const Sel s = selection_of(doc);
    const LineDirection direction = action.flag1 == ACTION_DOWN ? LineDirection::Down : LineDirection::Up;
    switch (action.kind) {
    case EditActionKind::IndentLines:
        return unless_empty(indent_lines_step(text, s.anchor, s.head, ctx.indent_unit));
    case EditActionKind::OutdentLines:
        return outdent_lines_step(text, s.anchor, s.head, ctx.indent_unit, ctx.tab_width);
    case EditActionKind::ToggleLineComment:
        return toggle_line_comment_step(
            text, s.anchor, s.head,
            ctx.comment_prefix ? std::optional<std::string_view>(*ctx.comment_prefix) : std::nullopt);
    case EditActionKind::DeleteLines:
        return delete_lines_step(text, s.anchor, s.head);
    case EditActionKind::MoveLines:
        return move_lines_step(text, s.anchor, s.head, direction);
    case EditActionKind::CopyLines:
        return copy_lines_step(text, s.anchor, s.head, direction, ctx.line_ending_text);
    case EditActionKind::TransformCase:
        if (action.flag1 > ACTION_TITLE) return std::nullopt;
        return transform_case_step(text, s.anchor, s.head, CaseChange(action.flag1),
                                   word_range_at(text, s.head));
    case EditActionKind::SortLines:
        return sort_lines_step(text, s.anchor, s.head,
                               action.flag1 == ACTION_DESCENDING ? SortOrder::Descending
                                                                 : SortOrder::Ascending);
    case EditActionKind::JoinLines:
        return join_lines_step(text, s.anchor, s.head);
    case EditActionKind::TrimTrailingWhitespace:
        return trim_trailing_whitespace_step(text, s.anchor, s.head);
    default:
        return std::nullopt;
    }
}

} // namespace

std::string comment_prefix_of(std::string_view token) {
    for (std::string_view spaced : {"//", "--", "::", "#", ";", "%"})
        if (token == spaced) return std::string(token) + " ";
    return std::string(token);
}

EditContext EditContext::of(const Document& doc, uint64_t tab_width) {
    const syntax::Language& lang = doc.language();
    EditContext ctx;
    if (!lang.line_comments.empty()) ctx.comment_prefix = comment_prefix_of(lang.line_comments.front());
    Indentation indentation = doc.indentation();
    if (indentation.kind == IndentKind::Tabs) {
        ctx.indent_unit = "\t";
    } else {
        ctx.indent_unit.assign(size_t(std::clamp<uint64_t>(indentation.width, 1, 8)), ' ');
    }
    ctx.unit_width = utf8_char_count(ctx.indent_unit);
    ctx.line_ending_text = core::line_ending_text(doc.line_ending);
    ctx.indent_triggers = lang.indent_triggers;
    ctx.tab_width = std::max<uint64_t>(tab_width, 1);
    ctx.markup = lang.is_markup;
    ctx.single_quote_strings = lang.single_quote_strings;
    return ctx;
}

ErrorOr<EditStep> replace_selection_step(const DocumentText& text, uint64_t anchor, uint64_t head,
                                         std::string new_text, Merge merge) {
    const uint64_t len = text.len_chars();
    Sel s{std::min(anchor, len), std::min(head, len), 0, 0};
    s.lo = std::min(s.anchor, s.head);
    s.hi = std::max(s.anchor, s.head);
    uint64_t caret = s.lo + utf8_char_count(new_text);
    EditStep step = step_at(s, {caret, caret}, merge);
    step.changes.push_back(
        {.removed = TRY(text.removed_text(s.lo, s.hi)), .inserted = std::move(new_text), .offset = s.lo});
    return step;
}

ErrorOr<std::optional<EditStep>> delete_range_step(const DocumentText& text, uint64_t anchor, uint64_t head,
                                                   uint64_t start, uint64_t end) {
    const uint64_t len = text.len_chars();
    end = std::min(end, len);
    if (start >= end) return std::nullopt;
    EditStep step = step_at({std::min(anchor, len), std::min(head, len), 0, 0}, {start, start}, Merge::Never);
    step.changes.push_back({.removed = TRY(text.removed_text(start, end)), .inserted = {}, .offset = start});
    return step;
}

ErrorOr<std::optional<EditStep>> compute_edit_changes(const Document& doc, const EditAction& action,
                                                      uint64_t tab_width) {
    const EditContext ctx = EditContext::of(doc, tab_width);
    const bool by_word = action.flag1 == ACTION_BY_WORD;
    switch (action.kind) {
    case EditActionKind::InsertText:
        return insert_text(doc, ctx, action.text);
    case EditActionKind::Paste:
        return paste(doc, ctx, action.text);
    case EditActionKind::PasteLines:
        return paste_lines(doc, ctx, action.text);
    case EditActionKind::Newline:
        return newline(doc, ctx);
    case EditActionKind::DeleteBackward:
        return delete_command(doc, ctx, Direction::Backward, by_word);
    case EditActionKind::DeleteForward:
        return delete_command(doc, ctx, Direction::Forward, by_word);
    case EditActionKind::DeleteToLineStart:
        return delete_command(doc, ctx, Direction::ToLineStart, false);
    case EditActionKind::Tab:
        return tab(doc, ctx);
    default:
        return line_command(doc, ctx, action);
    }
}

} // namespace zand::editor
