// The file tree's commands on the in-memory shell with temporary folders:
// the name box (new entries, renames), the trash, copied paths and code
// references, and the path a file command applies to.

#include "zand-app/app/app.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/tests/document_typing.h"
#include "zand-app/tests/folder_fixture.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-app/workspace/state/search_panel.h"
#include "zand-app/workspace/state/tree_commands.h"
#include "zand-config/app_state.h"
#include "zand-config/json.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/format_message.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/testing/read_file.h"
#include "zand-platform/testing/scoped_env.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/inotify.h>
#include <unistd.h>

using namespace zand;
using namespace zand::app;
using namespace zand::shell;
namespace fs = std::filesystem;

namespace {

using test::message;

// Plain struct rather than a gtest fixture class: a test builds it in its own body, so a
// table-driven test can start every case with a fresh window and a fresh temporary folder.
struct TreeWindow : test::FolderWindow {
    // The folder open, the tree focused.
    void open_folder() {
        // The qualifier matters: unqualified, the call would find this function again and recurse
        // without end.
        FolderWindow::open_folder();
        // Several tests expect the focus to be back on the tree once the name box closes, so they
        // start from there.
        app.focus = Focus::FileTree;
    }
    // Dereferences the tree, so a folder must be open first. For a nested path the parent folders
    // open as well, which adds their rows to the tree.
    void reveal(const fs::path& path) { workspace::tree_reveal(*app.file_tree, path.native()); }
    // Types `name` over the whole box and commits it.
    void commit_name(std::string name) {
        // Needs an open name box, since `name_edit` is dereferenced unchecked. It replaces the
        // text directly, without key events; the keyboard path has its own test.
        app.tree_view.name_edit->text = std::move(name);
        // The old offsets belong to the replaced text and could lie past the end of a shorter
        // name, so both go to 0, which also leaves nothing selected.
        app.tree_view.name_edit->caret = app.tree_view.name_edit->anchor = 0;
        app.commit_tree_edit();
    }
    // The info notice's text, or nullopt while there is none, so a test can also check that
    // nothing was announced.
    std::optional<std::string> info() { return app.notices.info.text; }
    std::optional<std::string> clipboard() { return app.read_clipboard(); }
};

// Only the last dot splits off an extension (`archive.tar.gz` selects `archive.tar`), a leading
// dot does not start one (`.bashrc` is selected whole), and a folder's name is selected whole even
// with a dot in it.
TEST(TreeRename, SelectsTheBaseName) {
    struct Case {
        std::string name;
        bool folder;
        std::string selected;
    };
    for (const Case& c : std::vector<Case>{{"Readme.md", false, "Readme"},
                                           {"archive.tar.gz", false, "archive.tar"},
                                           {".bashrc", false, ".bashrc"},
                                           {"Makefile", false, "Makefile"},
                                           {"lib.old", true, "lib.old"}}) {
        // A new window per case keeps the entry alone in its folder, which is why its box is
        // expected on row 0 below.
        TreeWindow w;
        if (c.folder)
            fs::create_directories(w.dir / c.name);
        else
            w.write(c.name);
        w.open_folder();
        w.app.start_tree_rename(w.dir / c.name);
        ASSERT_TRUE(w.app.tree_view.name_edit) << c.name;
        const TextField& field = *w.app.tree_view.name_edit;
        EXPECT_EQ(field.text, c.name);
        // The selection may run in either direction, so the range is taken from the smaller offset
        // to the larger one.
        EXPECT_EQ(
            field.text.substr(std::min(field.anchor, field.caret),
                              std::max(field.anchor, field.caret) - std::min(field.anchor, field.caret)),
            c.selected);
        EXPECT_EQ(w.app.focus, Focus::Prompt);
        EXPECT_EQ(w.app.tree_name_edit_row(), std::optional<size_t>(0));
    }
}

// One file under two names, as a file system that ignores letter case
// shows it: a hard link stands in for that file system. On this one the
// second rename finds both names one file and does nothing, so the link
// left under the temporary name must go.
TEST(TreeRename, ACaseOnlyRenameOfOneFileGoesThroughATemporaryName) {
    TreeWindow w;
    fs::path readme = w.write("Readme.md", "text");
    fs::create_hard_link(readme, w.dir / "README.md");
    w.open_folder();
    w.app.start_tree_rename(readme);

    // Nonblocking, so that the read loop below ends with an error once the queued events are
    // drained instead of waiting for more.
    int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Added after the files are set up and just before the commit, so only the commit's own
    // renames are recorded. IN_MOVED_TO reports the name an entry arrives under.
    ASSERT_GE(inotify_add_watch(watch, w.dir.c_str(), IN_MOVED_TO), 0);
    w.commit_name("README.md");

    std::vector<std::string> moved_to;
    // The events are read in place through a cast pointer, so the buffer needs their alignment.
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;)
        for (char* p = buffer; p < buffer + n;) {
            auto* event = reinterpret_cast<inotify_event*>(p);
            // `len` counts the name with its padding of null bytes; building the string from the
            // pointer stops at the first null and leaves the padding out.
            if (event->len) moved_to.emplace_back(event->name);
            // Events vary in size: the next one starts after the fixed header and this event's
            // padded name.
            p += sizeof(inotify_event) + event->len;
        }
    close(watch);

    // The window runs in this same process, so `getpid()` gives the number that the rename put
    // into the name.
    const std::string temporary = ".Readme.md." + std::to_string(getpid()) + ".rename";
    // One arrival only: the step from `Readme.md` to the temporary name. The step on to
    // `README.md` moves nothing here, because both names are links to one file, and so raises no
    // event.
    EXPECT_EQ(moved_to, std::vector<std::string>{temporary});
    EXPECT_FALSE(fs::exists(w.dir / temporary));
    EXPECT_FALSE(w.app.tree_view.name_edit);
    EXPECT_FALSE(fs::exists(readme));
    EXPECT_TRUE(fs::exists(w.dir / "README.md"));
    EXPECT_EQ(w.app.focus, Focus::FileTree);
}

// A blank name is an error when renaming, unlike in the box for a new entry, where it simply
// closes the box.
TEST(TreeRename, RefusalsKeepTheBoxOpenWithTheirText) {
    struct Case {
        std::string typed;
        std::string error;
    };
    for (const Case& c : std::vector<Case>{{"  ", "workspace-tree-invalid-name"},
                                           {".", "workspace-tree-invalid-name"},
                                           {"..", "workspace-tree-invalid-name"},
                                           {"x/y.txt", "workspace-tree-invalid-name"},
                                           {"other.txt", "workspace-tree-name-taken"}}) {
        TreeWindow w;
        fs::path a = w.write("a.txt", "a");
        w.write("other.txt", "other");
        w.open_folder();
        w.app.start_tree_rename(a);
        w.commit_name(c.typed);
        ASSERT_TRUE(w.app.tree_view.name_edit) << c.typed;
        EXPECT_EQ(w.app.tree_view.name_error, message(c.error)) << c.typed;
        // The text stays exactly as typed, blanks included, so the user can correct it.
        EXPECT_EQ(w.app.tree_view.name_edit->text, c.typed);
        EXPECT_EQ(w.app.focus, Focus::Prompt);
        // The pending rename still points at the original file, so a corrected name would apply to
        // the same entry.
        EXPECT_EQ(w.app.tree_commands.edit->rename_target, a.native());
        // The first byte tells the two files apart, and `get()` yields end-of-file for a missing
        // one, so this checks both that the file is still there and that its content is its own.
        EXPECT_EQ(std::ifstream(a).get(), 'a') << "nothing renamed or overwritten";
        EXPECT_EQ(std::ifstream(w.dir / "other.txt").get(), 'o');
    }
}

// Renaming a folder has to rewrite the paths of documents open below it: `src/main.c` becomes
// `lib/main.c` although only `src` was renamed. The tree's cursor ends on the folder's row under
// its new name.
TEST(TreeRename, AnOpenDocumentFollowsItsRenamedFolder) {
    TreeWindow w;
    fs::path file = w.write("src/main.c", "int x;");
    w.open_folder();
    test::open_document(w.app, "int x;", file);
    w.app.start_tree_rename(w.dir / "src");
    w.commit_name("lib");
    EXPECT_TRUE(fs::exists(w.dir / "lib/main.c"));
    EXPECT_EQ(w.app.documents.documents[0].path, w.dir / "lib/main.c");
    ASSERT_TRUE(w.app.file_tree->cursor);
    EXPECT_EQ(w.app.file_tree->rows[*w.app.file_tree->cursor].path(), (w.dir / "lib").native());
}

TEST(TreeNewEntry, CreatesNestedFileOpensItAndClosesOnAnEmptyName) {
    TreeWindow w;
    w.open_folder();
    w.app.run_tree_tool(TreeTool::NewFile);
    ASSERT_TRUE(w.app.tree_view.name_edit);
    EXPECT_EQ(w.app.tree_new_entry_row(), std::optional<size_t>(0));
    // Blanks and tabs alone count as an empty name: the box closes without an error and nothing is
    // created.
    w.commit_name(" \t");
    EXPECT_FALSE(w.app.tree_view.name_edit);
    EXPECT_FALSE(w.app.tree_view.new_entry_row);
    EXPECT_EQ(w.app.focus, Focus::FileTree);
    EXPECT_TRUE(fs::is_empty(w.dir));

    w.app.run_tree_tool(TreeTool::NewFile);
    // The missing folders `a` and `a/b` are created on the way to the file, which then opens in
    // the editor and takes the focus.
    w.commit_name("a/b/c.txt");
    EXPECT_TRUE(fs::is_regular_file(w.dir / "a/b/c.txt"));
    ASSERT_EQ(w.app.documents.documents.size(), 1u);
    EXPECT_EQ(w.app.documents.documents[0].path, w.dir / "a/b/c.txt");
    EXPECT_EQ(w.app.focus, Focus::Editor);

    // The same name again is refused in the box.
    workspace::tree_set_cursor(*w.app.file_tree, std::nullopt);
    // With no cursor the new entry is aimed at the open folder itself, where `a` already exists.
    // With the cursor on a deeper row the name could be free and the refusal would not be reached.
    w.app.run_tree_tool(TreeTool::NewFolder);
    w.commit_name("a");
    ASSERT_TRUE(w.app.tree_view.name_edit);
    EXPECT_EQ(w.app.tree_view.name_error, message("workspace-tree-name-taken"));
}

TEST(TreeNewEntry, ClipboardContentBecomesAFileWithItsBaseNameSelected) {
    TreeWindow w;
    w.open_folder();
    // The content waits with the box and reaches the disk only on commit.
    w.app.new_tree_file_with_content("notes.md", "# hi\n");
    ASSERT_TRUE(w.app.tree_view.name_edit);
    EXPECT_EQ(w.app.tree_view.name_edit->anchor, 0u);
    // `notes` is five characters long, so the selection runs from 0 to 5 and typing would keep
    // `.md`.
    EXPECT_EQ(w.app.tree_view.name_edit->caret, 5u);
    // Committed directly rather than through `commit_name`, so that the suggested name is the one
    // used.
    w.app.commit_tree_edit();
    std::ifstream in(w.dir / "notes.md");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "# hi\n");
}

TEST(TreeNewEntry, WithoutAFolderTellsToOpenOne) {
    TreeWindow w;
    // No folder was opened in this test, so the tool answers with a notice instead of a box.
    w.app.run_tree_tool(TreeTool::NewFolder);
    EXPECT_FALSE(w.app.tree_view.name_edit);
    EXPECT_EQ(w.info(), message("workspace-open-folder-first"));
    // This tool needs an open document rather than a folder, so its notice is a different one and
    // replaces the first.
    w.app.run_tree_tool(TreeTool::RevealActive);
    EXPECT_EQ(w.info(), message("workspace-no-open-file"));
}

TEST(TreeNewEntry, TheBoxTakesEnterTabAndEscapeFromTheKeyboard) {
    using test::key;
    using test::send_input;
    using test::text;
    TreeWindow w;
    w.open_folder();

    w.app.run_tree_tool(TreeTool::NewFile);
    send_input(w.app, text("gone.txt"));
    send_input(w.app, key(NamedKey::Escape));
    EXPECT_FALSE(w.app.tree_view.name_edit);
    // Escape has to clear three things: the box, the row that the tree holds free for it, and the
    // pending edit in `tree_commands`.
    EXPECT_FALSE(w.app.tree_new_entry_row());
    EXPECT_FALSE(w.app.tree_commands.edit);
    EXPECT_EQ(w.app.focus, Focus::FileTree);
    EXPECT_TRUE(fs::is_empty(w.dir));

    // Tab leaves the box open with its text.
    w.app.run_tree_tool(TreeTool::NewFile);
    send_input(w.app, text("kept.txt"));
    send_input(w.app, key(NamedKey::Tab));
    EXPECT_EQ(w.app.focus, Focus::FileTree);
    ASSERT_TRUE(w.app.tree_view.name_edit);
    EXPECT_EQ(w.app.tree_view.name_edit->text, "kept.txt");

    // Tab moved the focus to the tree; it is put back by hand so that Enter reaches the box.
    w.app.focus = Focus::Prompt;
    send_input(w.app, key(NamedKey::Enter));
    EXPECT_FALSE(w.app.tree_view.name_edit);
    EXPECT_TRUE(fs::is_regular_file(w.dir / "kept.txt"));
    EXPECT_EQ(w.app.focus, Focus::Editor);
}

// A trash that records what it was asked and can refuse a path.
struct FakeTrash {
    std::vector<fs::path> asked;
    std::optional<fs::path> refuse;
    TrashOperation operation() {
        // The callback holds a pointer to this object, so the FakeTrash must neither move nor be
        // destroyed while the window can still call it.
        return [this](const fs::path& path) -> platform::ErrorOr<void> {
            // Recorded before the refusal, so `asked` also lists paths that were turned down.
            asked.push_back(path);
            if (refuse && *refuse == path) return std::unexpected(platform::Error::from_errno(EACCES));
            // Really deletes the entry, file or whole folder, so that the tree finds it gone when
            // it reads the disk again.
            fs::remove_all(path);
            return {};
        };
    }
};

TEST(TreeTrash, ClosesOnlyUnmodifiedTabsAndMovesTheCursorIntoTheGap) {
    TreeWindow w;
    fs::path a = w.write("a.txt", "a"), b = w.write("b.txt", "b"), c = w.write("c.txt", "c");
    w.open_folder();
    FakeTrash trash;
    w.app.tree_commands.trash = trash.operation();
    test::open_document(w.app, "a", a);
    // Typing makes this document modified. Its tab has to survive the trashing of its file, or the
    // unsaved text would be lost.
    test::type_text(test::open_document(w.app, "b", b), "b changed");
    // The rows are in view: the cursor takes the first trashed row's place.
    w.app.sidebar_visible = true;
    w.app.relayout();

    // As the confirmation's answer brings it.
    w.app.trash_entries({a, b});
    EXPECT_EQ(trash.asked, (std::vector<fs::path>{a, b}));
    ASSERT_EQ(w.app.documents.documents.size(), 1u);
    EXPECT_EQ(w.app.documents.documents[0].path, b);
    EXPECT_EQ(w.info(), message("common-trash-moved-items", i18n::MessageArgs().set("count", 2.0)));
    ASSERT_EQ(w.app.file_tree->rows.size(), 1u);
    // The trashed files held rows 0 and 1, so `c.txt` moves up to row 0 and the cursor lands on
    // it.
    EXPECT_EQ(w.app.file_tree->cursor, std::optional<size_t>(0));
    EXPECT_EQ(w.app.file_tree->rows[0].path(), c.native());
}

TEST(TreeTrash, OneFailureLeavesTheOthersTrashedAndTheRootIsNeverAsked) {
    TreeWindow w;
    fs::path a = w.write("a.txt"), b = w.write("b.txt");
    w.open_folder();
    // Without a native window there is no dialog to answer, so `confirm_trash` goes straight to
    // trashing.
    w.app.native_window.reset();
    FakeTrash trash;
    trash.refuse = a;
    w.app.tree_commands.trash = trash.operation();

    // The open folder itself and a path outside it are dropped before the trash is called; only
    // `a.txt` and `b.txt` reach it, in the order given.
    w.app.confirm_trash(std::vector<std::string>{w.dir.native(), "/elsewhere/x", a.native(), b.native()});
    EXPECT_EQ(trash.asked, (std::vector<fs::path>{a, b}));
    // The failure and the success are reported side by side, as an error notice for `a.txt` and an
    // info notice for `b.txt`.
    EXPECT_EQ(w.error(), message("common-trash-delete-failed",
                                 i18n::MessageArgs().set("name", "a.txt").set("error", strerror(EACCES))));
    EXPECT_EQ(w.info(), message("common-trash-moved-item", i18n::MessageArgs().set("name", "b.txt")));
    EXPECT_TRUE(fs::exists(a));
    EXPECT_FALSE(fs::exists(b));

    // Emptied so that the next check sees only the calls made for the root alone.
    trash.asked.clear();
    w.app.confirm_trash(std::vector<std::string>{w.dir.native()});
    EXPECT_TRUE(trash.asked.empty());
}

TEST(TreeTrash, AWindowAsksFirstAndTheAnswerTrashes) {
    TreeWindow w;
    fs::path d = w.dir / "d";
    w.write("d/x.txt");
    w.open_folder();
    FakeTrash trash;
    w.app.tree_commands.trash = trash.operation();
    w.app.confirm_trash_path(d);
    ASSERT_TRUE(w.app.dialog);
    EXPECT_EQ(w.app.dialog->title,
              message("common-trash-confirm-folder", i18n::MessageArgs().set("name", "d")));
    // While the dialog is open nothing has been handed to the trash yet.
    EXPECT_TRUE(trash.asked.empty());
    // Choice 0 is the one that confirms.
    w.app.answer_dialog(0);
    EXPECT_EQ(trash.asked, (std::vector<fs::path>{d}));
}

// Without a trash of its own the window uses the desktop's: the entry goes
// to the home trash with its record, and its row leaves the tree.
TEST(TreeTrash, TheDesktopTrashReceivesTheEntry) {
    TreeWindow w;
    test_support::TempDir data;
    // Points the home trash at a temporary folder, so the test leaves the user's own trash alone.
    // It is set before anything is trashed, and `data` is declared first so that the folder
    // outlives the setting.
    test_support::ScopedEnv data_home("XDG_DATA_HOME", data.path().c_str());
    fs::path a = w.write("a.txt", "a"), b = w.write("b.txt", "b");
    w.open_folder();
    w.app.native_window.reset();

    w.app.confirm_trash_path(a);
    EXPECT_FALSE(fs::exists(a));
    // The desktop trash keeps the entry itself under `files` and its record under `info`, with
    // `.trashinfo` added to the same name.
    EXPECT_EQ(test_support::slurp(data.path() / "Trash" / "files" / "a.txt"), "a");
    EXPECT_TRUE(fs::exists(data.path() / "Trash" / "info" / "a.txt.trashinfo"));
    EXPECT_EQ(w.info(), message("common-trash-moved-item", i18n::MessageArgs().set("name", "a.txt")));
    ASSERT_EQ(w.app.file_tree->rows.size(), 1u);
    EXPECT_EQ(w.app.file_tree->rows[0].path(), b.native());
}

TEST(TreeCopy, CodeReferencesCountLinesFromOne) {
    struct Case {
        uint64_t anchor, head;
        bool absolute;
        std::string reference;
    };
    // Lines of 5 chars and a line feed: line n (from 1) starts at 6 (n − 1).
    for (const Case& c : std::vector<Case>{{14, 24, false, "src/x.txt:3-4"},
                                           {24, 14, false, "src/x.txt:3-4"},
                                           {14, 25, false, "src/x.txt:3-5"},
                                           {37, 37, false, "src/x.txt:7"},
                                           {37, 37, true, "/x.txt:7"}}) {
        TreeWindow w;
        fs::path file = w.write("src/x.txt");
        w.open_folder();
        editor::Document& doc =
            test::open_document(w.app, "line1\nline2\nline3\nline4\nline5\nline6\nline7\n", file);
        doc.primary_anchor = c.anchor;
        doc.primary_head = c.head;
        w.app.copy_reference(c.absolute);
        // The temporary folder's path is known only at run time, so the absolute reference is put
        // together here.
        std::string expected = c.absolute ? file.native() + ":7" : c.reference;
        EXPECT_EQ(w.clipboard(), expected);
        EXPECT_EQ(w.info(), message("menu-copied-reference", i18n::MessageArgs().set("reference", expected)));
    }
    // A document without a file has no path to refer to: a notice says so and the clipboard is
    // left alone.
    TreeWindow w;
    test::open_document(w.app, "text");
    w.app.copy_reference(false);
    EXPECT_EQ(w.info(), message("menu-copy-reference-unsaved"));
    EXPECT_EQ(w.clipboard().value_or(""), "");
}

TEST(TreeCopy, RelativePathsLeaveOutWhatHasNone) {
    TreeWindow w;
    fs::path a = w.write("sub/a.txt");
    w.open_folder();
    // Neither has a path relative to the open folder: one is that folder itself, the other lies
    // outside it.
    std::vector<fs::path> none{w.dir, "/elsewhere/b.txt"};
    w.app.copy_paths(none, true);
    EXPECT_EQ(w.clipboard().value_or(""), "");
    // With nothing copied there must be no notice claiming otherwise.
    EXPECT_FALSE(w.info());

    std::vector<fs::path> mixed{a, "/elsewhere/b.txt"};
    w.app.copy_paths(mixed, true);
    // The outside path is skipped and the rest is still copied, with no empty line in its place.
    EXPECT_EQ(w.clipboard(), "sub/a.txt");
    EXPECT_EQ(w.info(), message("menu-copied-relative-path"));
    w.app.copy_paths(mixed, false);
    // Absolute paths exist for every entry, so both are copied, joined by a line feed with none at
    // the end.
    EXPECT_EQ(w.clipboard(), a.native() + "\n/elsewhere/b.txt");
    EXPECT_EQ(w.info(), message("menu-copied-path"));
}

TEST(TreeFocusedItem, FollowsTheFocus) {
    TreeWindow w;
    fs::path a = w.write("a.txt"), b = w.write("b.txt");
    w.open_folder();
    test::open_document(w.app, "b", b);
    w.reveal(a);
    w.app.focus = Focus::FileTree;
    EXPECT_EQ(w.app.focused_item_path(), a);
    w.app.focus = Focus::SearchResults;
    // The tree's cursor is still on `a.txt`, but it does not count while the search results have
    // the focus and nothing is selected there.
    EXPECT_EQ(w.app.focused_item_path(), std::nullopt);
    w.app.search_panel.selection = SearchSelection{b.native()};
    EXPECT_EQ(w.app.focused_item_path(), b);
    w.app.focus = Focus::Editor;
    EXPECT_EQ(w.app.focused_item_path(), b);
    w.app.file_tree->cursor.reset();
    w.app.focus = Focus::FileTree;
    // `b.txt` is still open and selected in the search; a focused tree without a cursor does not
    // fall back to either.
    EXPECT_EQ(w.app.focused_item_path(), std::nullopt);
}

TEST(TreeTools, CollapseAllAndRefresh) {
    TreeWindow w;
    w.write("d/e/f.txt");
    w.open_folder();
    w.reveal(w.dir / "d/e/f.txt");
    // Revealing the file opened `d` and `d/e`, so the rows are `d`, `e` and `f.txt`.
    EXPECT_EQ(w.app.file_tree->rows.size(), 3u);
    w.app.tree_view.scroll_y = 40;
    w.app.run_tree_tool(TreeTool::CollapseAll);
    EXPECT_EQ(w.app.file_tree->rows.size(), 1u);
    // One row is left, so the old offset of 40 would point past the content; the view returns to
    // the top.
    EXPECT_EQ(w.app.tree_view.scroll_y, 0);

    w.write("g.txt");
    // Far beyond what two rows can scroll, so the refresh has to pull it back.
    w.app.tree_view.scroll_y = 5000;
    w.app.run_tree_tool(TreeTool::Refresh);
    EXPECT_EQ(w.app.file_tree->rows.size(), 2u);
    // The bound allows for three rows, one more than the tree has, less the visible height. When
    // the panel is taller than that, the difference is negative and the limit is 0.
    EXPECT_LE(w.app.tree_view.scroll_y, std::max(0.0f, 3 * TREE_ROW_HEIGHT - w.app.layout.file_tree.height));
}

} // namespace
