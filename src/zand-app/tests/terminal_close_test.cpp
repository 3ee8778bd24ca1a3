// Asking before closing ends programs running in terminals: which programs
// count, the tab's question, and the question of a window or folder close.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/close_request.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/terminal/state/terminal_ops.h"
#include "zand-app/terminal/internal.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/tests/terminal_fixture.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-config/settings.h"
#include "zand-i18n/format_message.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

namespace zand::app {
namespace {

// Checks when closing a terminal tab, a window or a folder must first ask about running programs.
// The tests set a tab's foreground process or last block by hand, request a close, and then look
// at the dialog, the pending close and the tabs that remain. Answer 0 confirms and answer 1
// cancels. A block with an output start but no end counts as running, which is what this helper
// builds; adding an end makes it finished.
CommandBlock running(std::string command) {
    CommandBlock block;
    block.block_id = 1;
    block.output_start = 5;
    block.command = std::move(command);
    return block;
}

TEST(TerminalClose, WhichProgramClosingWouldEnd) {
    struct Case {
        const char* name;
        std::string foreground;
        std::optional<CommandBlock> last_block;
        bool exited;
        std::optional<std::string> program;
    };
    CommandBlock finished = running("make");
    finished.output_end = 9;
    // An ended tab has no program, whatever its block says. Otherwise a running command's trimmed
    // text wins, so "  npm test \t" gives "npm test". If that text is blank, the process name is
    // used unchanged, even "-bash". With no running command, the process name counts unless it is
    // empty, a lone hyphen or a shell, with or without the login hyphen.
    const Case cases[] = {
        {"a login shell", "-bash", {}, false, {}},
        {"a shell", "bash", {}, false, {}},
        {"every shell", "tcsh", {}, false, {}},
        {"a lone hyphen", "-", {}, false, {}},
        {"nothing known", "", {}, false, {}},
        {"a program", "python3", {}, false, "python3"},
        {"a running command's text first", "node", running("  npm test \t"), false, "npm test"},
        {"a blank command: the process as received", "-bash", running(" \t "), false, "-bash"},
        {"a finished command is no program", "bash", finished, false, {}},
        {"an ended tab has none", "python3", running("sleep 9"), true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A bare tab is enough, since the name depends only on its process, its blocks and its
        // exit status.
        TerminalTab tab;
        tab.foreground = c.foreground;
        if (c.last_block) tab.blocks.push_back(*c.last_block);
        if (c.exited) tab.exit_status = 0;
        EXPECT_EQ(foreground_program_name(tab), c.program);
    }
}

// A window (with a native one unless told) with tabs running `programs`.
struct Close {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});

    // Without a window there is nowhere to show a question, which the setting's test relies on.
    explicit Close(std::vector<std::string> programs, bool window = true) {
        if (window) test::give_window(shell, app);
        give_terminal_tabs(app, programs.size());
        for (size_t i = 0; i < programs.size(); ++i) app.terminal.tabs[i].foreground = programs[i];
    }
    // An empty title means that no dialog is open.
    std::string title() const { return app.dialog ? app.dialog->title : ""; }
    std::string notice() const { return app.notices.info.text.value_or(""); }
};

// Only the kind matters here; the other two fields stay empty.
CloseRequest close(CloseKind kind) { return {kind, {}, std::nullopt}; }

std::string message(std::string_view id, i18n::MessageArgs args = {}) {
    return i18n::format_message_current(id, args);
}

TEST(TerminalClose, ATabWithAProgramAsksAndTheAnswerClosesThatTab) {
    Close c({"python3", "bash", "top"});
    // A shell at its prompt closes at once.
    c.app.confirm_close_terminal_tab(1);
    EXPECT_EQ(c.app.terminal.tabs.size(), 2u);
    EXPECT_FALSE(c.app.dialog);
    // Index 7 is past the two remaining tabs, so the call does nothing.
    c.app.confirm_close_terminal_tab(7);
    EXPECT_EQ(c.app.terminal.tabs.size(), 2u);

    c.app.confirm_close_terminal_tab(0);
    EXPECT_EQ(c.title(), message("terminal-close-confirm", i18n::MessageArgs().set("name", "python3")));
    ASSERT_TRUE(c.app.dialog);
    EXPECT_EQ(c.app.dialog->buttons.at(0).label, message("common-close"));
    EXPECT_EQ(c.app.dialog->buttons.at(1).label, message("common-cancel"));
    // Another question while this one is open: refused.
    c.app.confirm_close_terminal_tab(1);
    EXPECT_EQ(c.notice(), message("common-close-dialog-first"));
    EXPECT_EQ(c.app.terminal.tabs.size(), 2u);
    // The asked-about tab went meanwhile: the one now first stays.
    close_terminal_tab(c.app, 0);
    // "top" now has index 0, where "python3" was when the question opened. The answer is tied to
    // the tab asked about and not to its position, so "top" survives.
    c.app.answer_dialog(0);
    ASSERT_EQ(c.app.terminal.tabs.size(), 1u);
    EXPECT_EQ(c.app.terminal.tabs[0].foreground, "top");

    c.app.confirm_close_terminal_tab();
    c.app.answer_dialog(1);
    EXPECT_EQ(c.app.terminal.tabs.size(), 1u) << "cancelled";
    // Cancelling leaves no lasting consent: the same tab asks again before it closes.
    c.app.confirm_close_terminal_tab();
    c.app.answer_dialog(0);
    EXPECT_TRUE(c.app.terminal.tabs.empty());
}

TEST(TerminalClose, TheSettingAndAMissingWindowCloseAtOnce) {
    for (bool window : {true, false}) {
        for (std::optional<bool> confirm : {std::optional<bool>(false), std::optional<bool>(), std::optional(true)}) {
            SCOPED_TRACE(testing::Message() << "window " << window << " confirmClose " << confirm.value_or(2));
            Close c({"vim", "less"}, window);
            c.app.settings.terminal.confirm_close = confirm;
            // An empty optional compares unequal to false, so an unset setting asks just as true
            // does.
            bool asks = window && confirm != false;
            // A true result tells the caller to hold the close back; false lets it go on.
            EXPECT_EQ(confirm_close_folder_terminals(c.app, close(CloseKind::CloseFolder)), asks);
            EXPECT_EQ(c.app.pending_close.terminal_programs_answer.has_value(), asks);
            // The pending close and its dialog are both cleared, because a dialog left open would
            // make the next question be refused.
            c.app.pending_close = {};
            c.app.dialog.reset();
            c.app.confirm_close_terminal_tab(0);
            // When asked, both tabs stay until an answer comes; otherwise "vim" closes at once and
            // leaves one.
            EXPECT_EQ(c.app.terminal.tabs.size(), asks ? 2u : 1u);
        }
    }
}

TEST(TerminalClose, AWindowOrFolderCloseNamesItsProgramsByKind) {
    struct Case {
        CloseKind kind;
        std::string_view one, many, detail, button;
    };
    const Case cases[] = {
        {CloseKind::LastWindow, "terminal-quit-confirm-one", "terminal-quit-confirm-many",
         "terminal-quit-confirm-detail", "cmd-quit"},
        {CloseKind::WindowWhileOthersStay, "terminal-close-window-confirm-one", "terminal-close-window-confirm-many",
         "terminal-close-window-confirm-detail", "cmd-close-window"},
        {CloseKind::SwitchFolder, "terminal-switch-folder-confirm-one", "terminal-switch-folder-confirm-many",
         "terminal-switch-folder-confirm-detail", "terminal-switch-folder-confirm-button"},
        {CloseKind::CloseFolder, "terminal-close-folder-confirm-one", "terminal-close-folder-confirm-many",
         "terminal-close-folder-confirm-detail", "cmd-close-folder"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.kind));
        // A shell at its prompt does not count.
        Close two({"cargo", "-zsh", "htop"});
        EXPECT_TRUE(confirm_close_folder_terminals(two.app, close(k.kind)));
        // Two of the three tabs count, as "-zsh" is a login shell. The cast passes the count as a
        // signed 64-bit number.
        EXPECT_EQ(two.title(), message(k.many, i18n::MessageArgs().set("count", int64_t(2))));
        ASSERT_TRUE(two.app.dialog);
        EXPECT_EQ(two.app.dialog->detail, message(k.detail));
        EXPECT_EQ(two.app.dialog->buttons.at(0).label, message(k.button));
        EXPECT_EQ(two.app.dialog->buttons.at(1).label, message("common-cancel"));
        ASSERT_TRUE(two.app.pending_close.terminal_programs_answer);
        // The kind is kept with the pending close, so that the answer can carry out the close that
        // was asked for.
        EXPECT_EQ(two.app.pending_close.terminal_programs_answer->kind, k.kind);

        Close one({"bash", "cargo"});
        EXPECT_TRUE(confirm_close_folder_terminals(one.app, close(k.kind)));
        // A single program is named in the title, where several are only counted.
        EXPECT_EQ(one.title(), message(k.one, i18n::MessageArgs().set("name", "cargo")));
    }
    // Only shells: nothing to ask.
    Close shells({"bash", "-fish"});
    EXPECT_FALSE(confirm_close_folder_terminals(shells.app, close(CloseKind::LastWindow)));
    EXPECT_FALSE(shells.app.dialog);
}

TEST(TerminalClose, ASecondCloseWhileAskingIsDroppedAndAnOpenDialogRefuses) {
    Close c({"make"});
    // This is the app's only window, so the request is recorded as closing the last one.
    c.app.request_window_close();
    const std::string asked = c.title();
    ASSERT_FALSE(asked.empty());
    // The folder close is held back, yet it replaces neither the question shown nor the recorded
    // kind. Otherwise the user would confirm a different close from the one they read about.
    EXPECT_TRUE(confirm_close_folder_terminals(c.app, close(CloseKind::CloseFolder)));
    c.app.request_window_close();
    EXPECT_EQ(c.title(), asked);
    ASSERT_TRUE(c.app.pending_close.terminal_programs_answer);
    EXPECT_EQ(c.app.pending_close.terminal_programs_answer->kind, CloseKind::LastWindow);
    c.app.answer_dialog(1);
    EXPECT_FALSE(c.app.pending_close.terminal_programs_answer) << "cancel drops the close";

    // Another dialog open: the close waits and says why.
    ConfirmDialog other;
    other.title = "other";
    ASSERT_TRUE(c.app.open_dialog(std::move(other)));
    // The result is true again, so nothing closes behind the other dialog. No pending answer is
    // recorded, so replying to "other" cannot be taken as consent to end programs.
    EXPECT_TRUE(confirm_close_folder_terminals(c.app, close(CloseKind::CloseFolder)));
    EXPECT_EQ(c.title(), "other");
    EXPECT_EQ(c.notice(), message("common-close-dialog-first"));
    EXPECT_FALSE(c.app.pending_close.terminal_programs_answer);
}

} // namespace
} // namespace zand::app
