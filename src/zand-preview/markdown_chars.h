#pragma once
// Char classes that the Markdown model, its extras and the editing helpers
// share.

#include "zand-config/white_space.h"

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

} // namespace zand::preview
