// Dragging and dropping in the file tree on the in-memory shell with
// temporary folders: the targets of moves and copies, the drag following
// the pointer, moves and copies on disk with their failures, and files
// dragged in from other programs.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/user_event.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/tests/folder_fixture.h"
#include "zand-app/tests/posted_events.h"
#include "zand-app/tests/terminal_fixture.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-app/workspace/state/tree_commands.h"
#include "zand-app/workspace/state/tree_rows.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/format_message.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/path_display.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace zand;
using namespace zand::app;
using namespace zand::shell;
namespace fs = std::filesystem;

namespace {

using test::message;
using test_support::slurp;

// Adds pointer positions to the folder window. Tests either call the drop functions with such a
// position or send window events, then look at the disk, the notices and the tree's cursor.
// Positions come from the current rows, so a path needs its parent folders open before it has one.
struct DragWindow : test::FolderWindow {
    // The folder open in a shown sidebar.
    void open_folder() {
        app.sidebar_visible = true;
        FolderWindow::open_folder();
    }
    // Compares the native bytes of the paths, so names that aren't valid UTF-8 are found too.
    size_t row_of(const fs::path& path) const {
        const auto& rows = app.file_tree->rows;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].path() == path.native()) return i;
        // A fatal assertion can't be used in a function that returns a value. This one marks the
        // test as failed and goes on with row 0.
        ADD_FAILURE() << "no row for " << path;
        return 0;
    }
    // The middle of a row, in window pixels.
    float x() const { return app.layout.file_tree.x + 40; }
    // Worked out anew on each call, since a row's place changes when folders above it open or
    // close.
    float y_of(const fs::path& path) const { return app.tree_row_y(row_of(path)).y + TREE_ROW_HEIGHT / 2; }
    // Below the last row.
    float y_below() const { return app.layout.file_tree.y + app.layout.file_tree.height - 5; }
    // Asks for the target of a single dragged path; the false is what makes it a move, and
    // copy_target passes true for the same question.
    std::optional<fs::path> move_target(const fs::path& dragged, float y) {
        std::vector<fs::path> paths{dragged};
        return app.tree_drop_target(paths, false, x(), y);
    }
    std::optional<fs::path> copy_target(const fs::path& dragged, float y) {
        std::vector<fs::path> paths{dragged};
        return app.tree_drop_target(paths, true, x(), y);
    }
    // How many error notices were shown since `serial`.
    uint64_t serial() const { return app.notices.last_serial; }
};

TEST(TreeDropTarget, MovesAndCopiesByWhatLiesUnderThePointer) {
    DragWindow w;
    fs::path a = w.write("d/a.txt"), b = w.write("b.txt");
    fs::path d = w.dir / "d", sub = w.dir / "d/sub";
    fs::create_directories(sub);
    w.open_folder();
    // Opens d, so that a.txt and sub have rows for y_of to find.
    workspace::tree_reveal(*w.app.file_tree, (sub).native());
    // Brings the layout up to date with the new rows before positions are taken from it.
    w.app.relayout();

    // A file onto its own folder: nothing to move, a copy beside itself.
    EXPECT_EQ(w.move_target(a, w.y_of(d)), std::nullopt);
    // The copy is allowed because it gets a free name of its own, such as "a 2.txt", where a move
    // would change nothing.
    EXPECT_EQ(w.copy_target(a, w.y_of(d)), d);
    // Onto a file row: that file's folder; below the rows: the root.
    EXPECT_EQ(w.move_target(b, w.y_of(a)), d);
    // a.txt lies in d, so the root is a real change of folder for it.
    EXPECT_EQ(w.move_target(a, w.y_below()), w.dir);
    // A folder onto itself or its child: never.
    EXPECT_EQ(w.move_target(d, w.y_of(sub)), std::nullopt);
    // Copying doesn't lift the ban for folders as it does for files: d can't be copied into d.
    EXPECT_EQ(w.copy_target(d, w.y_of(d)), std::nullopt);
    // Outside the tree's list: nothing.
    EXPECT_EQ(
        w.app.tree_drag_target_at(w.app.layout.file_tree.x + w.app.layout.file_tree.width + 10, w.y_of(d)),
        std::nullopt);
}

TEST(TreeDrag, StartsAfterFourPixelsAndWaitsToOpenACollapsedTarget) {
    DragWindow w;
    fs::path a = w.write("a.txt"), c = w.write("c/x.txt"), e = w.write("e/y.txt");
    w.open_folder();
    // The press is put in place by hand at the middle of a.txt's row. The moves below are measured
    // from that point.
    w.app.input_state.tree_press =
        TreePress{a, {a}, false, std::nullopt, false, "a.txt", false, w.x(), w.y_of(a)};

    // 3 px is under the threshold, so neither the press nor the tree view may know of a drag yet.
    w.app.tree_drag_move(w.x() + 3, w.y_of(a));
    EXPECT_FALSE(w.app.input_state.tree_press->drag_started);
    EXPECT_FALSE(w.app.tree_view.drag);

    // The row of c is farther off than the threshold, so this one move both starts the drag and
    // finds its first target.
    w.app.tree_drag_move(w.x(), w.y_of(w.dir / "c"));
    ASSERT_TRUE(w.app.input_state.tree_press->drag_started);
    ASSERT_TRUE(w.app.tree_view.drag);
    EXPECT_EQ(w.app.tree_view.drag->first_name, "a.txt");
    // The drop target is kept with the press in the input state, while the folder waiting to open
    // is kept with the drag in the tree view.
    EXPECT_EQ(w.app.input_state.tree_press->drop_target, w.dir / "c");
    ASSERT_TRUE(w.app.tree_view.drag->expand_target);
    EXPECT_EQ(w.app.tree_view.drag->expand_target->path, (w.dir / "c").native());
    // Kept to compare with the next move. If each small movement began the wait again, a folder
    // under an unsteady hand would never open.
    Instant since = w.app.tree_view.drag->expand_target->since;

    // Still over the same folder: the wait goes on from the same moment.
    w.app.tree_drag_move(w.x() + 1, w.y_of(w.dir / "c"));
    EXPECT_EQ(w.app.tree_view.drag->expand_target->since, since);
    // Another row cancels it.
    w.app.tree_drag_move(w.x(), w.y_of(a));
    // a.txt's row is a file, so there is no folder to open there.
    EXPECT_FALSE(w.app.tree_view.drag->expand_target);

    // The drag lives in two places, the press and the tree view's drag, and ending it must clear
    // both.
    w.app.end_tree_drag();
    EXPECT_FALSE(w.app.input_state.tree_press);
    EXPECT_FALSE(w.app.tree_view.drag);
    (void)e;
}

TEST(TreeDrag, AnAltReleaseOnItsOwnFolderCopiesBesideIt) {
    DragWindow w;
    fs::path a = w.write("d/a.txt", "A");
    fs::path d = w.dir / "d";
    w.open_folder();
    // The press point is taken from a.txt's row, which exists only once d is open.
    workspace::tree_reveal(*w.app.file_tree, a.native());
    w.app.relayout();
    w.app.input_state.tree_press =
        TreePress{a, {a}, false, std::nullopt, false, "a.txt", false, w.x(), w.y_of(a)};
    // Alt is sent as an event of its own and before the release, so it is already held when the
    // drop decides between moving and copying.
    w.app.handle_window_event(ModifiersChanged{Modifiers{false, false, true}});
    // Goes from a.txt's row to the row of d, far enough to start the drag from the press set
    // above.
    w.app.handle_window_event(PointerMoved{w.x(), w.y_of(d)});
    // The release does the drop. With no Alt held, this target would give nothing to do.
    w.app.handle_window_event(Button{false, 0});

    // Looked for right after the release, with no event awaited. The last test here covers a copy
    // that comes back as an event.
    EXPECT_EQ(slurp(d / "a 2.txt"), "A");
    EXPECT_EQ(slurp(a), "A");
    EXPECT_FALSE(w.app.tree_view.drag);
    ASSERT_TRUE(w.app.file_tree->cursor);
    // The cursor goes to the new copy and not to the file that was dragged.
    EXPECT_EQ(w.app.file_tree->rows[*w.app.file_tree->cursor].path(), (d / "a 2.txt").native());
}

TEST(TreeMove, AFailureIsNamedAndTheOtherEntriesStillMove) {
    DragWindow w;
    fs::path a = w.write("a.txt", "mine"), b = w.write("b.txt", "b");
    fs::path taken = w.write("d/a.txt", "theirs");
    fs::path d = w.dir / "d";
    w.open_folder();
    // The open document shows whether a move on disk also changes the path the editor holds.
    test::open_document(w.app, "b", b);

    uint64_t before = w.serial();
    // The first two entries fail, a.txt because d has that name already and the root because it
    // can't be moved. b.txt comes last, so it moves only if the failures don't end the loop.
    w.app.tree_drop({a, w.dir, b}, d);
    EXPECT_EQ(w.serial() - before, 2u) << "one notice per failure";
    // Neither file of the clashing pair may change: the one in d isn't replaced, and the source
    // stays where it was.
    EXPECT_EQ(slurp(taken), "theirs");
    EXPECT_EQ(slurp(a), "mine");
    EXPECT_EQ(slurp(d / "b.txt"), "b");
    EXPECT_EQ(w.app.documents.documents[0].path, d / "b.txt");
    // The latest notice is the one read here. The root failed after a.txt, so its message is
    // shown.
    EXPECT_EQ(w.error(), message("workspace-tree-move-failed",
                                 i18n::MessageArgs()
                                     .set("name", platform::path_file_name_lossy(w.dir))
                                     .set("error", message("workspace-tree-cannot-move"))));

    // Moved alone, so that its own message is now the latest and can be read.
    w.app.tree_drop({a}, d);
    EXPECT_EQ(w.error(), message("workspace-tree-move-failed",
                                 i18n::MessageArgs()
                                     .set("name", "a.txt")
                                     .set("error", message("workspace-tree-name-taken-in",
                                                           i18n::MessageArgs().set("folder", "d")))));
    // d/sub was never created here. The refusal comes from d being a parent in the path, and it is
    // named before any missing folder is.
    w.app.tree_drop({d}, d / "sub");
    EXPECT_EQ(
        w.error(),
        message(
            "workspace-tree-move-failed",
            i18n::MessageArgs().set("name", "d").set("error", message("workspace-tree-move-into-itself"))));
    EXPECT_EQ(w.app.focus, Focus::FileTree);
}

TEST(TreeMove, NamesAreMovedAndCopiedByTheirBytes) {
    DragWindow w;
    // One name holds a line break, the other two bytes that aren't valid UTF-8. Each file holds
    // its own name as text, so a mix-up would show.
    const std::string odd_names[] = {"line\nbreak.txt", std::string("bad\xff\xfe.txt")};
    fs::path d = w.dir / "d";
    fs::create_directories(d);
    for (const std::string& name : odd_names)
        w.write(name, name);
    w.open_folder();
    for (const std::string& name : odd_names) {
        w.app.tree_drop({w.dir / name}, d);
        EXPECT_EQ(slurp(d / name), name);
        EXPECT_FALSE(fs::exists(w.dir / name));
        // The move has just freed the name in the root, so the copy back gets the same name
        // without a number.
        w.app.apply_tree_copy({d / name}, w.dir);
        EXPECT_EQ(slurp(w.dir / name), name);
    }
    // Checked once after both names, so an error notice from either the moves or the copies would
    // fail here.
    EXPECT_FALSE(w.error());
}

TEST(TreeCopy, FailuresAreShownAndTheOtherCopiesSelected) {
    DragWindow w;
    fs::path a = w.write("d/a.txt", "A");
    fs::path d = w.dir / "d";
    w.open_folder();
    uint64_t before = w.serial();
    // d can't go into itself, while a.txt is copied beside itself. The failing entry comes first
    // to show that the rest is still done.
    w.app.apply_tree_copy({d, a}, d);
    EXPECT_EQ(w.serial() - before, 1u);
    EXPECT_EQ(
        w.error(),
        message(
            "workspace-tree-copy-failed",
            i18n::MessageArgs().set("name", "d").set("error", message("workspace-tree-copy-into-itself"))));
    EXPECT_EQ(slurp(d / "a 2.txt"), "A");
    ASSERT_TRUE(w.app.file_tree->cursor);
    // The test never opens d, so the copy has to do that for the cursor to have a row there.
    EXPECT_EQ(w.app.file_tree->rows[*w.app.file_tree->cursor].path(), (d / "a 2.txt").native());
}

TEST(TreeExternalDrop, AHoveringFileTargetsTheTreeFolderOrTheTerminal) {
    DragWindow w;
    w.write("d/a.txt");
    fs::path d = w.dir / "d";
    w.open_folder();
    // The hover event carries only a path, so the place has to be in the frame's pointer before it
    // is sent.
    w.app.frame.pointer_x = w.x();
    w.app.frame.pointer_y = w.y_of(d);
    w.app.handle_window_event(FileHovered{"/elsewhere/x.txt"});
    ASSERT_TRUE(w.app.tree_commands.external_drop);
    EXPECT_EQ(w.app.tree_commands.external_drop->kind, ExternalDropTarget::Kind::Folder);
    EXPECT_EQ(w.app.tree_external_drop_folder(), d.native());

    // The panel covers y 600 to 800, so the pointer at 100, 650 lies inside it.
    w.app.layout.terminal_panel = {0, 600, 1280, 200};
    give_terminal_tabs(w.app, 1);
    w.app.frame.pointer_x = 100;
    w.app.frame.pointer_y = 650;
    // The file is still hovering and no new event comes, so the target has to be found again from
    // the moved pointer.
    w.app.update_tree_hover();
    EXPECT_EQ(w.app.tree_commands.external_drop->kind, ExternalDropTarget::Kind::Terminal);
    // A terminal target has no folder, so the tree has none to mark.
    EXPECT_EQ(w.app.tree_external_drop_folder(), std::nullopt);

    w.app.handle_window_event(FileHoverCancelled{});
    EXPECT_FALSE(w.app.tree_commands.external_drop);
}

TEST(TreeExternalDrop, ADroppedFileIsCopiedIntoTheFolderNotMoved) {
    DragWindow w;
    fs::path d = w.dir / "d";
    fs::create_directories(d);
    test_support::TempDir other;
    // The source is in a temporary folder of its own, outside the open one.
    fs::path outside = fs::canonical(other.path()) / "note.txt";
    std::ofstream(outside) << "n";
    w.open_folder();
    w.app.frame.pointer_x = w.x();
    w.app.frame.pointer_y = w.y_of(d);
    // The hover comes first, as in a real drag, and the drop then clears the target it set.
    w.app.handle_window_event(FileHovered{outside.native()});
    w.app.handle_window_event(FileDropped{outside.native()});
    EXPECT_FALSE(w.app.tree_commands.external_drop);
    EXPECT_EQ(slurp(d / "note.txt"), "n");
    EXPECT_TRUE(fs::exists(outside));
}

// The copy runs on the worker pool and comes back as a posted event.
TEST(TreeCopyThread, ThePoolsResultIsAppliedWhenItsEventArrives) {
    // The app is created with this loop's proxy, which gives the worker a place to post its
    // result.
    test::PostedEvents loop;
    FakeShell shell;
    App app = App::create(loop.proxy(), BenchRun{}, config::Settings{});
    test::give_window(shell, app);
    test_support::TempDir temp;
    fs::path dir = fs::canonical(temp.path());
    std::ofstream(dir / "a.txt") << "A";
    app.folder = dir;
    app.file_tree = *workspace::FileTree::create(dir.string());

    app.apply_tree_copy({dir / "a.txt"}, dir);
    // Waits for the worker's event. Nothing is applied to the app before it is handed over below.
    std::vector<std::unique_ptr<UserEvent>> events = loop.wait_for(1);
    ASSERT_EQ(events.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<UserEvent::TreeCopyFinished>(events[0]->body));
    // The file is written by the job, but the tree's cursor moves to the copy only when the app
    // handles the event.
    app.handle_user_event(*events[0]);
    EXPECT_EQ(slurp(dir / "a 2.txt"), "A");
    ASSERT_TRUE(app.file_tree->cursor);
    EXPECT_EQ(app.file_tree->rows[*app.file_tree->cursor].path(), (dir / "a 2.txt").native());
}

} // namespace
