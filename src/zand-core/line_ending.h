#pragma once
// A document's line ending, chosen by a vote over its first lines.

#include "zand-core/rope_slice.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zand::core {

enum class LineEnding : uint8_t { Lf = 0, CrLf = 1, Cr = 2 };

inline constexpr size_t VOTE_LINES = 1000;

// The break itself: "\n", "\r\n" or "\r".
std::string_view line_ending_text(LineEnding e);
// As written in backup headers: "lf", "crlf", "cr".
std::string_view line_ending_name(LineEnding e);
// As shown to the user: "LF", "CRLF", "CR".
std::string_view line_ending_label(LineEnding e);

// Counts the breaks of the first VOTE_LINES lines. CR wins only with a strict
// majority over each of the others, CRLF only over LF; LF wins every tie it is
// in, and a text without breaks.
LineEnding vote_line_ending(const platform::Rope& text);
LineEnding vote_line_ending(std::string_view text);

// Every CR LF and lone CR as LF, then every LF as `line_ending` (one of the
// three break texts): pasted and typed text takes the document's breaks.
std::string normalize_line_breaks(std::string_view text, std::string_view line_ending);

// Length in chars (0, 1 or 2) of the line break at the end of a line's text.
size_t line_break_len(std::string_view line);
size_t line_break_len(const RopeSlice& line);

namespace detail {
// Tallies line breaks over text given in pieces; a CR at the end of one piece
// pairs with an LF at the start of the next.
class LineEndingTally {
  public:
    // Returns false once VOTE_LINES lines have been counted.
    bool feed(std::string_view piece);
    LineEnding result();

  private:
    size_t m_lf = 0, m_crlf = 0, m_cr = 0;
    bool m_pending_cr = false;
    size_t lines() const { return m_lf + m_crlf + m_cr; }
};
} // namespace detail

} // namespace zand::core
