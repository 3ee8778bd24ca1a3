#pragma once
// The streaming line walk over a large document: the text is read once from
// a line's start in chunks (LargeText::scan_chunks), each chunk is split at
// LF bytes, a line that crosses a chunk edge is carried over in a buffer of
// at most the byte limit, and every line's start char is kept by counting
// chars. Each line's text (cut at the byte limit on a char boundary, a CR
// before its LF dropped, invalid UTF-8 decoded lossily) goes to a visitor
// that may stop the walk. Callers differ only in the visitor.
//
// A visitor is callable as
//     ScanStep visitor(uint64_t line, uint64_t line_start_char, std::string_view text);

#include "zand-editor/large_text.h"
#include "zand-platform/byte_count.h"
#include "zand-platform/invariant.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <concepts>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zand::editor {

enum class ScanStep : uint8_t { Continue, Stop };

// The longest part of a line that the walks of the editor views hand on.
inline constexpr uint64_t VISIT_LINE_LIMIT = 40008;

// The state of one walk; lives on the caller's stack for one walk.
template <class Visitor> struct LineScanState {
    LineScanState(Visitor& v, uint64_t line, uint64_t start, uint64_t limit)
        : visitor(v), line_index(line), line_start(start), byte_limit(limit) {}

    Visitor& visitor;
    uint64_t line_index = 0;
    uint64_t line_start = 0; // char offset of the current line's first char
    uint64_t byte_limit = VISIT_LINE_LIMIT;
    uint64_t current_line_chars = 0; // chars of the current line seen so far
    std::string carry;               // bytes of the current line from earlier chunks, at most byte_limit
    std::string scratch;             // lossy decoding of lines that are not valid UTF-8
    std::optional<uint64_t> stopped; // the line the visitor stopped on
    // The text was found valid UTF-8 when it was opened (its file's index),
    // so a walk that passes over lines unread need not check every chunk.
    bool known_valid = false;

    // The current line ended with the visitor's `step`: the walk stops on it,
    // or goes on at the next line.
    ScanStep end_line(ScanStep step) {
        if (step == ScanStep::Stop) {
            stopped = line_index;
            return ScanStep::Stop;
        }
        line_start += current_line_chars + 1;
        line_index += 1;
        current_line_chars = 0;
        return ScanStep::Continue;
    }
};

// One line (or its carried part) to the visitor: `validated` is the same
// bytes when they are known to be valid UTF-8.
template <class Visitor>
ScanStep large_line_segment_visit(Visitor& visitor, uint64_t line, uint64_t line_start,
                                  std::string_view bytes, bool validated, bool ends_line, uint64_t limit,
                                  std::string& scratch) {
    std::string_view text;
    if (validated) {
        // A part between LFs of a valid chunk begins and ends on char
        // boundaries, so the cut stays on one too.
        if (bytes.size() < limit) {
            if (ends_line && !bytes.empty() && bytes.back() == '\r') bytes.remove_suffix(1);
            text = bytes;
        } else {
            text =
                limit == 0 ? std::string_view{} : bytes.substr(0, cut_at_char_boundary(bytes, size_t(limit)));
        }
    } else {
        text = large_line_segment_text(bytes, ends_line, limit, scratch);
    }
    return visitor(line, line_start, text);
}

// The LF bytes and the UTF-8 continuation bytes (0x80 to 0xBF) among the 64
// bytes at `p` (fewer at the end of a chunk: `n`), as bit masks.
inline void lf_and_continuation_masks(const char* p, size_t n, uint64_t& lf, uint64_t& cont) {
    lf = cont = 0;
#if defined(__SSE2__)
    if (n >= 64) {
        const __m128i newline = _mm_set1_epi8('\n');
        const __m128i lead = _mm_set1_epi8(char(0xC0)); // as signed bytes, continuations lie below it
        for (int i = 0; i < 4; ++i) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
            lf |= uint64_t(uint16_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, newline)))) << (16 * i);
            cont |= uint64_t(uint16_t(_mm_movemask_epi8(_mm_cmpgt_epi8(lead, v)))) << (16 * i);
        }
        return;
    }
#endif
    for (size_t i = 0; i < std::min<size_t>(n, 64); ++i) {
        auto b = static_cast<unsigned char>(p[i]);
        lf |= uint64_t(b == '\n') << i;
        cont |= uint64_t(b >= 0x80 && b <= 0xBF) << i;
    }
}

// Bits set in x. Written out: without the instruction enabled for the target,
// the builtin becomes a library call per line.
inline uint64_t count_set_bits(uint64_t x) {
#if defined(__POPCNT__)
    return uint64_t(__builtin_popcountll(x));
#else
    x = x - ((x >> 1) & 0x5555555555555555ULL);
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return (x * 0x0101010101010101ULL) >> 56;
#endif
}

// A visitor that can rule lines out with one search over a valid chunk:
// `next_candidate(chunk, from)` is the first byte at or after `from` where
// something it looks for may start (chunk.size() for none), and a line that
// holds none goes to `skip_line(line, line_start_char, byte_len)` instead,
// which may still stop the walk.
template <class Visitor>
concept SkipsLines = requires(Visitor& v, std::string_view chunk, size_t from) {
    { v.next_candidate(chunk, from) } -> std::same_as<size_t>;
    { v.skip_line(uint64_t{}, uint64_t{}, size_t{}) } -> std::same_as<ScanStep>;
};

// How many of the lines that follow a visitor lets a walk pass over at once
// (SkipsLineRuns), and how many bytes those lines may take, line breaks
// included.
struct LineRunAllowance {
    uint64_t lines = 0;
    uint64_t bytes = 0;
};

// A visitor whose next_candidate searches the chunk (when
// `searches_chunks()`), so that the lines before a candidate need not be
// found one by one: a run of them within `run_allowance()` goes to
// `skip_run(lines, bytes)` (their bytes without their LFs) in place of
// skip_line for each, and cannot stop the walk.
template <class Visitor>
concept SkipsLineRuns = SkipsLines<Visitor> && requires(Visitor& v, const Visitor& cv) {
    { cv.searches_chunks() } -> std::same_as<bool>;
    { cv.run_allowance() } -> std::same_as<LineRunAllowance>;
    v.skip_run(uint64_t{}, uint64_t{});
};

// One chunk for a visitor that searches it: the lines before its next
// candidate are passed over in runs counted 64 bytes at a time
// (platform::leading_lines), and the others are found one by one. `checked`:
// the chunk was found valid UTF-8; else it is taken as valid because the
// text was (LineScanState::known_valid), and each line handed to the visitor
// is checked on its own, so the visitor never sees invalid UTF-8.
template <class Visitor>
ScanStep large_chunk_run_scan(LineScanState<Visitor>& st, std::string_view chunk, bool checked) {
    auto append_carry = [&](std::string_view part) {
        size_t room = st.carry.size() < st.byte_limit ? size_t(st.byte_limit - st.carry.size()) : 0;
        st.carry.append(part.substr(0, std::min(room, part.size())));
    };
    auto find_lf = [&](size_t from) {
        const void* lf = std::memchr(chunk.data() + from, '\n', chunk.size() - from);
        return lf ? size_t(static_cast<const char*>(lf) - chunk.data()) : chunk.size();
    };
    size_t pos = 0;
    if (!st.carry.empty()) {
        // A carried line was not in the chunk searched: it ends at the first
        // LF and goes to the visitor as it is.
        const size_t lf = find_lf(0);
        std::string_view part = chunk.substr(0, lf);
        st.current_line_chars += platform::utf8_count_char_starts(part);
        append_carry(part);
        if (lf == chunk.size()) return ScanStep::Continue;
        ScanStep step = large_line_segment_visit(st.visitor, st.line_index, st.line_start, st.carry, false,
                                                 true, st.byte_limit, st.scratch);
        st.carry.clear();
        if (st.end_line(step) == ScanStep::Stop) return ScanStep::Stop;
        pos = lf + 1;
    }
    size_t candidate = 0;
    bool candidate_known = false;
    while (pos < chunk.size()) {
        if (!candidate_known || candidate < pos) {
            candidate = st.visitor.next_candidate(chunk, pos);
            candidate_known = true;
        }
        if (candidate > pos) {
            const LineRunAllowance allowed = st.visitor.run_allowance();
            if (allowed.lines > 0 && allowed.bytes > 0) {
                const size_t span = size_t(std::min<uint64_t>(candidate - pos, allowed.bytes));
                const platform::LeadingLines run =
                    platform::leading_lines(chunk.substr(pos, span), allowed.lines);
                if (run.lines > 0) {
                    st.visitor.skip_run(run.lines, run.bytes - run.lines);
                    st.line_index += run.lines;
                    st.line_start += st.current_line_chars + (run.bytes - run.continuations);
                    st.current_line_chars = 0;
                    pos += run.bytes;
                    continue;
                }
            }
        }
        const size_t lf = find_lf(pos);
        if (lf == chunk.size()) break;
        std::string_view part = chunk.substr(pos, lf - pos);
        ScanStep step;
        if (candidate >= lf) {
            st.current_line_chars += platform::utf8_count_char_starts(part);
            step = st.visitor.skip_line(st.line_index, st.line_start, lf - pos);
        } else {
            const bool valid = checked || platform::utf8_is_valid(part);
            st.current_line_chars += valid ? platform::utf8_count_char_starts(part) : count_chars_lossy(part);
            step = large_line_segment_visit(st.visitor, st.line_index, st.line_start, part, valid, true,
                                            st.byte_limit, st.scratch);
        }
        if (st.end_line(step) == ScanStep::Stop) return ScanStep::Stop;
        pos = lf + 1;
    }
    std::string_view rest = chunk.substr(pos);
    append_carry(rest);
    st.current_line_chars += platform::utf8_count_char_starts(rest);
    return ScanStep::Continue;
}

// Splits one chunk into lines for the visitor. A valid chunk is looked at 64
// bytes at a time, LF bytes and continuation bytes together, so a line's
// chars are its bytes less its continuation bytes without a second pass.
template <class Visitor> ScanStep large_chunk_line_scan(LineScanState<Visitor>& st, std::string_view chunk) {
    if constexpr (SkipsLineRuns<Visitor>) {
        if (st.visitor.searches_chunks() && st.known_valid) return large_chunk_run_scan(st, chunk, false);
    }
    const bool valid = platform::utf8_is_valid(chunk);
    if constexpr (SkipsLineRuns<Visitor>) {
        if (valid && st.visitor.searches_chunks()) return large_chunk_run_scan(st, chunk, true);
    }
    size_t candidate = 0; // of next_candidate, from the last line that asked
    bool candidate_known = false;
    auto append_carry = [&](std::string_view part) {
        size_t room = st.carry.size() < st.byte_limit ? size_t(st.byte_limit - st.carry.size()) : 0;
        st.carry.append(part.substr(0, std::min(room, part.size())));
    };
    // The part [pos, lf) of `part_chars` chars ends a line.
    auto end_line = [&](size_t pos, size_t lf, uint64_t part_chars) {
        std::string_view part = chunk.substr(pos, lf - pos);
        st.current_line_chars += part_chars;
        std::optional<ScanStep> skipped;
        if constexpr (SkipsLines<Visitor>) {
            // A carried line was not in the chunk searched, and an invalid
            // chunk is searched in its lossy decoding.
            if (valid && st.carry.empty()) {
                if (!candidate_known || candidate < pos) {
                    candidate = st.visitor.next_candidate(chunk, pos);
                    candidate_known = true;
                }
                if (candidate >= lf) skipped = st.visitor.skip_line(st.line_index, st.line_start, lf - pos);
            }
        }
        ScanStep step;
        if (skipped) {
            step = *skipped;
        } else if (!st.carry.empty()) {
            append_carry(part);
            step = large_line_segment_visit(st.visitor, st.line_index, st.line_start, st.carry, false, true,
                                            st.byte_limit, st.scratch);
            st.carry.clear();
        } else {
            step = large_line_segment_visit(st.visitor, st.line_index, st.line_start, part, valid, true,
                                            st.byte_limit, st.scratch);
        }
        return st.end_line(step);
    };
    size_t pos = 0;
    uint64_t rest_chars = 0;
    if (valid) {
        uint64_t continuations = 0; // in [pos, the block's start)
        for (size_t base = 0; base < chunk.size(); base += 64) {
            uint64_t lf, cont;
            lf_and_continuation_masks(chunk.data() + base, chunk.size() - base, lf, cont);
            while (lf != 0) {
                unsigned bit = unsigned(__builtin_ctzll(lf));
                uint64_t below = (uint64_t(1) << bit) - 1;
                continuations += count_set_bits(cont & below);
                cont &= ~(below | (uint64_t(1) << bit));
                lf &= lf - 1;
                size_t at = base + bit;
                if (end_line(pos, at, (at - pos) - continuations) == ScanStep::Stop) return ScanStep::Stop;
                continuations = 0;
                pos = at + 1;
            }
            continuations += count_set_bits(cont);
        }
        rest_chars = (chunk.size() - pos) - continuations;
    } else {
        for (;;) {
            size_t lf = chunk.find('\n', pos);
            if (lf == std::string_view::npos) break;
            if (end_line(pos, lf, count_chars_lossy(chunk.substr(pos, lf - pos))) == ScanStep::Stop)
                return ScanStep::Stop;
            pos = lf + 1;
        }
        rest_chars = count_chars_lossy(chunk.substr(pos));
    }
    append_carry(chunk.substr(pos));
    st.current_line_chars += rest_chars;
    return ScanStep::Continue;
}

// A visitor that expects to stop the walk after about `expected_bytes()`
// bytes of the text, so that the walk's reads stop near there.
template <class Visitor>
concept ExpectsBytes = requires(const Visitor& v) {
    { v.expected_bytes() } -> std::same_as<uint64_t>;
};

// Visits the lines of a large text from `first_line` on. The last line (after
// the last LF, empty when the text ends with one) is visited too.
template <class Visitor>
void visit_large_lines(const LargeText& text, uint64_t first_line, uint64_t byte_limit, Visitor& visitor) {
    if (first_line >= text.len_lines()) return;
    auto start = text.line_to_char(first_line);
    if (!start) return; // a failed read: views show what they have
    LineScanState<Visitor> st(visitor, first_line, start->char_offset, byte_limit);
    st.known_valid = text.file().valid_utf8;
    uint64_t expected = UINT64_MAX;
    if constexpr (ExpectsBytes<Visitor>) expected = visitor.expected_bytes();
    text.scan_chunks(
        *start,
        [&](std::string_view chunk) { return large_chunk_line_scan(st, chunk) == ScanStep::Continue; },
        expected);
    if (st.stopped) return;
    large_line_segment_visit(st.visitor, st.line_index, st.line_start, st.carry, false, false, st.byte_limit,
                             st.scratch);
}

} // namespace zand::editor
