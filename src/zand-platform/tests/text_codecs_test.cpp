/*
 * Checks the legacy and UTF-16 codecs, the lookup of encodings by label and the mapping from
 * charset detector names to encodings. Most tests walk a table and name the failing row's encoding
 * or label in the message. Decoders are compared with fixed code points first; the round trips
 * then lean on them to judge the encoders. The detector tests join both halves, since a detected
 * name is useful only if it maps to an encoding that decodes.
 */
#include "zand-platform/charset_detector.h"
#include "zand-platform/text_codecs.h"
#include "zand-platform/utf8.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace zand::platform;

namespace {

// Compares as UTF-32, so that expected values can be written as code points, whatever UTF-8 the
// decoder produced. The flag reports whether malformed input was replaced.
std::u32string decode(WhatwgEncodingId id, std::string_view bytes, bool* replaced = nullptr) {
    DecodedText d = decode_legacy(whatwg_encoding(id), bytes);
    if (replaced) *replaced = d.replaced;
    return utf8_to_u32(d.text);
}

} // namespace

// Values of the standard's indexes, at the bytes where converters commonly
// differ from it, for every encoding the editor offers, and malformed
// sequences.
TEST(TextCodecs, EachEncodingDecodesAsTheStandardDoes) {
    using enum WhatwgEncodingId;
    // The four-byte gb18030 row can be checked by hand: 90 30 81 30 has the linear index 15 *
    // 12600 = 189000, which stands for U+10000, and 95 32 82 36 has 20 * 12600 + 2 * 1260 + 10 + 6
    // = 254536, which is 65536 further and so U+20000. The row with FF splits its literal because
    // a hex escape would otherwise take the following "b" as another digit.
    struct Case {
        WhatwgEncodingId id;
        std::string_view bytes;
        std::u32string_view text;
        bool replaced = false;
    } cases[] = {
        {Gb18030, "\xC4\xE3\xBA\xC3", U"你好"},
        {Gb18030, "\x80", U"\u20AC"}, // one byte 80 is the euro sign
        {Gb18030, "\x81\x30\x81\x30", U"\u0080"},
        {Gb18030, "\x90\x30\x81\x30\x95\x32\x82\x36", U"\U00010000\U00020000"},
        {Gbk, "\x80\xA1\xA1", U"\u20AC\u3000"},
        {Big5, "\xA4\x40\xA1\x40", U"\u4E00\u3000"},
        {ShiftJis, "\x82\xA0\x5C\x7E", U"あ\\~"},
        {ShiftJis, "\x80\xB1", U"\u0080\uFF71"},
        {EucJp, "\xA4\xA2\x8E\xB1", U"あ\uFF71"},
        {Iso2022Jp, "\x1B$B$\"\x1B(Ba", U"あa"},
        {EucKr, "\xB0\xA1\x81\x41", U"\uAC00\uAC02"}, // 81 41 from the extended syllables
        {Windows1252, "\x80\x81\x9F\xE9", U"\u20AC\u0081\u0178é"},
        {Macintosh, "\x80\xDB\xF0", U"Ä\u20AC\uF8FF"},
        {Windows1250, "\x8A\x81", U"Š\u0081"},
        {Windows1251, "\xC0\x98", U"А\u0098"},
        {Koi8R, "\xC1", U"а"},
        {Windows1253, "\xC1\x81", U"Α\u0081"},
        {Windows1254, "\xD0", U"Ğ"},
        {Windows1255, "\xE0\xCA", U"א\u05BA"},
        {Windows1256, "\xC7\x81", U"ا\u067E"},
        {Windows1257, "\xC0", U"Ą"},
        {Windows1258, "\xC3\xD2", U"Ă\u0309"},
        {Windows874, "\x80\xA1", U"\u20AC\u0E01"},
        {Iso8859_16, "\xA4\xAA", U"\u20AC\u0218"},
        {Koi8U, "\xA4\xAE", U"\u0454\u045E"},
        {XUserDefined, "a\x80", U"a\uF780"},
        // Malformed: each sequence is one U+FFFD.
        {Gb18030, "a\xFF" "b", U"a\uFFFDb", true},
        {ShiftJis, "\xA0", U"\uFFFD", true},
        {Windows1253, "\xAA", U"\uFFFD", true},
        {Windows874, "\xDB", U"\uFFFD", true},
        {EucKr, "\xB0", U"\uFFFD", true}, // truncated at the end
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so the second check can pass only if
        // decode really stored the flag.
        bool replaced = !c.replaced;
        EXPECT_EQ(decode(c.id, c.bytes, &replaced), c.text) << whatwg_encoding(c.id).name;
        EXPECT_EQ(replaced, c.replaced) << whatwg_encoding(c.id).name;
    }
}

TEST(TextCodecs, EncodersRoundTripAndRefuseWhatTheyLack) {
    using enum WhatwgEncodingId;
    struct Case {
        WhatwgEncodingId id;
        std::string_view text;
    } cases[] = {
        {Gb18030, "你好 \U00010000 €"},
        {Gbk, "你好 €"},
        {Big5, "一二三"},
        {ShiftJis, "あいう ｱ"},
        {EucJp, "日本語"},
        {Iso2022Jp, "日本語 abc"},
        {EucKr, "한국어 갂"},
        {Windows1252, "café €"},
        {Windows1251, "Привет"},
        {Koi8R, "Привет"},
        {Macintosh, "Ä€"},
        {Windows874, "สวัสดี"},
        {Iso8859_16, "Șț€"},
    };
    for (const Case& c : cases) {
        const WhatwgEncoding& e = whatwg_encoding(c.id);
        std::optional<std::string> bytes = encode_legacy(e, c.text);
        // An assertion that ends the test, because the next line dereferences the result.
        ASSERT_TRUE(bytes.has_value()) << e.name;
        DecodedText back = decode_legacy(e, *bytes);
        EXPECT_EQ(back.text, c.text) << e.name;
        EXPECT_FALSE(back.replaced) << e.name;
    }
    // One character without a mapping refuses the whole text: "a", the euro sign and "b" all have
    // windows-1252 bytes, yet no partial result comes back.
    EXPECT_FALSE(encode_legacy(whatwg_encoding(Windows1252), "a€b你").has_value());
    EXPECT_FALSE(encode_legacy(whatwg_encoding(ShiftJis), "한").has_value());
    // The same character round-trips through gb18030 above, but needs its four-byte form, which
    // the GBK encoder does not write.
    EXPECT_FALSE(encode_legacy(whatwg_encoding(Gbk), "\U00010000").has_value());
    EXPECT_EQ(encode_legacy(whatwg_encoding(Gbk), "€"), std::string("\x80"));
}

TEST(TextCodecs, Utf16BothOrdersAndBrokenUnits) {
    // U+1F600 less 0x10000 is 0xF600; its upper ten bits give D83D and its lower ten DE00. The
    // explicit length 6 is needed because the literal contains zero bytes, and it also shows that
    // no byte order mark is written.
    EXPECT_EQ(encode_utf16("A\U0001F600", ByteOrder::BigEndian), std::string("\x00\x41\xD8\x3D\xDE\x00", 6));
    DecodedText ok = decode_utf16(std::string("\x41\x00\x3D\xD8\x00\xDE", 6), ByteOrder::LittleEndian);
    EXPECT_EQ(ok.text, "A\U0001F600");
    EXPECT_FALSE(ok.replaced);
    // An unpaired surrogate, and an odd last byte.
    DecodedText bad = decode_utf16(std::string("\x00\xD8\x41\x00\x42", 5), ByteOrder::LittleEndian);
    // The units are D800, 0041 and a lone byte 42. The unpaired surrogate costs one U+FFFD without
    // swallowing the "A" after it, and the leftover byte costs another.
    EXPECT_EQ(bad.text, "\uFFFDA\uFFFD");
    EXPECT_TRUE(bad.replaced);
}

TEST(TextCodecs, LabelsFollowTheStandard) {
    // White space is trimmed at the ends and case is ignored, while a space inside a label, as in
    // "latin 1" below, makes it unknown.
    EXPECT_EQ(whatwg_encoding_for_label(" \tLatin1\n")->name, "windows-1252");
    EXPECT_EQ(whatwg_encoding_for_label("sjis")->name, "Shift_JIS");
    EXPECT_EQ(whatwg_encoding_for_label("ks_c_5601-1987")->name, "EUC-KR");
    EXPECT_EQ(whatwg_encoding_for_label("iso-2022-kr")->name, "replacement");
    EXPECT_EQ(whatwg_encoding_for_label("utf-16")->name, "UTF-16LE");
    EXPECT_EQ(whatwg_encoding_for_label("latin 1"), nullptr);
    EXPECT_EQ(whatwg_encoding_for_label("\vascii"),
              nullptr); // vertical tab is not the standard's white space
    // Every encoding's canonical name is one of its labels.
    for (const WhatwgEncoding& e : whatwg_encodings()) {
        const WhatwgEncoding* found = whatwg_encoding_for_label(e.name);
        ASSERT_NE(found, nullptr) << e.name;
        EXPECT_EQ(found->id, e.id) << e.name;
    }
    // A label listed twice could name two encodings, and a lookup would then depend on table
    // order; insert reports the duplicate through its second member.
    std::set<std::string_view> seen;
    for (const WhatwgLabel& l : whatwg_labels())
        EXPECT_TRUE(seen.insert(l.label).second) << l.label;
}

// Every name the detector can give has a decision: an encoding that decodes,
// or none for the Unicode forms and the encodings the standard lacks.
TEST(CharsetDetector, EveryNameOfTheDetectorHasItsEncoding) {
    struct Case {
        std::string_view name;
        std::string_view encoding; // empty: none
    } cases[] = {
        {"UHC", "EUC-KR"},
        {"EUC-KR", "EUC-KR"},
        {"GB18030", "gb18030"},
        {"BIG5", "Big5"},
        {"SHIFT_JIS", "Shift_JIS"},
        {"EUC-JP", "EUC-JP"},
        {"ISO-2022-JP", "ISO-2022-JP"},
        {"ISO-8859-1", "windows-1252"},
        {"ISO-8859-9", "windows-1254"},
        {"ISO-8859-11", "windows-874"},
        {"TIS-620", "windows-874"},
        {"MAC-CYRILLIC", "x-mac-cyrillic"},
        {"ASCII", "windows-1252"},
        {"UTF-8", ""},
        {"UTF-16", ""},
        {"EUC-TW", ""},
        {"HZ-GB-2312", ""},
        {"VISCII", ""},
        {"windows-1251", "windows-1251"},
    };
    for (const Case& c : cases) {
        const WhatwgEncoding* e = whatwg_encoding_for_detector_name(c.name);
        // A null result becomes an empty view, so the rows with no encoding are compared by the
        // same line as the others.
        EXPECT_EQ(e ? e->name : std::string_view(), c.encoding) << c.name;
    }
    for (const DetectorName& entry : detector_names()) {
        // Names deliberately mapped to no encoding have nothing to decode.
        if (!entry.encoding) continue;
        // The replacement encoding turns any non-empty input into an error, so offering it for a
        // detected file would lose the text.
        EXPECT_NE(entry.encoding->id, WhatwgEncodingId::Replacement) << entry.name;
        // Each decodes plain ASCII as itself.
        EXPECT_EQ(decode_legacy(*entry.encoding, "abc").text, "abc") << entry.name;
    }
}

TEST(CharsetDetector, RecognisesCommonLegacyText) {
    // Twelve two-byte characters repeated 20 times make 480 bytes, since detection is statistical
    // and a short sample may be ambiguous.
    std::string japanese;
    for (int i = 0; i < 20; ++i)
        japanese += "\x82\xb1\x82\xea\x82\xcd\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x95\xb6\x8f\xcd\x82\xc5\x82\xb7"
                    "\x81\x42";
    // Compares the mapped encoding, not the detector's own spelling of the name.
    EXPECT_EQ(whatwg_encoding_for_detector_name(detect_charset_name(japanese))->name, "Shift_JIS");
    EXPECT_EQ(detect_charset_name(""), "");
}
