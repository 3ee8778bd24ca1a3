// Pointer releases: tree drops and clicks, the tab close release, and the
// common end of every drag.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/frame/state/tab_strip_state.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/tests/terminal_fixture.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-app/workspace/state/tree_rows.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/format_message.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;
using namespace zand::shell;
namespace fs = std::filesystem;

namespace {

// Drives pointer releases through App::handle_window_event in a window built over a FakeShell, and
// checks what each one leaves behind: moved or copied files, dialogs, closed tabs, terminal input,
// clipboard and drag state. Most tests write the press or drag straight into the app's state, then
// send the release and read that state back. ReleaseWindow holds what they share. Its release()
// moves the pointer first, so a drag picks its target anew, while let_go() only writes the
// position and so keeps the target a test has set. Tests that loop over cases build a fresh window
// for each, so nothing carries over.
constexpr uint8_t LEFT = 0, RIGHT = 1, MIDDLE = 2;

struct ReleaseWindow {
    FakeShell shell;
    // Default settings, so a test relies on the defaults for every option it does not set itself,
    // such as asking before a tree move.
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});

    ReleaseWindow() {
        // Dialog titles and button labels are compared with English text below, so the language
        // must not depend on the machine.
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        give_window(shell, app);
        // The panel spans y 600 to 800 over the full width, so a release at y 700 falls inside it.
        app.layout.terminal_panel = {0, 600, 1280, 200};
    }
    void move(float x, float y) { app.handle_window_event(PointerMoved{x, y}); }
    void press(uint8_t button) { app.handle_window_event(Button{true, button}); }
    void release(uint8_t button, float x, float y) {
        // The move lets the app take the drop target from what is under the pointer now, replacing
        // the one the drag was set up with.
        move(x, y);
        app.handle_window_event(Button{false, button});
    }
    // A release at (x, y) with no move before it to drive the drag.
    void let_go(uint8_t button, float x, float y) {
        // Written directly because a PointerMoved event would run the drag's own handling and
        // could change the state the test has just set up.
        app.frame.pointer_x = x;
        app.frame.pointer_y = y;
        app.handle_window_event(Button{false, button});
    }
    // A tree drag of these paths onto `target` that has started.
    void drag_tree(std::vector<fs::path> paths, std::optional<fs::path> target) {
        // `paths` must not be empty. Braces evaluate from left to right, so the front path is
        // copied before the list is moved away. The `true` marks the drag as started; the click
        // tests pass false there.
        app.input_state.tree_press =
            TreePress{paths.front(), std::move(paths), true, std::move(target), false, {}};
    }
    // A real folder as the window's tree: files at the root and folders.
    test_support::TempDir temp;
    // Rows are found by comparing path text, so symbolic links in the temporary folder's path are
    // resolved once here. It is initialised from `temp` and must stay declared after it.
    fs::path root = fs::canonical(temp.path());
    // The entries are created on disk before the tree is, so that it finds them, and the relayout
    // comes last so that row_y() can ask for positions. Each file holds its own name as text.
    void open_tree(std::initializer_list<const char*> files, std::initializer_list<const char*> folders) {
        for (const char* f : files)
            std::ofstream(root / f) << f;
        for (const char* d : folders)
            fs::create_directory(root / d);
        app.folder = root;
        app.file_tree = *workspace::FileTree::create(root.string());
        app.relayout();
    }
    // The middle of a row of the tree's list.
    float row_y(const fs::path& path) const {
        // Takes the row's top edge and adds half a row height. A path without a row fails the test
        // but does not stop it: the caller goes on with y 0.
        const auto& rows = app.file_tree->rows;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].path() == path.native()) return app.tree_row_y(i).y + TREE_ROW_HEIGHT / 2;
        ADD_FAILURE() << "no row for " << path;
        return 0;
    }
};

// Both paths arrive as one input, each a shell word followed by a space, and only the name with a
// blank is quoted. Without a tab nothing is sent, and the drop does not fall back to a move into
// /p/src: no dialog opens and the drag still ends.
TEST(ReleaseRouting, ATreeDragDropsIntoTheTerminalOnlyWithATerminalTab) {
    for (size_t tabs : {0, 1}) {
        ReleaseWindow w;
        give_terminal_tabs(w.app, tabs);
        connect_fake_helper(w.app);
        w.drag_tree({"/p/a b", "/p/c"}, fs::path("/p/src"));
        w.release(LEFT, 100, 700);
        SCOPED_TRACE(tabs);
        EXPECT_FALSE(w.app.input_state.tree_press);
        EXPECT_FALSE(w.app.tree_view.drag);
        EXPECT_FALSE(w.app.dialog);
        EXPECT_EQ(sent_input(w.app), tabs ? "'/p/a b' /p/c " : "");
    }
}

// The confirm setting is on, so the missing dialog is due to Alt alone. The drag starts out aimed
// at `src`; the move inside release() aims it at `dest`, which is why `src` must stay empty.
TEST(ReleaseRouting, ATreeDropWithAltCopiesAndNeverAsks) {
    ReleaseWindow w;
    w.open_tree({"a", "b"}, {"dest", "src"});
    w.app.settings.tree.confirm_drag_and_drop = true;
    w.app.handle_window_event(ModifiersChanged{Modifiers{false, false, true}});
    w.drag_tree({w.root / "a", w.root / "b"}, w.root / "src");
    // 40 px in from the tree's left edge and halfway down the row. The position is valid because
    // open_tree() has already laid the window out.
    w.release(LEFT, w.app.layout.file_tree.x + 40, w.row_y(w.root / "dest"));
    EXPECT_FALSE(w.app.dialog);
    // Copied into the folder under the pointer; nothing moved.
    EXPECT_TRUE(fs::exists(w.root / "dest/a"));
    EXPECT_TRUE(fs::exists(w.root / "dest/b"));
    EXPECT_TRUE(fs::exists(w.root / "a"));
    EXPECT_TRUE(fs::is_empty(w.root / "src"));
}

// Relies on the default setting to ask. let_go() sends no move, so `src` stays the target wherever
// the pointer is.
TEST(ReleaseRouting, ATreeMoveAsksFirstAndEnterMoves) {
    ReleaseWindow w;
    w.open_tree({"a", "b"}, {"src"});
    w.drag_tree({w.root / "a", w.root / "b"}, w.root / "src");
    w.let_go(LEFT, 100, 200);
    ASSERT_TRUE(w.app.dialog);
    // Refers into the open dialog, so it must not be used after the Enter below, which closes that
    // dialog.
    const ConfirmDialog& d = *w.app.dialog;
    EXPECT_EQ(d.title,
              i18n::format_message_current("workspace-tree-move-confirm-many",
                                           i18n::MessageArgs().set("count", 2.0).set("folder", "src")));
    // The check above ties the title to its message and arguments; this one pins the wording,
    // including that the count 2.0 reads as "2".
    EXPECT_EQ(d.title, "Move 2 items to “src”?");
    ASSERT_EQ(d.buttons.size(), 2u);
    EXPECT_EQ(d.buttons[0].label, "Move");
    EXPECT_EQ(d.buttons[0].key, DIALOG_KEY_ENTER);
    EXPECT_EQ(d.buttons[1].label, "Cancel");
    EXPECT_EQ(d.buttons[1].key, DIALOG_KEY_ESCAPE);
    EXPECT_EQ(d.check_label, "Don’t ask again");
    EXPECT_FALSE(d.check_state);
    EXPECT_TRUE(fs::exists(w.root / "a"));

    // Nothing has moved up to here; the key picks the button bound to Enter, and only then do the
    // files change place.
    send_input(w.app, key(NamedKey::Enter));
    EXPECT_FALSE(w.app.dialog);
    EXPECT_TRUE(fs::exists(w.root / "src/a"));
    EXPECT_TRUE(fs::exists(w.root / "src/b"));
    EXPECT_FALSE(fs::exists(w.root / "a"));
}

// A single path puts the entry's own name in the title where several would give a count.
TEST(ReleaseRouting, OneDraggedEntryIsNamedAndEscapeMovesNothing) {
    ReleaseWindow w;
    w.open_tree({"notes.txt"}, {"src"});
    w.drag_tree({w.root / "notes.txt"}, w.root / "src");
    w.let_go(LEFT, 100, 200);
    ASSERT_TRUE(w.app.dialog);
    EXPECT_EQ(w.app.dialog->title, "Move “notes.txt” to “src”?");
    send_input(w.app, key(NamedKey::Escape));
    EXPECT_FALSE(w.app.dialog);
    EXPECT_TRUE(fs::exists(w.root / "notes.txt"));
}

TEST(ReleaseRouting, ATreeMoveWithADialogOpenOnlyTellsToCloseIt) {
    ReleaseWindow w;
    ConfirmDialog other;
    other.title = "Other question";
    // This dialog has to be open before the drop. The drop must neither replace it nor move the
    // files, and only leaves an info notice.
    ASSERT_TRUE(w.app.open_dialog(std::move(other)));
    w.open_tree({"a", "b"}, {"src"});
    w.drag_tree({w.root / "a", w.root / "b"}, w.root / "src");
    w.let_go(LEFT, 100, 200);
    EXPECT_EQ(w.app.dialog->title, "Other question");
    EXPECT_EQ(w.app.notices.info.text, i18n::format_message_current("common-close-dialog-first"));
    EXPECT_TRUE(fs::exists(w.root / "a"));
}

TEST(ReleaseRouting, ATreeMoveDropsAtOnceWhenNotAskingOrWithoutATarget) {
    ReleaseWindow w;
    w.app.settings.tree.confirm_drag_and_drop = false;
    w.open_tree({"a"}, {"src"});
    w.drag_tree({w.root / "a"}, w.root / "src");
    w.let_go(LEFT, 100, 200);
    EXPECT_FALSE(w.app.dialog);
    EXPECT_TRUE(fs::exists(w.root / "src/a"));

    // A second window with the default, asking setting: without a target there is no move to
    // confirm, so no dialog opens and the file stays where it is.
    ReleaseWindow n;
    n.open_tree({"a"}, {"src"});
    n.drag_tree({n.root / "a"}, std::nullopt);
    n.let_go(LEFT, 100, 200);
    EXPECT_FALSE(n.app.dialog);
    EXPECT_TRUE(fs::exists(n.root / "a"));
}

// Both clicks are let go at the same point yet act on different rows, because the path stored in
// the press decides which row is meant.
TEST(ReleaseRouting, AClickOnATreeRowOpensTheFileOrTogglesTheFolder) {
    test_support::TempDir temp;
    fs::create_directory(temp / "dir");
    std::ofstream(temp / "file.txt") << "text\n";
    ReleaseWindow w;
    w.app.file_tree = *workspace::FileTree::create(temp.path().string());
    const auto& rows = w.app.file_tree->rows;
    ASSERT_EQ(rows.size(), 2u);
    // Does not assume whether folders sort before files: if row 0 is the file, the folder is row
    // 1, and the file's row is 1 - dir_row either way.
    size_t dir_row = rows[0].entry().is_file ? 1 : 0;
    // Taken from the tree and not from `temp`, so that the paths in the presses are spelled like
    // those of the rows.
    fs::path root = w.app.file_tree->root;
    // A multi-selection ends at the clicked row.
    w.app.file_tree->selection.insert(rows[0].path());
    w.app.file_tree->selection.insert(rows[1].path());

    w.app.input_state.tree_press =
        TreePress{root / "file.txt", {root / "file.txt"}, false, std::nullopt, false, {}};
    w.let_go(LEFT, 50, 100);
    EXPECT_TRUE(w.app.file_tree->selection.empty());
    EXPECT_EQ(w.app.file_tree->cursor, 1 - dir_row);
    EXPECT_EQ(w.app.focus, Focus::FileTree);
    ASSERT_TRUE(w.app.active_document());
    EXPECT_EQ(w.app.active_document()->path, root / "file.txt");

    w.app.input_state.tree_press = TreePress{root / "dir", {root / "dir"}, false, std::nullopt, false, {}};
    w.let_go(LEFT, 50, 100);
    EXPECT_TRUE(w.app.file_tree->rows[dir_row].expanded);
}

TEST(ReleaseRouting, TheSelectOnReleaseRowScrollsByHowFarItIsDrawnFromItsPlace) {
    test_support::TempDir temp;
    fs::create_directory(temp / "d");
    std::ofstream(temp / "d" / "p") << "p\n";
    std::ofstream(temp / "d" / "q") << "q\n";
    for (const char* name : {"a1", "a2", "a3", "a4"})
        std::ofstream(temp / name) << "a\n";
    ReleaseWindow w;
    w.app.file_tree = *workspace::FileTree::create(temp.path().string());
    w.app.layout.file_tree = {0, 78, 300, 600};
    // Expanded first so that the rows of `p` and `q` exist; without them the collapse below would
    // have nothing to slide. Row 0 is taken to be `d`.
    w.app.set_tree_folder_expanded(0, FolderExpand::Expand);
    // Collapsing d just began: a4 is still drawn below d's two rows, two
    // rows below its place.
    w.app.set_tree_folder_expanded(0, FolderExpand::Collapse);
    w.app.tree_view.scroll_y = 10;
    fs::path file = fs::path(w.app.file_tree->root) / "a4";
    w.app.input_state.tree_press = TreePress{file, {file}, false, std::nullopt, true, {}};
    w.let_go(LEFT, 50, 100);
    EXPECT_EQ(w.app.tree_view.scroll_y, 48);
}

// `over` is the tab painted under the pointer at the release, none for no tab, and `width` is the
// width expected in the freeze. With widths {90, 120}, closing tab 1 keeps 120; with no widths the
// tab still closes but the freeze holds no width.
TEST(ReleaseRouting, AClosedTabIsTheOneStillUnderThePointer) {
    struct Case {
        uint8_t button;
        std::optional<size_t> over;
        std::vector<float> widths;
        bool closes;
        std::optional<float> width;
    };
    const Case cases[] = {
        {LEFT, 1, {90, 120}, true, 120},
        {MIDDLE, 1, {90, 120}, true, 120},
        {LEFT, 1, {}, true, std::nullopt},
        {LEFT, 0, {90, 120}, false, {}},
        {LEFT, std::nullopt, {90, 120}, false, {}},
        // Only the left and middle buttons close.
        {RIGHT, 1, {90, 120}, false, {}},
    };
    for (const Case& c : cases) {
        ReleaseWindow w;
        w.app.documents.new_untitled();
        w.app.documents.new_untitled();
        // Kept as an id, since positions in the list shift once a tab closes.
        uint64_t id = w.app.documents.documents[1].id;
        test::paint_tab_everywhere(w.app, 1);
        // The press lands on the tab's close box.
        w.app.tab_strip.records[0].close_box = w.app.tab_strip.visible;
        w.move(400, 20);
        // The right-button case presses left, so that a close is pending for the right release to
        // leave alone.
        w.press(c.button == MIDDLE ? MIDDLE : LEFT);
        ASSERT_EQ(w.app.input_state.pending_tab_close, id);
        EXPECT_TRUE(w.app.documents.find_by_id(id)) << "a press closes nothing";
        // Repainting between press and release changes what lies under the pointer, as if it had
        // moved to another tab or off the strip.
        test::paint_tab_everywhere(w.app, c.over, c.widths);
        w.release(c.button, 420, 20);
        SCOPED_TRACE(testing::Message() << int(c.button) << " over " << c.over.value_or(99));
        EXPECT_EQ(!w.app.documents.find_by_id(id), c.closes);
        if (c.closes) {
            EXPECT_EQ(w.app.documents.documents.size(), 1u);
            EXPECT_EQ(w.app.input_state.tab_width_freeze, (TabWidthFreeze{1, c.width}));
        } else {
            EXPECT_FALSE(w.app.input_state.tab_width_freeze);
        }
        // A left or middle release uses up the pending close even when it closes nothing. The
        // right button is left out of this check.
        if (c.button != RIGHT) {
            EXPECT_FALSE(w.app.input_state.pending_tab_close);
        }
    }
}

// The pointer is still over the pressed tab at the release, so only the focus loss can have
// cancelled the close. Getting the focus back does not revive it.
TEST(ReleaseRouting, AFocusLostBetweenPressAndReleaseClosesNoTab) {
    ReleaseWindow w;
    w.app.documents.new_untitled();
    w.app.documents.new_untitled();
    test::paint_tab_everywhere(w.app, 1, {90, 120});
    w.app.tab_strip.records[0].close_box = w.app.tab_strip.visible;
    w.move(400, 20);
    w.press(LEFT);
    ASSERT_TRUE(w.app.input_state.pending_tab_close);
    w.app.handle_window_event(FocusChanged{false});
    w.app.handle_window_event(FocusChanged{true});
    w.release(LEFT, 420, 20);
    EXPECT_EQ(w.app.documents.documents.size(), 2u);
    EXPECT_FALSE(w.app.input_state.tab_width_freeze);
}

TEST(ReleaseRouting, ADroppedTerminalTabSlidesIntoItsSlot) {
    struct Case {
        float x, strip_left;
        float slide;
    };
    // Tabs of 100, 80 and 120 px with 4 px gaps; the second is held 10 px
    // from its left edge.
    const Case cases[] = {
        {300, 0, 124},
        {420, 20, 124}, // clamped to the strip's end: 312 - 4 - 80
        {5, 0, -104},   // clamped to its start
        {150, 0, 36},
    };
    // The second tab's place starts at 100 + 4 = 104, and the slide is the drawn left edge minus
    // that. Let go at x 150, the edge is at 150 - 10 = 140, which gives 36. At x 300 it would be
    // 290, is clamped to 228 and gives 124. At x 5 it is clamped to 0 and gives -104.
    for (const Case& c : cases) {
        ReleaseWindow w;
        give_terminal_tabs(w.app, 3);
        TerminalPanel& panel = w.app.terminal;
        panel.tab_widths = {100, 80, 120};
        panel.strip_origin = c.strip_left;
        // Held 10 px from its left edge, terminal 2, with the strip's left edge last. That edge is
        // taken off the pointer's x before clamping, so 420 with a strip at 20 counts as 400.
        panel.tab_drag = {10, 0, 2, TERMINAL_TAB_DRAGGING, c.strip_left};
        w.let_go(LEFT, c.x, 610);
        SCOPED_TRACE(c.x);
        ASSERT_EQ(panel.tab_slides.size(), 1u);
        EXPECT_EQ(panel.tab_slides[0].terminal, 2);
        EXPECT_FLOAT_EQ(panel.tab_slides[0].offset, c.slide);
        EXPECT_EQ(panel.tab_drag.state, TERMINAL_TAB_NO_DRAG);
    }
    // Widths not laid out for every tab: nothing to slide from.
    ReleaseWindow w;
    // Two tabs but one width, so the slide is left out while the drag still ends, here with the
    // right button.
    give_terminal_tabs(w.app, 2);
    w.app.terminal.tab_widths = {100};
    w.app.terminal.tab_drag = {10, 0, 2, TERMINAL_TAB_DRAGGING, 0};
    w.let_go(RIGHT, 300, 610);
    EXPECT_TRUE(w.app.terminal.tab_slides.empty()) << "no width, no slide";
    EXPECT_EQ(w.app.terminal.tab_drag.state, TERMINAL_TAB_NO_DRAG);
}

TEST(ReleaseRouting, EveryButtonEndsTheDragAndOnlyLayoutDragsRedraw) {
    struct Case {
        PointerDrag::Kind drag;
        bool redraws;
    };
    const Case cases[] = {
        {PointerDrag::Kind::SidebarResize, true},   {PointerDrag::Kind::TerminalResize, true},
        {PointerDrag::Kind::PreviewSplit, true},    {PointerDrag::Kind::LogDivider, false},
        {PointerDrag::Kind::ScrollbarThumb, false}, {PointerDrag::Kind::Box, false},
    };
    for (uint8_t button : {LEFT, RIGHT, MIDDLE}) {
        for (const Case& c : cases) {
            ReleaseWindow w;
            // Sent before the drag kind is set, so this move cannot drive the drag.
            w.move(10, 10);
            w.app.input_state.pointer_drag.kind = c.drag;
            give_terminal_tabs(w.app, 1);
            w.app.terminal.tabs[0].resizing = true;
            w.app.input_state.editor_drag_row = 4;
            // The setup may have asked for a redraw itself; clearing the flag here means only the
            // release can set it.
            w.app.needs_redraw = false;
            w.app.handle_window_event(Button{false, button});
            SCOPED_TRACE(testing::Message() << int(button) << " ends " << int(c.drag));
            EXPECT_EQ(w.app.input_state.pointer_drag.kind, PointerDrag::Kind::None);
            EXPECT_EQ(w.app.needs_redraw, c.redraws);
            EXPECT_FALSE(w.app.input_state.editor_drag_row);
            // Only the end of a terminal resize clears the tab's resizing mark; other drags leave
            // it alone.
            EXPECT_EQ(w.app.terminal.tabs[0].resizing, c.drag != PointerDrag::Kind::TerminalResize);
        }
    }
}

TEST(ReleaseRouting, TerminalDragsEndWithAReportOrTheirSelection) {
    struct Case {
        PointerDrag::Kind drag;
        bool empty;
        std::optional<bool> copy_on_select;
        std::vector<std::string> calls;
        bool selection_left;
        std::optional<std::string> copied;
    };
    const Case cases[] = {
        // The release report of the held button (the report's right).
        {PointerDrag::Kind::TerminalMouseReport, false, std::nullopt, {}, true, {}},
        // A press without movement leaves no selection behind.
        {PointerDrag::Kind::TerminalSelect, true, true, {}, false, {}},
        {PointerDrag::Kind::TerminalSelect, false, true, {}, true, "ls -l"},
        {PointerDrag::Kind::TerminalSelect, false, std::nullopt, {}, true, {}},
    };
    for (const Case& c : cases) {
        ReleaseWindow w;
        give_terminal_tabs(w.app, 1);
        TerminalTab& tab = w.app.terminal.tabs[0];
        tab.rows[0].text = "$ ls -l";
        // Columns 2 to 7, the end not included, cover "ls -l" in "$ ls -l". Start and end both at
        // 2 stand for a press without movement.
        tab.selection = {0, 2, 0, c.empty ? 2u : 7u, TerminalSelectionMode::Character};
        w.app.settings.terminal.copy_on_select = c.copy_on_select;
        w.app.input_state.pointer_drag.kind = c.drag;
        // The button code the release report must carry. In SGR mouse reports 2 is the right
        // button, although RIGHT is 1 in this file's window events.
        w.app.input_state.pointer_drag.unit = 2;
        connect_fake_helper(w.app);
        // Mouse reporting is on in every case, so the selection cases also show that ending a
        // selection sends nothing to the program. The SGR mode gives the form checked below, where
        // a final "m" means a release.
        tab.modes = pty::mode::MOUSE_BUTTONS | pty::mode::MOUSE_SGR;
        w.let_go(RIGHT, 100, 700);
        const std::string sent = sent_input(w.app);
        if (c.drag == PointerDrag::Kind::TerminalMouseReport)
            EXPECT_TRUE(sent.starts_with("\x1b[<2;") && sent.ends_with("m")) << sent;
        else
            EXPECT_EQ(sent, "");
        EXPECT_EQ(tab.selection.mode != TerminalSelectionMode::None, c.selection_left);
        // Stays empty when nothing was put on the clipboard, which tells no copy apart from a copy
        // of empty text. An unset copy_on_select does not copy.
        std::optional<std::string> copied;
        if (w.shell.clipboard->content) copied = w.shell.clipboard->content->bytes;
        EXPECT_EQ(copied, c.copied);
    }
}

// A tab drag and a field selection are both under way, and the one left release has to end both.
TEST(ReleaseRouting, TheLeftReleaseEndsTheTabDragAndAFieldSelection) {
    ReleaseWindow w;
    w.app.documents.new_untitled();
    const uint64_t dragged = w.app.documents.documents[0].id;
    w.app.tab_strip.drag = TabDrag{true, dragged};
    w.app.tab_strip.tab_widths = {100};
    w.app.input_state.pointer_drag.kind = PointerDrag::Kind::FieldSelect;
    // The pointer was let go over the sidebar toggle.
    w.app.relayout();
    // Set after the relayout and without a move event, so the hover checked at the end can only
    // have been updated by the release.
    w.app.frame.pointer_x = 20;
    w.app.frame.pointer_y = 20;
    w.app.handle_window_event(Button{false, LEFT});
    EXPECT_FALSE(w.app.tab_strip.drag);
    // The dropped tab glides into its slot.
    ASSERT_EQ(w.app.tab_strip.slides.size(), 1u);
    EXPECT_EQ(w.app.tab_strip.slides[0].tab, dragged);
    EXPECT_EQ(w.app.input_state.pointer_drag.kind, PointerDrag::Kind::None);
    // The hover follows the tab that was let go.
    EXPECT_EQ(w.app.frame.hover_target.kind, PointerTargetKind::SidebarToggle);
}

} // namespace
