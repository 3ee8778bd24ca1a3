/*
 * Maps pointers to code points and back for the multi-byte encodings. Decoders read the index
 * tables directly; encoders need the reverse, which is built from the same tables on the first
 * lookup and then kept. Where several pointers share a code point, the rules passed to the build
 * decide which one is encoded. The four-byte gb18030 codes go through a list of ranges instead,
 * searched in both directions, with the offset inside the range added to its start.
 */
#include "zand-platform/multi_byte/encoding_indexes.h"

#include "zand-platform/function_ref.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace zand::platform::multi_byte {

namespace {

#include "zand-platform/multi_byte/encoding_indexes.inc"

// Covers the four indexes that get a reverse table; the other two are only read by pointer.
static_assert(std::size(INDEX_GB18030) < 0xFFFF && std::size(INDEX_EUC_KR) < 0xFFFF &&
                  std::size(INDEX_BIG5) < 0xFFFF && std::size(INDEX_JIS0208) < 0xFFFF,
              "a pointer + 1 fits the reverse tables");

// Code point to pointer: a direct table over the BMP (pointer + 1; 0 for
// none), where nearly every entry lies, and a sorted list above it.
class ReverseIndex {
  public:
    std::optional<uint32_t> find(char32_t cp) const {
        if (cp <= 0xFFFF) {
            uint16_t slot = m_bmp[cp];
            if (slot == 0) return std::nullopt;
            return uint32_t(slot - 1);
        }
        // 0 is the lowest pointer, so the bound lands on the code point's entry whatever pointer
        // it holds.
        auto it = std::lower_bound(m_astral.begin(), m_astral.end(), std::pair<char32_t, uint32_t>(cp, 0));
        if (it == m_astral.end() || it->first != cp) return std::nullopt;
        return it->second;
    }

    // Walks the pointers in order; `keep` leaves pointers out, and a code
    // point for which `take_last` holds gets its last pointer, not its first.
    template <class C>
    static ReverseIndex build(std::span<const C> index, FunctionRef<bool(uint32_t)> keep,
                              FunctionRef<bool(char32_t)> take_last) {
        ReverseIndex r;
        for (uint32_t pointer = 0; pointer < index.size(); ++pointer) {
            char32_t cp = char32_t(index[pointer]);
            if (cp == 0 || !keep(pointer)) continue;
            if (cp > 0xFFFF) {
                r.m_astral.emplace_back(cp, pointer);
            } else if (r.m_bmp[cp] == 0 || take_last(cp)) {
                // Overwriting at each later pointer is what lets the last one win for take_last.
                r.m_bmp[cp] = uint16_t(pointer + 1);
            }
        }
        // Sorted by code point, then pointer: the first of equal code points
        // is the first pointer.
        std::sort(r.m_astral.begin(), r.m_astral.end());
        auto same = [](const auto& a, const auto& b) { return a.first == b.first; };
        r.m_astral.erase(std::unique(r.m_astral.begin(), r.m_astral.end(), same), r.m_astral.end());
        return r;
    }

  private:
    std::vector<uint16_t> m_bmp = std::vector<uint16_t>(0x10000);
    std::vector<std::pair<char32_t, uint32_t>> m_astral;
};

constexpr auto every_pointer = [](uint32_t) { return true; };
constexpr auto first_pointer = [](char32_t) { return false; };

template <class C> ReverseIndex first_pointers(std::span<const C> index) {
    return ReverseIndex::build(index, every_pointer, first_pointer);
}

} // namespace

std::span<const char32_t> index_big5() {
    return INDEX_BIG5;
}
std::span<const char16_t> index_euc_kr() {
    return INDEX_EUC_KR;
}
std::span<const char16_t> index_gb18030() {
    return INDEX_GB18030;
}
std::span<const char16_t> index_jis0208() {
    return INDEX_JIS0208;
}
std::span<const char16_t> index_jis0212() {
    return INDEX_JIS0212;
}
std::span<const char16_t> index_iso_2022_jp_katakana() {
    return INDEX_ISO_2022_JP_KATAKANA;
}

std::optional<char32_t> gb18030_ranges_code_point(uint32_t pointer) {
    // Pointer 189000 stands for U+10000 and 1237575, which is 1048575 further, for U+10FFFF; the
    // gap below 189000 has no characters.
    if ((pointer > 39419 && pointer < 189000) || pointer > 1237575) return std::nullopt;
    if (pointer == 7457) return char32_t(0xE7C7);
    // The last range that starts at or before the pointer.
    size_t lo = 0, hi = std::size(INDEX_GB18030_RANGES) / 2;
    // Each range is two entries, its first pointer and its first code point. lo starts at or
    // before the pointer while hi starts after it or is off the end, so the loop stops with lo on
    // the wanted range.
    while (hi - lo > 1) {
        size_t mid = (lo + hi) / 2;
        if (INDEX_GB18030_RANGES[2 * mid] <= pointer)
            lo = mid;
        else
            hi = mid;
    }
    return char32_t(INDEX_GB18030_RANGES[2 * lo + 1] + pointer - INDEX_GB18030_RANGES[2 * lo]);
}

// Always gives an answer, so gb18030_pointer must be tried first: a code point lying between
// ranges would get a pointer that belongs to another. ASCII must not come here either.
uint32_t gb18030_ranges_pointer(char32_t cp) {
    if (cp == 0xE7C7) return 7457;
    // The last range that starts at or before the code point.
    size_t lo = 0, hi = std::size(INDEX_GB18030_RANGES) / 2;
    while (hi - lo > 1) {
        size_t mid = (lo + hi) / 2;
        // Compares the second entry of each pair, so the ranges must rise by code point as well as
        // by pointer.
        if (INDEX_GB18030_RANGES[2 * mid + 1] <= cp)
            lo = mid;
        else
            hi = mid;
    }
    return INDEX_GB18030_RANGES[2 * lo] + uint32_t(cp) - INDEX_GB18030_RANGES[2 * lo + 1];
}

std::optional<uint32_t> gb18030_pointer(char32_t cp) {
    // Built once, even when several threads make the first call together; the later lookups only
    // read it.
    static const ReverseIndex table = first_pointers(index_gb18030());
    return table.find(cp);
}

std::optional<uint32_t> euc_kr_pointer(char32_t cp) {
    static const ReverseIndex table = first_pointers(index_euc_kr());
    return table.find(cp);
}

std::optional<uint32_t> jis0208_pointer(char32_t cp) {
    static const ReverseIndex table = first_pointers(index_jis0208());
    return table.find(cp);
}

std::optional<uint32_t> shift_jis_pointer(char32_t cp) {
    // Pointers 8272 to 8835 are left out: a character that also stands elsewhere in the index gets
    // that other pointer, and one found only there cannot be encoded.
    static const ReverseIndex table = ReverseIndex::build(
        index_jis0208(), [](uint32_t pointer) { return pointer < 8272 || pointer > 8835; }, first_pointer);
    return table.find(cp);
}

std::optional<uint32_t> big5_pointer(char32_t cp) {
    // Keeps pointers from 32 * 157 = 5024 up, so the encoder, which adds 0x81 to pointer / 157,
    // writes no lead byte below A1.
    static const ReverseIndex table = ReverseIndex::build(
        index_big5(), [](uint32_t pointer) { return pointer >= (0xA1 - 0x81) * 157; },
        [](char32_t c) {
            // For these six the Standard picks the last pointer, not the first.
            return c == 0x2550 || c == 0x255E || c == 0x2561 || c == 0x256A || c == 0x5341 || c == 0x5345;
        });
    return table.find(cp);
}

} // namespace zand::platform::multi_byte
