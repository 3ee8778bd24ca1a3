// Going through the file locations that the last failed command printed,
// on a fake helper: the scan, its fetches, the notices, and opening a
// location with Enter.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/terminal/row_store.h"
#include "zand-app/terminal/state/terminal_ops.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/tests/terminal_fixture.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-config/settings.h"
#include "zand-editor/document.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zand::app {
namespace {

namespace fs = std::filesystem;
using HM = pty::HelperMessage;
using EM = pty::EditorMessage;

// One tab of 24 screen rows from line 0 on a fake helper, and a folder with
// main.c, a.c, b.c and c.c.
struct Errors {
    test_support::TempDir dir;
    // Resolved first, because a temporary folder may be reached through a symbolic link and the
    // tests compare whole paths.
    fs::path root = fs::canonical(dir.path());
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});

    Errors() {
        // The tests compare notices with English text, so the language must be fixed.
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        test::give_window(shell, app);
        give_terminal_tabs(app, 1);
        connect_fake_helper(app);
        // Four lines are enough even for "main.c:10", since a location counts when its file
        // exists, however short that file is.
        for (const char* name : {"main.c", "a.c", "b.c", "c.c"})
            std::ofstream(root / name) << "one\ntwo\nthree\nfour five six\n";
    }
    TerminalTab& tab() { return app.terminal.tabs[0]; }
    // A block that failed with output on lines [start, end), run in `root`.
    void failed_block(uint32_t id, uint64_t start, uint64_t end, uint32_t code = 1) {
        // The prompt and the command share the line before the output, so `start` must be at least
        // 1 or the unsigned subtraction wraps. The folder at the end is what relative names such
        // as "a.c" are resolved against.
        tab().blocks.push_back({id, start - 1, start - 1, start, end, code, 10, "make", root.string()});
    }
    std::string notice() const { return app.notices.info.text.value_or(""); }
};

TEST(TerminalErrorNav, LocationsAreDistinctExistingFilesInOrder) {
    Errors e;
    e.failed_block(1, 1, 8);
    e.tab().rows[1].text = "main.c:10:5: error: x";
    e.tab().rows[2].text = "main.c:10:9: note: same line";
    e.tab().rows[3].text = "gone.c:3:1: error";
    e.tab().rows[4].text = e.root.string() + "/./main.c:10: again";
    e.tab().rows[5].text = "main.c:2:3: warning";
    e.tab().rows[9].text = "a.c:1:1 after the output";
    // The whole output is on the screen, so nothing has to be fetched and the scan finishes within
    // this call.
    e.app.goto_failed_command(true);
    ASSERT_TRUE(e.app.terminal.error_scan);
    const ErrorLocationScan& scan = *e.app.terminal.error_scan;
    ASSERT_EQ(scan.locations.size(), 2u);
    EXPECT_EQ(scan.locations[0].path, (e.root / "main.c").string());
    EXPECT_EQ(scan.locations[0].line, 9u);
    EXPECT_EQ(scan.locations[0].column, 4u);
    EXPECT_EQ(scan.locations[1].line, 1u);
    EXPECT_EQ(e.notice(), "Error 1/2: ↩ Open");
    // The selection's end is exclusive: "main.c:10:5" has 11 characters, in columns 0 to 10.
    EXPECT_EQ(e.tab().selection, (TerminalSelection{1, 0, 1, 11, TerminalSelectionMode::Character}));

    // Enter on the shown location opens it at its line and column.
    e.app.encode_terminal_key({shell::KeyEvent::Kind::Named, shell::NamedKey::Enter, ""});
    const editor::Document* doc = e.app.active_document();
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->path, e.root / "main.c");
    EXPECT_EQ(e.app.focus, Focus::Editor);
    // Enter was used up by opening the file and must not reach the shell as well.
    EXPECT_EQ(take_sent(e.app).size(), 0u);
}

TEST(TerminalErrorNav, NoFailureOrNoFileIsTold) {
    Errors e;
    e.app.goto_failed_command(true);
    EXPECT_EQ(e.notice(), "No failed commands");
    // A failed command still running, and one that printed nothing, are
    // passed over.
    e.tab().blocks.push_back({1, 0, 0, 1, std::nullopt, 1, std::nullopt, "make", ""});
    // Equal start and end make an empty output.
    e.failed_block(2, 3, 3);
    // Cleared so that the next check cannot pass on the earlier notice.
    e.app.notices.info.text.reset();
    e.app.goto_failed_command(true);
    EXPECT_EQ(e.notice(), "No failed commands");

    e.failed_block(3, 5, 7);
    e.tab().rows[5].text = "nowhere.c:3:1: error";
    e.app.goto_failed_command(true);
    EXPECT_EQ(e.notice(), "No file locations found in the last failed command’s output");
    // A scan that finds nothing is not kept, so no later key press is taken for it.
    EXPECT_FALSE(e.app.terminal.error_scan);
}

TEST(TerminalErrorNav, NextAndPreviousWrapAround) {
    Errors e;
    e.failed_block(1, 1, 4);
    // One row can hold several locations, and the next row uses the form with line and column in
    // parentheses.
    e.tab().rows[1].text = "a.c:1:1 b.c:2:1";
    e.tab().rows[2].text = "c.c(3,2): error";
    // Four steps over three locations: the last one wraps to the first.
    for (std::string_view expected : {"Error 1/3: ↩ Open", "Error 2/3: ↩ Open", "Error 3/3: ↩ Open", "Error 1/3: ↩ Open"}) {
        e.app.goto_failed_command(true);
        EXPECT_EQ(e.notice(), expected);
    }
    EXPECT_EQ(e.tab().selection, (TerminalSelection{1, 0, 1, 7, TerminalSelectionMode::Character}));
    // Any other key drops the scan; previous then starts at the last.
    e.app.encode_terminal_key({shell::KeyEvent::Kind::Named, shell::NamedKey::ArrowLeft, ""});
    EXPECT_FALSE(e.app.terminal.error_scan);
    e.app.goto_failed_command(false);
    EXPECT_EQ(e.notice(), "Error 3/3: ↩ Open");
    // A fresh scan going backwards begins at the last location, "c.c(3,2)", which is 8 characters
    // long.
    EXPECT_EQ(e.tab().selection, (TerminalSelection{2, 0, 2, 8, TerminalSelectionMode::Character}));
}

TEST(TerminalErrorNav, AFullScreenProgramGetsF8) {
    Errors e;
    e.failed_block(1, 1, 4);
    e.tab().modes = pty::mode::ALTERNATE_SCREEN;
    e.app.goto_failed_command(true);
    // The usual terminal codes for F8 and, with modifier 2, Shift+F8. The program gets the key
    // although a failed block exists.
    EXPECT_EQ(sent_input(e.app), "\x1b[19~");
    e.app.goto_failed_command(false);
    EXPECT_EQ(sent_input(e.app), "\x1b[19;2~");
    EXPECT_FALSE(e.app.terminal.error_scan);
}

TEST(TerminalErrorNav, LongOutputIsFetchedInBatchesAndScannedOnce) {
    Errors e;
    // Output from line 1 to 15,010: 15,000 history lines and ten on screen.
    e.tab().history_start = 0;
    e.tab().screen_top = 15'001;
    e.failed_block(1, 1, 15'011);
    e.tab().rows[3].text = "b.c:4:6: on screen";
    e.app.goto_failed_command(true);
    std::vector<EM::RowsRequest> requests;
    for (EM& m : take_sent(e.app))
        if (auto* r = std::get_if<EM::RowsRequest>(&m.value)) requests.push_back(*r);
    // One request covers at most 10,000 lines and its end is exclusive, so the second begins where
    // the first ends. It stops at 15,001, because the screen's rows are already here.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].first_line, 1u);
    EXPECT_EQ(requests[0].end_line, 10'001u);
    EXPECT_EQ(requests[1].first_line, 10'001u);
    EXPECT_EQ(requests[1].end_line, 15'001u);

    auto rows = [](uint64_t first, uint64_t end) {
        std::vector<pty::WireRow> out(end - first);
        for (uint64_t line = first; line < end; ++line)
            if (line == 12'345) out[line - first].text = "a.c:3:2: in history";
        return out;
    };
    // The second request's answer comes in two parts; nothing is scanned
    // before its last part.
    e.app.goto_failed_command(true); // still scanning: nothing happens
    EXPECT_TRUE(take_sent(e.app).empty());
    deliver(e.app, {HM::Rows{1, requests[0].token, 1, rows(1, 10'001), false}});
    deliver(e.app, {HM::Rows{1, requests[1].token, 10'001, rows(10'001, 12'000), true}});
    ASSERT_TRUE(e.app.terminal.error_scan);
    EXPECT_FALSE(e.app.terminal.error_scan->done);
    deliver(e.app, {HM::Rows{1, requests[1].token, 12'000, rows(12'000, 15'001), false}});
    ASSERT_TRUE(e.app.terminal.error_scan);
    const ErrorLocationScan& scan = *e.app.terminal.error_scan;
    ASSERT_TRUE(scan.done);
    ASSERT_EQ(scan.locations.size(), 2u);
    // History comes before the screen, whichever part was available first.
    EXPECT_EQ(scan.locations[0].start_line, 12'345u);
    EXPECT_EQ(scan.locations[1].start_line, 15'004u);
    EXPECT_EQ(e.notice(), "Error 1/2: ↩ Open");
}

TEST(TerminalErrorNav, AnAnswerForADroppedScanIsIgnored) {
    Errors e;
    e.failed_block(1, 1, 3);
    e.tab().rows[1].text = "a.c:1:1";
    e.app.goto_failed_command(true);
    ASSERT_TRUE(e.app.terminal.error_scan && e.app.terminal.error_scan->done);
    // A copy, since a late answer could change the scan's own list.
    const std::vector<ErrorLocation> before = e.app.terminal.error_scan->locations;
    // This scan is already done, so even its own check number must change nothing. The next number
    // belongs to no scan.
    e.app.finish_error_scan(e.app.terminal.error_checks, {0});
    e.app.finish_error_scan(e.app.terminal.error_checks + 1, {0});
    ASSERT_TRUE(e.app.terminal.error_scan);
    EXPECT_EQ(e.app.terminal.error_scan->locations.size(), before.size());
}

} // namespace
} // namespace zand::app
