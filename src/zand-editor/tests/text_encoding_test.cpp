/*
 * Checks how bytes and text encodings are matched: which names are shown and accepted, decoding
 * with a given encoding, detection from the bytes alone, and the region read from the locale.
 * Legacy samples are made by encoding UTF-8 literals, so the right answer is known before
 * detection runs. The encoding hint is state kept outside the tests, and its first value stays, so
 * the order of the calls that set it matters.
 */
#include "zand-editor/files/text_encoding.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace zand::editor;
using zand::platform::WhatwgEncodingId;

namespace {

const char* const JAPANESE = "これは日本語の文章です。今日は天気が良いので、公園に散歩に行きました。"
                             "桜の花がとても綺麗で、たくさんの人が写真を撮っていました。";
// DetectsLegacyText compares the decoded start with the first four characters here, so a new
// sample text needs that check changed too.
const char* const CHINESE = "这是一个用于测试编码检测的中文段落。我们希望检测器能够正确识别简体中文文本，"
                            "并且在保存的时候使用同样的编码写回磁盘。";

// Joins the copies as UTF-8 first and converts them in one go. The result is dereferenced without
// a check, so `text` may hold only characters that the target encoding has.
std::string encoded(WhatwgEncodingId id, std::string_view text, int copies) {
    std::string utf8;
    for (int i = 0; i < copies; ++i)
        utf8 += text;
    return *zand::platform::encode_legacy(zand::platform::whatwg_encoding(id), utf8);
}

} // namespace

// Labels are for display and need not be names that from_label takes back: "UTF-16 LE" here is
// refused there, where "UTF-16LE" is the accepted form.
TEST(TextEncoding, LabelsOfEveryKind) {
    EXPECT_EQ(TextEncoding::utf8().label(), "UTF-8");
    EXPECT_EQ(TextEncoding::of(TextEncodingTag::Utf8Bom).label(), "UTF-8 BOM");
    EXPECT_EQ(TextEncoding::of(TextEncodingTag::Utf16Le).label(), "UTF-16 LE");
    EXPECT_EQ(TextEncoding::legacy_of(WhatwgEncodingId::Gb18030).label(), "GB18030");
    EXPECT_EQ(TextEncoding::legacy_of(WhatwgEncodingId::ShiftJis).label(), "Shift JIS");
    EXPECT_EQ(TextEncoding::legacy_of(WhatwgEncodingId::Windows1252).label(), "Windows 1252");
    EXPECT_EQ(TextEncoding::legacy_of(WhatwgEncodingId::Macintosh).label(), "Mac Roman");
    EXPECT_EQ(TextEncoding::legacy_of(WhatwgEncodingId::Iso8859_2).label(), "ISO-8859-2"); // no row
    EXPECT_EQ(TextEncoding::of(TextEncodingTag::Lossy).label(), "Non-UTF-8");
    EXPECT_EQ(encoding_rows().size(), 22u);
    EXPECT_EQ(encoding_row_text(9), "Korean (EUC-KR)");
}

// Case counts ("GBK" but not "gbk"), and aliases such as "latin1" and "cp1252" give nullopt rather
// than the encoding they stand for.
TEST(TextEncoding, FromLabelTakesOnlyExactCanonicalNames) {
    struct Case {
        std::string_view text;
        std::optional<TextEncoding> expected;
    } cases[] = {
        {"UTF-8", TextEncoding::utf8()},
        {"UTF-8 BOM", TextEncoding::of(TextEncodingTag::Utf8Bom)},
        {"UTF-16LE", TextEncoding::of(TextEncodingTag::Utf16Le)},
        {"UTF-16BE", TextEncoding::of(TextEncodingTag::Utf16Be)},
        {"UTF-16 LE", std::nullopt},
        {"windows-1252", TextEncoding::legacy_of(WhatwgEncodingId::Windows1252)},
        {"Shift_JIS", TextEncoding::legacy_of(WhatwgEncodingId::ShiftJis)},
        {"GBK", TextEncoding::legacy_of(WhatwgEncodingId::Gbk)},
        {"gbk", std::nullopt},
        {"latin1", std::nullopt},
        {"shift_jis", std::nullopt},
        {"cp1252", std::nullopt},
        {"replacement", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextEncoding::from_label(c.text), c.expected) << c.text;
}

TEST(TextEncoding, DecodeWithAKnownEncoding) {
    DecodedBytes bom = decode_with_encoding("\xEF\xBB\xBFhi", TextEncoding::of(TextEncodingTag::Utf8Bom));
    EXPECT_EQ(bom.text, "hi");
    // The length is passed because the bytes hold a zero, at which a plain C string would end. FE
    // FF is the mark, and 00 41 is "A".
    DecodedBytes be =
        decode_with_encoding(std::string("\xFE\xFF\x00\x41", 4), TextEncoding::of(TextEncodingTag::Utf16Be));
    EXPECT_EQ(be.text, "A");
    DecodedBytes latin =
        decode_with_encoding("caf\xE9", TextEncoding::legacy_of(WhatwgEncodingId::Windows1252));
    EXPECT_EQ(latin.text, "café");
    EXPECT_FALSE(latin.replaced);
    DecodedBytes lossy = decode_with_encoding("a\xFF", TextEncoding::of(TextEncodingTag::Lossy));
    EXPECT_EQ(lossy.text, "a\uFFFD");
    EXPECT_TRUE(lossy.replaced);
}

TEST(TextEncoding, DetectionOrder) {
    // A mark decides first, but bad content after it still gives Lossy, with the mark left out of
    // the text. The literals are split after \xBF because a hex escape takes in every hex digit
    // that follows, and "abc" is three of them.
    struct Case {
        std::string bytes;
        TextEncodingTag tag;
        std::string text;
    } cases[] = {
        {"\xFF\xFE", TextEncodingTag::Utf16Le, ""},
        {std::string("\xFE\xFF\x00\x41", 4), TextEncodingTag::Utf16Be, "A"},
        {std::string("\xFF\xFE\x00\xD8\x41\x00", 6), TextEncodingTag::Lossy, "\uFFFDA"}, // unpaired surrogate
        {"\xEF\xBB\xBF"
         "abc",
         TextEncodingTag::Utf8Bom, "abc"},
        {"\xEF\xBB\xBF"
         "a\xFF",
         TextEncodingTag::Lossy, "a\uFFFD"},
        {"plain é", TextEncodingTag::Utf8, "plain é"},
    };
    for (const Case& c : cases) {
        DetectedText d = detect_and_decode(c.bytes);
        EXPECT_EQ(d.encoding.tag, c.tag) << c.text;
        EXPECT_EQ(d.text, c.text);
    }
    // Mostly UTF-8: 16 non-ASCII chars to 2 stray bytes is enough, 15 is not.
    std::string sixteen = "\xFF" + std::string(16, ' ');
    for (int i = 0; i < 16; ++i)
        sixteen += "é";
    // The second stray byte goes to the far end, since FF FE together at the start would be a
    // UTF-16 mark.
    sixteen += "\xFE";
    EXPECT_EQ(detect_and_decode(sixteen).encoding.tag, TextEncodingTag::Lossy);
    std::string fifteen = sixteen;
    // é is two bytes in UTF-8, so this removes one whole character. Removing a single byte would
    // leave another stray byte and change both sides of the ratio.
    fifteen.erase(fifteen.find("é"), 2);
    EXPECT_NE(detect_and_decode(fifteen).encoding.tag, TextEncodingTag::Lossy);
}

TEST(TextEncoding, DetectsLegacyText) {
    // GBK bytes are reported as GB18030, which covers GBK, so the expected encoding differs from
    // the one the sample was made with.
    DetectedText gbk = detect_and_decode(encoded(WhatwgEncodingId::Gbk, CHINESE, 4));
    EXPECT_EQ(gbk.encoding, TextEncoding::legacy_of(WhatwgEncodingId::Gb18030));
    EXPECT_EQ(gbk.encoding.label(), "GB18030");
    // Twelve bytes are four characters of three UTF-8 bytes each.
    EXPECT_EQ(gbk.text.substr(0, 12), "这是一个");

    // The sample starts at the line of the first non-ASCII byte, however far.
    std::string ascii;
    // Whole lines are added until the size reaches 204800 bytes, so the Japanese text starts on a
    // fresh line.
    while (ascii.size() < 200 * 1024)
        ascii += "plain ASCII text on a line of its own\n";
    DetectedText sjis = detect_and_decode(ascii + encoded(WhatwgEncodingId::ShiftJis, JAPANESE, 3));
    EXPECT_EQ(sjis.encoding, TextEncoding::legacy_of(WhatwgEncodingId::ShiftJis));
    EXPECT_TRUE(sjis.text.ends_with("ました。"));
}

// An explicit country wins (de_DE gives "de"). Without one, the script or the language decides for
// Chinese, Japanese and Korean, while "fr" alone gives nothing. LC_ALL is asked before LC_CTYPE,
// and LC_CTYPE before LANG.
TEST(TextEncoding, LocaleRegion) {
    struct Case {
        std::map<std::string, std::string> env;
        std::optional<std::string> region;
    } cases[] = {
        {{{"LANG", "zh_TW.UTF-8"}}, "tw"},
        {{{"LANG", "de_DE"}}, "de"},
        {{{"LANG", "pt-BR@euro"}}, "br"},
        {{{"LANG", "zh_Hant"}}, "tw"},
        {{{"LANG", "zh_Hans_CN"}}, "cn"},
        {{{"LANG", "zh"}}, "cn"},
        {{{"LANG", "ja"}}, "jp"},
        {{{"LANG", "ko"}}, "kr"},
        {{{"LANG", "ko_KR.UTF-8"}}, "kr"},
        {{{"LANG", "C.UTF-8"}}, std::nullopt},
        {{{"LANG", "fr"}}, std::nullopt},
        {{}, std::nullopt},
        {{{"LC_ALL", ""}, {"LANG", "ja_JP.UTF-8"}}, "jp"}, // an empty LC_ALL falls through
        {{{"LC_ALL", ""}, {"LC_CTYPE", "ko"}, {"LANG", "ja_JP.UTF-8"}}, "kr"},
        {{{"LC_ALL", "\xFF"}, {"LANG", "zh"}}, "cn"}, // not valid UTF-8
    };
    for (const Case& c : cases) {
        // Stands in for getenv: null means unset, while a variable set to nothing gives "". The
        // pointer refers to the case's own map, which outlives the call.
        auto get = [&](const char* name) -> const char* {
            auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        };
        // The failure note shows the value whose name sorts last. An empty map has no last entry
        // to read, hence the check.
        EXPECT_EQ(derive_locale_region(get), c.region) << (c.env.empty() ? "" : c.env.rbegin()->second);
    }
}

// Needs a process in which no hint has been set yet, as an earlier value would make the first call
// here have no effect either.
TEST(TextEncoding, HintIsSetOnce) {
    set_encoding_hint_from_locale("jp");
    set_encoding_hint_from_locale("cn");
    EXPECT_EQ(encoding_hint(), "jp");
    EXPECT_TRUE(has_utf16_bom("\xFE\xFF"));
    EXPECT_FALSE(has_utf16_bom("\xFE"));
}
