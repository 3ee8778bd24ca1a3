#pragma once
// RopeSlice: a read-only view of a char range of a rope (typically one line),
// walked chunk by chunk without copying.

#include "zand-platform/rope.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zand::core {

class RopeSlice {
  public:
    // The whole rope.
    explicit RopeSlice(const platform::Rope& rope) : RopeSlice(rope, 0, rope.len_chars()) {}
    // Chars [char_start, char_end), clamped to the rope.
    RopeSlice(const platform::Rope& rope, size_t char_start, size_t char_end)
        : m_rope(&rope), m_start(std::min(char_start, rope.len_chars())),
          m_end(std::max(m_start, std::min(char_end, rope.len_chars()))) {}
    // A line of the rope, without its line break unless asked for.
    static RopeSlice line(const platform::Rope& rope, size_t line,
                          platform::LineBreak line_break = platform::LineBreak::Dropped) {
        size_t start = rope.line_to_char(line);
        size_t len = line_break == platform::LineBreak::Kept ? rope.line_len_chars_with_break(line)
                                                             : rope.line_len_chars(line);
        return RopeSlice(rope, start, start + len);
    }

    const platform::Rope& rope() const { return *m_rope; }
    size_t char_start() const { return m_start; }
    size_t char_end() const { return m_end; }
    size_t len_chars() const { return m_end - m_start; }
    bool empty() const { return m_start == m_end; }
    char32_t char_at(size_t i) const { return m_rope->char_at(m_start + i); }
    // The sub-slice of chars [start, end) of this slice, clamped.
    RopeSlice sub(size_t start, size_t end) const {
        start = std::min(start, len_chars());
        end = std::clamp(end, start, len_chars());
        return RopeSlice(*m_rope, m_start + start, m_start + end);
    }

    // Calls f(std::string_view) for each piece of the slice's text in order
    // (pieces hold whole chars); f returns false to stop. Returns false when
    // stopped.
    template <class F> bool for_each_chunk(F&& f) const {
        if (m_start == m_end) return true;
        size_t b0 = m_rope->char_to_byte(m_start), b1 = m_rope->char_to_byte(m_end);
        auto chunks = m_rope->chunks_at_byte(b0);
        while (true) {
            auto chunk = chunks.next();
            if (!chunk) return true;
            size_t end = chunks.byte_pos(), begin = end - chunk->size();
            if (end <= b0) continue;
            size_t from = std::max(begin, b0), to = std::min(end, b1);
            if (from < to && !f(chunk->substr(from - begin, to - from))) return false;
            if (end >= b1) return true;
        }
    }

    // The text when it lies in one chunk (no copy), else none.
    std::optional<std::string_view> contiguous() const {
        if (m_start == m_end) return std::string_view();
        std::optional<std::string_view> only;
        int pieces = 0;
        for_each_chunk([&](std::string_view piece) {
            only = piece;
            return ++pieces < 2;
        });
        if (pieces != 1) return std::nullopt;
        return only;
    }

    std::string to_string() const { return m_rope->slice_string(m_start, m_end); }

  private:
    const platform::Rope* m_rope;
    size_t m_start;
    size_t m_end;
};

} // namespace zand::core
