#pragma once
// Base64 decoding (the standard alphabet, RFC 4648 §4), lenient as keys and
// signatures pasted into files need: blanks are skipped anywhere, the first
// "=" ends the input, leftover bits are dropped and the padding is not
// checked. Callers check the length they need.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zand::platform {

// None when a char outside the alphabet (other than blanks) comes before the
// first "=".
std::optional<std::vector<uint8_t>> decode_base64(std::string_view text);

} // namespace zand::platform
