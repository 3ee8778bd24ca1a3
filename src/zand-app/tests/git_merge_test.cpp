// Resolving merge conflicts in the editor: keeping sides of one conflict or
// of all, moving between conflicts, comparing a conflict's sides, the cached
// region list, and marking a file resolved on a real repository left in
// conflict by a real merge.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/merge.h"
#include "zand-app/tests/posted_events.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-editor/testing/large_text_fixture.h"
#include "zand-git/testing/test_support.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/signals.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;

namespace {

namespace fs = std::filesystem;
using Kind = MergeAction::Kind;

const std::string TWO_BY_TWO = "top\n<<<<<<< HEAD\nc1\nc2\n=======\ni1\ni2\n>>>>>>> feature\nend\n";
// Five lines with a closing line break, so copies can be joined with other text between them, and
// each copy moves what follows down by five lines.
const std::string CONFLICT = "<<<<<<< HEAD\nmine\n=======\ntheirs\n>>>>>>> feature\n";

// A window on a text held in memory, with no repository behind it. Members are destroyed in
// reverse order, so the app goes before the shell it was given a window with.
struct MergeWindow {
    git::test::EnglishMessages english;
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});

    explicit MergeWindow(std::string_view text, std::optional<fs::path> path = fs::path("/r/a.txt")) {
        // The tests compare whole notices, so the language must be fixed before a command writes
        // one.
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        give_window(shell, app);
        // With Git off the region list is empty, and the commands would find no conflict to act
        // on.
        app.settings.git.enabled = true;
        open_document(app, text, std::move(path));
        app.relayout();
    }
    editor::Document& doc() { return *app.active_document(); }
    std::string text() { return doc().text().slice_string(0, doc().text().len_chars()); }
    std::string notice() const { return app.notices.info.text.value_or(""); }
    size_t regions() { return app.conflict_regions(*app.documents.active)->size(); }
    // The index counts from zero the conflicts that are left now, not those the text began with,
    // so it shifts after a pick further up.
    void run(Kind kind, ConflictSide side = ConflictSide::Current, uint64_t index = 0) {
        app.merge_conflict_command(MergeAction{kind, side, index});
    }
    // Sets an empty selection at the start of the line. Lines count from zero, as in caret_line,
    // which turns the head of the selection back into a line and drops the column.
    void caret_to_line(uint64_t line) {
        const uint64_t at = doc().text().line_to_char(line);
        doc().set_selection(at, at);
    }
    uint64_t caret_line() { return doc().text().char_to_line(doc().primary_head); }
    void undo() { app.apply_edit_action(editor::EditAction::of(editor::EditActionKind::Undo)); }
};

} // namespace

TEST(MergeConflicts, PickingASideReplacesTheWholeRegionAsOneUndoStep) {
    struct Case {
        const char* what;
        std::string text;
        ConflictSide side;
        std::string want;
    };
    // The last text has no line break after its closing marker. The result still ends in one
    // because the kept line "i1" brings its own.
    const Case cases[] = {
        {"current: seven lines become two", TWO_BY_TWO, ConflictSide::Current, "top\nc1\nc2\nend\n"},
        {"incoming", TWO_BY_TWO, ConflictSide::Incoming, "top\ni1\ni2\nend\n"},
        {"both, current first", TWO_BY_TWO, ConflictSide::Both, "top\nc1\nc2\ni1\ni2\nend\n"},
        {"both with an empty current side adds no break", "<<<<<<< HEAD\n=======\ni1\n>>>>>>> x\n",
         ConflictSide::Both, "i1\n"},
        {"both, the base side dropped",
         "<<<<<<< HEAD\nc1\n|||||||\nbase\n=======\ni1\n>>>>>>> x", ConflictSide::Both, "c1\ni1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MergeWindow w(c.text);
        ASSERT_EQ(w.regions(), 1u);
        w.run(Kind::Pick, c.side, 0);
        EXPECT_EQ(w.text(), c.want);
        // Each case holds a single conflict, so whichever side is kept, the pick leaves none and
        // gives the closing notice instead of a count.
        EXPECT_EQ(w.notice(), "All conflicts resolved; the file will be marked as resolved when saved");
        EXPECT_EQ(w.regions(), 0u);
        // A single undo has to bring back the markers and both sides. If the pick were made of
        // several edits, only part of the text would return here.
        w.undo();
        EXPECT_EQ(w.text(), c.text);
    }
}

TEST(MergeConflicts, EachPickSaysWhatIsLeftAndPickAllSaysHowMany) {
    const std::string three = CONFLICT + "a\n" + CONFLICT + "b\n" + CONFLICT;
    MergeWindow w(three);
    ASSERT_EQ(w.regions(), 3u);
    // Takes the middle conflict first. The third then moves from index 2 to 1, and after the next
    // pick to 0.
    w.run(Kind::Pick, ConflictSide::Current, 1);
    EXPECT_EQ(w.notice(), "Accepted current; 2 conflicts left");
    w.run(Kind::Pick, ConflictSide::Incoming, 0);
    EXPECT_EQ(w.notice(), "Accepted incoming; 1 conflict left");
    // A stale index does nothing.
    w.run(Kind::Pick, ConflictSide::Both, 1);
    // One conflict is left and its index is 0, so the pick at index 1 was past the end and must
    // not fall back to another conflict.
    EXPECT_EQ(w.regions(), 1u);
    w.run(Kind::Pick, ConflictSide::Both, 0);
    // In order: the first conflict kept incoming, the second current, and the third both, with the
    // current side first.
    EXPECT_EQ(w.text(), "theirs\na\nmine\nb\nmine\ntheirs\n");

    MergeWindow all(three);
    all.run(Kind::PickAll, ConflictSide::Current);
    EXPECT_EQ(all.notice(), "Accepted current in all 3 conflicts");
    EXPECT_EQ(all.text(), "mine\na\nmine\nb\nmine\n");
    MergeWindow one(CONFLICT);
    one.run(Kind::PickAll, ConflictSide::Incoming);
    EXPECT_EQ(one.notice(), "Accepted incoming in 1 conflict");
    EXPECT_EQ(one.text(), "theirs\n");

    // A document that refuses edits stays as it is and says why.
    MergeWindow locked(three);
    locked.doc().read_only = true;
    locked.run(Kind::PickAll, ConflictSide::Current);
    EXPECT_EQ(locked.text(), three);
    // The wording of the refusal is left open. What counts is that there is one, and that it
    // doesn't claim a side was accepted.
    EXPECT_FALSE(locked.notice().empty());
    EXPECT_EQ(locked.notice().find("Accepted"), std::string::npos);
}

TEST(MergeConflicts, NextAndPreviousSkipTheCaretsConflict) {
    // Conflicts on lines 0-4, 6-10 and 12-16.
    const std::string text = CONFLICT + "a\n" + CONFLICT + "b\n" + CONFLICT + "end\n";
    MergeWindow w(text);
    w.caret_to_line(7);
    EXPECT_TRUE(w.app.goto_merge_conflict(true));
    EXPECT_EQ(w.caret_line(), 12u);
    w.caret_to_line(7);
    EXPECT_TRUE(w.app.goto_merge_conflict(false));
    EXPECT_EQ(w.caret_line(), 0u);
    // True means that the command was dealt with here, even with nowhere to go: the caret stays
    // and a notice says why. False is for a text without conflicts.
    EXPECT_TRUE(w.app.goto_merge_conflict(false));
    EXPECT_EQ(w.notice(), "No previous conflict");
    EXPECT_EQ(w.caret_line(), 0u);
    w.caret_to_line(13);
    w.run(Kind::Next);
    EXPECT_EQ(w.notice(), "No next conflict");
    EXPECT_EQ(w.caret_line(), 13u);
    w.run(Kind::Previous);
    EXPECT_EQ(w.caret_line(), 6u);

    // Without conflicts the commands are left to the change markers.
    MergeWindow plain("a\nb\n");
    EXPECT_FALSE(plain.app.goto_merge_conflict(true));
    EXPECT_FALSE(plain.app.goto_merge_conflict(false));
}

TEST(MergeConflicts, CompareOpensTheSidesInATabThatASecondCompareReplaces) {
    // The first conflict has bare markers and a base part, the second has labels and no base, so
    // one text covers both forms of title.
    const std::string text = "x\n<<<<<<<\nc1\n|||||||\nbase\n=======\ni1\n>>>>>>>\n" + CONFLICT;
    MergeWindow w(text);
    ASSERT_EQ(w.regions(), 2u);
    const uint64_t source = w.doc().id;
    const size_t tabs = w.app.documents.documents.size();
    w.run(Kind::Compare, ConflictSide::Current, 0);
    ASSERT_EQ(w.app.documents.documents.size(), tabs + 1);
    // Use this reference only until the next compare, which replaces the tab. The id is copied out
    // for the later check.
    const editor::Document& compare = *w.app.active_document();
    // The number in the name counts from one, so index 0 becomes "Conflict 1".
    EXPECT_EQ(compare.display_name(), "a.txt · Conflict 1");
    ASSERT_TRUE(compare.diff_tab);
    const editor::DiffView& sides = compare.diff_tab->view;
    EXPECT_EQ(sides.left.title, "Current");
    EXPECT_EQ(sides.right.title, "Incoming");
    // The lines between the base marker and the separator belong to neither side, so "base" must
    // not show up in the left text.
    EXPECT_EQ(sides.left.text.to_string(), "c1\n");
    EXPECT_EQ(sides.right.text.to_string(), "i1\n");

    // Once more: the same tab, at its place.
    const uint64_t compare_id = compare.id;
    // The compare tab became the active one, and the command works on the active document, so the
    // source has to be made active again first.
    w.app.documents.active = 0;
    ASSERT_EQ(w.doc().id, source);
    w.run(Kind::Compare, ConflictSide::Current, 0);
    EXPECT_EQ(w.app.documents.documents.size(), tabs + 1);
    EXPECT_EQ(w.app.active_document()->display_name(), "a.txt · Conflict 1");
    // The same id, together with the unchanged number of tabs, shows that the contents were
    // replaced without closing one tab and opening another.
    EXPECT_EQ(w.app.active_document()->id, compare_id);

    // Labelled markers name their sides.
    w.app.documents.active = 0;
    w.run(Kind::Compare, ConflictSide::Current, 1);
    EXPECT_EQ(w.app.active_document()->display_name(), "a.txt · Conflict 2");
    const editor::DiffView& labelled = w.app.active_document()->diff_tab->view;
    EXPECT_EQ(labelled.left.title, "Current · HEAD");
    EXPECT_EQ(labelled.right.title, "Incoming · feature");
}

TEST(MergeConflicts, TheRegionListIsSharedUntilTheTextChangesAndEmptyWithGitOff) {
    MergeWindow w(CONFLICT);
    const size_t tab = *w.app.documents.active;
    auto first = w.app.conflict_regions(tab);
    // This compares the pointers, not the contents: a second call without an edit must return the
    // very same list.
    EXPECT_EQ(w.app.conflict_regions(tab), first);
    EXPECT_EQ(first->size(), 1u);
    w.caret_to_line(5);
    w.app.apply_edit_action(editor::EditAction::with_text(editor::EditActionKind::InsertText, "more\n"));
    auto second = w.app.conflict_regions(tab);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->size(), 1u);
    // An index past the last tab gives an empty list and not a null pointer, so callers can use
    // the result directly.
    EXPECT_TRUE(w.app.conflict_regions(tab + 7)->empty());

    // The text hasn't changed since the last list was made, so the setting has to count for more
    // than a list already cached.
    w.app.settings.git.enabled = false;
    EXPECT_TRUE(w.app.conflict_regions(tab)->empty());
    // Nothing to pick, nor to go to.
    w.run(Kind::PickAll, ConflictSide::Current);
    EXPECT_NE(w.text(), "mine\nmore\n");
    EXPECT_FALSE(w.app.goto_merge_conflict(true));
}

TEST(MergeConflicts, ReplacingLinesCoversTheEdgesOfTheText) {
    struct Case {
        uint64_t first, end;
        std::string_view with, want;
    };
    for (Case c : {Case{0, 0, "new\n", "new\na\nb"}, Case{1, 2, "B", "a\nB"}, Case{1, 9, "", "a\n"},
                   Case{5, 5, "z", "a\nbz"}, Case{1, 0, "x\n", "a\nx\nb"}}) {
        MergeWindow w("a\nb");
        // An empty result means the edit was made. A refusal returns a value, as the read-only
        // document below does.
        EXPECT_EQ(replace_document_lines(w.doc(), c.first, c.end, c.with), std::nullopt);
        EXPECT_EQ(w.text(), c.want) << c.first << " " << c.end;
    }
    MergeWindow w("a\nb");
    w.doc().read_only = true;
    EXPECT_TRUE(replace_document_lines(w.doc(), 0, 1, "x\n"));
    EXPECT_EQ(w.text(), "a\nb");
}

namespace {

// A repository whose a.txt a real merge left in conflict, and a window on
// it whose jobs post to a loop the test drives.
struct ConflictRepo {
    git::test::EnglishMessages english;
    git::test::GitFixture repo;
    shell::FakeShell shell;
    PostedEvents events;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    fs::path root;

    ConflictRepo() {
        // Writing to a pipe whose reader has already ended would otherwise raise a signal that
        // ends the whole test program.
        platform::ignore_sigpipe();
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        give_window(shell, app);
        // The app was created without a proxy, so it needs this one before a job starts; otherwise
        // results would not reach the events that finish() handles.
        app.proxy = events.proxy();
        app.window_id = 6;
        app.settings.git.enabled = true;
        // Resolves symbolic links in the temporary folder's path. Document paths are built from
        // this root, so both are spelled the same way.
        root = fs::canonical(repo.root());
        app.git.repository_root = root;
        (void)repo.context();
        app.git.context_slot = repo.slot();
        app.git.environment = repo.tools();
    }
    // Both branches change the same line of a.txt after a common commit, so Git can't merge them
    // by itself. The merge runs on main, which makes "ours" the current side and "theirs" the
    // incoming one.
    void make_conflict() {
        repo.write("a.txt", "base\n");
        repo.commit_all("base");
        repo.git({"checkout", "-q", "-b", "feature"});
        repo.write("a.txt", "theirs\n");
        repo.commit_all("theirs");
        repo.git({"checkout", "-q", "main"});
        repo.write("a.txt", "ours\n");
        repo.commit_all("ours");
        // A conflict makes git merge exit with a code other than zero. Success here would mean
        // that there is nothing to resolve.
        EXPECT_NE(repo.run_git({"merge", "-q", "feature"}).code, 0);
    }
    editor::Document& open(const std::string& name) {
        const fs::path path = root / name;
        open_document(app, repo.read(name), path);
        app.relayout();
        // As read from the file: its stamp is the file's.
        app.active_document()->refresh_disk_stamp();
        return *app.active_document();
    }
    // Handles posted events until the running operation has ended.
    void finish() {
        // The events are waited for before busy_operation is first looked at, so call this only
        // after something has been started that will post one.
        do {
            for (auto& event : events.wait_for(1))
                app.handle_user_event(*event);
        } while (app.git.busy_operation);
    }
    std::string notice() const { return app.notices.info.text.value_or(""); }
    void run(Kind kind, ConflictSide side = ConflictSide::Current) {
        app.merge_conflict_command(MergeAction{kind, side, 0});
    }
};

} // namespace

TEST(MergeConflictsThread, MarkAsResolvedStagesTheSavedFile) {
    ConflictRepo w;
    w.make_conflict();
    editor::Document& doc = w.open("a.txt");
    // Markers left: only the notice.
    w.run(Kind::MarkResolved);
    EXPECT_EQ(w.notice(), "There are still unresolved conflicts");
    EXPECT_FALSE(w.app.git.busy_operation);

    w.run(Kind::PickAll, ConflictSide::Incoming);
    ASSERT_TRUE(doc.history().is_modified());
    w.run(Kind::MarkResolved);
    EXPECT_EQ(w.app.git.busy_operation, "marking “a.txt” as resolved");
    // The command saves the document before it returns, while the Git operation that stages it is
    // still running.
    EXPECT_FALSE(w.app.active_document()->history().is_modified());
    w.finish();
    EXPECT_EQ(w.repo.read("a.txt"), "theirs\n");
    // "show :a.txt" prints the staged copy, whereas the check above reads the file in the folder.
    // Both must hold the picked text.
    EXPECT_EQ(w.repo.git({"show", ":a.txt"}), "theirs\n");
    // The M in the first column means staged, and the blank second one means that the file equals
    // its staged copy. A file still in conflict would read "UU".
    EXPECT_EQ(w.repo.git({"status", "--porcelain"}), "M  a.txt\n");
}

TEST(MergeConflictsThread, MarkAsResolvedWaitsForABackgroundSave) {
    ConflictRepo w;
    w.repo.write("big.txt", "committed\n");
    w.repo.commit_all("base");
    // A large document is written by a background job: the add must not
    // read the file before it holds the text.
    w.repo.write("big.txt", "on disk\n");
    // Added to the list by hand because the text has to come from open_large. The id is taken from
    // last_id so that it differs from those already given out.
    w.app.documents.documents.push_back(editor::Document::new_document(
        ++w.app.documents.last_id, editor::DocumentText(editor::test::open_large(w.root / "big.txt"))));
    w.app.documents.active = w.app.documents.documents.size() - 1;
    editor::Document& doc = *w.app.active_document();
    doc.path = w.root / "big.txt";
    doc.refresh_disk_stamp();
    // Guards the premise: with an ordinary text the test could pass without a background save ever
    // taking place.
    ASSERT_TRUE(doc.text().is_large());
    ASSERT_EQ(replace_document_lines(doc, 0, 1, "typed\n"), std::nullopt);

    w.run(Kind::MarkResolved);
    // Either the add still waits for the save or it has already begun; both are right at this
    // point.
    ASSERT_TRUE(w.app.pending_mark_resolved || w.app.git.busy_operation);
    // The add starts once the save has reported, and stages what it wrote.
    while (w.app.pending_mark_resolved)
        for (auto& event : w.events.wait_for(1))
            w.app.handle_user_event(*event);
    ASSERT_TRUE(w.app.git.busy_operation);
    w.finish();
    // Each stage has its own text. "committed" here would mean that nothing was staged, and "on
    // disk" that the add read the file before the save had written it.
    EXPECT_EQ(w.repo.git({"show", ":big.txt"}), "typed\n");

    // A failed save starts nothing.
    w.app.pending_mark_resolved = PendingMarkResolved{doc.id, doc.path->string()};
    // Reports the failure directly, without a real save. The waiting request must be dropped as
    // well, or a later save could still set off the add.
    w.app.mark_resolved_after_save(doc.id, false);
    EXPECT_FALSE(w.app.pending_mark_resolved);
    EXPECT_FALSE(w.app.git.busy_operation);
}

TEST(MergeConflictsThread, MarkAsResolvedStagesOnlyItsOwnFileAndWaitsForItsTurn) {
    ConflictRepo w;
    for (const char* name : {"a.txt", "b.txt", "[ab].txt"})
        w.repo.write(name, "one\n");
    w.repo.commit_all("base");
    for (const char* name : {"a.txt", "b.txt", "[ab].txt"})
        w.repo.write(name, "two\n");
    // To Git this name is also a pattern that matches a.txt and b.txt. All three files are
    // changed, so an add that took it as a pattern would stage the other two.
    w.open("[ab].txt");

    // Another operation runs: the add waits for nothing and says so.
    w.app.git.busy_operation = "pulling";
    w.run(Kind::MarkResolved);
    EXPECT_EQ(w.notice(), "The previous Git operation hasn’t finished yet");
    // The refused command must leave the label of the running operation alone, as the label is
    // what marks it as running.
    EXPECT_EQ(w.app.git.busy_operation, "pulling");
    // No real job stands behind the label, so no event will clear it.
    w.app.git.busy_operation.reset();

    w.run(Kind::MarkResolved);
    ASSERT_TRUE(w.app.git.busy_operation);
    w.finish();
    // Only the first entry has its M in the staged column; the other two are changed but not
    // staged. The bracket sorts before the letters, so that file comes first.
    EXPECT_EQ(w.repo.git({"status", "--porcelain"}), "M  [ab].txt\n M a.txt\n M b.txt\n");
}
