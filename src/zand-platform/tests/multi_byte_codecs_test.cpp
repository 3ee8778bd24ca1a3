// The multi-byte decoders and encoders against the WHATWG Encoding Standard's
// algorithms: how each decoder recovers from an error, and the codes where
// the system's converters gave other results.
#include "zand-platform/text_codecs.h"
#include "zand-platform/utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

using namespace zand::platform;
using enum WhatwgEncodingId;

namespace {

struct DecodeCase {
    WhatwgEncodingId id;
    std::string_view bytes;
    std::u32string_view text;
};

void expect_decodes(const DecodeCase& c) {
    DecodedText d = decode_legacy(whatwg_encoding(c.id), c.bytes);
    EXPECT_EQ(utf8_to_u32(d.text), c.text)
        << whatwg_encoding(c.id).name << " " << testing::PrintToString(c.bytes);
    EXPECT_EQ(d.replaced, c.text.find(U'\uFFFD') != std::u32string_view::npos)
        << whatwg_encoding(c.id).name << " " << testing::PrintToString(c.bytes);
}

} // namespace

// Each error is one U+FFFD; an ASCII byte where a trail byte should be is
// read again as itself, any other is taken with the lead.
TEST(MultiByteCodecs, DecodersRecoverFromErrorsAsTheStandardSays) {
    const DecodeCase cases[] = {
        {Big5, "\x81\x40", U"\uFFFD@"}, // no code there: "@" is kept
        {Big5, "\xA4\x0A", U"\uFFFD\n"},
        {Big5, "\xA4\x80x", U"\uFFFDx"}, // a trail byte out of range is taken
        {Big5, "a\xA4", U"a\uFFFD"},     // a lead at the end
        {Big5, "\x80\xFF", U"\uFFFD\uFFFD"},
        {Big5, "\x88\x62\x88\x64\x88\xA3\x88\xA5", U"\u00CA\u0304\u00CA\u030C\u00EA\u0304\u00EA\u030C"},
        {Gb18030, "\x81\x7F", U"\uFFFD\x7F"},
        {Gb18030, "\x81\x30", U"\uFFFD"},     // cut four-byte code: one error
        {Gb18030, "\x81\x30\x81", U"\uFFFD"}, // cut after the third byte
        {Gb18030, "\x81\x30\x41",
         U"\uFFFD"
         U"0A"}, // second and third read again
        {Gb18030, "\x81\x30\x81\x41",
         U"\uFFFD"
         U"0\u4E04"}, // the third is a lead again
        {Gb18030, "\x84\x31\xA4\x39", U"\uFFFF"},
        {Gb18030, "\x84\x31\xA5\x30", U"\uFFFD"}, // past the BMP's last four-byte code
        {Gb18030, "\xE3\x32\x9A\x35", U"\U0010FFFF"},
        {Gb18030, "\xE3\x32\x9A\x36", U"\uFFFD"},
        {Gb18030, "\x81\x35\xF4\x37", U"\uE7C7"},
        {Gb18030, "\xFF\x80", U"\uFFFD\u20AC"},
        {EucJp, "\x8E\xE0", U"\uFFFD"},
        {EucJp, "\x8E\x41", U"\uFFFDA"},
        {EucJp, "\x8F\xA1\x41", U"\uFFFDA"},
        {EucJp, "\x8F\xB0\xA1", U"\u4E02"}, // JIS X 0212
        {EucJp, "\xAD\xA1", U"\u2460"},
        {EucJp, "\xA1\x0A", U"\uFFFD\n"},
        {EucJp, "\xA0\xFF\x8E", U"\uFFFD\uFFFD\uFFFD"},
        {ShiftJis, "\x82\x40", U"\uFFFD@"},
        {ShiftJis, "\x81\x7F", U"\uFFFD\x7F"},
        {ShiftJis, "\x81\xFDx", U"\uFFFDx"},
        {ShiftJis, "\xF0\x40\xF9\xFC", U"\uE000\uE757"}, // the user-defined area
        {ShiftJis, "\xA0\xFD\xFE\xFF", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {ShiftJis, "\x5C\x81", U"\\\uFFFD"},
        {EucKr, "\xB0\x40", U"\uFFFD@"},
        {EucKr, "\xC9\xA1x", U"\uFFFDx"}, // the user-defined rows
        {EucKr, "\x80\xFF", U"\uFFFD\uFFFD"},
        {Iso2022Jp, "\x1B(J\x5C\x7E", U"\u00A5\u203E"},
        {Iso2022Jp, "\x1B(I\x31\x60", U"\uFF71\uFFFD"},
        {Iso2022Jp, "\x1B$@\x24\x22\x1B(B", U"\u3042"},
        {Iso2022Jp, "\x1B$B\x1B(B", U"\uFFFD"},    // two escapes, no text between
        {Iso2022Jp, "\x1B$B$", U"\uFFFD"},         // a lead at the end
        {Iso2022Jp, "\x1B$B$\x1B(Ba", U"\uFFFDa"}, // an escape in place of a trail
        {Iso2022Jp, "\x1B$B\n", U"\uFFFD"},        // no line break inside JIS X 0208
        {Iso2022Jp, "\x1BX", U"\uFFFDX"},
        {Iso2022Jp, "\x1B(X", U"\uFFFD(X"},
        {Iso2022Jp, "a\x1B", U"a\uFFFD"},
        {Iso2022Jp, "\x1B(", U"\uFFFD("},
        {Iso2022Jp, "\x0E\x80\x5C", U"\uFFFD\uFFFD\\"},
    };
    for (const DecodeCase& c : cases)
        expect_decodes(c);
}

// Codes the system's converters decoded otherwise: Big5's Hong Kong
// additions, gb18030's codes that GB18030-2022 moved out of private use.
TEST(MultiByteCodecs, DecodesTheStandardsIndexWhereConvertersDiffer) {
    const DecodeCase cases[] = {
        {Big5, "x\xC6\xD8y", U"x\u00A8y"},          {Big5, "\x87\xA4", U"\u9F97"},
        {Gb18030, "\xA3\xA0", U"\u3000"},           {Gb18030, "\xFE\x59\xA6\xD9", U"\u9FB4\uFE10"},
        {Gbk, "\xA3\xA0\xFE\x59", U"\u3000\u9FB4"},
    };
    for (const DecodeCase& c : cases)
        expect_decodes(c);
}

TEST(MultiByteCodecs, EncodersWriteWhatTheStandardWrites) {
    struct Case {
        WhatwgEncodingId id;
        std::u32string_view text;
        std::optional<std::string_view> bytes; // none: refused
    } cases[] = {
        {Big5, U"x\u00A8y", "x\xC6\xD8y"},
        {Big5, U"\u2550\u5341", "\xF9\xF9\xA4\x51"}, // the last of two codes
        {Big5, U"\uE000", std::nullopt},
        {Big5, U"\u9F97", std::nullopt}, // a Hong Kong addition: decoded only
        {Gb18030, U"\u9FB4\uFE10", "\xFE\x59\xA6\xD9"},
        {Gb18030, U"\uE78D\uE81E", "\xA6\xD9\xFE\x59"}, // their codes before 2022
        {Gb18030, U"\u20AC\u3000", "\xA2\xE3\xA1\xA1"},
        {Gb18030, U"\uE7C7\u0080", "\x81\x35\xF4\x37\x81\x30\x81\x30"},
        {Gb18030, U"\uE5E5", std::nullopt},
        {Gbk, U"\u20AC\u9FB4\uFE10\u1E3F", "\x80\xFE\x59\xA6\xD9\xA8\xBC"},
        {Gbk, U"\u0080", std::nullopt}, // no four-byte forms
        {EucJp, U"\u2212\u00A5\u203E", "\xA1\xDD\x5C\x7E"},
        {EucJp, U"\uFF71", "\x8E\xB1"},
        {ShiftJis, U"\u2212\u00A5\u203E", "\x81\x7C\x5C\x7E"},
        {ShiftJis, U"\u0080\uFF71\u2170", "\x80\xB1\xFA\x40"}, // NEC's duplicate left out
        {Iso2022Jp, U"a\u00A5b",
         "a\x1B(J\x5C"
         "b\x1B(B"},
        {Iso2022Jp, U"\uFF71\u2212", "\x1B$B\x25\x22\x21\x5D\x1B(B"}, // half-width as full-width
        {Iso2022Jp, U"\u3042a", "\x1B$B\x24\x22\x1B(Ba"},
        {Iso2022Jp, U"\x1B", std::nullopt},
        {Iso2022Jp, U"\uFF71\x0E", std::nullopt},
        {EucKr, U"\uAC02", "\x81\x41"},
        {EucKr, U"\u00A5", std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<std::string> got = encode_legacy(whatwg_encoding(c.id), u32_to_utf8(c.text));
        std::optional<std::string> want = c.bytes ? std::optional<std::string>(*c.bytes) : std::nullopt;
        EXPECT_EQ(got, want) << whatwg_encoding(c.id).name << " " << u32_to_utf8(c.text);
    }
}

// A long gb18030 text of pieces that each decode alike alone and in context
// (ASCII runs of every length, some past the decoder's 64 KiB blocks, CRLF,
// two- and four-byte codes, 0x80, a stray 0xFF, a lead before an ASCII
// byte): decoding it whole gives the pieces' decodings end to end.
TEST(MultiByteCodecs, Gb18030TextDecodesAsItsPiecesDo) {
    const std::string_view pieces[] = {"\xA1\xA1",
                                       "\xB0\xA1",
                                       "\x81\x30\x81\x30",
                                       "\x80",
                                       "\xFF",
                                       "\x81"
                                       "A",
                                       "\xFE\x59",
                                       "\r\n",
                                       "\n"};
    const WhatwgEncoding& gb = whatwg_encoding(Gb18030);
    std::mt19937 rng(18030);
    std::string bytes, want;
    bool replaced = false;
    while (bytes.size() < 400000) {
        std::string piece;
        if (rng() % 3 == 0) {
            size_t len = rng() % 20 == 0 ? 70000 + rng() % 1000 : rng() % 80;
            for (size_t k = 0; k < len; ++k)
                piece.push_back(char(0x20 + rng() % 0x5F));
        } else {
            piece = pieces[rng() % std::size(pieces)];
        }
        DecodedText alone = decode_legacy(gb, piece);
        bytes += piece;
        want += alone.text;
        replaced = replaced || alone.replaced;
    }
    DecodedText whole = decode_legacy(gb, bytes);
    ASSERT_EQ(whole.text.size(), want.size());
    EXPECT_TRUE(whole.text == want);
    EXPECT_EQ(whole.replaced, replaced);
}
