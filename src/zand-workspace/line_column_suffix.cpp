/*
 * Looks for the last colon and then the one before it, accepting each only when nothing but digits
 * follows up to the next boundary.
 */
#include "zand-workspace/line_column_suffix.h"

#include <algorithm>

namespace zand::workspace {

namespace {

bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::pair<std::string_view, std::optional<std::string_view>> split_line_column_suffix(std::string_view text) {
    const size_t last = text.rfind(':');
    if (last == std::string_view::npos || !all_digits(text.substr(last + 1))) return {text, std::nullopt};
    // Without this test, last - 1 would wrap for a text such as ":12".
    if (last > 0) {
        const size_t before = text.rfind(':', last - 1);
        // "a.cpp:12:4" gives "a.cpp" and "12:4"; "a:b:4" gives "a:b" and "4".
        if (before != std::string_view::npos && all_digits(text.substr(before + 1, last - before - 1)))
            return {text.substr(0, before), text.substr(before + 1)};
    }
    return {text.substr(0, last), text.substr(last + 1)};
}

} // namespace zand::workspace
