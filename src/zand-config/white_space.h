#pragma once
// Trimming by the Unicode White_Space set, as settings values and version
// pieces are trimmed.

#include <string_view>

namespace zand::config {

// The text without Unicode White_Space at either end; an invalid UTF-8
// sequence is not white space.
std::string_view trim_white_space(std::string_view text);
// The text without Unicode White_Space at its end.
std::string_view trim_end_white_space(std::string_view text);

} // namespace zand::config
