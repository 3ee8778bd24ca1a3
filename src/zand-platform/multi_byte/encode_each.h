#pragma once
// The loop of the multi-byte encoders: each code point of UTF-8 text through
// one step of an encoder, stopping at the first it cannot encode.

#include "zand-platform/utf8.h"

#include <optional>
#include <string>
#include <string_view>

namespace zand::platform::multi_byte {

// `step(cp, out)` appends the bytes of one code point, or returns false
// for the Standard's encoder error.
template <class Step> std::optional<std::string> encode_each(std::string_view utf8, Step&& step) {
    std::string out;
    out.reserve(utf8.size());
    auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    size_t n = utf8.size();
    for (size_t i = 0; i < n;) {
        char32_t cp = p[i];
        if (cp < 0x80) {
            ++i;
        } else {
            Utf8Step decoded = utf8_decode(p + i, n - i);
            cp = decoded.cp;
            i += decoded.len;
        }
        if (!step(cp, out)) return std::nullopt;
    }
    return out;
}

inline void put_bytes(std::string& out, uint32_t first, uint32_t second) {
    out.push_back(char(first));
    out.push_back(char(second));
}

} // namespace zand::platform::multi_byte
