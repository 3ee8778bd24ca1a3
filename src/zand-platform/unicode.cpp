#include "zand-platform/unicode.h"

#include "zand-platform/invariant.h"
#include "zand-platform/utf8.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

namespace zand::platform {
namespace {

// One flags byte per code point: the width in the low two bits, then the
// classes that are asked for on every frame.
constexpr uint8_t WIDTH_MASK = 0x03;
constexpr uint8_t F_WHITE = 0x04;
constexpr uint8_t F_ALPHA = 0x08;
constexpr uint8_t F_NUMERIC = 0x10;
constexpr uint8_t F_UPPER = 0x20;
constexpr uint8_t F_LOWER = 0x40;
constexpr uint8_t F_MARK = 0x80;

constexpr char32_t CODE_POINTS = 0x110000;
constexpr unsigned BLOCK_SHIFT = 8;
constexpr unsigned BLOCK_SIZE = 1u << BLOCK_SHIFT;
constexpr unsigned BLOCK_COUNT = CODE_POINTS >> BLOCK_SHIFT;

constexpr char32_t WHITE_SPACE_RANGES[][2] = {
    {0x09, 0x0D},     {0x20, 0x20},     {0x85, 0x85},     {0xA0, 0xA0},     {0x1680, 0x1680},
    {0x2000, 0x200A}, {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000},
};

constexpr uint8_t ascii_flags(char32_t c) {
    uint8_t f = 1; // every ASCII char is one cell wide here, controls included
    if ((c >= 0x09 && c <= 0x0D) || c == 0x20) f |= F_WHITE;
    if (c >= 'A' && c <= 'Z') f |= F_ALPHA | F_UPPER;
    if (c >= 'a' && c <= 'z') f |= F_ALPHA | F_LOWER;
    if (c >= '0' && c <= '9') f |= F_NUMERIC;
    return f;
}

constexpr std::array<uint8_t, 128> ASCII_FLAGS = [] {
    std::array<uint8_t, 128> t{};
    for (char32_t c = 0; c < 128; ++c)
        t[c] = ascii_flags(c);
    return t;
}();

// A two-stage table of flags bytes: one pointer per block of 256 code points,
// each block filled from ICU the first time a char of it is asked for. Nothing
// is built up front (filling the whole code space from ICU costs tens of
// milliseconds), and a text touches only a few dozen blocks.
uint8_t compute_flags(UChar32 c) {
    int eaw = u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
    uint8_t width = (eaw == U_EA_WIDE || eaw == U_EA_FULLWIDTH) ? 2 : 1;
    // Default emoji presentation is wide; regional indicators stay narrow
    // (alone they are letters, not pictures).
    if (u_hasBinaryProperty(c, UCHAR_EMOJI_PRESENTATION) && !(c >= 0x1F1E6 && c <= 0x1F1FF)) width = 2;
    uint32_t gc = U_MASK(u_charType(c));
    int hst = u_getIntPropertyValue(c, UCHAR_HANGUL_SYLLABLE_TYPE);
    // Zero width wins over everything above.
    if ((gc & (U_GC_MN_MASK | U_GC_ME_MASK)) || u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
        hst == U_HST_VOWEL_JAMO || hst == U_HST_TRAILING_JAMO)
        width = 0;

    uint8_t f = width;
    for (auto& r : WHITE_SPACE_RANGES)
        if (char32_t(c) >= r[0] && char32_t(c) <= r[1]) f |= F_WHITE;
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) f |= F_ALPHA;
    if (gc & (U_GC_ND_MASK | U_GC_NL_MASK | U_GC_NO_MASK)) f |= F_NUMERIC;
    if (u_hasBinaryProperty(c, UCHAR_UPPERCASE)) f |= F_UPPER;
    if (u_hasBinaryProperty(c, UCHAR_LOWERCASE)) f |= F_LOWER;
    if (gc & U_GC_M_MASK) f |= F_MARK;
    return f;
}

class FlagsTable {
  public:
    uint8_t get(char32_t c) {
        if (c >= CODE_POINTS) return 1;
        const uint8_t* block = m_blocks[c >> BLOCK_SHIFT].load(std::memory_order_acquire);
        if (!block) block = fill(c >> BLOCK_SHIFT);
        return block[c & (BLOCK_SIZE - 1)];
    }

  private:
    // Two threads may fill the same block; the first to publish wins and the
    // other's copy is dropped. Blocks live as long as the process.
    const uint8_t* fill(unsigned index) {
        auto* fresh = new uint8_t[BLOCK_SIZE];
        UChar32 base = UChar32(index) << BLOCK_SHIFT;
        for (unsigned i = 0; i < BLOCK_SIZE; ++i)
            fresh[i] = compute_flags(base + UChar32(i));
        const uint8_t* expected = nullptr;
        if (m_blocks[index].compare_exchange_strong(expected, fresh, std::memory_order_acq_rel,
                                                    std::memory_order_acquire))
            return fresh;
        delete[] fresh;
        return expected;
    }

    std::array<std::atomic<const uint8_t*>, BLOCK_COUNT> m_blocks{};
};

constinit FlagsTable g_flags;

inline uint8_t flags(char32_t c) {
    if (c < 0x80) return ASCII_FLAGS[c];
    return g_flags.get(c);
}

// ---- graphemes ----

struct BreakIteratorDeleter {
    void operator()(UBreakIterator* b) const { ubrk_close(b); }
};

// One character break iterator per thread, reset onto each string; opening
// one costs far more than a boundary query.
class GraphemeCursor {
  public:
    GraphemeCursor() {
        UErrorCode err = U_ZERO_ERROR;
        m_iter.reset(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &err));
        ZAND_INVARIANT(U_SUCCESS(err), "cannot open ICU character break iterator");
    }

    UBreakIterator* over(std::string_view s) {
        UErrorCode err = U_ZERO_ERROR;
        // The iterator keeps its own shallow clone of the UText, so a stack
        // one suffices; the string outlives every query made through it.
        UText text = UTEXT_INITIALIZER;
        utext_openUTF8(&text, s.data(), int64_t(s.size()), &err);
        ZAND_INVARIANT(U_SUCCESS(err), "utext_openUTF8 failed");
        ubrk_setUText(m_iter.get(), &text, &err);
        ZAND_INVARIANT(U_SUCCESS(err), "ubrk_setUText failed");
        utext_close(&text);
        return m_iter.get();
    }

  private:
    std::unique_ptr<UBreakIterator, BreakIteratorDeleter> m_iter;
};

UBreakIterator* grapheme_iter(std::string_view s) {
    // ICU's break iterators take 32-bit offsets; callers segment lines.
    ZAND_INVARIANT(s.size() <= size_t(INT32_MAX), "grapheme segmentation of a text above 2 GiB");
    thread_local GraphemeCursor cursor;
    return cursor.over(s);
}

inline bool ascii_at(std::string_view s, size_t i) {
    return static_cast<unsigned char>(s[i]) < 0x80;
}

// Between two ASCII chars other than CR LF there is always a boundary.
inline bool ascii_pair_breaks(std::string_view s, size_t i) {
    return ascii_at(s, i) && ascii_at(s, i + 1) && !(s[i] == '\r' && s[i + 1] == '\n');
}

} // namespace

int char_width(char32_t c) {
    return flags(c) & WIDTH_MASK;
}
bool is_white_space(char32_t c) {
    if (c < 0x80) return ASCII_FLAGS[c] & F_WHITE;
    // The ranges alone decide, so a text's first non-ASCII char need not
    // fill a block of the table from ICU (a fresh process pays for its data).
    for (auto& r : WHITE_SPACE_RANGES)
        if (c >= r[0] && c <= r[1]) return true;
    return false;
}
bool is_alphabetic(char32_t c) {
    return flags(c) & F_ALPHA;
}
bool is_numeric(char32_t c) {
    return flags(c) & F_NUMERIC;
}
bool is_uppercase(char32_t c) {
    return flags(c) & F_UPPER;
}
bool is_lowercase(char32_t c) {
    return flags(c) & F_LOWER;
}
bool is_mark(char32_t c) {
    return flags(c) & F_MARK;
}
bool is_punctuation(char32_t c) {
    if (c >= CODE_POINTS) return false;
    if (c < 0x80)
        return (c >= 0x21 && c <= 0x2F && c != '$' && c != '+') ||
               (c >= 0x3A && c <= 0x40 && c != '<' && c != '=' && c != '>') ||
               (c >= 0x5B && c <= 0x60 && c != '^' && c != '`') || c == '{' || c == '}';
    return (U_MASK(u_charType(UChar32(c))) & U_GC_P_MASK) != 0;
}

namespace {

using CaseFn = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

std::string map_case(std::string_view utf8, CaseFn fn) {
    std::u16string src;
    std::string valid = utf8_lossy(utf8);
    for (char32_t c : utf8_to_u32(valid)) {
        if (c < 0x10000) {
            src.push_back(char16_t(c));
        } else {
            src.push_back(char16_t(0xD7C0 + (c >> 10)));
            src.push_back(char16_t(0xDC00 | (c & 0x3FF)));
        }
    }
    std::u16string dst(src.size() + 8, u'\0');
    UErrorCode err = U_ZERO_ERROR;
    auto map = [&] {
        return fn(reinterpret_cast<UChar*>(dst.data()), int32_t(dst.size()),
                  reinterpret_cast<const UChar*>(src.data()), int32_t(src.size()), "", &err);
    };
    int32_t n = map();
    if (err == U_BUFFER_OVERFLOW_ERROR) {
        // The first call reported the length needed.
        dst.assign(size_t(n), u'\0');
        err = U_ZERO_ERROR;
        n = map();
    }
    ZAND_INVARIANT(U_SUCCESS(err), "ICU case mapping failed");
    dst.resize(size_t(n));
    std::string out;
    out.reserve(dst.size());
    for (size_t i = 0; i < dst.size(); ++i) {
        char32_t c = dst[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < dst.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(dst[i + 1]) - 0xDC00);
            ++i;
        }
        utf8_append(out, c);
    }
    return out;
}

// ASCII text maps within ASCII, letter by letter: a typed key's text is
// lowered for every shortcut lookup, without the round trip through UTF-16.
std::optional<std::string> ascii_case(std::string_view utf8, char from, int32_t shift) {
    if (!std::ranges::all_of(utf8, [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::nullopt;
    std::string out(utf8);
    for (char& c : out)
        if (c >= from && c <= char(from + 25)) c = char(c + shift);
    return out;
}

} // namespace

std::string to_upper(std::string_view utf8) {
    if (auto ascii = ascii_case(utf8, 'a', 'A' - 'a')) return std::move(*ascii);
    return map_case(utf8, u_strToUpper);
}
std::string to_lower(std::string_view utf8) {
    if (auto ascii = ascii_case(utf8, 'A', 'a' - 'A')) return std::move(*ascii);
    return map_case(utf8, u_strToLower);
}
std::string case_fold(std::string_view utf8) {
    auto fold = [](UChar* dst, int32_t cap, const UChar* src, int32_t len, const char*, UErrorCode* err) {
        return u_strFoldCase(dst, cap, src, len, U_FOLD_CASE_DEFAULT, err);
    };
    return map_case(utf8, fold);
}
char32_t simple_upper(char32_t c) {
    return c >= CODE_POINTS ? c : char32_t(u_toupper(UChar32(c)));
}
char32_t simple_lower(char32_t c) {
    return c >= CODE_POINTS ? c : char32_t(u_tolower(UChar32(c)));
}

size_t next_grapheme_boundary(std::string_view s, size_t byte) {
    if (byte >= s.size()) return s.size();
    if (byte + 1 == s.size() && ascii_at(s, byte)) return s.size();
    if (byte + 1 < s.size() && ascii_pair_breaks(s, byte)) return byte + 1;
    int32_t b = ubrk_following(grapheme_iter(s), int32_t(byte));
    if (b == UBRK_DONE || size_t(b) > s.size()) return s.size();
    return size_t(b);
}

size_t prev_grapheme_boundary(std::string_view s, size_t byte) {
    if (byte == 0) return 0;
    if (byte > s.size()) byte = s.size();
    if (byte == 1 && ascii_at(s, 0)) return 0;
    if (byte >= 2 && ascii_pair_breaks(s, byte - 2)) return byte - 1;
    int32_t b = ubrk_preceding(grapheme_iter(s), int32_t(byte));
    if (b == UBRK_DONE || b < 0) return 0;
    return size_t(b);
}

bool is_grapheme_boundary(std::string_view s, size_t byte) {
    if (byte == 0 || byte >= s.size()) return true;
    if (ascii_pair_breaks(s, byte - 1)) return true;
    return ubrk_isBoundary(grapheme_iter(s), int32_t(byte)) != 0;
}

std::vector<size_t> grapheme_boundaries(std::string_view s) {
    std::vector<size_t> out;
    out.push_back(0);
    size_t i = 0;
    while (i < s.size()) {
        i = next_grapheme_boundary(s, i);
        out.push_back(i);
    }
    return out;
}

} // namespace zand::platform
