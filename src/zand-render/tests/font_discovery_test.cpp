/*
 * Checks how discovery fills the font slots: a font forced by the environment comes first, then
 * the settings, then the fixed paths. The monospace, interface and math fonts are opened at once,
 * while italic, CJK and emoji stay pending with the candidates and patterns to try later. Tests of
 * discovery hand in their own sources and an index over a temporary folder, and hide fc-match, so
 * the fonts installed elsewhere on the machine do not change the outcome. The environment and the
 * font language belong to the process, so scoped objects restore both.
 */
#include "font_fixtures.h"
#include "zand-platform/testing/scoped_env.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-render/font_discovery.h"

#include <gtest/gtest.h>

using namespace zand::render;
using namespace zand::render::test;
using zand::config::FontSetting;
using zand::test_support::ScopedEnv;
using zand::test_support::TempDir;

namespace {

// Sources with nothing at the fixed paths, over an index of `folder`.
FontSources empty_sources(FontIndex& index) {
    FontSources s;
    // Only the address is kept, so the index has to outlive these sources and every discovery
    // started from them.
    s.index = &index;
    // Sets the time limit for fc-match runs made by a discovery over these sources.
    s.fc_match_limit = std::chrono::milliseconds(2000);
    return s;
}

// Keeps the process's font language as it was.
struct LanguageGuard {
    // Reads the language when it is built, so a test declares it before its first
    // set_font_language.
    LanguageGuard() : saved(get_font_language()) {}
    ~LanguageGuard() { set_font_language(saved); }
    std::optional<std::string> saved;
};

// Gives nullopt for a slot without a loaded font, so comparing with a name fails cleanly where a
// null pointer would crash.
std::optional<std::string> slot_name(FontSet& fonts, size_t slot) {
    const FontFile* font = fonts.loaded_font(slot);
    if (!font) return std::nullopt;
    return font->postscript_name();
}

// Null when the slot holds a loaded or a missing font. The pointer leads into the set's own slot,
// so it is good only while the set lives and the slot stays pending.
const PendingFont* pending(FontSet& fonts, size_t slot) {
    return std::get_if<PendingFont>(fonts.slot(slot));
}

} // namespace

TEST(FontDiscovery, CjkLanguageTag) {
    LanguageGuard guard;
    struct Case {
        const char *lc_all, *lc_ctype, *lang, *font_language, *tag;
    } cases[] = {
        {nullptr, nullptr, "ja_JP.UTF-8", nullptr, "ja-jp"},
        {nullptr, nullptr, "ja_JP.UTF-8", "zh-cn", "zh-cn"},
        {"", "ko_KR.UTF-8", "en_US.UTF-8", nullptr, "ko-kr"},
        {nullptr, nullptr, "zh", nullptr, "zh-cn"},
        {nullptr, nullptr, "C.UTF-8", nullptr, "zh-cn"},
        {nullptr, nullptr, "en_US.UTF-8", nullptr, "zh-cn"},
        {nullptr, nullptr, "zh_TW.UTF-8", nullptr, "zh-tw"},
        {nullptr, nullptr, "zh_HK@latin.UTF-8", nullptr, "zh-hk"},
        {nullptr, nullptr, "POSIX", nullptr, "zh-cn"},
        {nullptr, nullptr, nullptr, nullptr, "zh-cn"},
        {"ja\xFF", nullptr, "ko_KR", nullptr, "ko-kr"},
        {nullptr, nullptr, "JA", nullptr, "ja"},
    };
    for (const Case& c : cases) {
        // All three variables are set or cleared in each case, because one left over from the
        // caller's environment could win over the one under test.
        ScopedEnv all("LC_ALL", c.lc_all), ctype("LC_CTYPE", c.lc_ctype), lang("LANG", c.lang);
        set_font_language(c.font_language ? std::optional<std::string_view>(c.font_language) : std::nullopt);
        EXPECT_EQ(cjk_language_tag(), c.tag)
            << (c.lang ? c.lang : "-") << " / " << (c.lc_ctype ? c.lc_ctype : "-");
    }
}

TEST(FontDiscovery, FontLanguageReportsChanges) {
    LanguageGuard guard;
    // Starts from a known state. Its result is not checked, since it depends on the language that
    // was set before the test.
    set_font_language(std::nullopt);
    EXPECT_TRUE(set_font_language("zh-cn"));
    EXPECT_FALSE(set_font_language("zh-cn"));
    EXPECT_EQ(get_font_language(), "zh-cn");
    EXPECT_TRUE(set_font_language("zh-tw"));
    EXPECT_TRUE(set_font_language(std::nullopt));
    EXPECT_FALSE(set_font_language(std::nullopt));
}

// An italic is looked for beside the regular file first, by variations of its name, and in the
// index by family only when no such sibling exists. In a collection the italic is another face of
// the same file, so the path stays and the PostScript name changes: "ZandTrio-Regular" becomes
// "ZandTrio-Italic".
TEST(FontDiscovery, ItalicCandidates) {
    TempDir dir;
    // The opened face supplies the family and PostScript name, while the candidate supplies the
    // path. The two need not be the same file, so one real face serves most cases.
    auto mono = open_font(dejavu("DejaVuSansMono.ttf"));
    auto trio = open_font(fixture_font("ZandTrio.ttc"));
    ASSERT_TRUE(mono && trio);
    for (const char* name :
         {"DejaVuSansMono.ttf", "DejaVuSansMono-Oblique.ttf", "Name-Regular.ttf", "Name-Italic.ttf",
          "Name[wght].ttf", "Name-Italic[wght].ttf", "Many.otf", "ManyItalic.otf", "Many-Italic.otf",
          "Manyi.otf", "Bare", "BareItalic", "Lone.ttf"})
        write_file(dir / "f" / name, "");
    // Carries the name an italic of Dir.ttf would have, to show that a folder does not count as a
    // sibling.
    std::filesystem::create_directory(dir / "f" / "Dir-Italic.ttf");
    write_file(dir / "f" / "Dir.ttf", "");
    // The index holds an italic of DejaVu Sans Mono's family elsewhere.
    write_file(dir / "index" / "DejaVuSansMonoItalic.ttf", "");
    FontIndex index({dir / "index"});
    auto f = [&](const char* name) { return dir / "f" / name; };
    // "Many.otf" finds ManyItalic, Many-Italic and Manyi, in that order. "Bare" has no extension
    // and gives nothing, although BareItalic exists and the index has an italic of the family.
    // "Other" becomes "Other-Italic" even though the collection has no such face: the name is not
    // looked up at this point.
    struct Case {
        const char* what;
        FontCandidate candidate;
        const FontFile* font;
        std::vector<FontCandidate> italic;
    } cases[] = {
        {"-Oblique sibling", {f("DejaVuSansMono.ttf")}, &*mono, {{f("DejaVuSansMono-Oblique.ttf")}}},
        {"Regular made Italic", {f("Name-Regular.ttf")}, &*mono, {{f("Name-Italic.ttf")}}},
        {"variable", {f("Name[wght].ttf")}, &*mono, {{f("Name-Italic[wght].ttf")}}},
        {"every one that exists, in order",
         {f("Many.otf")},
         &*mono,
         {{f("ManyItalic.otf")}, {f("Many-Italic.otf")}, {f("Manyi.otf")}}},
        {"no extension: none at all", {f("Bare")}, &*mono, {}},
        {"a folder is no file; the family's italic from the index",
         {f("Dir.ttf")},
         &*mono,
         {{dir / "index" / "DejaVuSansMonoItalic.ttf"}}},
        {"no sibling, family italic",
         {f("Lone.ttf")},
         &*mono,
         {{dir / "index" / "DejaVuSansMonoItalic.ttf"}}},
        {"no sibling, no family italic", {f("Lone.ttf")}, &*trio, {}},
        {"collection by its name",
         {fixture_font("ZandTrio.ttc"), "ZandTrio-Regular"},
         &*trio,
         {{fixture_font("ZandTrio.ttc"), "ZandTrio-Italic"}}},
        {"collection by the face's name",
         {fixture_font("ZandTrio.ttc")},
         &*trio,
         {{fixture_font("ZandTrio.ttc"), "ZandTrio-Italic"}}},
        {"collection name without -Regular",
         {fixture_font("ZandTrio.ttc"), "Other"},
         &*trio,
         {{fixture_font("ZandTrio.ttc"), "Other-Italic"}}},
        {"path ending in ..", {dir / "f" / ".."}, &*mono, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(find_italic_candidates(c.candidate, *c.font, index), c.italic) << c.what;
}

TEST(FontDiscovery, ErrorTextListsTheCandidates) {
    std::vector<FontCandidate> fixed;
    // The expected message lists the system's fixed monospace paths word for word, so a change to
    // that list has to be made here too.
    for (const auto& p : FontSources::system().monospace)
        fixed.push_back({p});
    EXPECT_EQ(
        no_monospace_font_error(fixed),
        "找不到等宽字体，尝试过：[\"/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Regular.ttf\", "
        "\"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf\", "
        "\"/usr/share/fonts/TTF/DejaVuSansMono.ttf\", "
        "\"/usr/share/fonts/liberation/LiberationMono-Regular.ttf\"]。"
        "可以用 ZAND_FONT 指定字体文件，或在配置里设置 editor.font。");
    EXPECT_EQ(no_monospace_font_error({{"a\"b\\c"}, {"tab\there\x01\xFF"}}),
              "找不到等宽字体，尝试过：[\"a\\\"b\\\\c\", \"tab\\there\\u{1}\\xFF\"]。"
              "可以用 ZAND_FONT 指定字体文件，或在配置里设置 editor.font。");
}

TEST(FontDiscovery, EnvironmentAndSettingsBeforeFixedPaths) {
    NoFcMatch no_fc_match;
    LanguageGuard guard;
    TempDir dir;
    // The folder "none" is never created, so the index has no font to offer.
    FontIndex index({dir / "none"});
    // Each source names a different DejaVu face, so the PostScript name in the slot tells which
    // source won.
    FontSetting editor{FontSetting::Kind::FontFile, dejavu("DejaVuSans-Bold.ttf").string()};
    {
        ScopedEnv forced("ZAND_FONT", dejavu("DejaVuSansMono-Bold.ttf").c_str());
        auto fonts = discover_fonts(editor, std::nullopt, empty_sources(index));
        ASSERT_TRUE(fonts) << fonts.error();
        EXPECT_EQ(slot_name(**fonts, SLOT_MONOSPACE), "DejaVuSansMono-Bold");
        // No interface candidate: the interface slot holds the monospace font.
        EXPECT_EQ(slot_name(**fonts, SLOT_INTERFACE), "DejaVuSansMono-Bold");
        // Both slots hold the same face, yet each has a key of its own.
        EXPECT_NE((*fonts)->loaded_font(0)->key(), (*fonts)->loaded_font(1)->key());
    }
    {
        // A forced font that does not open is no error by itself: discovery goes on to the editor
        // setting. The variable stays set to the end of this block, which is why the missing file
        // also leads the error list below.
        ScopedEnv forced("ZAND_FONT", (dir / "missing.ttf").c_str());
        auto fonts =
            discover_fonts(editor, FontSetting{FontSetting::Kind::FontFile, dejavu("DejaVuSerif.ttf")},
                           empty_sources(index));
        ASSERT_TRUE(fonts) << fonts.error();
        EXPECT_EQ(slot_name(**fonts, SLOT_MONOSPACE), "DejaVuSans-Bold");
        EXPECT_EQ(slot_name(**fonts, SLOT_INTERFACE), "DejaVuSerif");
        // Nothing opens: the missing ZAND_FONT leads the list.
        write_file(dir / "text.ttf", "not a font");
        FontSources sources = empty_sources(index);
        sources.monospace = {dir / "fixed.ttf"};
        // The setting names a file that exists but is no font, and the fixed path does not exist.
        // Both are listed in the order they were tried.
        auto none = discover_fonts(FontSetting{FontSetting::Kind::FontFile, (dir / "text.ttf").string()},
                                   std::nullopt, sources);
        ASSERT_FALSE(none);
        EXPECT_EQ(none.error(),
                  no_monospace_font_error({{dir / "missing.ttf"}, {dir / "text.ttf"}, {dir / "fixed.ttf"}}));
    }
}

TEST(FontDiscovery, SlotsAfterDiscovery) {
    NoFcMatch no_fc_match;
    LanguageGuard guard;
    set_font_language(std::nullopt);
    ScopedEnv forced("ZAND_FONT", nullptr);
    // LANG decides only when the other two are clear; it gives the tag "ja-jp" expected in the CJK
    // pattern below.
    ScopedEnv lang("LANG", "ja_JP.UTF-8"), all("LC_ALL", nullptr), ctype("LC_CTYPE", nullptr);
    TempDir dir;
    FontIndex index({dir.path()});
    FontSources sources = empty_sources(index);
    sources.monospace = {dejavu("DejaVuSansMono.ttf")};
    // The missing first path shows that the list is walked until a file opens.
    sources.interface = {dir / "missing.ttf", dejavu("DejaVuSans.ttf")};
    sources.math = {dejavu("DejaVuMathTeXGyre.ttf")};
    sources.cjk = {NOTO_CJK};
    sources.emoji = {NOTO_EMOJI};
    auto found = discover_fonts(std::nullopt, std::nullopt, sources);
    ASSERT_TRUE(found) << found.error();
    FontSet& fonts = **found;
    EXPECT_EQ(slot_name(fonts, SLOT_MONOSPACE), "DejaVuSansMono");
    EXPECT_EQ(slot_name(fonts, SLOT_INTERFACE), "DejaVuSans");
    EXPECT_EQ(slot_name(fonts, SLOT_MATH), "DejaVuMathTeXGyre-Regular");
    ASSERT_NE(pending(fonts, SLOT_ITALIC), nullptr);
    EXPECT_EQ(pending(fonts, SLOT_ITALIC)->candidates,
              (std::vector<FontCandidate>{{dejavu("DejaVuSansMono-Oblique.ttf")}}));
    // The italic slot has files to try but no pattern, so it never asks fc-match.
    EXPECT_EQ(pending(fonts, SLOT_ITALIC)->pattern, std::nullopt);
    ASSERT_NE(pending(fonts, SLOT_CJK), nullptr);
    EXPECT_EQ(pending(fonts, SLOT_CJK)->pattern, "sans-serif:lang=ja-jp");
    EXPECT_EQ(pending(fonts, SLOT_CJK)->candidates, (std::vector<FontCandidate>{{NOTO_CJK}}));
    ASSERT_NE(pending(fonts, SLOT_EMOJI), nullptr);
    EXPECT_EQ(pending(fonts, SLOT_EMOJI)->pattern, "emoji");
    // Discovery leaves the ASCII tables of the monospace, interface and math slots filled. The
    // italic table has no valid entry while its slot is pending, and none of this puts an entry in
    // the glyph map.
    EXPECT_TRUE(fonts.ascii_table(SLOT_MONOSPACE)['a'].valid);
    EXPECT_TRUE(fonts.ascii_table(SLOT_INTERFACE)['a'].valid);
    EXPECT_EQ(fonts.ascii_table(SLOT_MATH)['a'].font, SLOT_MATH);
    EXPECT_FALSE(fonts.ascii_table(SLOT_ITALIC)['a'].valid);
    EXPECT_EQ(fonts.glyph_map_size(), 0u);

    // No math font: slot 3 is missing and its table comes from slot 1.
    sources.math.clear();
    auto no_math = discover_fonts(std::nullopt, std::nullopt, sources);
    ASSERT_TRUE(no_math);
    EXPECT_TRUE(std::holds_alternative<MissingFont>(*(*no_math)->slot(SLOT_MATH)));
    EXPECT_EQ((*no_math)->ascii_table(SLOT_MATH)['a'].font, SLOT_INTERFACE);
}

TEST(FontDiscovery, PendingDiscoveryGivesWhatDiscoveryGives) {
    // Declared first and so destroyed last: PATH is changed back only after the discovery threads
    // have ended, as setenv must not run while another thread reads the environment.
    NoFcMatch no_fc_match;
    LanguageGuard guard;
    ScopedEnv forced("ZAND_FONT", nullptr);
    TempDir dir;
    // Declared before the discoveries, so it is destroyed after them; their threads reach it
    // through the pointer in `sources`.
    FontIndex index({dir.path()});
    FontSources sources = empty_sources(index);
    sources.monospace = {dejavu("DejaVuSansMono.ttf")};
    sources.interface = {dejavu("DejaVuSans.ttf")};
    auto started = PendingFontDiscovery::start(
        std::nullopt, FontSetting{FontSetting::Kind::FontFile, dejavu("DejaVuSerif.ttf").string()}, sources);
    // A move hands the running discovery over.
    PendingFontDiscovery moved = std::move(started);
    // Waits for the thread and hands over its result. The interface setting wins over the path in
    // the sources, so the slot holds the serif font and not DejaVu Sans.
    auto found = moved.take();
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(slot_name(**found, SLOT_MONOSPACE), "DejaVuSansMono");
    EXPECT_EQ(slot_name(**found, SLOT_INTERFACE), "DejaVuSerif");

    sources.monospace = {dir / "fixed.ttf"};
    auto failing = PendingFontDiscovery::start(std::nullopt, std::nullopt, sources).take();
    ASSERT_FALSE(failing);
    // The error that comes back from the thread has to be the same text the direct call gives.
    EXPECT_EQ(failing.error(), discover_fonts(std::nullopt, std::nullopt, sources).error());

    // One never taken is waited for: its thread reads `index` until it ends.
    { auto untaken = PendingFontDiscovery::start(std::nullopt, std::nullopt, sources); }
}
