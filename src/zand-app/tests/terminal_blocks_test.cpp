// Command blocks: moving between commands, folding their output, and running
// the editor's code in the terminal.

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
#include "zand-i18n/format_message.h"
#include "zand-render/font_set.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <chrono>

namespace zand::app {
namespace {

using namespace std::chrono_literals;
using pty::EditorMessage;

// Drives command-block navigation, output folding and running editor code in a terminal, through
// an App on a fake shell, then checks the tab's state and the messages sent to the helper. The
// block tests write records straight into the tab, so their line numbers decide each outcome. The
// run tests start from a text with an anchor and a head and read back the input that was sent.
// Reading the sent messages also empties them, so each check sees only what came since the last
// one.
CommandBlock block(uint32_t id, uint64_t prompt, std::optional<uint64_t> start, std::optional<uint64_t> end) {
    CommandBlock b;
    b.block_id = id;
    b.prompt_line = prompt;
    b.command_line = prompt;
    b.output_start = start;
    b.output_end = end;
    // The exit code comes with the output's end: a block ending at 30 gets 0, while the waiting
    // prompt at 110 gets none.
    b.exit_code = end ? std::optional<uint32_t>(0) : std::nullopt;
    return b;
}

// A window whose one tab holds 100 lines of history under a screen of 24
// rows, and the commands at lines 10, 40 and 70 with finished output; the
// prompt waiting at line 110 has none.
struct Blocks {
    // Declared before `app` so that it is destroyed after it.
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});

    Blocks() {
        test::give_window(shell, app);
        app.editor_font_metrics.zero_width = 8;
        app.fonts.editor_line_height = 17;
        give_terminal_tabs(app, 1);
        connect_fake_helper(app);
        TerminalTab& t = tab();
        t.screen_top = 100;
        t.grid_rows = 24;
        for (size_t i = 0; i < t.rows.size(); ++i) t.rows[i].text = "$";
        t.blocks = {block(1, 10, 11, 30), block(2, 40, 41, 60), block(3, 70, 71, 90), block(4, 110, {}, {})};
    }
    TerminalTab& tab() { return app.terminal.tabs.at(0); }
    // Takes all sent messages, even when it returns at the first match, so a second call reports
    // only later requests.
    bool fetched_rows() {
        for (EditorMessage& m : take_sent(app))
            if (std::holds_alternative<EditorMessage::RowsRequest>(m.value)) return true;
        return false;
    }
};

TEST(TerminalBlocks, PreviousAndNextWalkTheCommandsAndLeaveAtTheBottom) {
    Blocks b;
    // False steps to older commands, true to newer ones. With nothing focused, the first step back
    // lands on block 3 and not on the waiting prompt, block 4.
    b.app.focus_command_block(false);
    EXPECT_EQ(b.tab().focused_block, 3u);
    EXPECT_EQ(viewport_top_line(b.tab()), 70u);
    EXPECT_TRUE(b.fetched_rows()) << "the history now shown is asked for";
    b.app.focus_command_block(false);
    EXPECT_EQ(b.tab().focused_block, 2u);
    EXPECT_EQ(viewport_top_line(b.tab()), 40u);
    b.app.focus_command_block(true);
    EXPECT_EQ(b.tab().focused_block, 3u);
    // Block 3 is the last stop, so one more step clears the focus and returns the view to the live
    // screen.
    b.app.focus_command_block(true);
    EXPECT_FALSE(b.tab().focused_block);
    EXPECT_EQ(b.tab().scroll_back, 0u);

    // The first stays the first; a prompt the helper dropped is no stop.
    b.tab().history_start = 20;
    for (int i = 0; i < 4; ++i) b.app.focus_command_block(false);
    EXPECT_EQ(b.tab().focused_block, 2u);
    // A focused block that went away: previous starts from the last again.
    b.tab().blocks.erase(b.tab().blocks.begin() + 1);
    // The focus still holds id 2, which no block has any more, so the search begins afresh at
    // block 3.
    b.app.focus_command_block(false);
    EXPECT_EQ(b.tab().focused_block, 3u);
    // Full-screen programs have no commands.
    b.tab().modes = pty::mode::ALTERNATE_SCREEN;
    b.app.focus_command_block(false);
    EXPECT_EQ(b.tab().focused_block, 3u);
}

TEST(TerminalBlocks, FoldingTakesTheLatestOutputOrTheOneInView) {
    Blocks b;
    using Ids = std::vector<uint32_t>;
    // At the bottom: the latest finished output, then the one before; the
    // running prompt is passed over.
    b.app.fold_command_output(true);
    EXPECT_EQ(b.tab().folded_blocks, Ids{3});
    b.app.fold_command_output(true);
    EXPECT_EQ(b.tab().folded_blocks, (Ids{3, 2}));
    // Unfolding goes by position in the output, not by the order of folding: of 3 and 2 it opens
    // 3, although 2 was folded last.
    b.app.fold_command_output(false);
    EXPECT_EQ(b.tab().folded_blocks, Ids{2});

    // Scrolled back: the block at the top of the view.
    scroll_line_to(b.tab(), 15, 0);
    ASSERT_GT(b.tab().scroll_back, 0u);
    b.app.fold_command_output(true);
    EXPECT_EQ(b.tab().folded_blocks, (Ids{2, 1}));

    // The focused block wins; one without finished output never folds.
    b.tab().folded_blocks.clear();
    // Block 4 has no output, and the call does not fall back to block 1, which is still in view.
    b.tab().focused_block = 4;
    b.app.fold_command_output(true);
    EXPECT_TRUE(b.tab().folded_blocks.empty());
    b.tab().focused_block = 1;
    b.app.fold_command_output(true);
    EXPECT_EQ(b.tab().folded_blocks, Ids{1});
}

// A window with a document and one live terminal tab.
struct Runner {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});

    // Makes neither a document nor a tab. Each test calls `open`, and those that need a tab
    // beforehand add it themselves.
    Runner() {
        test::give_window(shell, app);
        app.editor_font_metrics.zero_width = 8;
        app.fonts.editor_line_height = 17;
        app.settings.terminal.enabled = true;
        connect_fake_helper(app);
    }
    // Both positions are offsets into `text`. Equal ones make a caret, and the anchor may come
    // after the head, as in a selection made backwards.
    void open(std::string_view text, uint64_t anchor, uint64_t head) {
        editor::Document& doc = test::open_document(app, text);
        doc.primary_anchor = anchor;
        doc.primary_head = head;
    }
};

TEST(TerminalRun, TheSelectionOrTheCaretLineIsTypedIntoTheTerminal) {
    struct Case {
        const char* name;
        std::string_view text;
        uint64_t anchor, head;
        uint32_t modes;
        std::string sent;
    };
    // Line feeds are sent as carriage returns, trailing blank lines are dropped, and one return at
    // the end runs the code. In bracketed mode that return follows the closing bracket, so it is
    // not part of the paste. Offset 4 of the fourth text falls in "pwd", which spans 3 to 6, so
    // only that line goes out.
    const Case cases[] = {
        {"two blank lines at the end go", "make\nmake test\n\n\n", 0, 17, 0, "make\rmake test\r"},
        {"bracketed when the program asks", "a\nb\n", 0, 4, pty::mode::BRACKETED_PASTE, "\x1b[200~a\rb\x1b[201~\r"},
        {"one line is typed as it is", "ls -l", 5, 0, pty::mode::BRACKETED_PASTE, "ls -l\r"},
        {"the caret's line", "ls\npwd\nexit\n", 4, 4, 0, "pwd\r"},
        {"the caret on the last line", "ls\npwd", 6, 6, 0, "pwd\r"},
        {"white space only sends nothing", "ls\n \t\n", 3, 3, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Runner r;
        give_terminal_tabs(r.app, 1);
        r.app.terminal.tabs[0].modes = c.modes;
        r.open(c.text, c.anchor, c.head);
        r.app.focus = Focus::Editor;
        r.app.run_selection_in_terminal();
        EXPECT_EQ(sent_input(r.app), c.sent);
        EXPECT_EQ(r.app.focus, Focus::Editor) << "the keyboard stays in the editor";
        // White space alone must not even bring up the panel.
        EXPECT_EQ(r.app.terminal.visible, !c.sent.empty());
    }
}

TEST(TerminalRun, WithoutATerminalOneOpensAndGetsTheCode) {
    Runner r;
    r.open("make\n", 0, 0);
    r.app.focus = Focus::Editor;
    r.app.relayout();
    // No tab exists yet, so the code has to be kept until one opens.
    r.app.run_selection_in_terminal();
    EXPECT_EQ(r.app.focus, Focus::Editor);
    // The panel slides in; the tab opens once it has room.
    r.shell.clock->advance(1s);
    r.app.relayout();
    ASSERT_EQ(r.app.terminal.tabs.size(), 1u);
    std::vector<EditorMessage> sent = take_sent(r.app);
    std::vector<std::string> inputs;
    bool opened_first = false;
    for (EditorMessage& m : sent) {
        // Stays false if no Open is sent, and also turns false if an Open follows any input.
        if (std::holds_alternative<EditorMessage::Open>(m.value)) opened_first = inputs.empty();
        if (auto* in = std::get_if<EditorMessage::Input>(&m.value)) {
            EXPECT_EQ(in->id, r.app.terminal.tabs[0].id);
            inputs.push_back(in->data);
        }
    }
    EXPECT_TRUE(opened_first);
    EXPECT_EQ(inputs, std::vector<std::string>{"make\r"});
}

TEST(TerminalRun, AnEndedTabRestartsWithTheCode) {
    Runner r;
    give_terminal_tabs(r.app, 1);
    r.app.terminal.tabs[0].exit_status = 0;
    r.open("make\n", 0, 0);
    r.app.run_selection_in_terminal();
    r.shell.clock->advance(1s);
    r.app.relayout();
    ASSERT_EQ(r.app.terminal.tabs.size(), 1u);
    // The tab made by the fixture has id 1, so another id shows that it was replaced and not
    // reused.
    EXPECT_NE(r.app.terminal.tabs[0].id, 1u) << "a new terminal in the old one's place";
    EXPECT_EQ(sent_input(r.app), "make\r");
}

TEST(TerminalRun, NothingRunsWhileTerminalsAreOff) {
    Runner r;
    r.app.settings.terminal.enabled.reset();
    // With a live tab present, the missing input can only come from the setting.
    give_terminal_tabs(r.app, 1);
    r.open("make\n", 0, 0);
    r.app.run_selection_in_terminal();
    EXPECT_EQ(sent_input(r.app), "");
    EXPECT_EQ(r.app.notices.info.text.value_or(""), i18n::format_message_current("terminal-module-disabled"));
}

} // namespace
} // namespace zand::app
