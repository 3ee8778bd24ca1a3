// Comparing two files in a window on real files (the comparison tab, its
// reuse and first row, the messages of sides that can't be compared), a
// moved path followed by every window, and the window's small measures.

#include "zand-app/app/app.h"
#include "zand-app/app/app_host.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/git/change_popup_view.h"
#include "zand-app/kit/themes.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-app/workspace/compare/file_comparison.h"
#include "zand-app/workspace/window_helpers.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-platform/utf8.h"
#include "zand-workspace/file_tree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

using namespace zand;
using namespace zand::app;
namespace fs = std::filesystem;

namespace {

void write(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Lines "line 0" to "line <count - 1>", the listed ones changed.
std::string numbered(size_t count, const std::vector<size_t>& changed = {}) {
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += (std::find(changed.begin(), changed.end(), i) != changed.end() ? "changed " : "line ") +
               std::to_string(i) + "\n";
    return out;
}

// A window showing a real folder; no loop.
struct Compare : ::testing::Test {
    test_support::TempDir temp;
    fs::path root = fs::canonical(temp.path());
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});

    void SetUp() override {
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        app.folder = root;
        test::give_window(shell, app);
    }
    std::string notice() const { return app.notices.info.text.value_or(""); }
    const editor::Document& active() { return *app.active_document(); }
};

} // namespace

TEST_F(Compare, TheSamePairReusesItsTabAndOpensThreeRowsAboveTheFirstChange) {
    write(root / "a.txt", numbered(200));
    // Changes every 5 lines keep the unchanged runs short and the view tall.
    auto dense = [](size_t first) {
        std::vector<size_t> changed{first};
        for (size_t line = 10; line < 200; line += 5)
            changed.push_back(line);
        return changed;
    };
    write(root / "b.txt", numbered(200, dense(10)));
    test::open_document(app, "other tab");
    test::open_document(app, numbered(200), root / "b.txt");
    app.focus = Focus::FileTree;

    app.compare_files(root / "a.txt", root / "b.txt");
    ASSERT_EQ(app.documents.documents.size(), 3u);
    EXPECT_EQ(app.documents.active, std::optional<size_t>(2));
    EXPECT_EQ(active().display_name(), "a.txt \u2194 b.txt");
    EXPECT_EQ(app.focus, Focus::Editor);
    ASSERT_TRUE(active().diff_tab);
    const editor::DiffView& shown = active().diff_tab->view;
    // Titled inside the folder; coloured as the right file.
    EXPECT_EQ(shown.left.title, "a.txt");
    EXPECT_EQ(shown.right.title, "b.txt");
    EXPECT_EQ(shown.right.language, &syntax::language_for_file_name("b.txt"));
    EXPECT_EQ(shown.hunks.size(), 38u);
    EXPECT_EQ(shown.left.path, std::optional<fs::path>(root / "a.txt"));
    // The right side follows no document, though b.txt is open (with
    // other text).
    EXPECT_FALSE(shown.right.path);
    EXPECT_EQ(shown.right.text.to_string(), numbered(200, dense(10)));
    // Lines 0-5 fold into one row, 4 lines of context: the change is row 5.
    EXPECT_EQ(active().scroll_y, 2.0f);

    // Compared again after a change, from another tab: the same tab at its
    // place, 3 rows above the new first change, or at the top.
    test::open_document(app, "a third tab");
    for (auto [changed, scroll] : {std::pair<size_t, float>{4, 1}, {1, 0}}) {
        write(root / "b.txt", numbered(200, dense(changed)));
        app.compare_files(root / "a.txt", root / "b.txt");
        ASSERT_EQ(app.documents.documents.size(), 4u);
        EXPECT_EQ(app.documents.active, std::optional<size_t>(2));
        EXPECT_EQ(active().scroll_y, scroll);
        EXPECT_EQ(active().diff_tab->view.hunks.front().old_start, changed);
    }
}

TEST_F(Compare, IdenticalFilesOpenNoTabAndSayWhy) {
    write(root / "a.txt", "same\n");
    write(root / "copy.txt", "same\n");
    app.compare_files(root / "a.txt", root / "copy.txt");
    EXPECT_TRUE(app.documents.documents.empty());
    EXPECT_EQ(notice(), "\u201ca.txt\u201d and \u201ccopy.txt\u201d are identical");
}

TEST_F(Compare, ASideThatCannotBeComparedStopsWithTheLeftMessageFirst) {
    write(root / "text.txt", "text\n");
    write(root / "bin.dat", std::string("x\0y", 3));
    struct Case {
        const char* left;
        const char* right;
        std::string notice;
    };
    const Case cases[] = {
        {"missing.txt", "bin.dat", "Couldn\u2019t read \u201cmissing.txt\u201d: No such file or directory"},
        {"text.txt", "bin.dat", "\u201cbin.dat\u201d is a binary file and can\u2019t be compared"},
        {"bin.dat", "missing.txt", "\u201cbin.dat\u201d is a binary file and can\u2019t be compared"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.left) + " " + c.right);
        app.compare_files(root / c.left, root / c.right);
        EXPECT_EQ(notice(), c.notice);
        EXPECT_TRUE(app.documents.documents.empty());
    }
}

TEST_F(Compare, SidesAreReadUpToTheLimitAndDecoded) {
    const std::string nul_late = std::string(BINARY_PROBE_BYTES, 'a') + std::string(1, '\0');
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::string> text; // none: refused with `message`
        std::string message;
    };
    const Case cases[] = {
        {"exactly 16 MiB", std::string(MAX_COMPARED_BYTES, 'a'), std::string(MAX_COMPARED_BYTES, 'a'), ""},
        {"one byte more", std::string(MAX_COMPARED_BYTES + 1, 'a'), std::nullopt,
         "\u201cside\u201d is too large to compare"},
        // UTF-16 is text whatever its NUL bytes.
        {"UTF-16 LE", std::string("\xFF\xFE" "a\0\n\0", 6), "a\n", ""},
        {"UTF-16 BE", std::string("\xFE\xFF\0b\0\n", 6), "b\n", ""},
        {"a NUL at byte 8192 is not looked at", nul_late, nul_late, ""},
        {"a NUL at byte 8191", std::string(BINARY_PROBE_BYTES - 1, 'a') + std::string(1, '\0'), std::nullopt,
         "\u201cside\u201d is a binary file and can\u2019t be compared"},
        {"Latin-1 detected", "caf\xE9 cr\xE8me br\xFBl\xE9" "e au four, d\xE9j\xE0 vu\n", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(root / "side", c.bytes);
        std::expected<std::string, std::string> read = read_compare_text(root / "side");
        if (c.text) {
            ASSERT_TRUE(read) << read.error();
            EXPECT_EQ(read->size(), c.text->size());
            EXPECT_TRUE(*read == *c.text);
        } else if (!c.message.empty()) {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error(), c.message);
        } else {
            // Decoded, never handed on as invalid UTF-8.
            ASSERT_TRUE(read);
            EXPECT_EQ(platform::utf8_valid_up_to(*read), read->size()) << *read;
            EXPECT_TRUE(read->starts_with("caf")) << *read;
        }
    }
    // A folder is a side that can't be read.
    std::expected<std::string, std::string> folder = read_compare_text(root);
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error(), "Couldn\u2019t read \u201c" + root.filename().string() + "\u201d: Is a directory");
}

TEST(CompareNames, DisplayNameIsTheLastNormalComponentElseThePath) {
    EXPECT_EQ(compare_display_name("/p/a.txt"), "a.txt");
    EXPECT_EQ(compare_display_name("/p/.."), "/p/..");
    EXPECT_EQ(compare_display_name("/"), "/");
}

TEST(DiffTwoTexts, EachOldLineGetsTheCharsThatChanged) {
    using Lines = std::vector<std::vector<std::pair<uint64_t, uint64_t>>>;
    struct Case {
        const char* name;
        std::string_view old_text, new_text;
        Lines expected;
    };
    const Case cases[] = {
        {"a renamed word marks only that word", "call(foo, bar);\nend\n", "call(foo, baz);\nend\n",
         {{{10, 13}}, {}}},
        {"columns count chars, not bytes", "\u00e9t\u00e9 old\n", "\u00e9t\u00e9 new\n", {{{4, 7}}}},
        {"a widened space marks only the blank run", "a b\n", "a   b\n", {{{1, 2}}}},
        {"a pure deletion is not compared inside", "a\nb\nc\n", "a\nc\n", {{}, {}, {}}},
        {"nothing changed", "a\nb\n", "a\nb\n", {{}, {}}},
        {"no old lines", "", "new\n", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(diff_two_texts(c.old_text, c.new_text), c.expected) << c.name;
}

// ---- Helpers other parts of the window ask for.

TEST(WindowHelpers, AlertColoursFollowTheThemesDarkness) {
    // Every theme of both lists passes its own darkness.
    for (std::span<const ThemeEntry> themes : {dark_themes(), light_themes()})
        for (const ThemeEntry& entry : themes) {
            SCOPED_TRACE(entry.name);
            const bool dark = entry.theme.dark != 0;
            EXPECT_EQ(render::pack_color(markdown_alert_color(dark, 0)), dark ? 0xFF4493F8u : 0xFF0969DAu);
        }
    EXPECT_EQ(markdown_alert_color(true, 0), (render::Color{68 / 255.0f, 147 / 255.0f, 248 / 255.0f, 1}));
    // The last kind of each table.
    EXPECT_EQ(render::pack_color(markdown_alert_color(true, 4)), 0xFFF85149u);
    EXPECT_EQ(render::pack_color(markdown_alert_color(false, 4)), 0xFFD1242Fu);
}

TEST(WindowHelpers, LayoutRectsChangeOnAnyValueOrNaN) {
    LayoutRects same;
    same.current = same.previous = {1, 2, 3, 4, 5, 6};
    EXPECT_FALSE(layout_rects_changed(same));
    for (size_t i = 0; i < LayoutRects::COUNT; ++i) {
        LayoutRects moved = same;
        moved.current[i] += 0.5f;
        EXPECT_TRUE(layout_rects_changed(moved)) << i;
    }
    LayoutRects nan = same;
    nan.current[2] = nan.previous[2] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(layout_rects_changed(nan));
}

TEST(WindowHelpers, CursorCountCountsCarets) {
    editor::Document doc = editor::Document::new_document(1, platform::Rope("ab\ncd\n"));
    EXPECT_EQ(cursor_count(doc), 1u);
    const core::Selection two[] = {{0, 1}, {4, 4}};
    doc.set_selections(two, 0);
    EXPECT_EQ(cursor_count(doc), 2u);
}

// ---- A moved path followed by every window.

TEST(PathMove, EveryWindowFollowsAMoveAndListsItsFolderAgain) {
    i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
    test_support::TempDir temp;
    const fs::path root = fs::canonical(temp.path());
    for (const char* folder : {"one", "two"})
        fs::create_directory(root / folder);
    write(root / "one" / "a.txt", "a\n");
    shell::FakeShell shell;
    std::ostringstream diagnostics;
    AppHost host(shell.proxy(), {}, diagnostics);
    for (uint32_t id : {1u, 2u}) {
        App app = App::create(std::nullopt, BenchRun{}, {});
        const fs::path folder = root / (id == 1 ? "one" : "two");
        app.folder = folder;
        app.file_tree = *workspace::FileTree::create(folder.string());
        test::open_document(app, "a\n", root / "one" / "a.txt");
        register_window(host, id, std::move(app));
    }
    // Window 1 moved its file into window 2's folder.
    fs::rename(root / "one" / "a.txt", root / "two" / "a.txt");
    host.shared->requests.borrow_mut()->push_back(PathMovedRequest{root / "one" / "a.txt", root / "two" / "a.txt"});
    for (App& app : host.windows)
        app.needs_redraw = false;
    host.after_event(shell);
    for (App& app : host.windows) {
        SCOPED_TRACE(app.window_id);
        EXPECT_EQ(app.documents.documents[0].path, std::optional<fs::path>(root / "two" / "a.txt"));
        EXPECT_TRUE(app.needs_redraw);
    }
    EXPECT_TRUE(host.windows[0].file_tree->rows.empty()) << "gone from the first folder";
    ASSERT_EQ(host.windows[1].file_tree->rows.size(), 1u) << "listed in the second";
    EXPECT_EQ(host.windows[1].file_tree->rows[0].path(), (root / "two" / "a.txt").string());
    EXPECT_TRUE(host.shared->requests.borrow()->empty());
}
