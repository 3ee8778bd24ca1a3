#pragma once
// Paths in file URIs and trash records.

#include <string>
#include <string_view>

namespace zand::platform {

// Every byte but the ASCII letters and digits and "-", ".", "/", "_", "~"
// as "%" and two upper-case hexadecimal digits.
std::string percent_encode_path(std::string_view path);

} // namespace zand::platform
