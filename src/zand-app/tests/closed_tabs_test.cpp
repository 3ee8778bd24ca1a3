// Taking tabs out of the window: the active tab that follows, the list of
// closed files (20, newest last, one per file), reopening with the caret,
// the closed tab's fade and collapse with the slides of the tabs after it,
// and what the last tab's close hides. Real files in a temporary folder,
// the fake clock.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/close_request.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/frame/state/tab_strip_state.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-git/change_markers.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

class ClosedTabs : public ::testing::Test {
  protected:
    void SetUp() override {
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        give_window(shell, app);
    }
    fs::path file(const std::string& name, std::string_view bytes) {
        fs::path path = fs::canonical(dir.path()) / name;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    }
    // A tab of the file as it is on disk, its caret at `caret`.
    uint64_t open(const fs::path& path, uint64_t caret = 0) {
        std::ifstream in(path, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        editor::Document& doc = open_document(app, text, path);
        doc.set_selection(caret, caret);
        return doc.id;
    }
    void close(uint64_t id) { app.close_tabs_by_id(std::vector<uint64_t>{id}); }
    std::vector<std::string> closed_names() const {
        std::vector<std::string> names;
        for (const ClosedTab& c : app.closed_tabs)
            names.push_back(c.path.filename().string() + "@" + std::to_string(c.caret));
        return names;
    }
    uint64_t active_id() const { return app.documents.documents[*app.documents.active].id; }

    test_support::TempDir dir;
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
};

TEST_F(ClosedTabs, TheActiveTabBecomesTheOneThatTookItsPlace) {
    struct Case {
        size_t active;
        size_t closed;
        std::optional<size_t> active_after; // an index of the tabs before the close
    };
    const Case cases[] = {
        {3, 3, 2}, // the last: the new last tab
        {1, 1, 2}, // in the middle: its right neighbour
        {2, 0, 2}, // left of the active one: the same document
        {0, 3, 0},
    };
    for (const Case& c : cases) {
        App a = App::create(std::nullopt, BenchRun{}, config::Settings{});
        std::vector<uint64_t> ids;
        for (int i = 0; i < 4; ++i)
            ids.push_back(open_document(a, "x").id);
        a.documents.active = c.active;
        a.close_tabs_by_id(std::vector<uint64_t>{ids[c.closed], 999});
        ASSERT_EQ(a.documents.documents.size(), 3u) << "an id that is not open is skipped";
        EXPECT_EQ(a.documents.documents[*a.documents.active].id, ids[*c.active_after])
            << c.active << c.closed;
    }
}

TEST_F(ClosedTabs, TwentyFilesAreKeptNewestLastAndEachOnce) {
    for (int i = 0; i < 21; ++i)
        close(open(dir.path() / ("f" + std::to_string(i))));
    ASSERT_EQ(app.closed_tabs.size(), 20u);
    EXPECT_EQ(app.closed_tabs.front().path.filename(), "f1") << "the 21st close dropped the oldest";
    EXPECT_EQ(app.closed_tabs.back().path.filename(), "f20");

    // The same file again: one entry, the newest, with its last caret.
    fs::path again = file("again.txt", "hello");
    close(open(again, 1));
    close(open(dir.path() / "other"));
    close(open(again, 4));
    EXPECT_EQ(std::ranges::count(app.closed_tabs, again, &ClosedTab::path), 1);
    EXPECT_EQ(closed_names().back(), "again.txt@4");
    EXPECT_EQ(app.closed_tabs.size(), 20u);

    // Untitled tabs are not remembered.
    close(open_document(app, "scratch").id);
    EXPECT_EQ(closed_names().back(), "again.txt@4");
}

TEST_F(ClosedTabs, ReopeningSkipsDeletedFilesAndPutsTheCaretBackWithinTheText) {
    fs::path a = file("a.txt", "alpha\nbeta\n");
    fs::path b = file("b.txt", "0123456789");
    fs::path gone = file("gone.txt", "x");
    close(open(a, 7));
    close(open(b, 8));
    close(open(gone, 1));
    fs::remove(gone);
    // Shorter now: the caret lands at its end.
    file("b.txt", "0123");

    app.reopen_closed_tab();
    ASSERT_TRUE(app.documents.active);
    const editor::Document* doc = app.active_document();
    ASSERT_TRUE(doc->path);
    EXPECT_EQ(doc->path->filename(), "b.txt");
    EXPECT_EQ(doc->primary().head, 4u);
    EXPECT_EQ(doc->primary().anchor, 4u);

    // A folder where the file was is skipped as well.
    fs::remove(a);
    fs::create_directory(a);
    app.reopen_closed_tab();
    EXPECT_EQ(app.active_document()->path->filename(), "b.txt");
    EXPECT_TRUE(app.closed_tabs.empty());
    EXPECT_EQ(app.notices.info.text, "No closed tabs to reopen");
}

// A reopened tab comes back where it stood, between the same neighbours,
// or at the end when fewer tabs are left; a file that has a tab again is
// only activated there.
TEST_F(ClosedTabs, AReopenedTabComesBackToItsPlaceInTheStrip) {
    std::vector<fs::path> paths;
    std::vector<uint64_t> ids;
    for (const char* name : {"a", "b", "c", "d", "e"}) {
        paths.push_back(file(name, name));
        ids.push_back(open(paths.back()));
    }
    auto names = [&] {
        std::string out;
        for (const editor::Document& doc : app.documents.documents)
            out += doc.path->filename().string();
        return out + "@" + std::to_string(*app.documents.active);
    };
    app.documents.active = 0;
    close(ids[1]);
    close(ids[3]); // "d", at index 2 once "b" went
    EXPECT_EQ(names(), "ace@0");
    app.reopen_closed_tab();
    EXPECT_EQ(names(), "acde@2");
    app.reopen_closed_tab();
    EXPECT_EQ(names(), "abcde@1");

    // Only two tabs left: "e" closed at index 4 comes back last.
    const uint64_t e = app.documents.documents[4].id;
    close(e);
    close(app.documents.documents[1].id);
    close(app.documents.documents[1].id);
    EXPECT_EQ(names(), "ad@1");
    app.reopen_closed_tab(); // "c", closed at index 1
    EXPECT_EQ(names(), "acd@1");
    app.open_path(paths[1]); // "b" appended by hand ...
    app.reopen_closed_tab(); // ... is only activated by the reopen
    EXPECT_EQ(names(), "acdb@3");
    app.reopen_closed_tab();
    EXPECT_EQ(names(), "acdbe@4");
}

TEST_F(ClosedTabs, AClosedTabFadesThenGivesUpItsSlotWhileTheTabsAfterItSlide) {
    struct Case {
        bool kept; // a close-box click held the first slot's width
        float second_slide;
    };
    // Tabs of 100, 80 and 120 px: the second moves from 104 to 0; the third
    // from 188 to 84, or to 104 when the first slot keeps 100 px.
    const Case cases[] = {{false, 104}, {true, 84}};
    for (const Case& c : cases) {
        App a = App::create(std::nullopt, BenchRun{}, config::Settings{});
        give_window(shell, a);
        std::vector<uint64_t> ids;
        for (int i = 0; i < 3; ++i)
            ids.push_back(open_document(a, "x").id);
        a.documents.active = 0;
        a.tab_strip.tab_widths = {100, 80, 120};
        if (c.kept) a.keep_tab_width(0);
        a.close_tabs_by_id(std::vector<uint64_t>{ids[0]});
        ASSERT_EQ(a.tab_strip.closing.size(), 1u);
        const ClosingTab& closing = a.tab_strip.closing[0];
        EXPECT_EQ(closing.x, 0);
        EXPECT_EQ(closing.width, 100);
        EXPECT_TRUE(closing.was_active);
        EXPECT_EQ(a.tab_strip.tab_widths, (std::vector<float>{80, 120}));
        auto slide = [&](uint64_t id) {
            for (const TabSlide& s : a.tab_strip.slides)
                if (s.tab == id) return s.offset(shell::monotonic_now());
            return 0.0f;
        };
        EXPECT_FLOAT_EQ(slide(ids[1]), 104);
        EXPECT_FLOAT_EQ(slide(ids[2]), c.second_slide);
        // The slides wait for the 70 ms fade, then ease out over 150 ms.
        shell.clock->advance(70ms);
        EXPECT_FLOAT_EQ(slide(ids[1]), 104);
        EXPECT_EQ(closing.fade.progress(shell::monotonic_now()), 1);
        shell.clock->advance(75ms);
        EXPECT_FLOAT_EQ(slide(ids[1]), 13);
        shell.clock->advance(75ms);
        a.expire_timed_states(shell::monotonic_now());
        EXPECT_TRUE(a.tab_strip.closing.empty()) << "gone 220 ms after the close";
        EXPECT_TRUE(a.tab_strip.slides.empty());
    }
    // Without a native window tabs go without a trace.
    App bare = App::create(std::nullopt, BenchRun{}, config::Settings{});
    open_document(bare, "x");
    open_document(bare, "y");
    bare.tab_strip.tab_widths = {100, 100};
    bare.close_tabs_by_id(std::vector<uint64_t>{bare.documents.documents[0].id});
    EXPECT_TRUE(bare.tab_strip.closing.empty());
    EXPECT_TRUE(bare.tab_strip.slides.empty());
}

TEST_F(ClosedTabs, TheLastTabsCloseHidesTheFindBarAndFreesItsFocus) {
    const uint64_t a = open_document(app, "a").id, b = open_document(app, "b").id;
    app.find_bar_visible = true;
    app.replace_visible = true;
    app.focus = Focus::ReplaceField;
    app.find.current = 3;
    close(a);
    EXPECT_TRUE(app.find_bar_visible);
    EXPECT_EQ(app.focus, Focus::ReplaceField);
    EXPECT_FALSE(app.find.current) << "the match position is cleared with every close";
    close(b);
    EXPECT_FALSE(app.find_bar_visible);
    EXPECT_FALSE(app.replace_visible);
    EXPECT_EQ(app.focus, Focus::Editor);
    EXPECT_FALSE(app.documents.active);
}

TEST_F(ClosedTabs, ChangeMarksGoWithTheTabAndTheHeadTextWithTheLastTabOfItsFile) {
    fs::path p = file("p.txt", "p");
    const uint64_t first = open(p), second = open(p);
    git::ChangeMarkerState& markers = app.change_markers;
    markers.hunks[first];
    markers.diff_jobs[first] = 1;
    markers.popup = git::ChangePopup{0, 1, first, 0};
    markers.head_texts[p.string()] = std::make_shared<const std::string>("p");
    close(first);
    EXPECT_FALSE(markers.hunks.contains(first));
    EXPECT_FALSE(markers.diff_jobs.contains(first));
    EXPECT_FALSE(markers.popup);
    EXPECT_TRUE(markers.head_texts.contains(p.string())) << "another tab shows the file";
    close(second);
    EXPECT_FALSE(markers.head_texts.contains(p.string()));
}

} // namespace
