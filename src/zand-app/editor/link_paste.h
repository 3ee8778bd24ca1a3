#pragma once
// Pasting a link over selected Markdown text: what counts as a link, and the
// link written around the selected text.

#include <string>
#include <string_view>

namespace zand::app {

// Starts with "https://" and is longer than 8 bytes, or starts with
// "http://" or "mailto:" and is at least 8 bytes long; no white space at all.
bool is_link_text(std::string_view text);
// The text without leading and trailing Unicode white space.
std::string_view trim_white_space(std::string_view text);
// "[label](link)"; a link with "(" or ")" goes between "<" and ">", where
// its own angle brackets are escaped so that they cannot end it early.
std::string markdown_link(std::string_view label, std::string_view link);
// Whether `line_before` (a line's text up to a position) leaves an inline
// code span open: an odd number of backticks.
bool inside_inline_code(std::string_view line_before);

} // namespace zand::app
