// Open documents kept in step with their files: a clean document is
// reloaded (a grown log by its tail), a modified one becomes a conflict once,
// and only the newest check of a document counts. The window has no loop
// here, so every job runs at once and its results are drained right after.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/tests/document_typing.h"
#include "zand-app/tests/editor_pane_fixture.h"
#include "zand-editor/document_list.h"
#include "zand-editor/files/file_jobs.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;

namespace {

namespace fs = std::filesystem;

// Changes real files in a temporary folder, or sends hand-made results into the window's
// file-result channel, and then looks at the document's text, stored stamp and conflict flag and
// at the two notices. A real check goes through check_documents_at, while the tests that need
// control over timing raise a generation in file_checks, run a job or send a result carrying it,
// and drain the channel themselves. The gap between sending and draining is where they put typing,
// a second check or a save. Modification times are set by hand, so a change never depends on the
// clock's resolution.
void write(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Sets the file's modification time to `seconds` after the epoch.
void set_mtime(const fs::path& path, int64_t seconds) {
    // The first entry is the access time and the second the modification time; zero nanoseconds is
    // why the expected stamps end in 0.
    timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class DiskChecks : public ::testing::Test {
  protected:
    // The notices are compared as English text, so the language is fixed before each test.
    void SetUp() override { i18n::set_current_ui_language(i18n::UiLanguage::EnUS); }

    // `name` in the folder holding `bytes`, its time `seconds`.
    fs::path file(std::string_view name, std::string_view bytes, int64_t seconds = 1'000'000) {
        fs::path path = fs::canonical(dir.path()) / name;
        write(path, bytes);
        // Must follow the write, which itself moves the modification time to the present.
        set_mtime(path, seconds);
        return path;
    }
    // The file read into a tab as a session's restore would; the active tab
    // when `active`.
    editor::Document& open(const fs::path& path, bool active = true) {
        // open_path alone leaves a pending tab without text; load_pending then reads the file.
        size_t index = w.app.documents.open_path(path);
        EXPECT_TRUE(w.app.documents.load_pending(index));
        if (active) w.app.documents.active = index;
        return w.app.documents.documents[index];
    }
    editor::Document& doc(uint64_t id) {
        // The id must belong to an open document, as the search result is dereferenced without a
        // check.
        return *std::ranges::find(w.app.documents.documents, id, &editor::Document::id);
    }
    void check(std::initializer_list<fs::path> paths) {
        std::vector<fs::path> list(paths);
        w.app.check_documents_at(list);
    }
    // No notice reads as "", so comparing with "" checks that none was shown.
    std::string info() const { return w.app.notices.info.text.value_or(""); }
    std::string error() const { return w.app.notices.error.text.value_or(""); }

    // Declared before the window so that the folder is destroyed after it.
    test_support::TempDir dir;
    PaneWindow w;
};

} // namespace

TEST_F(DiskChecks, ACleanDocumentIsReloadedAndTheNoticeNamesTheBareFileName) {
    fs::path a = file("a.txt", "one\ntwo\n");
    uint64_t id = open(a).id;
    // Both texts are 8 bytes long, so only the new time reveals the change.
    write(a, "one\nTWO\n");
    set_mtime(a, 1'000'100);
    check({a});
    EXPECT_EQ(text_of(doc(id)), "one\nTWO\n");
    EXPECT_EQ(info(), "Reloaded a.txt");
    EXPECT_EQ(error(), "");
    EXPECT_FALSE(doc(id).history().is_modified());
    EXPECT_FALSE(doc(id).changed_on_disk());
    EXPECT_EQ(doc(id).disk_mtime, (editor::FileTime{1'000'100, 0}));
    // Nothing is waited for any more.
    EXPECT_FALSE(w.app.file_checks.current(id));
}

TEST_F(DiskChecks, WhatTheFileSystemSaysDecidesInItsOrder) {
    // The time decides when there is one; the size only when the time is
    // the same.
    struct Case {
        const char* name;
        std::optional<editor::FileTime> stored;
        std::optional<editor::FileTime> now;
        uint64_t size_now;
        bool changed;
    };
    const editor::FileTime t{500, 7};
    // Each row is compared with the stored size of 4 set below: the last one has equal times but 5
    // bytes against 4, which counts as a change.
    const Case cases[] = {
        {"same time and size", t, t, 4, false},
        {"nanoseconds differ", t, editor::FileTime{500, 8}, 4, true},
        {"seconds differ", t, editor::FileTime{501, 7}, 4, true},
        {"no time stored", std::nullopt, t, 4, true},
        {"time no longer given", t, std::nullopt, 4, true},
        {"no time either side, same size", std::nullopt, std::nullopt, 4, false},
        {"same time, size differs", t, t, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaneWindow window;
        // The path need not exist, because the stat result is made by hand and a modified document
        // is not read again.
        editor::Document& d = open_document(window.app, "text", fs::path("/nowhere/a.txt"));
        type_at_end(d, "!"); // modified: a change becomes a conflict, no read
        d.disk_mtime = c.stored;
        d.disk_size = 4;
        // The result has to carry the generation raised last for this document, or the drain would
        // drop it.
        uint64_t generation = window.app.file_checks.raise(d.id);
        window.app.results.file_results.sender.send(
            {d.id, generation, editor::FileJobResult::Stat{editor::DiskStamp{c.now, c.size_now}}});
        window.app.drain_file_results();
        EXPECT_EQ(d.changed_on_disk(), c.changed);
    }
}

TEST_F(DiskChecks, ChangesInOneDrainGiveOnlyTheConflictNoticeNamingTheModifiedOneQuoted) {
    fs::path a = file("a.txt", "a\n"), b = file("b.txt", "b\n"), c = file("c.txt", "c\n");
    uint64_t id_b = open(b).id;
    uint64_t id_c = open(c).id;
    // Opened last and therefore active, which leaves c.txt in the background, where its conflict
    // earns a notice.
    uint64_t id_a = open(a).id; // active
    type_at_end(doc(id_c), "mine");
    write(a, "A\n");
    write(b, "B\n");
    write(c, "C\n");
    for (const fs::path& p : {a, b, c})
        set_mtime(p, 1'000'100);
    // The two reloads and the third one's check end before the window
    // wakes: all three are taken in one drain.
    auto& sender = w.app.results.file_results.sender;
    // Each job reads its file now, but its result waits in the channel and the documents stay as
    // they are until the event below is handled.
    for (uint64_t id : {id_a, id_b})
        editor::refresh_from_disk_job(
            editor::make_refresh_request(doc(id), sender, w.app.file_checks.raise(id)));
    // Only a stat for c.txt: its unsaved text rules out a reload, so the stamp alone settles the
    // conflict.
    editor::stat_paths_job(sender, {{id_c, w.app.file_checks.raise(id_c), c}});
    UserEvent ready(UserEvent::FileResultsReady{});
    w.app.handle_user_event(ready);

    EXPECT_EQ(text_of(doc(id_a)), "A\n");
    EXPECT_EQ(text_of(doc(id_b)), "B\n");
    EXPECT_EQ(text_of(doc(id_c)), "c\nmine");
    EXPECT_TRUE(doc(id_c).changed_on_disk());
    EXPECT_EQ(error(), "These files were changed on disk and also have unsaved changes: “c.txt”");
    // The two reloads took place, yet their notice gives way to the conflict's.
    EXPECT_EQ(info(), "");
}

TEST_F(DiskChecks, TheActiveDocumentsConflictShowsNoNoticeAndIsRaisedOnce) {
    fs::path a = file("a.txt", "one\n");
    uint64_t id = open(a).id;
    type_at_end(doc(id), "mine");
    write(a, "theirs\n");
    set_mtime(a, 1'000'100);
    check({a});
    EXPECT_TRUE(doc(id).changed_on_disk());
    EXPECT_EQ(text_of(doc(id)), "one\nmine");
    EXPECT_EQ(doc(id).disk_mtime, (editor::FileTime{1'000'100, 0}));
    // The new stamp (7 bytes, "theirs\n") is stored although the text is not taken over; that is
    // what makes the second check find nothing new.
    EXPECT_EQ(doc(id).disk_size, 7u);
    EXPECT_EQ(error(), "");
    EXPECT_EQ(info(), "");
    EXPECT_TRUE(w.app.needs_redraw);

    // The same change seen again raises nothing.
    w.app.needs_redraw = false;
    check({a});
    EXPECT_FALSE(w.app.needs_redraw);
    EXPECT_TRUE(doc(id).changed_on_disk());
    EXPECT_EQ(error(), "");
}

TEST_F(DiskChecks, AGrownLogIsAppendedWithoutANoticeTheCaretFollowingOnlyFromTheLastLine) {
    struct Case {
        const char* name;
        uint64_t caret;
        bool follows;
    };
    // "l0\nl1\n" has 6 characters, so offset 6 is the empty last line and offset 1 lies in the
    // first.
    const Case cases[] = {{"caret on the last line", 6, true}, {"caret above it", 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path log = file(std::string(c.name) + ".log", "l0\nl1\n");
        editor::Document& d = open(log);
        uint64_t id = d.id;
        d.set_selection(c.caret, c.caret);
        // Appending keeps the old bytes as a prefix of the file, as a growing log does. The
        // temporary stream closes at the end of the statement, so the time set next is not
        // overwritten by a late flush.
        std::ofstream(log, std::ios::app) << "l2\nl3\n";
        set_mtime(log, 1'000'100);
        check({log});
        EXPECT_EQ(text_of(doc(id)), "l0\nl1\nl2\nl3\n");
        // Six characters are added to six, so a following caret lands at 12, the new end; the
        // other stays at 1.
        const uint64_t caret = c.follows ? 12 : c.caret;
        EXPECT_EQ(doc(id).primary(), (core::Selection{caret, caret}));
        EXPECT_FALSE(doc(id).history().is_modified());
        EXPECT_EQ(doc(id).disk_size, 12u);
        EXPECT_EQ(info(), "");
        EXPECT_EQ(error(), "");
    }
}

TEST_F(DiskChecks, TypingWhileAReloadRunsLeavesItUnappliedAndTheRecheckRaisesAConflict) {
    fs::path a = file("a.txt", "one\n");
    uint64_t id = open(a).id;
    write(a, "theirs\n");
    set_mtime(a, 1'000'100);
    // The reload reads the file, then the user types before it is taken.
    auto& sender = w.app.results.file_results.sender;
    // The request is made from the unmodified document, so this is a real reload whose result is
    // already waiting when the typing starts.
    editor::refresh_from_disk_job(editor::make_refresh_request(doc(id), sender, w.app.file_checks.raise(id)));
    type_at_end(doc(id), "mine");
    UserEvent ready(UserEvent::FileResultsReady{});
    // The drain finds a document that has changed since the request, leaves the read text aside
    // and checks again; that check runs at once and now meets a modified document.
    w.app.handle_user_event(ready);
    EXPECT_EQ(text_of(doc(id)), "one\nmine");
    EXPECT_TRUE(doc(id).changed_on_disk());
    EXPECT_EQ(doc(id).disk_mtime, (editor::FileTime{1'000'100, 0}));
}

TEST_F(DiskChecks, OfTwoChecksTheNewerGenerationWinsInEitherOrder) {
    // The document is modified, so a check that sees a change raises a
    // conflict and stores the stamp it saw.
    const editor::DiskStamp same{editor::FileTime{500, 0}, 4}, other{editor::FileTime{600, 0}, 9};
    struct Case {
        const char* name;
        editor::DiskStamp older, newer;
        bool newer_arrives_last;
        bool conflict;
    };
    const Case cases[] = {
        {"newer changed, arrives last", same, other, true, true},
        {"newer changed, arrives first", same, other, false, true},
        {"older changed, arrives first", other, same, false, false},
        {"older changed, arrives last", other, same, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaneWindow window;
        editor::Document& d = open_document(window.app, "text", fs::path("/nowhere/a.txt"));
        type_at_end(d, "!");
        d.disk_mtime = same.mtime;
        d.disk_size = same.size;
        // The second raise makes the first generation stale before either result is sent.
        uint64_t older = window.app.file_checks.raise(d.id);
        uint64_t newer = window.app.file_checks.raise(d.id);
        editor::FileJobResult first{d.id, older, editor::FileJobResult::Stat{c.older}};
        editor::FileJobResult second{d.id, newer, editor::FileJobResult::Stat{c.newer}};
        // Swaps the arrival order only; each result keeps its own generation and stamp.
        if (!c.newer_arrives_last) std::swap(first, second);
        window.app.results.file_results.sender.send(std::move(first));
        window.app.results.file_results.sender.send(std::move(second));
        window.app.drain_file_results();
        EXPECT_EQ(d.changed_on_disk(), c.conflict);
        // In "older changed, arrives last" the stale result with size 9 comes after the current
        // one and is still dropped, so the size stays 4.
        EXPECT_EQ(d.disk_size, c.conflict ? 9u : 4u);
    }
}

TEST_F(DiskChecks, APendingTabAndAFileThatWentAwayIgnoreChecks) {
    fs::path a = file("a.txt", "one\n"), gone = file("gone.txt", "two\n");
    // Without load_pending the tab stays pending, even though it is the active one.
    size_t pending = w.app.documents.open_path(a);
    w.app.documents.active = pending;
    uint64_t pending_id = w.app.documents.documents[pending].id;
    uint64_t gone_id = open(gone, false).id;
    write(a, "changed\n");
    set_mtime(a, 1'000'100);
    fs::remove(gone);
    check({a, gone});
    EXPECT_TRUE(doc(pending_id).pending);
    EXPECT_EQ(text_of(doc(pending_id)), "");
    // A stored time would mean that the check had touched a tab whose file was never read.
    EXPECT_FALSE(doc(pending_id).disk_mtime);
    EXPECT_EQ(text_of(doc(gone_id)), "two\n");
    EXPECT_FALSE(doc(gone_id).changed_on_disk());
    EXPECT_EQ(info(), "");
    EXPECT_EQ(error(), "");
}

TEST_F(DiskChecks, ADocumentWithASaveInFlightIsNeitherCheckedNorGivenResults) {
    fs::path a = file("a.txt", "one\n");
    uint64_t id = open(a).id;
    // Entered by hand, so the document counts as being saved without a save job running or
    // finishing.
    w.app.saves_in_flight.insert(id);
    write(a, "theirs\n");
    set_mtime(a, 1'000'100);
    check({a});
    // No generation was raised, so the check was never started for this document.
    EXPECT_FALSE(w.app.file_checks.current(id));
    // A check started before the save: its result is dropped.
    editor::stat_paths_job(w.app.results.file_results.sender, {{id, w.app.file_checks.raise(id), a}});
    w.app.drain_file_results();
    EXPECT_EQ(text_of(doc(id)), "one\n");
    // Still the 4 bytes of "one\n", not the 7 now on disk.
    EXPECT_EQ(doc(id).disk_size, 4u);
    EXPECT_EQ(info(), "");
}

TEST_F(DiskChecks, AnImageWhoseTimeChangedGetsANewVersionAndLosesItsPicture) {
    fs::path png = file("p.png", "\x89PNG not really");
    editor::Document& d = open(png);
    uint64_t id = d.id;
    ASSERT_TRUE(d.unsupported);
    // What the pointer holds doesn't matter; the test looks only at which alternative the preview
    // is in.
    d.image_preview = editor::ImagePreviewReady{std::make_shared<int>(1)};
    const uint64_t version = d.version();

    // A new size at the same time is no change for an image.
    write(png, "\x89PNG still not really");
    // The write moved the time, so it is put back to the one `file` gave; only the size now
    // differs.
    set_mtime(png, 1'000'000);
    check({png});
    EXPECT_EQ(doc(id).version(), version);
    EXPECT_TRUE(std::holds_alternative<editor::ImagePreviewReady>(*doc(id).image_preview));

    set_mtime(png, 1'000'100);
    check({png});
    EXPECT_EQ(doc(id).version(), version + 1);
    EXPECT_EQ(doc(id).disk_mtime, (editor::FileTime{1'000'100, 0}));
    // The old picture is let go and the preview is pending again.
    EXPECT_TRUE(std::holds_alternative<editor::ImagePreviewPending>(*doc(id).image_preview));
    EXPECT_EQ(info(), "Reloaded p.png");
}

TEST_F(DiskChecks, ADocumentOpenedThroughASymbolicLinkIsCheckedThroughIt) {
    fs::path target = file("target.txt", "one\n");
    fs::path link = fs::canonical(dir.path()) / "link.txt";
    fs::create_symlink(target, link);
    editor::Document& d = open(target);
    uint64_t id = d.id;
    // The tab was read through the target; pointing its path at the link makes the check go
    // through the link.
    d.path = link;
    write(target, "two\n");
    set_mtime(target, 1'000'100);
    check({link});
    EXPECT_EQ(text_of(doc(id)), "two\n");
    EXPECT_EQ(doc(id).path, link);
    // This is the target's time; the link has its own, which was never set, so the stat must
    // follow the link.
    EXPECT_EQ(doc(id).disk_mtime, (editor::FileTime{1'000'100, 0}));
    EXPECT_EQ(info(), "Reloaded link.txt");
}

// Until a folder watcher reports changes, the window looks at its files when
// it gets the focus back.
TEST_F(DiskChecks, GettingTheFocusBackChecksEveryOpenFile) {
    fs::path clean = file("clean.txt", "old\n");
    fs::path mine = file("mine.txt", "disk\n");
    const uint64_t a_id = open(clean, false).id;
    const uint64_t b_id = open(mine).id;
    type_at_end(doc(b_id), "typed\n");
    // No time is set here: `file` put both files at 1'000'000 seconds, far in the past, so the
    // present time of a plain write already differs.
    write(clean, "new\n");
    write(mine, "changed elsewhere\n");
    // Takes no paths: the background tab is reloaded and the active, modified one gets a conflict
    // from the same call.
    w.app.focus_gained();
    EXPECT_EQ(text_of(doc(a_id)), "new\n");
    EXPECT_EQ(text_of(doc(b_id)), "disk\ntyped\n");
    EXPECT_TRUE(doc(b_id).changed_on_disk());
}
