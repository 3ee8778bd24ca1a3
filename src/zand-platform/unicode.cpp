#include "zand-platform/unicode.h"

#include "zand-platform/invariant.h"
#include "zand-platform/utf8.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/ucpmap.h>
#include <unicode/uset.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>

#include <array>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>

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
    {0x09, 0x0D}, {0x20, 0x20},     {0x85, 0x85},     {0xA0, 0xA0},     {0x1680, 0x1680}, {0x2000, 0x200A},
    {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000},
};

constexpr uint8_t ascii_flags(char32_t c)
{
    uint8_t f = 1; // every ASCII char is one cell wide here, controls included
    if ((c >= 0x09 && c <= 0x0D) || c == 0x20) f |= F_WHITE;
    if (c >= 'A' && c <= 'Z') f |= F_ALPHA | F_UPPER;
    if (c >= 'a' && c <= 'z') f |= F_ALPHA | F_LOWER;
    if (c >= '0' && c <= '9') f |= F_NUMERIC;
    return f;
}

constexpr std::array<uint8_t, 128> ASCII_FLAGS = [] {
    std::array<uint8_t, 128> t{};
    for (char32_t c = 0; c < 128; ++c) t[c] = ascii_flags(c);
    return t;
}();

// Two-stage table: a block index per 256 code points, and the distinct
// 256-byte blocks (most of the code space shares a handful of blocks).
struct FlagsTable {
    std::array<uint16_t, BLOCK_COUNT> index{};
    std::vector<uint8_t> blocks;

    uint8_t get(char32_t c) const
    {
        if (c >= CODE_POINTS) return 1;
        return blocks[(size_t(index[c >> BLOCK_SHIFT]) << BLOCK_SHIFT) | (c & (BLOCK_SIZE - 1))];
    }
};

void set_range(std::vector<uint8_t>& flat, char32_t start, char32_t end, uint8_t set, uint8_t clear = 0)
{
    for (char32_t c = start; c <= end; ++c) flat[c] = uint8_t((flat[c] & ~clear) | set);
}

// Calls f(start, end, value) for each range of an int property.
template <class F> void for_each_int_range(UProperty prop, F&& f)
{
    UErrorCode err = U_ZERO_ERROR;
    const UCPMap* map = u_getIntPropertyMap(prop, &err);
    ZAND_INVARIANT(U_SUCCESS(err) && map, "ICU int property map unavailable");
    UChar32 start = 0;
    uint32_t value = 0;
    UChar32 end;
    while ((end = ucpmap_getRange(map, start, UCPMAP_RANGE_NORMAL, 0, nullptr, nullptr, &value)) >= 0) {
        f(char32_t(start), char32_t(end), value);
        start = end + 1;
    }
}

template <class F> void for_each_binary_range(UProperty prop, F&& f)
{
    UErrorCode err = U_ZERO_ERROR;
    const USet* set = u_getBinaryPropertySet(prop, &err);
    ZAND_INVARIANT(U_SUCCESS(err) && set, "ICU binary property set unavailable");
    int32_t n = uset_getItemCount(set);
    for (int32_t i = 0; i < n; ++i) {
        UChar32 start, end;
        err = U_ZERO_ERROR;
        if (uset_getItem(set, i, &start, &end, nullptr, 0, &err) == 0) f(char32_t(start), char32_t(end));
    }
}

FlagsTable build_table()
{
    std::vector<uint8_t> flat(CODE_POINTS, 1);

    // Width 2: East Asian Wide and Fullwidth, and default emoji presentation
    // (regional indicators stay narrow: alone they are letters, not pictures).
    for_each_int_range(UCHAR_EAST_ASIAN_WIDTH, [&](char32_t s, char32_t e, uint32_t v) {
        if (v == U_EA_WIDE || v == U_EA_FULLWIDTH) set_range(flat, s, e, 2, WIDTH_MASK);
    });
    for_each_binary_range(UCHAR_EMOJI_PRESENTATION, [&](char32_t s, char32_t e) {
        for (char32_t c = s; c <= e; ++c)
            if (c < 0x1F1E6 || c > 0x1F1FF) flat[c] = uint8_t((flat[c] & ~WIDTH_MASK) | 2);
    });
    // Width 0 wins over everything above.
    for_each_int_range(UCHAR_GENERAL_CATEGORY, [&](char32_t s, char32_t e, uint32_t v) {
        switch (v) {
        case U_NON_SPACING_MARK:
        case U_ENCLOSING_MARK: set_range(flat, s, e, F_MARK, WIDTH_MASK); break;
        case U_COMBINING_SPACING_MARK: set_range(flat, s, e, F_MARK); break;
        case U_DECIMAL_DIGIT_NUMBER:
        case U_LETTER_NUMBER:
        case U_OTHER_NUMBER: set_range(flat, s, e, F_NUMERIC); break;
        default: break;
        }
    });
    for_each_binary_range(UCHAR_DEFAULT_IGNORABLE_CODE_POINT,
                          [&](char32_t s, char32_t e) { set_range(flat, s, e, 0, WIDTH_MASK); });
    for_each_int_range(UCHAR_HANGUL_SYLLABLE_TYPE, [&](char32_t s, char32_t e, uint32_t v) {
        if (v == U_HST_VOWEL_JAMO || v == U_HST_TRAILING_JAMO) set_range(flat, s, e, 0, WIDTH_MASK);
    });

    for (auto& r : WHITE_SPACE_RANGES) set_range(flat, r[0], r[1], F_WHITE);
    for_each_binary_range(UCHAR_ALPHABETIC, [&](char32_t s, char32_t e) { set_range(flat, s, e, F_ALPHA); });
    for_each_binary_range(UCHAR_UPPERCASE, [&](char32_t s, char32_t e) { set_range(flat, s, e, F_UPPER); });
    for_each_binary_range(UCHAR_LOWERCASE, [&](char32_t s, char32_t e) { set_range(flat, s, e, F_LOWER); });

    FlagsTable t;
    std::unordered_map<std::string_view, uint16_t> seen;
    std::vector<const uint8_t*> unique;
    for (unsigned b = 0; b < BLOCK_COUNT; ++b) {
        std::string_view key(reinterpret_cast<const char*>(flat.data() + (size_t(b) << BLOCK_SHIFT)), BLOCK_SIZE);
        auto [it, inserted] = seen.try_emplace(key, uint16_t(unique.size()));
        if (inserted) unique.push_back(flat.data() + (size_t(b) << BLOCK_SHIFT));
        t.index[b] = it->second;
    }
    t.blocks.resize(unique.size() * BLOCK_SIZE);
    for (size_t i = 0; i < unique.size(); ++i) std::memcpy(&t.blocks[i * BLOCK_SIZE], unique[i], BLOCK_SIZE);
    return t;
}

const FlagsTable& table()
{
    static const FlagsTable t = build_table();
    return t;
}

inline uint8_t flags(char32_t c)
{
    if (c < 0x80) return ASCII_FLAGS[c];
    return table().get(c);
}

// ---- graphemes ----

struct BreakIteratorDeleter {
    void operator()(UBreakIterator* b) const { ubrk_close(b); }
};

// One character break iterator per thread, reset onto each string; opening
// one costs far more than a boundary query.
class GraphemeCursor {
public:
    GraphemeCursor()
    {
        UErrorCode err = U_ZERO_ERROR;
        m_iter.reset(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &err));
        ZAND_INVARIANT(U_SUCCESS(err), "cannot open ICU character break iterator");
    }

    UBreakIterator* over(std::string_view s)
    {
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

UBreakIterator* grapheme_iter(std::string_view s)
{
    thread_local GraphemeCursor cursor;
    return cursor.over(s);
}

inline bool ascii_at(std::string_view s, size_t i) { return static_cast<unsigned char>(s[i]) < 0x80; }

// Between two ASCII chars other than CR LF there is always a boundary.
inline bool ascii_pair_breaks(std::string_view s, size_t i)
{
    return ascii_at(s, i) && ascii_at(s, i + 1) && !(s[i] == '\r' && s[i + 1] == '\n');
}

} // namespace

int char_width(char32_t c) { return flags(c) & WIDTH_MASK; }
bool is_white_space(char32_t c) { return flags(c) & F_WHITE; }
bool is_alphabetic(char32_t c) { return flags(c) & F_ALPHA; }
bool is_numeric(char32_t c) { return flags(c) & F_NUMERIC; }
bool is_uppercase(char32_t c) { return flags(c) & F_UPPER; }
bool is_lowercase(char32_t c) { return flags(c) & F_LOWER; }
bool is_mark(char32_t c) { return flags(c) & F_MARK; }

namespace {

using CaseFn = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

std::string map_case(std::string_view utf8, CaseFn fn)
{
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
    int32_t n = fn(reinterpret_cast<UChar*>(dst.data()), int32_t(dst.size()),
                   reinterpret_cast<const UChar*>(src.data()), int32_t(src.size()), "", &err);
    if (err == U_BUFFER_OVERFLOW_ERROR) {
        dst.assign(size_t(n), u'\0');
        err = U_ZERO_ERROR;
        n = fn(reinterpret_cast<UChar*>(dst.data()), int32_t(dst.size()),
               reinterpret_cast<const UChar*>(src.data()), int32_t(src.size()), "", &err);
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

} // namespace

std::string to_upper(std::string_view utf8) { return map_case(utf8, u_strToUpper); }
std::string to_lower(std::string_view utf8) { return map_case(utf8, u_strToLower); }
char32_t simple_upper(char32_t c) { return c >= CODE_POINTS ? c : char32_t(u_toupper(UChar32(c))); }
char32_t simple_lower(char32_t c) { return c >= CODE_POINTS ? c : char32_t(u_tolower(UChar32(c))); }

size_t next_grapheme_boundary(std::string_view s, size_t byte)
{
    if (byte >= s.size()) return s.size();
    if (byte + 1 == s.size() && ascii_at(s, byte)) return s.size();
    if (byte + 1 < s.size() && ascii_pair_breaks(s, byte)) return byte + 1;
    int32_t b = ubrk_following(grapheme_iter(s), int32_t(byte));
    if (b == UBRK_DONE || size_t(b) > s.size()) return s.size();
    return size_t(b);
}

size_t prev_grapheme_boundary(std::string_view s, size_t byte)
{
    if (byte == 0) return 0;
    if (byte > s.size()) byte = s.size();
    if (byte == 1 && ascii_at(s, 0)) return 0;
    if (byte >= 2 && ascii_pair_breaks(s, byte - 2)) return byte - 1;
    int32_t b = ubrk_preceding(grapheme_iter(s), int32_t(byte));
    if (b == UBRK_DONE || b < 0) return 0;
    return size_t(b);
}

bool is_grapheme_boundary(std::string_view s, size_t byte)
{
    if (byte == 0 || byte >= s.size()) return true;
    if (ascii_pair_breaks(s, byte - 1)) return true;
    return ubrk_isBoundary(grapheme_iter(s), int32_t(byte)) != 0;
}

std::vector<size_t> grapheme_boundaries(std::string_view s)
{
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
