// Every row of the WHATWG Encoding Standard's multi-byte indexes through the
// decoders and encoders: each code decodes to its row's code point, and each
// code point the Standard encodes is written as the pointer its rules pick
// (a simple model here: first pointer, or last, over the allowed pointers).
#include "zand-platform/multi_byte/encoding_indexes.h"
#include "zand-platform/text_codecs.h"
#include "zand-platform/utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace zand::platform;
using enum WhatwgEncodingId;
namespace mb = zand::platform::multi_byte;

namespace {

template <class C> std::vector<char32_t> widen(std::span<const C> index) {
    return std::vector<char32_t>(index.begin(), index.end());
}

// How one encoding writes the pointers of one index.
struct IndexForm {
    WhatwgEncodingId id;
    std::vector<char32_t> index;
    uint32_t pointer_end; // the pointers the encoding can write
    std::function<std::string(uint32_t)> bytes;
    // The encoder's rules: which pointers it may pick, and for which code
    // points the last one instead of the first. Null: decoded only.
    std::function<bool(uint32_t)> encodes = nullptr;
    std::function<bool(char32_t)> take_last = [](char32_t) { return false; };
};

std::string pair_bytes(uint32_t lead, uint32_t trail) {
    return {char(lead), char(trail)};
}

std::string describe(const IndexForm& form, uint32_t pointer) {
    return std::string(whatwg_encoding(form.id).name) + " pointer " + std::to_string(pointer);
}

void check_decoding(const IndexForm& form, std::string_view prefix = {}, std::string_view suffix = {}) {
    std::string input(prefix);
    std::u32string expected;
    for (uint32_t pointer = 0; pointer < form.pointer_end; ++pointer) {
        if (form.index[pointer] == 0) continue;
        input += form.bytes(pointer);
        expected += form.index[pointer];
    }
    input += suffix;
    DecodedText d = decode_legacy(whatwg_encoding(form.id), input);
    EXPECT_FALSE(d.replaced) << whatwg_encoding(form.id).name;
    if (utf8_to_u32(d.text) == expected) return;
    for (uint32_t pointer = 0; pointer < form.pointer_end; ++pointer) {
        if (form.index[pointer] == 0) continue;
        std::string one = std::string(prefix) + form.bytes(pointer) + std::string(suffix);
        std::u32string got = utf8_to_u32(decode_legacy(whatwg_encoding(form.id), one).text);
        if (got != std::u32string(1, form.index[pointer])) {
            ADD_FAILURE() << describe(form, pointer) << " decodes to " << utf8_encode(got[0]);
            return;
        }
    }
    ADD_FAILURE() << whatwg_encoding(form.id).name << ": rows decode alone but not together";
}

// The Standard's choice of pointer for each code point it encodes.
std::map<char32_t, uint32_t> model_pointers(const IndexForm& form) {
    std::map<char32_t, uint32_t> chosen;
    for (uint32_t pointer = 0; pointer < form.index.size(); ++pointer) {
        char32_t cp = form.index[pointer];
        if (cp == 0 || !form.encodes(pointer)) continue;
        if (!chosen.contains(cp) || form.take_last(cp)) chosen[cp] = pointer;
    }
    return chosen;
}

void check_encoding(const IndexForm& form, std::string_view prefix = {}, std::string_view suffix = {}) {
    const WhatwgEncoding& e = whatwg_encoding(form.id);
    std::map<char32_t, uint32_t> chosen = model_pointers(form);
    std::u32string text;
    std::string expected(prefix);
    for (auto [cp, pointer] : chosen) {
        text += cp;
        expected += form.bytes(pointer);
    }
    expected += suffix;
    std::optional<std::string> got = encode_legacy(e, u32_to_utf8(text));
    if (got != expected) {
        for (auto [cp, pointer] : chosen) {
            std::optional<std::string> one = encode_legacy(e, utf8_encode(cp));
            if (one != std::string(prefix) + form.bytes(pointer) + std::string(suffix)) {
                ADD_FAILURE() << e.name << ": U+" << std::hex << uint32_t(cp) << " is not written as "
                              << std::dec << describe(form, pointer);
                return;
            }
        }
        ADD_FAILURE() << e.name << ": code points encode alone but not together";
    }
    // A code point only at pointers the encoder may not pick is refused.
    for (uint32_t pointer = 0; pointer < form.index.size(); ++pointer) {
        char32_t cp = form.index[pointer];
        if (cp == 0 || chosen.contains(cp)) continue;
        EXPECT_FALSE(encode_legacy(e, utf8_encode(cp)).has_value())
            << e.name << ": U+" << std::hex << uint32_t(cp) << " only at " << std::dec
            << describe(form, pointer);
    }
}

bool any_pointer(uint32_t) {
    return true;
}

} // namespace

TEST(EncodingIndexes, Big5EveryRow) {
    IndexForm form{Big5, widen(mb::index_big5()), uint32_t(mb::index_big5().size()), [](uint32_t pointer) {
                       uint32_t trail = pointer % 157;
                       return pair_bytes(pointer / 157 + 0x81, trail + (trail < 0x3F ? 0x40 : 0x62));
                   }};
    // The Hong Kong additions decode only; six code points at two pointers
    // are written as the later one.
    form.encodes = [](uint32_t pointer) { return pointer >= (0xA1 - 0x81) * 157; };
    form.take_last = [](char32_t cp) {
        return cp == 0x2550 || cp == 0x255E || cp == 0x2561 || cp == 0x256A || cp == 0x5341 || cp == 0x5345;
    };
    check_decoding(form);
    check_encoding(form);
}

TEST(EncodingIndexes, Gb18030AndGbkEveryTwoByteRow) {
    auto bytes = [](uint32_t pointer) {
        uint32_t trail = pointer % 190;
        return pair_bytes(pointer / 190 + 0x81, trail + (trail < 0x3F ? 0x40 : 0x41));
    };
    IndexForm gb18030{Gb18030, widen(mb::index_gb18030()), uint32_t(mb::index_gb18030().size()), bytes,
                      any_pointer};
    check_decoding(gb18030);
    check_encoding(gb18030);
    IndexForm gbk = gb18030;
    gbk.id = Gbk;
    // GBK writes the euro sign as 80 instead: its row is left to that test.
    gbk.index[(0xA2 - 0x81) * 190 + (0xE3 - 0x41)] = 0;
    check_decoding(gbk);
    check_encoding(gbk);
}

// The four-byte forms and the two-byte index together: every BMP code point
// but the surrogates, U+E5E5 and the 18 private-use chars GB18030-2022 took
// the codes of encodes, and decodes back.
TEST(EncodingIndexes, Gb18030RoundTripsTheWholeBmpAndEveryFourByteCode) {
    const char32_t moved[] = {0xE78D, 0xE78E, 0xE78F, 0xE790, 0xE791, 0xE792, 0xE793, 0xE794, 0xE795,
                              0xE796, 0xE81E, 0xE826, 0xE82B, 0xE82C, 0xE832, 0xE843, 0xE854, 0xE864};
    const WhatwgEncoding& e = whatwg_encoding(Gb18030);
    std::u32string bmp;
    for (char32_t cp = 0; cp <= 0xFFFF; ++cp) {
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xE5E5 || std::ranges::find(moved, cp) != std::end(moved))
            continue;
        bmp += cp;
    }
    std::optional<std::string> encoded = encode_legacy(e, u32_to_utf8(bmp));
    ASSERT_TRUE(encoded.has_value());
    DecodedText back = decode_legacy(e, *encoded);
    EXPECT_FALSE(back.replaced);
    EXPECT_TRUE(utf8_to_u32(back.text) == bmp);
    for (char32_t cp : moved) {
        std::optional<std::string> code = encode_legacy(e, utf8_encode(cp));
        ASSERT_TRUE(code.has_value());
        EXPECT_EQ(code->size(), 2u);
        std::u32string now = utf8_to_u32(decode_legacy(e, *code).text);
        EXPECT_TRUE(now.size() == 1 &&
                    ((now[0] >= 0xFE10 && now[0] <= 0xFE19) || (now[0] >= 0x9FB4 && now[0] <= 0x9FBB)))
            << std::hex << uint32_t(cp);
    }

    // Every four-byte code of the BMP and of the planes above it decodes;
    // where the code point has no two-byte code, it encodes as the same four
    // bytes.
    auto four_bytes = [](uint32_t pointer) {
        std::string out(4, '\0');
        out[3] = char(pointer % 10 + 0x30);
        out[2] = char(pointer / 10 % 126 + 0x81);
        out[1] = char(pointer / 1260 % 10 + 0x30);
        out[0] = char(pointer / 12600 + 0x81);
        return out;
    };
    std::string codes;
    std::vector<uint32_t> pointers;
    for (uint32_t pointer = 0; pointer <= 39419; ++pointer)
        pointers.push_back(pointer);
    // Above the BMP the ranges are one straight run: a sample of it will do.
    for (uint32_t pointer = 189000; pointer <= 1237575; pointer += 7)
        pointers.push_back(pointer);
    pointers.push_back(1237575);
    for (uint32_t pointer : pointers)
        codes += four_bytes(pointer);
    DecodedText decoded = decode_legacy(e, codes);
    EXPECT_FALSE(decoded.replaced);
    std::u32string cps = utf8_to_u32(decoded.text);
    ASSERT_EQ(cps.size(), pointers.size());
    std::vector<bool> two_byte(0x10000);
    for (char16_t cp : mb::index_gb18030())
        two_byte[cp] = true;
    std::u32string single;
    std::string expected;
    for (size_t i = 0; i < pointers.size(); ++i) {
        if (cps[i] <= 0xFFFF && two_byte[cps[i]]) continue;
        single += cps[i];
        expected += four_bytes(pointers[i]);
    }
    EXPECT_TRUE(encode_legacy(e, u32_to_utf8(single)) == expected);
}

TEST(EncodingIndexes, EucKrEveryRow) {
    IndexForm form{EucKr, widen(mb::index_euc_kr()), uint32_t(mb::index_euc_kr().size()),
                   [](uint32_t pointer) { return pair_bytes(pointer / 190 + 0x81, pointer % 190 + 0x41); },
                   any_pointer};
    check_decoding(form);
    check_encoding(form);
}

TEST(EncodingIndexes, Jis0208EveryRowInEachJapaneseEncoding) {
    std::vector<char32_t> jis0208 = widen(mb::index_jis0208());
    // EUC-JP and ISO-2022-JP reach the 94 x 94 rows; Shift_JIS all of them.
    auto euc_bytes = [](uint32_t pointer) { return pair_bytes(pointer / 94 + 0xA1, pointer % 94 + 0xA1); };
    IndexForm euc_jp{EucJp, jis0208, 94 * 94, euc_bytes, any_pointer};
    check_decoding(euc_jp);
    check_encoding(euc_jp);

    IndexForm iso_2022_jp{
        Iso2022Jp, jis0208, 94 * 94,
        [](uint32_t pointer) { return pair_bytes(pointer / 94 + 0x21, pointer % 94 + 0x21); }, any_pointer};
    check_decoding(iso_2022_jp, "\x1B$B", "\x1B(B");
    check_encoding(iso_2022_jp, "\x1B$B", "\x1B(B");

    IndexForm shift_jis{ShiftJis, jis0208, uint32_t(jis0208.size()), [](uint32_t pointer) {
                            uint32_t lead = pointer / 188, trail = pointer % 188;
                            return pair_bytes(lead + (lead < 0x1F ? 0x81 : 0xC1),
                                              trail + (trail < 0x3F ? 0x40 : 0x41));
                        }};
    // NEC's copies of IBM's extensions are left to IBM's codes.
    shift_jis.encodes = [](uint32_t pointer) { return pointer < 8272 || pointer > 8835; };
    check_decoding(shift_jis);
    check_encoding(shift_jis);
}

TEST(EncodingIndexes, Jis0212DecodesInEucJpOnly) {
    std::vector<char32_t> jis0208 = widen(mb::index_jis0208());
    IndexForm form{EucJp, widen(mb::index_jis0212()), 94 * 94, [](uint32_t pointer) {
                       return "\x8F" + pair_bytes(pointer / 94 + 0xA1, pointer % 94 + 0xA1);
                   }};
    check_decoding(form);
    for (char32_t cp : form.index) {
        if (cp == 0 || cp == 0xA5 || cp == 0x203E || std::ranges::find(jis0208, cp) != jis0208.end())
            continue;
        EXPECT_FALSE(encode_legacy(whatwg_encoding(EucJp), utf8_encode(cp)).has_value())
            << std::hex << uint32_t(cp);
    }
}

// ISO-2022-JP decodes half-width katakana after ESC ( I and writes them as
// their full-width forms in JIS X 0208.
TEST(EncodingIndexes, Iso2022JpKatakanaEveryRow) {
    const WhatwgEncoding& e = whatwg_encoding(Iso2022Jp);
    std::span<const char16_t> katakana = mb::index_iso_2022_jp_katakana();
    ASSERT_EQ(katakana.size(), 0xFF9Fu - 0xFF61 + 1);
    for (uint32_t i = 0; i < katakana.size(); ++i) {
        EXPECT_EQ(decode_legacy(e, std::string("\x1B(I") + char(0x21 + i)).text, utf8_encode(0xFF61 + i));
        std::optional<uint32_t> pointer = mb::jis0208_pointer(katakana[i]);
        ASSERT_TRUE(pointer.has_value());
        EXPECT_EQ(encode_legacy(e, utf8_encode(0xFF61 + i)),
                  "\x1B$B" + pair_bytes(*pointer / 94 + 0x21, *pointer % 94 + 0x21) + "\x1B(B");
    }
}
