// Blame annotations in the window: the result carried over to edits (a
// pure function), which documents can be blamed, when git runs (a second
// after the last edit, at once after a save), replies dropped or failing,
// the column's hits and presses, and a file in another encoding. Real
// repositories with homes of their own; the threaded cases run git.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/git/blame.h"
#include "zand-app/git/state/blame_state.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/input/state/window_region.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/tests/document_typing.h"
#include "zand-app/tests/posted_events.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-editor/document_list.h"
#include "zand-editor/testing/large_text_fixture.h"
#include "zand-git/testing/test_support.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/signals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <type_traits>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;
using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

// Expected word for word by the blame tests, typographic apostrophes included. Untitled, large,
// diff and outside documents all get this one message, so a separate wording for one of those
// kinds would need its own expectation.
constexpr char NOT_IN_REPOSITORY[] = "The current file isn’t in a Git repository, so it can’t be blamed";

// The cache holds a record per commit and four bytes per line.
static_assert(std::is_same_v<decltype(git::BlameResult::lines), std::vector<uint32_t>>);
// The pointed-to result is const, so carrying it over to an edit means building a new one. Code
// still holding the old pointer keeps a consistent table.
static_assert(std::is_same_v<decltype(BlameEntry::result), std::shared_ptr<const git::BlameResult>>);

// ---- Carrying a result over to an edited text

git::BlameCommit commit_named(std::string summary, bool uncommitted = false) {
    git::BlameCommit commit;
    // The id is the summary's first letter forty times, so "A" and "B" get different ids. An empty
    // summary falls back to 'f', and the id must be built before the summary is moved away on the
    // next line.
    commit.oid = uncommitted ? std::string(40, '0') : std::string(40, summary.empty() ? 'f' : summary[0]);
    commit.summary = std::move(summary);
    commit.uncommitted = uncommitted;
    return commit;
}

// Each line's commit: its summary, "-" for the uncommitted one.
std::vector<std::string> line_owners(const git::BlameResult& result) {
    std::vector<std::string> owners;
    // Access by at() makes an index outside the commit table throw and fail the test instead of
    // reading past the end.
    for (uint32_t index : result.lines)
        owners.push_back(result.commits.at(index).uncommitted ? "-" : result.commits.at(index).summary);
    return owners;
}

// The adaptation matches whole lines, breaks included, from the start and then from the end, and
// whatever lies between counts as uncommitted. For "a b c d" turned into "a b new c d", two lines
// match at the front and two at the back, leaving only "new". The leading match goes first: with
// "x x" turned into "x x x" it uses up both old lines, so the third copy is the uncommitted one.
TEST(GitBlameAdapt, SharedLeadingAndTrailingLinesKeepTheirCommits) {
    struct Case {
        const char* what;
        std::string old_text;
        std::vector<uint32_t> old_lines; // into A, B
        std::string new_text;
        std::vector<std::string> owners;
    };
    const Case cases[] = {
        {"a line typed mid-file",
         "a\nb\nc\nd\n",
         {0, 0, 1, 1},
         "a\nb\nnew\nc\nd\n",
         {"A", "A", "-", "B", "B"}},
        {"a line changed", "a\nb\nc\n", {0, 1, 1}, "a\nbx\nc\n", {"A", "-", "B"}},
        {"all lines deleted", "a\nb\nc\n", {0, 1, 1}, "", {}},
        {"lines inserted at the start", "a\nb\n", {0, 1}, "x\ny\na\nb\n", {"-", "-", "A", "B"}},
        {"lines appended", "a\nb\n", {0, 1}, "a\nb\nc\n", {"A", "B", "-"}},
        {"the last line lost", "a\nb\nc\n", {0, 0, 1}, "a\nb\n", {"A", "A"}},
        {"an old table shorter than its text", "a\nb\nc\n", {1}, "a\nb\nc\nd\n", {"B", "-", "-", "-"}},
        {"typing on a last line without a break", "a\nb", {0, 1}, "a\nbc", {"A", "-"}},
        {"a break added to the last line", "a\nb", {0, 1}, "a\nb\n", {"A", "-"}},
        {"a CR LF that became a lone CR", "a\r\nb\n", {0, 1}, "a\rb\n", {"-", "B"}},
        {"the same text again", "a\nb\n", {1, 0}, "a\nb\n", {"B", "A"}},
        {"a repeated line typed between its copies", "x\nx\n", {0, 1}, "x\nx\nx\n", {"A", "B", "-"}},
    };
    for (const Case& c : cases) {
        git::BlameResult old;
        old.commits = {commit_named("A"), commit_named("B")};
        old.lines = c.old_lines;
        // Both texts are passed because the table holds only commit indexes. In the case of the
        // short table, lines b and c do match the old text but have no entry to inherit, so they
        // come out uncommitted.
        git::BlameResult adapted =
            adapt_blame_result(old, platform::Rope(c.old_text), platform::Rope(c.new_text));
        EXPECT_EQ(line_owners(adapted), c.owners) << c.what;
        // The old records stay, one uncommitted record is added.
        ASSERT_EQ(adapted.commits.size(), 3u) << c.what;
        // Old records keep their positions, since the indexes carried over still point at them.
        // The uncommitted record goes to index 2 in each case, even when the text is unchanged or
        // empty and no line uses it.
        EXPECT_EQ(adapted.commits[0], old.commits[0]);
        git::BlameCommit added;
        added.uncommitted = true;
        EXPECT_EQ(adapted.commits[2], added);
    }
    // A result with an uncommitted record reuses it; a broken index counts
    // as uncommitted.
    git::BlameResult old;
    old.commits = {commit_named("A"), commit_named("", true)};
    // Index 9 has no record among the two commits. Line c therefore moves to record 1, the
    // existing uncommitted one, and the new line d joins it, giving 0, 1, 1, 1 without a third
    // record.
    old.lines = {0, 1, 9};
    git::BlameResult adapted =
        adapt_blame_result(old, platform::Rope("a\nb\nc\n"), platform::Rope("a\nb\nc\nd\n"));
    EXPECT_EQ(adapted.commits.size(), 2u);
    EXPECT_EQ(adapted.lines, (std::vector<uint32_t>{0, 1, 1, 1}));
}

// ---- A window on a real repository

struct BlameWindow {
    git::test::GitFixture repo;
    PostedEvents loop;
    shell::FakeShell shell;
    // Declared after the repository, the loop and the shell, because it takes its proxy from the
    // loop and is destroyed before all three. Moving it up would break both orders.
    App app = App::create(loop.proxy(), BenchRun{}, config::Settings{});

    BlameWindow() {
        // Writing to a pipe whose reader has already exited raises SIGPIPE, which would end the
        // whole test program instead of failing one write.
        platform::ignore_sigpipe();
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        give_window(shell, app);
        app.window_id = 3;
        app.settings.git.enabled = true;
        // Git runs with the fixture's environment. The fixture's record of subcommands is what
        // blame_runs() counts from.
        app.git.environment = repo.tools();
        // The state file goes under the fixture's folder, so a test that saves state leaves the
        // user's own alone.
        app.state_path = fs::path(repo.folder() / "state") / "state.json";
    }
    // The window's folder is the repository, its status read.
    void open_repository() {
        app.folder = repo.root();
        app.discover_repository();
        // A failed ASSERT here leaves only this helper, not the calling test, which would go on
        // with a repository whose status was never read.
        ASSERT_TRUE(pump_until([&] { return !app.git.refresh_job; }));
    }
    // The file's document as a tab would hold it (UTF-8 text).
    editor::Document& open_file(const std::string& path, std::string_view text) {
        // The text comes from the caller and not from the disk, so it can differ from the file, or
        // be given as UTF-8 for a file stored in another encoding.
        editor::Document& doc = open_document(app, text, fs::path(path));
        app.relayout();
        return doc;
    }
    // The file read as a tab reads it, with its stamp on disk (so that it
    // can be saved).
    editor::Document& read_file(const std::string& path) {
        // open_path gives the index that the load and the activation use. The load's outcome is
        // discarded, so a test that relies on the content should compare the text itself.
        const size_t index = app.documents.open_path(path);
        (void)app.documents.load_pending(index);
        app.documents.active = index;
        app.relayout();
        return app.documents.documents[index];
    }
    // Hands the window what its jobs posted until `done`; false after 60 s.
    template <class F> bool pump_until(F done) {
        // One deadline covers the whole wait. A steady stream of unrelated events does not extend
        // it.
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!done()) {
            std::vector<std::unique_ptr<UserEvent>> events;
            {
                std::unique_lock lock(loop.mutex);
                // The predicate guards against spurious wakeups and against events posted before
                // the wait began. False means that the deadline passed with the queue still empty.
                if (!loop.arrived.wait_until(lock, deadline, [&] { return !loop.events.empty(); }))
                    return false;
                // The batch is taken out under the lock and handled after its release, so jobs can
                // go on posting while handlers run. `done` is checked again only after the whole
                // batch.
                events.swap(loop.events);
            }
            for (auto& event : events)
                app.handle_user_event(*event);
        }
        return true;
    }
    bool blamed(uint64_t id) {
        // True means that no run is under way. It holds for a failed run and for one never started
        // too, so callers check the owners or the notice as well.
        return pump_until([&] { return !app.blame.running.contains(id); });
    }
    std::vector<std::string> owners(uint64_t id) {
        auto entry = app.blame.results.find(id);
        // The marker text keeps a missing result apart from a result with no lines, which gives an
        // empty list. The test that deletes every line depends on the difference.
        if (entry == app.blame.results.end() || !entry->second.result) return {"no result"};
        return line_owners(*entry->second.result);
    }
    std::string notice() const { return app.notices.info.text.value_or(""); }
    void advance(std::chrono::nanoseconds by) { shell.clock->advance(by); }
    // A running total for the fixture, so tests note it before a step and compare the difference.
    size_t blame_runs() const { return size_t(std::ranges::count(repo.subcommands(), std::string("blame"))); }
};

std::vector<std::string> repeat(std::string what, size_t count) {
    return std::vector<std::string>(count, std::move(what));
}

// Each refused kind differs from a blameable document in one property, so a refusal can be put
// down to that property. The link at the end is the opposite case: its own path is outside, but
// its target is in the repository.
TEST(GitBlameWindowThread, OnlyFilesOfTheRepositoryCanBeBlamed) {
    git::test::EnglishMessages english;
    BlameWindow w;
    w.repo.write("a.txt", "one\ntwo\n");
    w.repo.commit_all("First lines");
    w.open_repository();
    git::test::TempFolder elsewhere;
    const std::string outside = elsewhere.write("outside.txt", "one\n");
    const fs::path link = fs::path(elsewhere.path()) / "link.txt";
    fs::create_symlink(w.repo.path("a.txt"), link);

    enum class Kind { Untitled, Large, DiffTab, Outside };
    for (Kind kind : {Kind::Untitled, Kind::Large, Kind::DiffTab, Kind::Outside}) {
        SCOPED_TRACE(int(kind));
        // Cleared in each round, or the message left by the previous kind would satisfy the check
        // even if this one said nothing.
        w.app.notices.info.text.reset();
        if (kind == Kind::Large) {
            // A large text is pushed into the list directly, so the id, the active index and the
            // path have to be set by hand here. The path names a committed file, which leaves the
            // size as the only obstacle.
            w.app.documents.documents.push_back(editor::Document::new_document(
                ++w.app.documents.last_id,
                editor::DocumentText(editor::test::open_large(w.repo.path("a.txt")))));
            w.app.documents.active = w.app.documents.documents.size() - 1;
            w.app.documents.documents.back().path = w.repo.path("a.txt");
        } else {
            editor::Document& doc =
                w.open_file(kind == Kind::Outside ? outside : w.repo.path("a.txt"), "one\n");
            // The path is removed only after opening, so the document has the same text as the
            // others and lacks just its file.
            if (kind == Kind::Untitled) doc.path.reset();
            if (kind == Kind::DiffTab) doc.diff_tab = std::make_unique<editor::DiffTabState>();
        }
        w.app.toggle_blame();
        EXPECT_EQ(w.notice(), NOT_IN_REPOSITORY);
        EXPECT_TRUE(w.app.blame.shown.empty());
        EXPECT_EQ(w.app.blame_column_width(), 0);
    }

    // Reached through a link from outside, the real file is blamed.
    w.app.notices.info.text.reset();
    const uint64_t id = w.open_file(link.string(), "one\ntwo\n").id;
    // Noted before blame is turned on. The checks below run before any reply is handled, so they
    // show that the column takes its width at once and does not wait for git.
    const float gutter = w.app.layout.gutter.width;
    w.app.toggle_blame();
    EXPECT_EQ(w.notice(), "");
    EXPECT_EQ(w.app.blame_column_width(), BLAME_COLUMN_WIDTH);
    EXPECT_EQ(w.app.layout.gutter.width, gutter + BLAME_COLUMN_WIDTH);
    ASSERT_TRUE(w.blamed(id));
    EXPECT_EQ(w.owners(id), repeat("First lines", 2)) << w.notice();
}

// Edits never wait for git: the result is carried over at once, git runs
// a second after the last edit, and at once after a save.
TEST(GitBlameWindowThread, EditsShowAtOnceAndGitRunsASecondAfterTheLast) {
    git::test::EnglishMessages english;
    BlameWindow w;
    std::string lines;
    for (int i = 0; i < 10; ++i)
        lines += "line " + std::to_string(i) + "\n";
    w.repo.write("a.txt", lines);
    w.repo.commit_all("Ten lines");
    w.open_repository();
    // Read from disk and not given as text, because this test saves the document later.
    editor::Document& doc = w.read_file(w.repo.path("a.txt"));
    ASSERT_EQ(text_of(doc), lines);
    const uint64_t id = doc.id;
    w.app.toggle_blame();
    ASSERT_TRUE(w.blamed(id));
    ASSERT_EQ(w.owners(id), repeat("Ten lines", 10)) << w.notice();
    // Painting an unchanged document starts nothing.
    w.app.start_git_blame(id);
    EXPECT_FALSE(w.app.blame.running.contains(id));

    std::vector<std::string> expected = repeat("Ten lines", 11);
    expected[5] = "-";
    std::string typed = lines;
    typed.insert(typed.find("line 5"), "typed\n");
    type_text(doc, typed);
    // The clock is the shell's fake one and stands still between calls to advance(), which is why
    // the due time can be compared exactly.
    const shell::Instant typed_at = shell::monotonic_now();
    w.app.start_git_blame(id); // as the painter does
    EXPECT_EQ(w.owners(id), expected);
    // The carried-over result is stored under the document's new version although git has not run
    // on that text yet.
    EXPECT_EQ(w.app.blame.results.at(id).version, doc.version());
    EXPECT_FALSE(w.app.blame.running.contains(id));
    EXPECT_EQ(w.app.blame.rerun_at.at(id), typed_at + 1s);

    // Another keystroke half a second later moves the run.
    w.advance(500ms);
    // The text becomes "typed!" on the same line, so the expected owners stay as they were while
    // the document's version changes.
    typed.insert(typed.find("typed") + 5, "!");
    type_text(doc, typed);
    w.app.start_git_blame(id);
    EXPECT_EQ(w.owners(id), expected);
    // The second keystroke came at 500 ms, so the run is due at 1500 ms. This step stops at 1499
    // ms, where nothing may start, and the next one lands exactly on the due time, which is late
    // enough.
    w.advance(999ms);
    (void)w.app.before_wait();
    EXPECT_EQ(w.app.blame.rerun_at.at(id), typed_at + 1500ms);
    EXPECT_FALSE(w.app.blame.running.contains(id));
    w.advance(1ms);
    (void)w.app.before_wait();
    // The running entry records the version that was handed to git, so it names the text the reply
    // will be about.
    EXPECT_EQ(w.app.blame.running.at(id), doc.version());
    ASSERT_TRUE(w.blamed(id));
    EXPECT_EQ(w.owners(id), expected) << "git agrees";
    EXPECT_FALSE(w.app.blame.rerun_at.contains(id));

    // Saving runs git again at once, without waiting for the clock.
    const size_t runs = w.blame_runs();
    ASSERT_TRUE(w.app.save_document(id, std::nullopt, true, false));
    EXPECT_TRUE(w.app.blame.running.contains(id));
    ASSERT_TRUE(w.blamed(id));
    EXPECT_EQ(w.blame_runs(), runs + 1);
    // Saving commits nothing, so the typed line is still uncommitted after the new run.
    EXPECT_EQ(w.owners(id), expected);

    // Deleting every line leaves no annotation.
    type_text(doc, "");
    w.app.start_git_blame(id);
    EXPECT_EQ(w.owners(id), std::vector<std::string>{});
}

TEST(GitBlameWindowThread, AReplyAfterBlameWasTurnedOffOrAFailedRunTurnsItOff) {
    // The failure notice below quotes git's own message, so git has to answer in English.
    git::test::EnglishMessages english;
    BlameWindow w;
    w.repo.write("a.txt", "one\n");
    w.repo.commit_all("First lines");
    w.repo.write("untracked.txt", "new\n");
    w.open_repository();

    const uint64_t id = w.open_file(w.repo.path("a.txt"), "one\n").id;
    w.app.toggle_blame();
    ASSERT_TRUE(w.app.blame.running.contains(id));
    // Events are handled only inside pump_until, so the first run's reply cannot have been taken
    // in yet, however fast git was. The second press therefore always comes before the reply.
    w.app.toggle_blame();
    EXPECT_EQ(w.app.blame_column_width(), 0);
    ASSERT_TRUE(w.blamed(id));
    EXPECT_TRUE(w.app.blame.results.empty());
    EXPECT_TRUE(w.app.blame.shown.empty());
    EXPECT_EQ(w.app.blame_column_width(), 0) << "the column does not come back";

    // An untracked file lies inside the repository, so the press is accepted and the failure
    // arrives with the reply. That makes this the path on which a failed run has to take the
    // column away again.
    const uint64_t untracked = w.open_file(w.repo.path("untracked.txt"), "new\n").id;
    w.app.toggle_blame();
    ASSERT_TRUE(w.blamed(untracked));
    EXPECT_EQ(w.notice(), "Couldn’t blame: no such path 'untracked.txt' in HEAD");
    EXPECT_FALSE(w.app.blame.shown.contains(untracked));
    EXPECT_EQ(w.app.blame_column_width(), 0);
}

// Git compares bytes: a windows-1252 file's committed lines stay committed,
// and a char windows-1252 lacks fails the run before git starts.
TEST(GitBlameWindowThread, AWindows1252FileIsBlamedInItsOwnBytes) {
    git::test::EnglishMessages english;
    BlameWindow w;
    // The escapes are single windows-1252 bytes. A hex escape takes in all hex digits that follow
    // it, so a changed text must not put a letter from a to f or a digit directly after one.
    w.repo.write("latin.txt", "caf\xE9\nna\xEFve\n");
    w.repo.commit_all("Encoded");
    w.open_repository();
    editor::Document& doc = w.open_file(w.repo.path("latin.txt"), "café\nnaïve\n");
    // Set before blame is turned on. As UTF-8 each accented letter would be two bytes, and both
    // lines would differ from the committed ones.
    doc.encoding = editor::TextEncoding::legacy_of(platform::WhatwgEncodingId::Windows1252);
    const uint64_t id = doc.id;
    w.app.toggle_blame();
    ASSERT_TRUE(w.blamed(id));
    EXPECT_EQ(w.owners(id), repeat("Encoded", 2)) << w.notice();

    // Goes through the whole cycle: the edit, the paint that carries the result over and sets the
    // due time, the full delay, and the wait step that starts the run. Its true result also covers
    // a run that failed.
    auto run_after_typing = [&](std::string_view text) {
        type_text(doc, text);
        w.app.start_git_blame(id);
        w.advance(BLAME_RERUN_DELAY);
        (void)w.app.before_wait();
        return w.blamed(id);
    };
    ASSERT_TRUE(run_after_typing("café\ntyped\nnaïve\n"));
    EXPECT_EQ(w.owners(id), (std::vector<std::string>{"Encoded", "-", "Encoded"})) << w.notice();

    // Taken after the two successful runs, so an unchanged count at the end shows that encoding
    // failed before git was called.
    const size_t runs = w.blame_runs();
    ASSERT_TRUE(run_after_typing("café\n中\nnaïve\n"));
    EXPECT_EQ(w.notice(), "Couldn’t blame: “中” can’t be saved in Windows 1252; use “Save with Encoding” to "
                          "save as UTF-8");
    EXPECT_FALSE(w.app.blame.shown.contains(id));
    EXPECT_EQ(w.blame_runs(), runs) << "git never ran";
}

// ---- The column: its hits and presses (results given, no git)

struct ColumnWindow {
    shell::FakeShell shell;
    // Created without a proxy to post through. The tests on this window get their blame result
    // from the constructor below.
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    uint64_t id = 0;
    std::string oid = std::string(40, 'a');

    ColumnWindow() {
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        give_window(shell, app);
        app.git.repository_root = "/r";
        id = open_document(app, "one\ntwo\nthree\n", fs::path("/r/a.txt")).id;
        // Marked as shown before the relayout at the end of the constructor, so that the gutter is
        // laid out with the column in it.
        app.blame.shown.insert(id);
        git::BlameResult result;
        result.commits = {commit_named("First"), commit_named("", true)};
        result.commits[0].oid = oid;
        result.lines = {0, 1, 0};
        // The entry carries the document's own text and current version, so it counts as up to
        // date and is not carried over or run again.
        app.blame.results[id] =
            BlameEntry{std::make_shared<const git::BlameResult>(std::move(result)),
                       platform::Rope("one\ntwo\nthree\n"), app.documents.documents[0].version()};
        app.relayout();
    }
    float row_y(uint64_t row) const {
        // One pixel below the row's top edge, for an unscrolled view.
        return app.layout.text_area.y + app.fonts.editor_line_height * float(row) + 1;
    }
    void press(float x, float y) {
        // The button events carry no position, so the pointer has to be moved there first.
        app.handle_window_event(shell::PointerMoved{x, y});
        app.handle_window_event(shell::Button{true, 0});
        app.handle_window_event(shell::Button{false, 0});
    }
};

TEST(GitBlameWindow, TheColumnIsHitOverItsWidthAndRows) {
    ColumnWindow w;
    // A copy, because blame is turned off at the end and the new gutter width is compared with
    // this one.
    const Rect gutter = w.app.layout.gutter;
    const Rect text = w.app.layout.text_area;
    struct Case {
        float x, y;
        std::optional<uint64_t> line;
    };
    // The left and top edges belong to the column, the right edge does not: 175 px in is a hit and
    // 176 px is not. A NaN coordinate must miss as well.
    const Case cases[] = {
        {gutter.x, w.row_y(0), 0},
        {gutter.x + 175, w.row_y(2), 2},
        {gutter.x + 176, w.row_y(2), std::nullopt},
        {gutter.x - 0.5f, w.row_y(0), std::nullopt},
        {gutter.x + 10, text.y, 0},
        {gutter.x + 10, text.y - 0.5f, std::nullopt},
        // Below the last row nothing is annotated.
        {gutter.x + 10, w.row_y(20), std::nullopt},
        {std::nanf(""), w.row_y(0), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(w.app.blame_gutter_hit(c.x, c.y), c.line) << c.x - gutter.x << "," << c.y - text.y;
        // The same point goes through the window's general lookup, which has to agree with the
        // column's own hit test and pass on the line number.
        const WindowRegion region = w.app.window_region_at(c.x, c.y);
        if (c.line) {
            EXPECT_EQ(region.kind, RegionKind::BlameAnnotation);
            EXPECT_EQ(region.a, *c.line);
        }
    }
    EXPECT_EQ(w.app.blame_line_at(2)->oid, w.oid);
    // The text ends with a break, so the document has an empty fourth line for which the result
    // holds no entry.
    EXPECT_FALSE(w.app.blame_line_at(3));

    // Turned off, the gutter narrows and nothing is hit.
    w.app.toggle_blame();
    EXPECT_EQ(w.app.layout.gutter.width, gutter.width - BLAME_COLUMN_WIDTH);
    EXPECT_FALSE(w.app.blame_gutter_hit(gutter.x + 10, w.row_y(0)));
    EXPECT_TRUE(w.app.blame.results.empty());
}

TEST(GitBlameWindow, APressOpensTheHistoryAtTheLinesCommit) {
    git::test::EnglishMessages english;
    ColumnWindow w;
    const float x = w.app.layout.gutter.x + 20;
    w.press(x, w.row_y(1));
    EXPECT_EQ(w.app.notices.info.text.value_or(""), "This line hasn’t been committed");
    EXPECT_EQ(w.app.documents.documents.size(), 1u);

    w.press(x, w.row_y(2));
    ASSERT_EQ(w.app.documents.documents.size(), 2u);
    const editor::Document& log = w.app.documents.documents[1];
    EXPECT_EQ(w.app.documents.active, 1u);
    EXPECT_EQ(log.name, "Git Log");
    EXPECT_TRUE(log.log_tab);
    EXPECT_EQ(w.app.focus, Focus::Editor);
    // The whole history loads, to select the line's commit.
    GitLogTab& tab = *git_log_tab(w.app.documents.documents[1]);
    EXPECT_EQ(tab.filter, git::GitLogFilter{});
    ASSERT_TRUE(tab.details);
    // The commit is set as the tab's details although no row has been loaded yet.
    EXPECT_EQ(tab.details->oid, w.oid);
    // Its first page is asked for at once.
    EXPECT_EQ(tab.request_generation, tab.generation);
    // Rules out that the two generations match merely because both are still zero.
    EXPECT_GT(tab.generation, 0u);

    // The tab exists and holds the commit: it is selected there.
    tab.log.rows.resize(2);
    // Rows are filled in by hand, with the wanted commit second, so that selecting it cannot be
    // confused with selecting the first row.
    tab.log.rows[0].oid = std::string(40, 'b');
    tab.log.rows[1].oid = w.oid;
    const uint64_t generation = tab.generation;
    // The press has to land on the file again, since the blame column belongs to it and not to the
    // log tab. The relayout restores the file's gutter.
    w.app.documents.active = 0;
    w.app.relayout();
    w.press(x, w.row_y(0));
    EXPECT_EQ(w.app.documents.documents.size(), 2u);
    EXPECT_EQ(w.app.documents.active, 1u);
    EXPECT_EQ(tab.selected, 1u);
    // An unchanged generation means that the rows already loaded were searched and no new request
    // was begun.
    EXPECT_EQ(tab.generation, generation) << "nothing reloads";
}

} // namespace
