// The first editor on the in-memory shell: keys and committed text in, text,
// selections, scroll, files and notices out.

#include "zand-app/app/app.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/input/state/key_chord.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-app/workspace/state/replace_jobs.h"
#include "zand-app/workspace/state/close_answer.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/document_list.h"
#include "zand-platform/testing/read_file.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-shell/fake_shell.h"
#include "zand-workspace/file_tree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <variant>

using namespace zand;
using namespace zand::app;
using namespace zand::platform;
using namespace zand::shell;
using namespace zand::app::test;
namespace fs = std::filesystem;

namespace {

using test_support::slurp;

// A window of 1280 × 820 without fonts (rows of 18 px), on the fake shell.
struct Editor {
    FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    // Takes the app's diagnostic lines so that tests can compare them. The app holds a pointer to
    // this member, so an Editor has to stay where it was built.
    std::ostringstream diagnostics;

    Editor() {
        test::give_window(shell, app);
        app.diagnostics = &diagnostics;
    }
    // Adds a tab and makes it the active one; earlier tabs stay. The content is given directly and
    // not read from the path, so the file may be absent or differ.
    editor::Document& open(std::string content, std::optional<fs::path> path = fs::path("/tmp/notes.py")) {
        // The id is counted up from the list's own last id, so it differs from those the list gave
        // out before.
        editor::Document doc = editor::Document::new_document(++app.documents.last_id, Rope(content));
        doc.path = path;
        if (path) {
            // The language comes from the file name alone. The disk stamp is taken here, so a test
            // that needs the file on disk must write it before calling open, or a save will find
            // it changed.
            doc.detect_language(path->filename().string());
            doc.refresh_disk_stamp();
        }
        app.documents.documents.push_back(std::move(doc));
        app.documents.active = app.documents.documents.size() - 1;
        app.relayout();
        return doc_();
    }
    // The tab opened last, which is also the active one right after open.
    editor::Document& doc_() { return app.documents.documents.back(); }
    std::string content() { return doc_().text().slice_string(0, doc_().text().len_chars()); }

    // The result of send_input is dropped on purpose; tests look at the state the input leaves.
    void send(const In& in) { (void)test::send_input(app, in); }
    void send(std::initializer_list<In> ins) {
        for (const In& in : ins)
            send(in);
    }
};

// Input and expectation of one run. Offsets count characters, and a caret has its anchor equal to
// its head.
struct KeyCase {
    const char* what;
    std::string text;
    uint64_t anchor, head;
    std::vector<In> inputs;
    std::string expect;
    uint64_t expect_anchor, expect_head;
};

} // namespace

TEST(EditorKeys, KeysAndTextBecomeEdits) {
    using enum NamedKey;
    // Offsets are characters, not bytes: "héllo 世界" ends at 5+1+2=8. Going down twice from column
    // 3 passes the one-letter line and ends at 7+3=10, back in column 3. Tab after one letter adds
    // three spaces to reach column 4, not a full four. Shift+Tab takes four of eight spaces, so
    // the caret goes from 9 to 5.
    const KeyCase cases[] = {
        {"left", "abc", 3, 3, {key(ArrowLeft)}, "abc", 2, 2},
        {"shift left twice", "abc", 3, 3, {key(ArrowLeft, S), key(ArrowLeft, S)}, "abc", 3, 1},
        {"left collapses a selection", "abcd", 1, 3, {key(ArrowLeft)}, "abcd", 1, 1},
        {"ctrl left", "one two", 7, 7, {key(ArrowLeft, C)}, "one two", 4, 4},
        {"ctrl shift right", "one two", 0, 0, {key(ArrowRight, C | S)}, "one two", 0, 4},
        {"right", "abc", 0, 0, {key(ArrowRight)}, "abc", 1, 1},
        {"down keeps the column",
         "abcd\nx\nabcd",
         3,
         3,
         {key(ArrowDown), key(ArrowDown)},
         "abcd\nx\nabcd",
         10,
         10},
        {"up", "ab\ncd", 4, 4, {key(ArrowUp)}, "ab\ncd", 1, 1},
        {"shift down", "ab\ncd", 0, 0, {key(ArrowDown, S)}, "ab\ncd", 0, 3},
        {"home to the indent, then the line start", "    x", 5, 5, {key(Home)}, "    x", 4, 4},
        {"home twice", "    x", 5, 5, {key(Home), key(Home)}, "    x", 0, 0},
        {"end", "ab\ncd", 0, 0, {key(End)}, "ab\ncd", 2, 2},
        {"shift end", "ab\ncd", 0, 0, {key(End, S)}, "ab\ncd", 0, 2},
        {"ctrl end", "ab\ncd", 0, 0, {key(End, C)}, "ab\ncd", 5, 5},
        {"ctrl shift home", "ab\ncd", 4, 4, {key(Home, C | S)}, "ab\ncd", 4, 0},
        {"ctrl a", "ab\ncd", 1, 1, {chr('a', C)}, "ab\ncd", 0, 5},
        {"typed text", "", 0, 0, {text("héllo"), text(" 世界")}, "héllo 世界", 8, 8},
        {"typed text replaces the selection", "abc", 0, 3, {text("x")}, "x", 1, 1},
        {"enter", "ab", 1, 1, {key(Enter)}, "a\nb", 2, 2},
        {"backspace", "abc", 3, 3, {key(Backspace)}, "ab", 2, 2},
        {"backspace at the start", "abc", 0, 0, {key(Backspace)}, "abc", 0, 0},
        {"ctrl backspace", "one two", 7, 7, {key(Backspace, C)}, "one ", 4, 4},
        {"delete", "abc", 0, 0, {key(Delete)}, "bc", 0, 0},
        {"ctrl delete", "one two", 0, 0, {key(Delete, C)}, "two", 0, 0},
        {"delete at the end", "abc", 3, 3, {key(Delete)}, "abc", 3, 3},
        {"tab", "x", 0, 0, {key(Tab)}, "    x", 4, 4},
        {"tab then shift tab", "x", 0, 0, {key(Tab), key(Tab, S)}, "x", 0, 0},
        // Modifiers without a meaning for a key leave it as it is.
        {"alt left", "abc", 3, 3, {key(ArrowLeft, A)}, "abc", 2, 2},
        {"ctrl enter", "abc", 1, 1, {key(Enter, C)}, "a\nbc", 2, 2},
        {"tab after text goes to the next stop", "x", 1, 1, {key(Tab)}, "x   ", 4, 4},
        {"shift tab outdents", "        x", 9, 9, {key(Tab, S)}, "    x", 5, 5},
        // Not editing keys: nothing changes.
        {"a character key types nothing itself", "abc", 1, 1, {chr('q', 0)}, "abc", 1, 1},
        {"escape", "abc", 0, 2, {key(Escape)}, "abc", 0, 2},
        {"empty commit", "abc", 1, 1, {text("")}, "abc", 1, 1},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new Editor for each case, so no goal column, history or selection carries over.
        Editor e;
        e.open(c.text);
        // Set after open, since the offsets refer to the text just opened.
        e.doc_().set_selection(c.anchor, c.head);
        for (const In& in : c.inputs)
            e.send(in);
        EXPECT_EQ(e.content(), c.expect);
        // Anchor and head are checked apart, so the direction counts: Shift+Left twice from 3 must
        // give 3 and 1, not 1 and 3.
        EXPECT_EQ(e.doc_().primary_anchor, c.expect_anchor);
        EXPECT_EQ(e.doc_().primary_head, c.expect_head);
    }
}

TEST(EditorKeys, PressesRestartTheBlinkReleasesAndShellKeysDoNot) {
    Editor e;
    e.open("abc");
    // Hidden by hand, so that a restart of the blink shows as the caret becoming visible again.
    e.app.caret_visible = false;
    // The last field is whether the key is down, so the event starts out as a release.
    KeyEvent left{KeyEvent::Kind::Named, NamedKey::ArrowLeft, {}, KeyLocation::Standard, false};
    e.app.handle_window_event(KeyInput{left, false});
    left.pressed = true;
    // The second field of KeyInput is now true, which marks the press as one the shell has used.
    // It must neither move the caret nor restart the blink.
    e.app.handle_window_event(KeyInput{left, true});
    EXPECT_FALSE(e.app.caret_visible);
    EXPECT_EQ(e.doc_().primary_head, 0u);
    // A held key repeats as presses.
    e.doc_().set_selection(3, 3);
    // The key still counts as pressed here. Each of the two repeats moves the caret by one, from 3
    // to 1.
    left.repeat = true;
    e.app.handle_window_event(KeyInput{left, false});
    e.app.handle_window_event(KeyInput{left, false});
    EXPECT_TRUE(e.app.caret_visible);
    EXPECT_EQ(e.doc_().primary_head, 1u);
}

TEST(EditorKeys, PageKeysMoveByTheViewLessOneRowAndTheCaretStaysInView) {
    Editor e;
    std::string content;
    for (int i = 0; i < 500; ++i)
        content += "line " + std::to_string(i) + "\n";
    e.open(content);
    // Only whole rows count; a part of a row at the bottom is dropped.
    float rows = std::floor(e.app.layout.text_area.height / e.app.fonts.editor_line_height);
    uint64_t page = uint64_t(rows) - 1;
    e.send(key(NamedKey::PageDown));
    EXPECT_EQ(e.doc_().text().char_to_line(e.doc_().primary_head), page);
    e.send(key(NamedKey::PageDown, S));
    EXPECT_EQ(e.doc_().text().char_to_line(e.doc_().primary_head), 2 * page);
    // Shift keeps the anchor where the first page ended, while the head goes on by another page.
    EXPECT_EQ(e.doc_().text().char_to_line(e.doc_().primary_anchor), page);
    // One full row stays below the caret.
    EXPECT_FLOAT_EQ(e.doc_().scroll_y, float(2 * page) - rows + 2);
    e.send(key(NamedKey::End, C));
    float last = float(e.doc_().visual_position_of_char(e.doc_().primary_head));
    // The scroll is counted in rows. These two bounds put the caret's row inside the view with at
    // most one row below it; the small allowance is for float rounding.
    EXPECT_LE(e.doc_().scroll_y + rows - 2, last + 0.001f);
    EXPECT_GE(e.doc_().scroll_y + rows - 1, last);
    e.send(key(NamedKey::Home, C));
    EXPECT_EQ(e.doc_().scroll_y, 0);

    // Sideways, typing past the right edge scrolls to keep the caret in view.
    e.app.editor_char_width = 10;
    e.doc_().set_selection(4, 4);
    e.send(text(std::string(300, 'x')));
    // At 10 px a character the caret ends at 3040 px, well past a window 1280 px wide.
    float caret_x = float(4 + 300) * 10;
    EXPECT_GT(e.doc_().scroll_x, 0);
    // The caret must stay at least 8 px inside the right edge of the text area.
    EXPECT_LE(caret_x, e.doc_().scroll_x + e.app.layout.text_area.width - 8);
    // The line has no indent, so one Home reaches column 0 and the view scrolls all the way back.
    e.send(key(NamedKey::Home));
    EXPECT_EQ(e.doc_().scroll_x, 0);
}

TEST(EditorKeys, UndoAndRedoThroughKeys) {
    Editor e;
    e.open("");
    e.send(text("one"));
    EXPECT_TRUE(e.doc_().history().is_modified());
    e.send(chr('z', C));
    EXPECT_EQ(e.content(), "");
    // Undoing back to the opened text clears the modified mark, so the mark follows the place in
    // the history and not the mere fact of typing.
    EXPECT_FALSE(e.doc_().history().is_modified());
    e.send(chr('z', C | S));
    EXPECT_EQ(e.content(), "one");
    e.send(chr('z', C));
    // Ctrl+Y redoes just as Ctrl+Shift+Z did above, and the caret comes back to the end of "one".
    e.send(chr('y', C));
    EXPECT_EQ(e.content(), "one");
    EXPECT_EQ(e.doc_().primary_head, 3u);
    // Shifted letters still name their key: Z with Caps Lock is z.
    e.send(In{'Z', C});
    // A capital Z without the Shift modifier acts as Undo; taken as Ctrl+Shift+Z it would redo and
    // leave "one".
    EXPECT_EQ(e.content(), "");
}

TEST(EditorKeys, OnlyTheEditorTakesEditingKeysButSavingWorksFromAnywhere) {
    test_support::TempDir dir;
    Editor e;
    e.open("abc", dir / "a.txt");
    e.send(text("x"));
    // The tree's folder; without one the tree hands the keys to the editor.
    e.app.file_tree = MUST(workspace::FileTree::create(dir.path().string()));
    e.app.focus = Focus::FileTree;
    // Text, Backspace, undo and select all are sent while the tree has the focus. Were the undo to
    // reach the editor, it would take out the x typed before.
    e.send({text("y"), key(NamedKey::Backspace), chr('z', C), chr('a', C)});
    EXPECT_EQ(e.content(), "xabc");
    e.send(chr('s', C));
    // The file did not exist before: the save creates it with the text of the tab, though the
    // focus is still on the tree.
    EXPECT_EQ(slurp(dir / "a.txt"), "xabc");
}

TEST(EditorKeys, AReadOnlyDocumentRefusesTypingWithItsReasonButMoves) {
    Editor e;
    e.open("abc");
    e.doc_().read_only = true;
    std::optional<std::string> reason = e.doc_().readonly_reason();
    ASSERT_TRUE(reason);
    e.send(text("x"));
    // Committed text and an editing key come in as different inputs, and both have to be refused.
    e.send(key(NamedKey::Delete));
    EXPECT_EQ(e.content(), "abc");
    ASSERT_TRUE(e.app.notices.info.text);
    EXPECT_EQ(e.app.notices.info.text.value(), *reason);
    // Moving needs no right to write: End takes the caret from 0 to 3.
    e.send(key(NamedKey::End));
    EXPECT_EQ(e.doc_().primary_head, 3u);
}

TEST(Saving, CtrlSWritesTheFileAndClearsModified) {
    test_support::TempDir dir;
    fs::path path = dir / "notes.py";
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before open takes its stamp.
    std::ofstream(path) << "x = 1\n";
    Editor e;
    e.open("x = 1\n", path);
    // The caret starts at 0, so the typed line and its Enter go in front of the existing line.
    e.send({text("y = 2"), key(NamedKey::Enter)});
    EXPECT_TRUE(e.doc_().history().is_modified());
    e.send(chr('s', C));
    EXPECT_EQ(slurp(path), "y = 2\nx = 1\n");
    EXPECT_FALSE(e.doc_().history().is_modified());
    ASSERT_TRUE(e.app.notices.info.text);
    EXPECT_EQ(e.app.notices.info.text.value(), "Saved notes.py");
    EXPECT_FALSE(e.app.notices.error.text);
    // A save that works writes no diagnostic line; failures do, as the next test shows.
    EXPECT_EQ(e.diagnostics.str(), "");
    // Typing again marks it modified; a second save writes again.
    e.send(text("#"));
    EXPECT_TRUE(e.doc_().history().is_modified());
    e.send(chr('s', C));
    // The caret stood at the start of the second line, so # lands there. The second save writes
    // without asking, so the first one's own write does not count as a change by another program.
    EXPECT_EQ(slurp(path), "y = 2\n#x = 1\n");
    EXPECT_FALSE(e.doc_().history().is_modified());
}

TEST(Saving, FailuresKeepTheTextModifiedAndSayWhy) {
    test_support::TempDir dir;
    // prepare sets up the obstacle in the folder and returns the path to save to. Both cases share
    // one folder, so they use different file names.
    struct Failure {
        const char* what;
        std::function<std::optional<fs::path>(const fs::path&)> prepare; // the document's path
        std::string error;
    };
    const Failure failures[] = {
        {"read-only file",
         [](const fs::path& d) {
             std::ofstream(d / "ro.txt") << "old";
             // Replaces the file's permissions with read only for owner and group, which leaves no
             // one the right to write.
             fs::permissions(d / "ro.txt", fs::perms::owner_read | fs::perms::group_read);
             return std::optional(d / "ro.txt");
         },
         "Couldn’t save “ro.txt”: The file is read-only"},
        {"a file in place of the folder",
         [](const fs::path& d) {
             // A plain file stands where a folder is needed, so nothing can be created below it.
             // The reason after the colon is left out of the expected text, which is compared as a
             // prefix only.
             std::ofstream(d / "file") << "";
             return std::optional(d / "file" / "new.txt");
         },
         "Couldn’t save “new.txt”: "},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.what);
        Editor e;
        std::optional<fs::path> path = f.prepare(dir.path());
        e.open("old", path);
        e.send(text("new "));
        e.send(chr('s', C));
        // A failed save must not clear the modified mark, or the tab could be taken for saved
        // while the text exists only in memory.
        EXPECT_TRUE(e.doc_().history().is_modified());
        EXPECT_EQ(e.content(), "new old");
        ASSERT_TRUE(e.app.notices.error.text);
        EXPECT_EQ(e.app.notices.error.text.value().substr(0, f.error.size()), f.error);
        EXPECT_GT(e.app.notices.error.text.value().size(), std::string("Couldn’t save “”: ").size() + 5);
        // The notice also goes to the diagnostics, once, with the program's name in front and a
        // line end after it.
        EXPECT_EQ(e.diagnostics.str(), "zand: " + e.app.notices.error.text.value() + "\n");
        // In the second case nothing exists at the path, so there is no old content to compare.
        if (path && fs::exists(*path)) {
            EXPECT_EQ(slurp(*path), "old");
        }
    }
}

// A file that changed on disk since it was read (another program wrote it,
// or a backup was restored over another version of it) is not overwritten
// unasked: Ctrl+S asks, Escape leaves the file as it is, Overwrite writes.
TEST(Saving, AFileChangedByAnotherProgramIsNotOverwritten) {
    // change makes file and document disagree: one case writes the file, the other touches only
    // the document. Both must lead to the same question.
    struct Case {
        const char* what;
        std::function<void(Editor&, const fs::path&)> change;
    };
    const Case cases[] = {
        {"written by another program",
         [](Editor&, const fs::path& p) { std::ofstream(p) << "theirs, longer"; }},
        {"restored from a backup as a conflict",
         [](Editor& e, const fs::path&) {
             // Replaces the text and forces the conflict, though the file on disk is still the one
             // that was read. A failure here returns from the lambda only, and the test goes on.
             ASSERT_EQ(e.doc_().replace_text_as_edit("restored mine", std::nullopt, 0, 0,
                                                     editor::ForceConflict::Yes),
                       editor::ReplaceOutcome::Conflict);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::TempDir dir;
        fs::path path = dir / "shared.txt";
        std::ofstream(path) << "mine";
        Editor e;
        e.open("mine", path);
        e.send(text("edited "));
        c.change(e, path);
        // Read after the change and before the save, so it is "theirs, longer" in one case and
        // still "mine" in the other.
        const std::string on_disk = slurp(path);
        e.send(chr('s', C));
        ASSERT_TRUE(e.app.dialog);
        EXPECT_EQ(e.app.dialog->title, "“shared.txt” was modified by another app");
        // Escape answers the question without writing: the file keeps its content, and the
        // document stays modified so that the text is not lost.
        e.send(key(NamedKey::Escape));
        EXPECT_FALSE(e.app.dialog);
        EXPECT_EQ(slurp(path), on_disk);
        EXPECT_TRUE(e.doc_().history().is_modified());

        // Asked again; Overwrite writes this window's text.
        e.send(chr('s', C));
        ASSERT_TRUE(e.app.dialog);
        // Answer 2 is the one that overwrites, as the next lines check.
        e.app.answer_dialog(2);
        EXPECT_EQ(slurp(path), e.content());
        EXPECT_FALSE(e.doc_().history().is_modified());
        // After overwriting, document and file agree again, also where the conflict was forced and
        // not found on disk.
        EXPECT_FALSE(e.doc_().changed_on_disk());

        // The answer was for that change only: the next one asks again.
        std::ofstream(path) << "theirs again, longer";
        e.send(chr('s', C));
        EXPECT_TRUE(e.app.dialog);
        // The question alone writes nothing; the other program's text stays until it is answered.
        EXPECT_EQ(slurp(path), "theirs again, longer");
    }
}

// A document that can't be saved says why, not that its file changed.
TEST(Saving, APlaceholderTabRefusesWithItsOwnReason) {
    test_support::TempDir dir;
    // The length is given because the bytes start with a NUL, at which a plain C string would end.
    std::ofstream(dir / "data.bin") << std::string("\0\1\2", 3);
    // The file itself can be read. The refusal is passed in below as a load result, so the case
    // does not depend on the rights of the user who runs the tests.
    std::ofstream(dir / "secret.txt") << "hidden";
    struct Case {
        const char* what;
        fs::path path;
        std::optional<editor::OpenError> failure; // none: read the file
        std::string error;
    };
    const Case cases[] = {
        {"binary", dir / "data.bin", std::nullopt,
         "Couldn’t save “data.bin”: Binary file or unsupported text encoding (3 bytes); can’t show a "
         "preview"},
        {"unreadable", dir / "secret.txt",
         editor::OpenError::from_io(Error::from_errno(EACCES, "open", (dir / "secret.txt").native())),
         "Couldn’t save “secret.txt”: You don’t have permission to read the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Editor e;
        editor::DocumentList& list = e.app.documents;
        size_t index = list.open_path(c.path);
        list.active = index;
        // With a failure given, a read result is built by hand with the tab's own path and id and
        // passed to finish_load as if the read had ended that way. Otherwise load_pending reads
        // the real file.
        if (c.failure) {
            editor::DocumentFileRead read;
            read.outcome = *c.failure;
            read.path = *list.documents[index].path;
            read.id = list.documents[index].id;
            ASSERT_TRUE(list.finish_load(std::move(read)));
        } else {
            ASSERT_TRUE(list.load_pending(index));
        }
        // Both ways must end in a placeholder tab, or the save below would be an ordinary one.
        ASSERT_TRUE(list.documents[index].unsupported);
        e.send(chr('s', C));
        ASSERT_TRUE(e.app.notices.error.text);
        EXPECT_EQ(e.app.notices.error.text.value(), c.error);
        // Asking again gives the same answer: a refusal offers no overwrite.
        e.send(chr('s', C));
        EXPECT_EQ(e.app.notices.error.text.value(), c.error);
    }
    // Neither file was written, though Ctrl+S was pressed twice in each tab.
    EXPECT_EQ(slurp(dir / "data.bin"), std::string("\0\1\2", 3));
    EXPECT_EQ(slurp(dir / "secret.txt"), "hidden");
}

// Without a backups folder (as in a one-off process) nothing keeps unsaved
// text, so a close first asks in the save question; a second close leaves
// the window and the question as they are.
TEST(Closing, UnsavedTextWithoutBackupsAsksBeforeTheWindowCloses) {
    Editor e;
    e.open("abc");
    e.send(text("x"));
    // With a second window counted, closing this one hides it. With a count of one, as further
    // down, the app quits instead.
    e.app.shared->window_count = 2;
    e.app.handle_window_event(CloseRequested{});
    // The window stays open while the question does, since the answer may still be to keep the
    // text.
    EXPECT_FALSE(e.app.hidden);
    ASSERT_TRUE(e.app.dialog);
    EXPECT_NE(e.app.dialog->title.find("notes.py"), std::string::npos);
    e.app.redraw();
    // A second request must neither count as an answer nor drop the question.
    e.app.handle_window_event(CloseRequested{});
    EXPECT_FALSE(e.app.hidden);
    ASSERT_TRUE(e.app.dialog);
    EXPECT_NE(e.app.dialog->title.find("notes.py"), std::string::npos);
    // Don't Save.
    e.app.continue_close(CloseAnswer::DontSave);
    // Only the answer lets the close go on, and it hides the window since another one is counted.
    EXPECT_TRUE(e.app.hidden);
    EXPECT_TRUE(e.app.documents.documents.empty()) << "its tabs close with the window";

    // Nothing unsaved: the last window quits at once.
    Editor saved;
    saved.open("abc");
    // Nothing was typed here, so no question comes first.
    saved.app.shared->window_count = 1;
    saved.app.handle_window_event(CloseRequested{});
    EXPECT_TRUE(saved.app.quit_confirmed);
}

TEST(KeyChords, FromKeyEvents) {
    auto named = [](NamedKey k) { return KeyEvent{KeyEvent::Kind::Named, k, {}, KeyLocation::Standard}; };
    // The NamedKey is filler for a character event. A chord built from it by mistake would come
    // out as Esc and fail the comparison.
    auto character = [](std::string t) {
        return KeyEvent{KeyEvent::Kind::Character, NamedKey::Escape, t, KeyLocation::Standard};
    };
    // A key SDL names by a code of its own without a char, such as F13.
    KeyEvent unnamed{KeyEvent::Kind::Other, NamedKey::Escape, {}, KeyLocation::Standard};
    // The fields are Shift, Ctrl and Alt in that order, so {true, false, true} is Shift+Alt.
    Modifiers none, ctrl{false, true}, shift{true}, ctrl_shift{true, true}, shift_alt{true, false, true};
    struct Case {
        KeyEvent key;
        std::string text;
        // Passed apart from the event, whose own location says Standard even in the NumPad rows.
        // The chord has to follow this one.
        KeyLocation location;
        Modifiers mods;
        KeyChord expect;
        // Empty where no chord is expected; the check on is_none below relies on that.
        std::string label;
    };
    // The label is upper case while the chord keeps the lower-case letter, so ß is stored as it is
    // and shown as SS. A plus on the number pad is a chord of its own, but a space there is the
    // ordinary Space. More than one character, an empty text or the byte \xff, which is not valid
    // UTF-8, gives no chord.
    const Case cases[] = {
        {character("a"), "a", KeyLocation::Standard, ctrl_shift,
         KeyChord::of_char(U'a', CHORD_CTRL | CHORD_SHIFT), "Ctrl+Shift+A"},
        // Caps Lock or a caller that did not lower: still the lower-case letter.
        {character("A"), "A", KeyLocation::Standard, shift, KeyChord::of_char(U'a', CHORD_SHIFT), "Shift+A"},
        {character("é"), "é", KeyLocation::Standard, none, KeyChord::of_char(U'é', 0), "É"},
        {character("ß"), "ß", KeyLocation::Standard, none, KeyChord::of_char(U'ß', 0), "SS"},
        {character("`"), "`", KeyLocation::Standard, ctrl, KeyChord::of_char(U'`', CHORD_CTRL), "Ctrl+`"},
        {character("["), "[", KeyLocation::Standard, ctrl_shift,
         KeyChord::of_char(U'[', CHORD_CTRL | CHORD_SHIFT), "Ctrl+Shift+["},
        {character("+"), "+", KeyLocation::Numpad, none, KeyChord::of_numpad(U'+', 0), "NumPad+"},
        {character("+"), "+", KeyLocation::Numpad, ctrl, KeyChord::of_numpad(U'+', CHORD_CTRL),
         "Ctrl+NumPad+"},
        {character(" "), " ", KeyLocation::Numpad, none, KeyChord::of_key(ChordKey::Space, 0), "Space"},
        {character(" "), " ", KeyLocation::Standard, none, KeyChord::of_key(ChordKey::Space, 0), "Space"},
        {named(NamedKey::Space), "", KeyLocation::Standard, none, KeyChord::of_key(ChordKey::Space, 0),
         "Space"},
        {named(NamedKey::F12), "", KeyLocation::Standard, none, KeyChord::of_f(12, 0), "F12"},
        {named(NamedKey::ArrowDown), "", KeyLocation::Standard, shift_alt,
         KeyChord::of_key(ChordKey::Down, CHORD_SHIFT | CHORD_ALT), "Shift+Alt+↓"},
        {named(NamedKey::ArrowLeft), "", KeyLocation::Standard, ctrl_shift,
         KeyChord::of_key(ChordKey::Left, CHORD_CTRL | CHORD_SHIFT), "Ctrl+Shift+←"},
        {named(NamedKey::Escape), "", KeyLocation::Standard, none, KeyChord::of_key(ChordKey::Esc, 0), "Esc"},
        {named(NamedKey::PageDown), "", KeyLocation::Standard, ctrl,
         KeyChord::of_key(ChordKey::PageDown, CHORD_CTRL), "Ctrl+PageDown"},
        // No chord: nothing a binding can name.
        {character("ab"), "ab", KeyLocation::Standard, none, KeyChord{}, ""},
        {character(""), "", KeyLocation::Standard, none, KeyChord{}, ""},
        {character("\xff"), "\xff", KeyLocation::Standard, none, KeyChord{}, ""},
        {unnamed, "", KeyLocation::Standard, ctrl, KeyChord{}, ""},
        {named(NamedKey::Home), "", KeyLocation::Standard, none, KeyChord{}, ""},
        {named(NamedKey::End), "", KeyLocation::Standard, none, KeyChord{}, ""},
        {named(NamedKey::Insert), "", KeyLocation::Standard, none, KeyChord{}, ""},
        {named(NamedKey::Shift), "", KeyLocation::Left, shift, KeyChord{}, ""},
    };
    for (const Case& c : cases) {
        KeyChord chord = KeyChord::from_key_event(c.key, c.text, c.location, c.mods);
        // On a mismatch the key and modifiers are printed as numbers, since the label is empty for
        // some cases.
        EXPECT_TRUE(chord == c.expect) << c.label << " " << int(chord.key) << " " << int(chord.modifiers);
        EXPECT_TRUE(chord.is_none() == c.label.empty()) << c.label;
        // A label is asked for only when there is a chord to name.
        if (!chord.is_none()) {
            EXPECT_EQ(chord.label(), c.label);
        }
    }
}
