#pragma once
// Char classes that the Markdown model, its extras and the editing helpers
// share.

#include "zand-config/white_space.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

#include <cstddef>
#include <string_view>

namespace zand::preview {

// CJK chars: a soft break between two of them joins without a space, and
// they end a bare web address.
constexpr bool is_cjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FA1F);
}

// Nothing but Unicode White_Space (or nothing at all).
inline bool is_blank(std::string_view s) {
    return config::trim_white_space(s).empty();
}

// The byte length of the Unicode White_Space char at `pos`, or 0 (also at
// the end and for invalid UTF-8).
inline size_t white_space_len(std::string_view s, size_t pos) {
    if (pos >= s.size()) return 0;
    unsigned char b = static_cast<unsigned char>(s[pos]);
    if (b < 0x80) return (b == ' ' || (b >= 0x09 && b <= 0x0D)) ? 1 : 0;
    auto step = platform::utf8_decode(s, pos);
    return step.valid && platform::is_white_space(step.cp) ? step.len : 0;
}

inline size_t skip_white_space(std::string_view s, size_t pos) {
    while (size_t len = white_space_len(s, pos))
        pos += len;
    return pos;
}

} // namespace zand::preview
