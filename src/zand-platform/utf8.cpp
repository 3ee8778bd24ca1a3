#include "zand-platform/utf8.h"

#include <cstring>

namespace zand::platform {

namespace {

const unsigned char* bytes(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// Length of the ASCII run at the start of [p, p + n), eight bytes at a time.
size_t ascii_prefix(const unsigned char* p, size_t n) {
    size_t i = 0;
    while (i + 8 <= n) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (w & 0x8080808080808080ull) break;
        i += 8;
    }
    while (i < n && p[i] < 0x80)
        ++i;
    return i;
}

} // namespace

size_t utf8_prev_len(const unsigned char* begin, const unsigned char* end) {
    if (end[-1] < 0x80) return 1;
    // The char ends at `end`; a lead byte within the last four bytes whose
    // sequence ends exactly here starts it. Anything else is a lone byte.
    const unsigned char* limit = end - begin > 4 ? end - 4 : begin;
    for (const unsigned char* s = end - 1; s >= limit; --s) {
        if (!utf8_is_continuation(*s)) {
            Utf8Step st = utf8_decode(s, size_t(end - s));
            return st.len == size_t(end - s) ? st.len : 1;
        }
        if (s == limit) break;
    }
    return 1;
}

size_t utf8_valid_up_to(std::string_view s) {
    auto* p = bytes(s);
    size_t n = s.size(), i = 0;
    while (i < n) {
        i += ascii_prefix(p + i, n - i);
        if (i >= n) break;
        Utf8Step st = utf8_decode(p + i, n - i);
        if (!st.valid) return i;
        i += st.len;
    }
    return n;
}

size_t utf8_char_count(std::string_view s) {
    // Valid text, the usual case, is counted by its lead bytes in the pass
    // that checks it; only invalid text needs the decoding walk that counts
    // lone bytes.
    if (s.size() >= 64)
        if (std::optional<size_t> n = utf8_count_if_valid(s)) return *n;
    return utf8_byte_to_char(s, s.size());
}

size_t utf8_char_to_byte(std::string_view s, size_t char_index) {
    auto* p = bytes(s);
    size_t n = s.size(), i = 0;
    while (char_index > 0 && i < n) {
        if (p[i] < 0x80) {
            size_t a = ascii_prefix(p + i, std::min(n - i, char_index));
            if (a > 0) {
                i += a;
                char_index -= a;
                continue;
            }
        }
        i += utf8_decode(p + i, n - i).len;
        --char_index;
    }
    return i;
}

size_t utf8_byte_to_char(std::string_view s, size_t byte) {
    auto* p = bytes(s);
    size_t n = s.size(), i = 0, count = 0;
    if (byte > n) byte = n;
    while (i < byte) {
        size_t a = ascii_prefix(p + i, byte - i);
        i += a;
        count += a;
        if (i >= byte) break;
        i += utf8_decode(p + i, n - i).len;
        ++count;
    }
    return count;
}

void utf8_lossy_append(std::string& out, std::string_view s) {
    auto* p = bytes(s);
    size_t n = s.size(), i = 0;
    while (i < n) {
        size_t start = i;
        // Copy the longest valid run in one go.
        while (i < n) {
            i += ascii_prefix(p + i, n - i);
            if (i >= n) break;
            Utf8Step st = utf8_decode(p + i, n - i);
            if (!st.valid) break;
            i += st.len;
        }
        out.append(s.data() + start, i - start);
        if (i < n) {
            out.append("\xEF\xBF\xBD");
            i += utf8_decode(p + i, n - i).len;
        }
    }
}

std::string utf8_lossy(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    utf8_lossy_append(out, s);
    return out;
}

size_t utf8_floor_char_boundary(std::string_view s, size_t byte) {
    auto* p = bytes(s);
    size_t n = s.size();
    if (byte >= n) return n;
    // Every byte other than a continuation byte starts a char, and a char
    // spans at most four bytes: only the nearest such byte up to three back
    // can hold `byte` inside its char.
    size_t from = byte > 3 ? byte - 3 : 0;
    for (size_t i = byte; i-- > from;) {
        if (!utf8_is_continuation(p[i])) return i + utf8_decode(p + i, n - i).len > byte ? i : byte;
    }
    return byte;
}

size_t utf8_complete_len(std::string_view s) {
    auto* p = bytes(s);
    size_t n = s.size();
    size_t from = n > 3 ? n - 3 : 0;
    for (size_t i = from; i < n; ++i) {
        if (p[i] >= 0xC2 && p[i] <= 0xF4) {
            Utf8Step st = utf8_decode(p + i, n - i);
            // A prefix cut only by the end of the input: more bytes may complete it.
            if (!st.valid && st.len == n - i) return i;
        }
    }
    return n;
}

void utf8_append(std::string& out, char32_t cp) {
    char bytes[4];
    out.append(bytes, utf8_write(bytes, cp));
}

std::string utf8_encode(char32_t cp) {
    std::string out;
    utf8_append(out, cp);
    return out;
}

std::u32string utf8_to_u32(std::string_view s) {
    // Written through a pointer: the preview decodes every formula at each
    // layout pass, and a checked push_back per byte costs more than decoding.
    std::u32string out(s.size(), U'\0');
    char32_t* w = out.data();
    utf8_for_each(s, [&](char32_t cp, size_t, size_t) { *w++ = cp; });
    out.resize(size_t(w - out.data()));
    return out;
}

std::string u32_to_utf8(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s)
        utf8_append(out, c);
    return out;
}

size_t count_line_feeds(std::string_view s) {
    size_t n = 0;
    const char* p = s.data();
    const char* end = p + s.size();
    while (p < end) {
        const void* nl = std::memchr(p, '\n', size_t(end - p));
        if (!nl) break;
        ++n;
        p = static_cast<const char*>(nl) + 1;
    }
    return n;
}

} // namespace zand::platform
