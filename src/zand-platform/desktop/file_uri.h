#pragma once
// Paths in file URIs and trash records.

#include <optional>
#include <string>
#include <string_view>

namespace zand::platform {

// Every byte but the ASCII letters and digits and "-", ".", "/", "_", "~"
// as "%" and two upper-case hexadecimal digits.
std::string percent_encode_path(std::string_view path);

// The path bytes of a "file://" URI (the scheme in lower case): whatever
// stands before the first "/" after it (a host) is dropped, and each "%" with
// two hexadecimal digits becomes its byte; nothing else is decoded. None
// without that "/" or for a "%" not followed by two hexadecimal digits.
std::optional<std::string> file_uri_to_path(std::string_view uri);

} // namespace zand::platform
