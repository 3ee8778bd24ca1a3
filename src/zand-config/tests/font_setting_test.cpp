/*
 * Checks with one table how a font setting is sorted into a family name or a font file, and which
 * text is kept.
 */
#include "zand-config/font_setting.h"

#include <gtest/gtest.h>

using namespace zand::config;

TEST(FontSetting, Parse) {
    using Kind = FontSetting::Kind;
    struct Case {
        std::string_view setting;
        Kind kind;
        std::string_view text;
    };
    // Surrounding blanks are dropped, U+3000 and U+00A0 included, so "Font.OtF " still ends in its
    // extension, which matches in either case. The backslash path has no extension and still
    // counts as a file, while "otf" without a dot is a family.
    const Case cases[] = {
        {" Fira Code ", Kind::FamilyName, "Fira Code"},
        {"\u3000Mono\u00A0", Kind::FamilyName, "Mono"},
        {"~/fonts/A.TTF", Kind::FontFile, "~/fonts/A.TTF"},
        {"a.ttf", Kind::FontFile, "a.ttf"},
        {"Font.OtF ", Kind::FontFile, "Font.OtF"},
        {"x.ttc", Kind::FontFile, "x.ttc"},
        {"C:\\Fonts\\x", Kind::FontFile, "C:\\Fonts\\x"},
        {"otf", Kind::FamilyName, "otf"},
        {".ttf", Kind::FontFile, ".ttf"},
        {"Noto.ttf2", Kind::FamilyName, "Noto.ttf2"},
        {"   ", Kind::FamilyName, ""},
    };
    for (const Case& c : cases) {
        FontSetting font = FontSetting::parse(c.setting);
        EXPECT_EQ(font.kind, c.kind) << c.setting;
        EXPECT_EQ(font.text, c.text) << c.setting;
    }
}
