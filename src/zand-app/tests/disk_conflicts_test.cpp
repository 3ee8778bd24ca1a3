// Disk conflicts of an open document: taking the version on disk as one
// undoable edit or, where that can't be, whole; comparing the two sides;
// keeping the unsaved text; the save question's answers. Real files, and a
// window without a loop, so that the reads run at once.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/input/state/window_region.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/tests/document_typing.h"
#include "zand-app/tests/editor_pane_fixture.h"
#include "zand-app/workspace/state/disk_conflict_action.h"
#include "zand-editor/document_list.h"
#include "zand-editor/testing/large_text_fixture.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-workspace/file_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;

namespace {

namespace fs = std::filesystem;

// Each test drives the app through one conflict: conflict() sets up a file and a document that
// disagree, an answer is given through the app's own entry points, then the document, the tabs,
// the notices and the file are read back. The directory is shared by the cases of one test, so
// conflict() writes f.txt anew for each of them. It must run before `path` is used.
class DiskConflicts : public ::testing::Test {
  protected:
    // The tests compare notices and tab titles word for word in English, so the language is fixed
    // before each of them.
    void SetUp() override { i18n::set_current_ui_language(i18n::UiLanguage::EnUS); }

    // f.txt read as `saved` into the active tab and typed into until it reads
    // `mine`, while another program wrote `disk` to it: the disk check found
    // the conflict.
    editor::Document& conflict(PaneWindow& w, std::string_view saved, std::string_view mine,
                               std::string_view disk) {
        editor::test::write_file(dir.path() / "f.txt", saved);
        // canonical() fails on a missing file, so the path is resolved only after the first write.
        path = fs::canonical(dir.path() / "f.txt");
        editor::Document& doc = open_document(w.app, saved, path);
        // The stamp is taken between the two writes, so it describes `saved` and not the text the
        // other program wrote.
        doc.refresh_disk_stamp();
        type_text(doc, mine);
        editor::test::write_file(path, disk);
        // The flag is set directly, so no test depends on a disk check running or on how finely
        // the file system keeps time.
        doc.mark_changed_on_disk();
        return doc;
    }
    // Tests that open another tab keep the id, because adding to the list can move its documents
    // and leave a reference dangling. The result isn't checked for null, so the id must belong to
    // an open document.
    static editor::Document& by_id(PaneWindow& w, uint64_t id) {
        return const_cast<editor::Document&>(*w.app.documents.find_by_id(id));
    }

    test_support::TempDir dir;
    fs::path path;
};

TEST_F(DiskConflicts, TakingTheDiskVersionIsOneUndoStepThatUndoBringsBack) {
    PaneWindow w;
    editor::Document& doc = conflict(w, "a\nb\nc\n", "a\nb mine\nc\n", "new\na\nb\nc\n");
    // Offsets count from 0: "a\n" takes 0 and 1, "b mine\n" 2 to 8, "c" is 9, so 10 is right after
    // it.
    doc.set_selection(10, 10); // after the "c"
    // Counted after the typing, which may have left steps of its own; only the growth by one
    // matters below.
    const size_t steps = doc.history().undo_steps().size();
    w.app.resolve_disk_conflict(DiskConflictAction::TakeDiskVersion);

    editor::Document& now = w.doc();
    // The edit adds "new\n" (4 characters) and drops " mine" (5) before the caret, so 10 becomes
    // 10 + 4 - 5 = 9.
    EXPECT_EQ(text_of(now), "new\na\nb\nc\n");
    // The caret stays after the "c", which moved down a line.
    EXPECT_EQ(now.primary(), (core::Selection{9, 9}));
    EXPECT_EQ(now.history().undo_steps().size(), steps + 1);
    // Unmodified in spite of the new undo step: the text now equals the file, so this point in the
    // history counts as saved.
    EXPECT_FALSE(now.history().is_modified());
    EXPECT_FALSE(now.changed_on_disk());
    // "new\n" is 4 bytes and "a\nb\nc\n" is 6; the recorded size has to be that of the version
    // just taken.
    EXPECT_EQ(now.disk_size, 10u);
    EXPECT_EQ(w.app.notices.info.text.value_or(""),
              "Replaced “f.txt” with the version on disk; undo brings your changes back");

    ASSERT_TRUE(now.run_edit_action(editor::EditAction::of(editor::EditActionKind::Undo), 30, 4));
    EXPECT_EQ(text_of(now), "a\nb mine\nc\n");
    // Undo steps back past the saved point, so the document counts as modified again.
    EXPECT_TRUE(now.history().is_modified());
}

// A text that can't take an edit, or a file that reads only lossily, is
// replaced whole, with the caret on its line and column.
TEST_F(DiskConflicts, WhatCannotBeEditedIsReplacedWholeAndSaysTheChangesAreGone) {
    // `disk` holds the raw bytes written to the file, `text` what the document must read
    // afterwards. They differ only where a byte can't be decoded.
    struct Case {
        const char* name;
        bool read_only;
        std::string_view disk;
        std::string text;
    };
    const Case cases[] = {
        {"read-only", true, "one\ntwo disk\n", "one\ntwo disk\n"},
        {"undecodable", false, "one\ntw\xFF\n", "one\ntw\uFFFD\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaneWindow w;
        editor::Document& doc = conflict(w, "one\ntwo\n", "one\ntwo mine\n", c.disk);
        // Set after conflict() has typed, so both cases start with unsaved changes to lose.
        doc.read_only = c.read_only;
        // Read as Shift_JIS by choice: a byte it lacks becomes a
        // replacement char.
        doc.encoding = std::ranges::find(editor::encoding_rows(), "editor-encoding-shift-jis",
                                         &editor::EncodingRow::text)
                           ->text_encoding();
        // The second line starts at 4, after "one\n", and column 2 is after "tw". Both disk
        // versions have the same first line and at least two characters on the second, so the
        // caret ends at 6 again.
        doc.set_selection(4 + 2, 4 + 2);
        w.app.resolve_disk_conflict(DiskConflictAction::TakeDiskVersion);
        editor::Document& now = w.doc();
        EXPECT_EQ(text_of(now), c.text);
        EXPECT_EQ(now.primary(), (core::Selection{4 + 2, 4 + 2}));
        // The typed steps are gone as well, unlike when the disk version is taken as an edit; that
        // is why the notice offers no undo.
        EXPECT_TRUE(now.history().undo_steps().empty());
        EXPECT_FALSE(now.history().is_modified());
        EXPECT_FALSE(now.changed_on_disk());
        EXPECT_EQ(w.app.notices.info.text.value_or(""),
                  "Reloaded “f.txt” from disk; the unsaved changes are gone");
    }
}

TEST_F(DiskConflicts, ComparingOpensOneTabOfBothSidesAndTheConflictStays) {
    PaneWindow w;
    // Only the id is kept, since the comparison adds a document to the list.
    const uint64_t id = conflict(w, "one\ntwo\n", "one\ntwo mine\n", "one\ntwo disk\n").id;
    const size_t tabs = w.app.documents.documents.size();
    // Focus starts elsewhere, so that finding it in the editor later proves the command moved it.
    w.app.focus = Focus::FileTree;
    w.app.resolve_disk_conflict(DiskConflictAction::Compare);

    ASSERT_EQ(w.app.documents.documents.size(), tabs + 1);
    const editor::Document& tab = w.doc();
    EXPECT_EQ(tab.display_name(), "f.txt · Disk ↔ Unsaved");
    ASSERT_TRUE(tab.diff_tab);
    EXPECT_EQ(w.app.focus, Focus::Editor);
    const editor::DiffView& sides = tab.diff_tab->view;
    EXPECT_EQ(sides.left.title, "On Disk");
    EXPECT_EQ(sides.left.text.to_string(), "one\ntwo disk\n");
    EXPECT_EQ(sides.left.path, path);
    EXPECT_EQ(sides.right.title, "Unsaved Changes");
    EXPECT_EQ(sides.right.text.to_string(), "one\ntwo mine\n");
    EXPECT_FALSE(sides.right.path) << "the comparison follows no document";
    EXPECT_EQ(sides.hunks, (core::LineDiff{{1, 2, 1, 2}}));
    // Comparing settles nothing: the flag and the unsaved text stay, so the user can still choose
    // a side.
    EXPECT_TRUE(by_id(w, id).changed_on_disk());
    EXPECT_EQ(text_of(by_id(w, id)), "one\ntwo mine\n");

    // Asked again from the save question, with more typed meanwhile: the
    // same tab shows the newer sides.
    type_text(by_id(w, id), "one\ntwo mine!\n");
    // Answer 0 compares. The active tab is now the comparison itself, so the answer has to name
    // the document by id.
    w.app.on_save_conflict_answer(id, 0);
    // Still one tab more than at the start: the second comparison reused the first one's tab.
    ASSERT_EQ(w.app.documents.documents.size(), tabs + 1);
    EXPECT_EQ(w.doc().display_name(), "f.txt · Disk ↔ Unsaved");
    ASSERT_TRUE(w.doc().diff_tab);
    EXPECT_EQ(w.doc().diff_tab->view.right.text.to_string(), "one\ntwo mine!\n");
    EXPECT_TRUE(by_id(w, id).changed_on_disk());
}

TEST_F(DiskConflicts, EqualSidesEndTheConflictWithoutATab) {
    PaneWindow w;
    // The typed text and the disk version are equal, while both differ from the "one\n" that was
    // read.
    editor::Document& doc = conflict(w, "one\n", "one\ntwo\n", "one\ntwo\n");
    const size_t tabs = w.app.documents.documents.size();
    w.app.resolve_disk_conflict(DiskConflictAction::Compare);
    EXPECT_EQ(w.app.documents.documents.size(), tabs);
    EXPECT_EQ(&w.doc(), &doc);
    EXPECT_EQ(text_of(doc), "one\ntwo\n");
    EXPECT_FALSE(doc.changed_on_disk());
    // The text was never saved from here, but the file already holds it, so nothing is left to
    // write.
    EXPECT_FALSE(doc.history().is_modified());
    EXPECT_EQ(w.app.notices.info.text.value_or(""), "“f.txt” on disk is the same as your changes");
}

// Each refusal leaves the text, the conflict and the tabs as they were.
TEST_F(DiskConflicts, SidesThatCannotBeReadAreReportedAndChangeNothing) {
    struct Case {
        const char* name;
        DiskConflictAction action;
        // Runs after conflict() and before the action, so it spoils a conflict that is already
        // there.
        std::function<void(editor::Document&, const fs::path&)> setup;
        std::string error;
    };
    const Case cases[] = {
        {"file past 16 MiB", DiskConflictAction::Compare,
         [](editor::Document&, const fs::path& p) { fs::resize_file(p, (uint64_t(16) << 20) + 1); },
         "The file is too large to compare"},
        // Taken as empty it would equal an empty file, which would replace it.
        {"unsaved text past 64 MiB", DiskConflictAction::Compare,
         [](editor::Document& doc, const fs::path& p) {
             // The file is emptied so that an oversized text mistaken for an empty one would match
             // it and end the conflict.
             editor::test::write_file(p, "");
             platform::Rope big(std::string(uint64_t(1) << 20, 'x'));
             // Doubled by sharing: 64 MiB for the memory of one.
             for (int i = 0; i < 6; ++i)
                 big.append(platform::Rope(big));
             // 1 MiB doubled six times is 64 MiB; this one byte takes the text past it.
             big.append("!");
             // The new document takes over the old id, and is moved into the old one's place
             // below, so the tab and the reference held by the test stay usable. Its path and
             // conflict flag have to be set again, or the action would be refused for another
             // reason.
             editor::Document fresh = editor::Document::new_document(doc.id, std::move(big));
             fresh.path = p;
             fresh.mark_changed_on_disk();
             doc = std::move(fresh);
         },
         "The file is too large to compare"},
        {"no file to compare", DiskConflictAction::Compare,
         [](editor::Document&, const fs::path& p) { fs::remove(p); }, "No such file or directory"},
        {"no file to take", DiskConflictAction::TakeDiskVersion,
         [](editor::Document&, const fs::path& p) { fs::remove(p); }, "No such file or directory"},
        {"no path", DiskConflictAction::Compare,
         [](editor::Document& doc, const fs::path&) { doc.path.reset(); }, "The file has no path yet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaneWindow w;
        editor::Document& doc = conflict(w, "one\n", "one\nmine\n", "one\ndisk\n");
        c.setup(doc, path);
        // Measured after the setup, which may have replaced the text. Lengths are compared because
        // one case holds more than 64 MiB.
        const uint64_t bytes = doc.text().rope()->len_bytes();
        const size_t tabs = w.app.documents.documents.size();
        w.app.resolve_disk_conflict(c.action);
        EXPECT_EQ(w.app.notices.error.text.value_or(""),
                  "Couldn’t read “" + doc.display_name() + "”: " + c.error);
        EXPECT_EQ(w.app.documents.documents.size(), tabs);
        EXPECT_EQ(w.doc().text().rope()->len_bytes(), bytes);
        EXPECT_TRUE(w.doc().changed_on_disk());
        // A refusal shows as an error alone, with no message claiming that something was replaced
        // or found equal.
        EXPECT_FALSE(w.app.notices.info.text);
    }
}

// The read runs on the pool; its result is delivered after an edit.
TEST_F(DiskConflicts, AnEditBeforeTheReadEndsLeavesEverythingSilently) {
    PaneWindow w;
    // With a proxy the read no longer runs inside the call, which leaves room for an edit before
    // its result arrives.
    w.app.proxy = w.shell.proxy();
    editor::Document& doc = conflict(w, "one\n", "one\nmine\n", "one\ndisk\n");
    w.app.resolve_disk_conflict(DiskConflictAction::TakeDiskVersion);
    // recv() waits for the read to finish and takes its result off the channel, so the app can't
    // see it until the test sends it back.
    std::optional<editor::FileJobResult> read = w.app.results.file_results.receiver.recv();
    ASSERT_TRUE(read);
    type_text(doc, "one\nmine!\n");
    (void)w.app.results.file_results.sender.send(std::move(*read));
    // The result was read for a text that has changed since. Applying it would drop the "!" typed
    // meanwhile, so it is discarded without a notice.
    w.app.drain_file_results();
    EXPECT_EQ(text_of(doc), "one\nmine!\n");
    EXPECT_TRUE(doc.changed_on_disk());
    EXPECT_FALSE(w.app.notices.info.text);
    EXPECT_FALSE(w.app.notices.error.text);
}

TEST_F(DiskConflicts, TheSaveQuestionsCancelDoesNothingAndOverwriteWrites) {
    PaneWindow w;
    editor::Document& doc = conflict(w, "one\n", "one\nmine\n", "one\ndisk\n");
    // Answer 2 cancels: file, text and conflict must all stay.
    UserEvent cancel(EventTarget::of(1), UserEvent::SaveConflictAnswer{doc.id, 2});
    w.app.handle_user_event(cancel);
    EXPECT_EQ(editor::test::read_file(path), "one\ndisk\n");
    EXPECT_TRUE(doc.changed_on_disk());
    EXPECT_TRUE(doc.history().is_modified());
    EXPECT_FALSE(w.app.notices.info.text);

    // Answer 1 overwrites. It goes to the same conflict, which shows that cancelling left it open
    // to a later answer.
    UserEvent overwrite(EventTarget::of(1), UserEvent::SaveConflictAnswer{doc.id, 1});
    w.app.handle_user_event(overwrite);
    // The file can be read straight away because without a loop the save has finished when the
    // call returns.
    EXPECT_EQ(editor::test::read_file(path), "one\nmine\n");
    EXPECT_FALSE(doc.changed_on_disk());
    EXPECT_FALSE(doc.history().is_modified());
}

TEST_F(DiskConflicts, KeepingMineLetsTheNextSaveWriteWithoutAQuestion) {
    PaneWindow w;
    editor::Document& doc = conflict(w, "one\n", "one\nmine\n", "one\ndisk\n");
    // The bar's third button.
    w.app.press_region(WindowRegion{RegionKind::DiskConflictButton, 2, 0, 0, {}}, 500, 300);
    // Keeping the changes only drops the conflict; the text stays as typed, and the file is
    // written by the save below.
    EXPECT_FALSE(doc.changed_on_disk());
    EXPECT_EQ(text_of(doc), "one\nmine\n");
    EXPECT_EQ(w.app.notices.info.text.value_or(""),
              "Kept your changes; the next save will overwrite the version on disk");

    w.app.save_command();
    // With the flag cleared, one save command is enough to replace "one\ndisk\n", with no answer
    // given in between.
    EXPECT_EQ(editor::test::read_file(path), "one\nmine\n");
    EXPECT_FALSE(doc.history().is_modified());
}

} // namespace
