#include "font_fixtures.h"
#include "zand-platform/testing/scoped_env.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-render/fc_match.h"
#include "zand-render/font_discovery.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/wait.h>

using namespace zand::render;
using namespace zand::render::test;
using zand::test_support::ScopedEnv;
using zand::test_support::TempDir;

namespace {

const std::string MONO = dejavu("DejaVuSansMono.ttf").string();

// The shell's `command -v` fails when the name is not on PATH, and command_output turns a failing
// exit into nullopt, so the exit status alone decides.
bool has_real_fc_match() {
    return command_output("command -v fc-match").has_value();
}

} // namespace

TEST(FcMatch, RunsWithTheFormatAndNoInput) {
    FakeFcMatch fake({{"monospace", MONO + "\nDejaVuSansMono"}});
    auto candidate = fc_match("monospace");
    ASSERT_TRUE(candidate);
    EXPECT_EQ(*candidate, (FontCandidate{MONO, "DejaVuSansMono"}));
    ASSERT_EQ(fake.calls().size(), 1u);
    // The log holds the arguments without the program's name, so the pattern is at index 2, which
    // is where the later tests look for it.
    EXPECT_EQ(fake.calls()[0],
              (std::vector<std::string>{"--format", "%{file}\n%{postscriptname}", "monospace"}));
    EXPECT_EQ(fake.stdin_copy(), "") << "standard input is the null device";
}

TEST(FcMatch, Outputs) {
    TempDir dir;
    struct Case {
        const char* what;
        std::string output;
        int status;
        // FontCandidate{MONO} has no PostScript name: a path followed by a bare line feed gives
        // the same candidate as the path alone. Only the first line feed splits the output, so "A
        // B \n" keeps its trailing space and line feed.
        std::optional<FontCandidate> candidate;
    } cases[] = {
        {"path and line feed", MONO + "\n", 0, FontCandidate{MONO}},
        {"path, line feed, name", MONO + "\nDejaVuSansMono", 0, FontCandidate{MONO, "DejaVuSansMono"}},
        {"the name is not trimmed", MONO + "\nA B \n", 0, FontCandidate{MONO, "A B \n"}},
        {"path alone", MONO, 0, FontCandidate{MONO}},
        {"a folder", dir.path().string() + "\nX", 0, std::nullopt},
        {"a missing file", (dir / "gone.ttf").string(), 0, std::nullopt},
        {"exit status 1", MONO + "\nDejaVuSansMono", 1, std::nullopt},
        {"not UTF-8", MONO + "\nBad\xFF", 0, std::nullopt},
        {"empty", "", 0, std::nullopt},
    };
    for (const Case& c : cases) {
        // Lives for one pass of the loop, so PATH is back to its old value before the next case
        // builds its own fake.
        FakeFcMatch fake({{"p", c.output, c.status}});
        EXPECT_EQ(fc_match("p"), c.candidate) << c.what;
    }
    // A NUL would make the path checked differ from the path opened.
    EXPECT_EQ(parse_fc_match_output(MONO + std::string("\0x", 2)), std::nullopt);
    FakeFcMatch fake({});
    EXPECT_EQ(fc_match("unknown pattern"), std::nullopt) << "the fake exits 1";
    // Hides the fake above by replacing PATH as a whole. The two are destroyed in reverse order,
    // so each puts back the PATH it found.
    NoFcMatch none;
    EXPECT_EQ(fc_match("monospace"), std::nullopt) << "no fc-match on PATH";
}

TEST(FcMatch, AHangingRunEndsAtTheLimitWithNoChildLeft) {
    // The script turns into a 1000 second sleep, so only the 200 ms limit can end this run.
    FakeFcMatch fake({{"monospace", "", 0, true}});
    auto candidate = fc_match("monospace", std::chrono::milliseconds(200));
    EXPECT_EQ(candidate, std::nullopt);
    // Waiting for any child tells three states apart: 0 for one still running, a pid for one that
    // ended but was not reaped, and -1 with ECHILD when there is no child at all. errno is cleared
    // first so that an old ECHILD cannot pass the check.
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD) << "the fake was killed and reaped";
}

TEST(FcMatch, FallbackSlotsAskTheirPatternsOnFirstUse) {
    ZAND_NEED_FONT(NOTO_EMOJI);
    FakeFcMatch fake({{"sans-serif:lang=zh-cn", dejavu("DejaVuSerif.ttf").string() + "\nDejaVuSerif"},
                      {"emoji", NOTO_EMOJI.string() + "\nNotoColorEmoji"}});
    // The position in the vector is the slot: monospace, interface, italic, math, CJK, emoji.
    // DejaVu Serif stands in for the CJK font because it opens but has no rocket, which makes the
    // search go on to the emoji slot.
    std::vector<FontSlot> slots;
    slots.push_back(loaded_slot(dejavu("DejaVuSansMono.ttf")));
    slots.push_back(loaded_slot(dejavu("DejaVuSans.ttf")));
    slots.push_back(MissingFont{});
    slots.push_back(MissingFont{});
    slots.push_back(pending_slot({}, "sans-serif:lang=zh-cn"));
    slots.push_back(pending_slot({}, "emoji"));
    FontSetRef fonts = make_font_set(std::move(slots));
    // Only the emoji font has a rocket: the CJK slot is asked first.
    EXPECT_EQ(fonts->glyph_advance(SLOT_MONOSPACE, false, 0x1F680, 13).font, SLOT_EMOJI);
    auto calls = fake.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0][2], "sans-serif:lang=zh-cn");
    EXPECT_EQ(calls[1][2], "emoji");
    EXPECT_EQ(fonts->loaded_font(SLOT_CJK)->postscript_name(), "DejaVuSerif");
    // A second emoji asked for from another slot must reuse the loaded fonts, so the log still
    // holds two runs afterwards.
    EXPECT_EQ(fonts->glyph_advance(SLOT_INTERFACE, false, 0x1F98A, 13).font, SLOT_EMOJI);
    EXPECT_EQ(fake.calls().size(), 2u) << "each slot resolves once";
}

TEST(FcMatch, APatternThatGivesNothingFallsToTheCandidates) {
    FakeFcMatch fake({{"emoji", "", 1}});
    std::vector<FontSlot> slots;
    slots.push_back(loaded_slot(dejavu("DejaVuSansMono.ttf")));
    slots.push_back(loaded_slot(dejavu("DejaVuSans.ttf")));
    slots.push_back(MissingFont{});
    slots.push_back(MissingFont{});
    // With neither a candidate nor a pattern there is nothing to try, so loading this slot turns
    // it into MissingFont.
    slots.push_back(pending_slot({}, std::nullopt));
    // The fake exits 1 for "emoji", the first file does not exist, and so the second one fills the
    // slot.
    slots.push_back(pending_slot({dejavu("missing.ttf"), dejavu("DejaVuSerif.ttf")}, "emoji"));
    FontSetRef fonts = make_font_set(std::move(slots));
    fonts->ensure_slot_loaded(SLOT_EMOJI);
    ASSERT_NE(fonts->loaded_font(SLOT_EMOJI), nullptr);
    EXPECT_EQ(fonts->loaded_font(SLOT_EMOJI)->postscript_name(), "DejaVuSerif");
    fonts->ensure_slot_loaded(SLOT_CJK);
    EXPECT_TRUE(std::holds_alternative<MissingFont>(*fonts->slot(SLOT_CJK)));
}

TEST(FcMatch, DiscoveryQueriesCarryTheFontLanguage) {
    std::optional<std::string> saved = get_font_language();
    TempDir dir;
    FontIndex index({dir.path()});
    FontSources sources;
    sources.index = &index;
    sources.monospace = {dejavu("DejaVuSansMono.ttf")};
    ScopedEnv forced("ZAND_FONT", nullptr);
    for (const char* language : {"zh-cn", static_cast<const char*>(nullptr)}) {
        // With no answers the fake logs every call and exits 1, so discovery still succeeds
        // through the fixed monospace path.
        FakeFcMatch fake({});
        // A string_view must not be built from a null pointer, so null becomes nullopt, meaning no
        // language is set.
        set_font_language(language ? std::optional<std::string_view>(language) : std::nullopt);
        ASSERT_TRUE(discover_fonts(std::nullopt, std::nullopt, sources));
        std::vector<std::string> patterns;
        for (const auto& call : fake.calls())
            patterns.push_back(call.at(2));
        // The runs happen at the same time and reach the log in varying order, so they are
        // compared sorted. The CJK and emoji patterns do not appear, since those slots wait for
        // their first use.
        std::sort(patterns.begin(), patterns.end());
        if (language)
            EXPECT_EQ(patterns, (std::vector<std::string>{"monospace:lang=zh-cn", "sans-serif:lang=zh-cn"}));
        else
            EXPECT_EQ(patterns, (std::vector<std::string>{"monospace", "sans-serif"}));
    }
    set_font_language(saved);
}

TEST(FcMatch, TheRealProgramAnswersDiscoveryAndFallbacks) {
    if (!has_real_fc_match()) GTEST_SKIP() << "needs fc-match (scripts/install-deps)";
    ZAND_NEED_FONT(NOTO_CJK);
    std::optional<std::string> saved = get_font_language();
    // Without a set language the CJK tag is taken from the locale, which the second half of the
    // test controls.
    set_font_language(std::nullopt);
    ScopedEnv forced("ZAND_FONT", nullptr);
    auto mono = command_output("fc-match --format '%{file}\n%{postscriptname}' monospace");
    ASSERT_TRUE(mono);
    auto fonts = discover_fonts(std::nullopt, std::nullopt);
    ASSERT_TRUE(fonts) << fonts.error();
    EXPECT_EQ(fc_match("monospace"), parse_fc_match_output(*mono));
    // The PostScript name is all the text after the first line feed of the raw output.
    EXPECT_EQ((*fonts)->loaded_font(SLOT_MONOSPACE)->postscript_name(), mono->substr(mono->find('\n') + 1));

    // A Chinese char in slot 0 comes from the file fc-match names for
    // sans-serif:lang=zh-cn (the tag of an English locale).
    ScopedEnv all("LC_ALL", nullptr), ctype("LC_CTYPE", nullptr), lang("LANG", "en_US.UTF-8");
    auto cjk = command_output("fc-match --format '%{file}\n%{postscriptname}' 'sans-serif:lang=zh-cn'");
    ASSERT_TRUE(cjk);
    auto zh = discover_fonts(std::nullopt, std::nullopt);
    ASSERT_TRUE(zh) << zh.error();
    // Must come before glyph_advance, which loads the slot: std::get throws once the slot no
    // longer holds a PendingFont.
    ASSERT_EQ(std::get<PendingFont>(*(*zh)->slot(SLOT_CJK)).pattern, "sans-serif:lang=zh-cn");
    ASSERT_EQ((*zh)->glyph_advance(SLOT_MONOSPACE, false, U'中', 13).font, SLOT_CJK);
    EXPECT_EQ((*zh)->loaded_font(SLOT_CJK)->postscript_name(), cjk->substr(cjk->find('\n') + 1));
    set_font_language(saved);
}
