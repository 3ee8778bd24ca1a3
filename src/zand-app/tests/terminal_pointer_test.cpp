// The pointer over a terminal's grid on a fake helper: mouse reports in
// both forms, selecting with click counts, links under Ctrl, command-block
// gutters, the wheel, and dropped files.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/input/state/menu_kind.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/state/press_kinds.h"
#include "zand-app/terminal/row_store.h"
#include "zand-app/terminal/state/terminal_ops.h"
#include "zand-app/terminal/internal.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/tests/terminal_fixture.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-config/settings.h"
#include "zand-platform/testing/scoped_env.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-render/font_set.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace zand::app {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace mode = pty::mode;

size_t count_of(std::string_view text, std::string_view part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// A bottom panel whose 10 grid rows start at (14, 534), cells of 8 × 17 px,
// 240 columns, on a fake helper.
struct Grid {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});

    Grid() {
        test::give_window(shell, app);
        app.editor_font_metrics.zero_width = 8;
        app.fonts.editor_line_height = 17;
        give_terminal_tabs(app, 1);
        tab().rows.resize(10);
        tab().grid_rows = 10;
        tab().size = {240, 10, 0, 0};
        app.layout.terminal_panel = {0, 500, 14 + 240 * 8 + 8, 34 + 170 + 8};
        connect_fake_helper(app);
    }
    TerminalTab& tab() { return app.terminal.tabs[0]; }
    static float x_of(uint64_t column) { return 14 + float(column) * 8 + 2; }
    static float y_of(uint64_t row) { return 534 + float(row) * 17 + 2; }
    void point(float x, float y) {
        app.frame.pointer_x = x;
        app.frame.pointer_y = y;
    }
    void press(uint64_t row, uint64_t column, PointerButton button = PointerButton::Left) {
        point(x_of(column), y_of(row));
        app.press_terminal_grid(button, x_of(column), y_of(row));
    }
    void drag_to(uint64_t row, uint64_t column) {
        point(x_of(column), y_of(row));
        app.drag_autoscroll_terminal(x_of(column), y_of(row));
    }
    void release(PointerButton button = PointerButton::Left) { app.handle_release(button); }
};

TEST(TerminalPointer, MouseReportsInTheSgrAndTheByteForm) {
    Grid g;
    g.tab().modes = mode::MOUSE_DRAG | mode::MOUSE_SGR;
    g.press(0, 0);
    EXPECT_EQ(sent_input(g.app), "\x1b[<0;1;1M");
    EXPECT_EQ(g.app.input_state.pointer_drag.kind, PointerDrag::Kind::TerminalMouseReport);
    // Motion is told once per cell, with the held button.
    g.drag_to(2, 3);
    g.drag_to(2, 3);
    EXPECT_EQ(sent_input(g.app), "\x1b[<32;4;3M");
    g.release();
    EXPECT_EQ(sent_input(g.app), "\x1b[<0;4;3m");
    // The window's right button is the report's 2, with Ctrl 16 more.
    g.app.input_state.modifiers.ctrl = true;
    g.press(1, 1, PointerButton::Right);
    EXPECT_EQ(sent_input(g.app), "\x1b[<18;2;2M");
    g.app.input_state.modifiers.ctrl = false;
    g.release(PointerButton::Right);
    take_sent(g.app);

    // The byte form: one byte a value; a cell past 222 cannot be told.
    g.tab().modes = mode::MOUSE_BUTTONS;
    g.press(0, 5);
    EXPECT_EQ(sent_input(g.app), "\x1b[M &!");
    g.release();
    EXPECT_EQ(sent_input(g.app), "\x1b[M#&!");
    g.press(0, 230);
    EXPECT_EQ(sent_input(g.app), "");
    g.release();

    // Motion without a button only in the any-motion mode.
    g.app.report_terminal_motion(Grid::x_of(7), Grid::y_of(0));
    EXPECT_EQ(sent_input(g.app), "");
    g.tab().modes = mode::MOUSE_ANY | mode::MOUSE_SGR;
    g.app.report_terminal_motion(Grid::x_of(7), Grid::y_of(0));
    g.app.report_terminal_motion(Grid::x_of(7) + 3, Grid::y_of(0));
    EXPECT_EQ(sent_input(g.app), "\x1b[<35;8;1M");
}

TEST(TerminalPointer, ShiftSelectsAndQuickClicksCountUpToLines) {
    Grid g;
    g.tab().rows[4].text = "alpha beta gamma";
    g.tab().modes = mode::MOUSE_BUTTONS | mode::MOUSE_SGR;
    g.app.input_state.modifiers.shift = true;
    using M = TerminalSelectionMode;
    const M expected[] = {M::Character, M::Word, M::Line, M::Character};
    for (M m : expected) {
        g.press(4, 7);
        EXPECT_EQ(g.tab().selection, (TerminalSelection{4, 7, 4, 7, m}));
        EXPECT_EQ(g.app.input_state.pointer_drag.kind, PointerDrag::Kind::TerminalSelect);
        g.release();
    }
    EXPECT_EQ(sent_input(g.app), "");
    // A character selection ends between characters; its drag follows.
    g.shell.clock->advance(1s);
    g.point(Grid::x_of(2) + 3, Grid::y_of(4));
    g.app.press_terminal_grid(PointerButton::Left, Grid::x_of(2) + 3, Grid::y_of(4));
    EXPECT_EQ(g.tab().selection.anchor_column, 3u);
    g.drag_to(6, 1);
    EXPECT_EQ(g.tab().selection, (TerminalSelection{4, 3, 6, 1, M::Character}));
}

TEST(TerminalPointer, CtrlClickOpensTheLinkBeforeAnyReport) {
    test_support::TempDir dir;
    std::ofstream(dir / "xdg-open") << "#!/bin/sh\nprintf '%s\\nend\\n' \"$1\" > '" << (dir / "opened").string()
                                     << "'\n";
    fs::permissions(dir / "xdg-open", fs::perms::owner_all);
    test_support::ScopedEnv path_env{"PATH", dir.path().c_str()};

    Grid g;
    g.tab().modes = mode::MOUSE_BUTTONS | mode::MOUSE_SGR;
    g.tab().rows[0].text = "docs: here";
    g.tab().rows[0].runs = {run_at(0), run_at(6, 1)};
    g.tab().links = {"HTTPS://x"};
    g.app.input_state.modifiers.ctrl = true;
    g.press(0, 7);
    EXPECT_EQ(sent_input(g.app), "");
    EXPECT_FALSE(g.app.terminal.hovered_link);
    std::string opened;
    for (int i = 0; i < 2000 && !opened.ends_with("end\n"); ++i) {
        std::this_thread::sleep_for(5ms);
        std::ifstream in(dir / "opened");
        opened.assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_EQ(opened, "HTTPS://x\nend\n");
    // Beside the link the program hears of the press.
    g.press(0, 2);
    EXPECT_EQ(sent_input(g.app), "\x1b[<16;3;1M");
}

TEST(TerminalPointer, WheelReportsScrollsOrSendsArrowKeys) {
    Grid g;
    // A fast wheel in a program that takes the mouse: at most 10 reports.
    g.tab().modes = mode::MOUSE_BUTTONS | mode::MOUSE_SGR;
    g.point(Grid::x_of(1), Grid::y_of(1));
    g.app.terminal_wheel(25 * 17);
    EXPECT_EQ(count_of(sent_input(g.app), "\x1b[<64;2;2M"), 10u);
    g.app.terminal_wheel(-17);
    EXPECT_EQ(sent_input(g.app), "\x1b[<65;2;2M");

    // The history scrolls by whole lines; the fraction carries over.
    g.tab().modes = 0;
    g.tab().history_start = 0;
    g.tab().screen_top = 100;
    for (uint64_t back : {0, 0, 1}) {
        g.app.terminal_wheel(0.4f * 17);
        EXPECT_EQ(g.tab().scroll_back, back);
    }

    // A full-screen program with alternate scroll gets arrow keys.
    g.tab().modes = mode::ALTERNATE_SCREEN | mode::ALTERNATE_SCROLL;
    g.tab().wheel_remainder = 0;
    g.app.terminal_wheel(3 * 17);
    EXPECT_EQ(sent_input(g.app), "\x1b[A\x1b[A\x1b[A");
    g.tab().modes |= mode::CURSOR_KEYS;
    g.app.terminal_wheel(-2 * 17);
    EXPECT_EQ(sent_input(g.app), "\x1bOB\x1bOB");
    // Without it nothing happens.
    g.tab().modes = mode::ALTERNATE_SCREEN;
    g.app.terminal_wheel(3 * 17);
    EXPECT_EQ(sent_input(g.app), "");
}

TEST(TerminalPointer, BlockGuttersFoldAndSelectOutput) {
    Grid g;
    // Block 7: prompt and command on line 1, output lines 2 to 4.
    g.tab().blocks = {{7, 1, 1, 2, 5, 0, 1000, "ls", "/"}};
    for (size_t i = 0; i < 8; ++i)
        g.tab().rows[i].text = "line " + std::to_string(i);
    const float gutter = 5;
    // A press on the text is a plain selection; on the gutter it folds.
    g.press(3, 0);
    EXPECT_TRUE(g.tab().folded_blocks.empty());
    EXPECT_EQ(terminal_block_hit(g.app, gutter, Grid::y_of(3)), (TerminalBlockHit{TerminalBlockHit::Kind::Block, 0}));
    g.shell.clock->advance(1s);
    g.app.press_terminal_grid(PointerButton::Left, gutter, Grid::y_of(3));
    EXPECT_EQ(g.tab().folded_blocks, std::vector<uint32_t>{7});
    // The marker row (display row 2) unfolds it again, anywhere on the row.
    g.shell.clock->advance(1s);
    g.press(2, 20);
    EXPECT_TRUE(g.tab().folded_blocks.empty());
    // With Shift the output is selected.
    g.app.input_state.modifiers.shift = true;
    g.shell.clock->advance(1s);
    g.app.press_terminal_grid(PointerButton::Left, gutter, Grid::y_of(4));
    EXPECT_EQ(g.tab().selection, (TerminalSelection{2, 0, 4, LINE_END_COLUMN, TerminalSelectionMode::Character}));
    // The context menu finds the block anywhere on its rows.
    EXPECT_EQ(g.app.terminal_grid_hit(Grid::x_of(30), Grid::y_of(3)),
              (TerminalGridHit{TerminalGridHit::Kind::Block, 7}));
    EXPECT_EQ(g.app.terminal_grid_hit(Grid::x_of(30), Grid::y_of(7)),
              (TerminalGridHit{TerminalGridHit::Kind::Body}));
    EXPECT_EQ(g.app.terminal_grid_hit(Grid::x_of(30), 510), TerminalGridHit{});
    g.app.open_context_menu_at_pointer(Grid::x_of(30), Grid::y_of(3));
    ASSERT_TRUE(g.app.context_menu);
    EXPECT_EQ(g.app.context_menu->kind.tag, MenuKindTag::TerminalMenu);
    EXPECT_TRUE(g.app.context_menu->kind.flag);
    EXPECT_EQ(g.app.context_menu->kind.block, 7u);
}

TEST(TerminalPointer, ADroppedFileIsTypedQuoted) {
    Grid g;
    g.app.insert_quoted_paths("/tmp/it's here.txt");
    std::vector<pty::EditorMessage> sent = take_sent(g.app);
    ASSERT_EQ(sent.size(), 1u);
    auto* input = std::get_if<pty::EditorMessage::Input>(&sent[0].value);
    ASSERT_TRUE(input);
    EXPECT_EQ(input->data, "'/tmp/it'\\''s here.txt' ");
}

// The form follows the tab's foreground process, else the login shell.
TEST(TerminalPointer, ADroppedFileIsQuotedForTheShellReadingIt) {
    const struct {
        std::string foreground;
        const char* login_shell;
        std::string typed;
    } cases[] = {
        {"fish", "/bin/bash", "'/a'\\x0a '/b!' "},
        {"bash", "/usr/bin/fish", "$'/a\\x0a' '/b!' "},
        {"", "/usr/bin/fish", "'/a'\\x0a '/b!' "},
        {"", "/bin/zsh", "$'/a\\x0a' '/b!' "},
        {"vim", "/usr/bin/fish", "$'/a\\x0a' '/b'\\! "},
    };
    for (const auto& c : cases) {
        Grid g;
        test_support::ScopedEnv shell("SHELL", c.login_shell);
        g.tab().foreground = c.foreground;
        g.app.insert_quoted_paths("/a\n");
        g.app.insert_quoted_paths("/b!");
        std::string typed;
        for (const pty::EditorMessage& m : take_sent(g.app))
            if (auto* input = std::get_if<pty::EditorMessage::Input>(&m.value)) typed += input->data;
        EXPECT_EQ(typed, c.typed) << c.foreground << " " << c.login_shell;
    }
}

} // namespace
} // namespace zand::app
