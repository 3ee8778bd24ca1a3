// Whole-text decimal numbers, as tools print them: the text is the number
// and nothing else.

#pragma once

#include <charconv>
#include <optional>
#include <string_view>

namespace zand::platform {

// The number when `text` is all of it (a leading '-' only for signed T);
// none when empty, not a number throughout, or out of T's range.
template <class T> std::optional<T> parse_whole_decimal(std::string_view text) {
    T value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

} // namespace zand::platform
