#pragma once
// Walking the chars of a line given as UTF-8 text or as a rope slice, with
// the system's one lossy decoder.

#include "zand-core/rope_slice.h"
#include "zand-platform/utf8.h"

#include <string_view>

namespace zand::core {

// Calls f(char32_t) for each char; f returns false to stop. Returns false
// when stopped.
template <class F> bool walk_chars(std::string_view s, F&& f) {
    auto* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t n = s.size(), i = 0;
    while (i < n) {
        if (p[i] < 0x80) {
            if (!f(char32_t(p[i]))) return false;
            ++i;
            continue;
        }
        auto step = platform::utf8_decode(p + i, n - i);
        if (!f(step.cp)) return false;
        i += step.len;
    }
    return true;
}

template <class F> bool walk_chars(const RopeSlice& s, F&& f) {
    return s.for_each_chunk([&](std::string_view piece) { return walk_chars(piece, f); });
}

} // namespace zand::core
