#pragma once
// Small classifiers consulted by the edit commands and word moves: the class
// of a char for word-wise steps, and whether a line break should indent the
// new line one more level (a bracket left open, or an unclosed markup tag).

#include "zand-core/rope_slice.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace zand::core {

enum class WordCharClass : uint8_t { WhiteSpace = 0, Word = 1, Other = 2 };

// White space, word (letters, digits, underscore, Alphabetic and Numeric
// chars) or other.
WordCharClass word_char_class(char32_t c);

// Whether a single quote opens a string in a language, or is a char of its own.
enum class SingleQuote : uint8_t { Plain, OpensString };

// Whether the text before the cursor leaves a bracket open, ignoring brackets
// in strings and after the line-comment prefix.
bool line_opens_bracket(std::string_view line, std::string_view comment_prefix, SingleQuote single_quote);
bool line_opens_bracket(const RopeSlice& line, std::string_view comment_prefix, SingleQuote single_quote);

// The markup elements that never take a closing tag.
inline constexpr std::array<std::string_view, 14> VOID_ELEMENTS = {
    "area",  "base", "br",   "col",   "embed",  "hr",    "img",
    "input", "link", "meta", "param", "source", "track", "wbr",
};

// Whether the text before the cursor ends in an opening tag (of a non-void
// element) whose closing tag does not follow on the rest of the line.
bool opens_unclosed_tag(std::string_view before, std::string_view after);
bool opens_unclosed_tag(const RopeSlice& before, const RopeSlice& after);

} // namespace zand::core
