/*
 * Checks how font files are found by name. Apart from the last test, the files looked up are empty
 * ones in a temporary folder, so the answers must come from paths alone. A name is reduced to a
 * key, which is compared with the keys of the scanned files, and their sorted order settles ties.
 * Other tests cover scan depth and links, the roots taken from the environment, and one build
 * shared by several threads. The last test compares the same lookups with fc-match on the
 * installed fonts.
 */
#include "font_fixtures.h"
#include "zand-platform/testing/scoped_env.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-render/font_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using namespace zand::render;
using namespace zand::render::test;
using zand::test_support::ScopedEnv;
using zand::test_support::TempDir;

namespace {

// A folder of empty files with the given names.
void touch_all(const std::filesystem::path& folder, std::initializer_list<const char*> names) {
    // The tests do not create their subfolders first, so write_file has to make missing parent
    // folders.
    for (const char* name : names)
        write_file(folder / name, "");
}

// Keeps the file name and drops the temporary folder, so expectations stay short. No match stays
// nullopt and cannot be confused with an empty name.
std::optional<std::string> found_name(FontIndex& index, std::string_view name) {
    auto path = index.find_font_by_name(name);
    if (!path) return std::nullopt;
    return path->filename().string();
}

} // namespace

// Keys drop spaces, hyphens and underscores and lower ASCII letters. Other characters pass
// unchanged: Ü and Ç keep their capitals, so two spellings that differ in the case of such a
// letter get different keys.
TEST(FontIndex, NameKeys) {
    struct Case {
        const char* name;
        const char* key;
    } cases[] = {
        {"DejaVu Sans Mono", "dejavusansmono"},
        {"dejavu-sans-mono", "dejavusansmono"},
        {"DejaVuSansMono", "dejavusansmono"},
        {"Noto_Sans CJK", "notosanscjk"},
        {"Ünï Çödé", "ÜnïÇödé"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(font_name_key(c.name), c.key) << c.name;
}

TEST(FontIndex, FamilyNamesPreferTheFamilysOwnFile) {
    TempDir dir;
    touch_all(dir / "dejavu", {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf"});
    touch_all(dir / "name", {"Name-Bold.ttf", "Name-Regular.ttf"});
    touch_all(dir / "variable", {"Vary-Italic[wght].ttf", "Vary[wght].ttf"});
    touch_all(dir / "prefix", {"Solo-Bold.ttf", "Solo-Light.ttf"});
    {
        FontIndex index({dir.path()});
        EXPECT_EQ(found_name(index, "DejaVu Sans"), "DejaVuSans.ttf");
        // The prefix rule works one way: a file's key may be longer than the name asked for, but
        // not shorter. "dejavusans" therefore does not answer for "dejavusansmono".
        EXPECT_EQ(found_name(index, "DejaVu Sans Mono"), std::nullopt);
        // Name-Bold.ttf sorts first, so path order alone would give the wrong file; the regular
        // face has to outrank it.
        EXPECT_EQ(found_name(index, "Name"), "Name-Regular.ttf");
        // The axis tag in brackets does not count against the plain file, although
        // "Vary-Italic[wght].ttf" sorts before it ('-' is below '[').
        EXPECT_EQ(found_name(index, "Vary"), "Vary[wght].ttf");
        // Without a better file, the first that starts with the name.
        EXPECT_EQ(found_name(index, "Solo"), "Solo-Bold.ttf");
        EXPECT_EQ(found_name(index, "dejavu_sans-bold"), "DejaVuSans-Bold.ttf");
        // The two flags report which styles the file itself supplies, so a caller can tell what it
        // still has to imitate.
        EXPECT_EQ(index.find_styled_font("DejaVu Sans", true, false),
                  (StyledFontMatch{dir / "dejavu" / "DejaVuSans-Bold.ttf", true, false}));
        // No "DejaVu Sans Italic": the plain family with both flags false.
        EXPECT_EQ(index.find_styled_font("DejaVu Sans", false, true),
                  (StyledFontMatch{dir / "dejavu" / "DejaVuSans.ttf", false, false}));
        EXPECT_EQ(index.find_styled_font("Nothing", true, true), std::nullopt);
    }
    touch_all(dir / "dejavu", {"DejaVuSansMono.ttf"});
    // An index scans its folders once, so the file just added needs a new index to be seen.
    FontIndex index({dir.path()});
    EXPECT_EQ(found_name(index, "DejaVu Sans Mono"), "DejaVuSansMono.ttf");
    // "dejavusansmono" also starts with "dejavusans", but the exact key still wins.
    EXPECT_EQ(found_name(index, "DejaVu Sans"), "DejaVuSans.ttf");
}

TEST(FontIndex, SortsByPathComponents) {
    TempDir dir;
    touch_all(dir / "a", {"x-b.ttf", "x.ttf"});
    touch_all(dir / "a-b", {"x.ttf"});
    touch_all(dir.path(), {"a.ttf"});
    // Order matters because the prefix rule takes the first match. Within one folder names compare
    // by character, so "x-b.ttf" precedes "x.ttf" ('-' is below '.').
    std::vector<FontIndexEntry> entries = build_font_index({dir.path()});
    std::vector<std::string> relative;
    for (const FontIndexEntry& e : entries)
        relative.push_back(std::filesystem::relative(e.path, dir.path()).string());
    // "a" < "a-b" < "a.ttf" as components, though "a/…" > "a-b/…" as strings.
    EXPECT_EQ(relative, (std::vector<std::string>{"a/x-b.ttf", "a/x.ttf", "a-b/x.ttf", "a.ttf"}));
}

TEST(FontIndex, DepthLinksAndNames) {
    TempDir dir;
    std::filesystem::path root = dir / ".fonts";
    // Four folders below the root (a, b, c, d) are still scanned; a fifth, e, is not. The root's
    // own leading dot does not hide it.
    touch_all(root / "a" / "b" / "c" / "d", {"Deep.ttf"});
    touch_all(root / "a" / "b" / "c" / "d" / "e", {"TooDeep.ttf"});
    link_to(dir / "nowhere.ttf", root / "Broken.ttf");
    link_to(root / "a", root / "linked");
    // The byte 0xFF cannot occur in UTF-8, so the last name is the one that must be dropped.
    touch_all(root, {"fonts.dir", ".uuid", "NoExtension", "bad\xFF.ttf"});
    FontIndex index({root});
    EXPECT_EQ(found_name(index, "Deep"), "Deep.ttf");
    EXPECT_EQ(found_name(index, "TooDeep"), std::nullopt);
    // A followed link to a folder is scanned as a folder.
    auto linked = std::ranges::count_if(index.entries(), [&](const FontIndexEntry& e) {
        return e.path.string().find("/linked/") != std::string::npos;
    });
    EXPECT_EQ(linked, 1) << "the link to a/ is scanned like a/";
    // A broken link is indexed, and fails to open.
    auto broken = index.find_font_by_name("Broken");
    ASSERT_TRUE(broken);
    EXPECT_FALSE(open_font(*broken));
    // No filter by extension; names that are not UTF-8 are left out.
    EXPECT_EQ(found_name(index, "fonts"), "fonts.dir");
    EXPECT_EQ(found_name(index, "NoExtension"), "NoExtension");
    auto uuid = std::ranges::find_if(index.entries(), [](const FontIndexEntry& e) { return e.key.empty(); });
    EXPECT_NE(uuid, index.entries().end()) << ".uuid has an empty stem";
    // The six are Deep.ttf twice (through a and through linked), Broken.ttf, fonts.dir, .uuid and
    // NoExtension. TooDeep.ttf and the name that is not UTF-8 are missing.
    EXPECT_EQ(index.entries().size(), 6u);
}

TEST(FontIndex, RootsFollowXdgDataHomeAndHome) {
    struct Case {
        const char* data_home;
        const char* home;
        std::vector<std::string> extra;
    } cases[] = {
        {"/xdg/data", "/home/u", {"/xdg/data/fonts", "/home/u/.fonts"}},
        {nullptr, "/home/u", {"/home/u/.local/share/fonts", "/home/u/.fonts"}},
        {"", "/home/u", {"/home/u/.local/share/fonts", "/home/u/.fonts"}},
        {"relative", "/home/u", {"/home/u/.local/share/fonts", "/home/u/.fonts"}},
        {"/xdg/data", nullptr, {"/xdg/data/fonts"}},
        {nullptr, nullptr, {}},
    };
    for (const Case& c : cases) {
        ScopedEnv data("XDG_DATA_HOME", c.data_home);
        ScopedEnv home("HOME", c.home);
        // The system folders lead in every case, and whole lists are compared, so the order of the
        // roots is checked too. An empty or relative XDG_DATA_HOME counts as unset, and without
        // HOME both folders below it drop out.
        std::vector<std::string> want{"/usr/share/fonts", "/usr/local/share/fonts"};
        want.insert(want.end(), c.extra.begin(), c.extra.end());
        std::vector<std::string> got;
        for (const auto& root : font_index_roots())
            got.push_back(root.string());
        EXPECT_EQ(got, want) << (c.data_home ? c.data_home : "unset");
    }
    // Scanned as listed: with XDG_DATA_HOME set, ~/.local/share/fonts is not.
    TempDir dir;
    touch_all(dir / "home" / ".local" / "share" / "fonts", {"LocalShare.ttf"});
    touch_all(dir / "home" / ".fonts", {"DotFonts.ttf"});
    touch_all(dir / "data" / "fonts", {"DataHome.ttf"});
    ScopedEnv home("HOME", (dir / "home").c_str());
    ScopedEnv data("XDG_DATA_HOME", (dir / "data").c_str());
    // Built without roots, the index takes them from the environment, so both variables must be
    // set before the first lookup.
    FontIndex index;
    EXPECT_EQ(found_name(index, "LocalShare"), std::nullopt);
    EXPECT_EQ(found_name(index, "DotFonts"), "DotFonts.ttf");
    EXPECT_EQ(found_name(index, "DataHome"), "DataHome.ttf");
}

TEST(FontIndex, ThreadsBuildTheIndexOnce) {
    TempDir dir;
    touch_all(dir.path(), {"One.ttf", "Two.ttf"});
    FontIndex index({dir.path()});
    std::vector<std::thread> threads;
    std::atomic<int> found{0};
    // No lookup has run yet, so the threads compete to trigger the first build. The loop variable
    // i is captured by value because it changes while they run.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] { found += index.find_font_by_name(i % 2 ? "One" : "Two").has_value(); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(found.load(), 8);
    EXPECT_EQ(index.build_count(), 1u);
}

TEST(FontIndex, RealFoldersAgreeWithFcMatch) {
    ZAND_NEED_FONT(dejavu("DejaVuSans.ttf"));
    if (!command_output("command -v fc-match")) GTEST_SKIP() << "needs fc-match (scripts/install-deps)";
    FontIndex& index = process_font_index();
    for (const char* family : {"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif", "DejaVu Sans Condensed",
                               "DejaVu Serif Condensed", "DejaVu Math TeX Gyre"}) {
        // The format prints the bare path without a line feed, so the output can be compared as it
        // is. The quotes keep a family name with spaces in one argument.
        auto want = command_output(std::string("fc-match --format '%{file}' '") + family + "'");
        ASSERT_TRUE(want) << family;
        EXPECT_EQ(index.find_font_by_name(family), std::filesystem::path(*want)) << family;
    }
    struct Styled {
        bool bold, italic;
        const char* pattern;
    } styles[] = {{true, false, ":bold"}, {false, true, ":italic"}, {true, true, ":bold:italic"}};
    // The flags must come back exactly as requested. For bold italic, a file that is merely bold
    // would fail here, since its italic flag would be false.
    for (const Styled& s : styles) {
        auto want =
            command_output(std::string("fc-match --format '%{file}' 'DejaVu Serif") + s.pattern + "'");
        ASSERT_TRUE(want) << s.pattern;
        auto got = index.find_styled_font("DejaVu Serif", s.bold, s.italic);
        ASSERT_TRUE(got) << s.pattern;
        EXPECT_EQ(*got, (StyledFontMatch{*want, s.bold, s.italic})) << s.pattern;
    }
}
