// A diff tab following its work-tree document: re-diffs at once or on the
// pool (one job per tab), results that come too late dropped, the caret kept
// in view, and typing through the tab into the document.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/user_event.h"
#include "zand-app/diff/diff_tabs.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/tests/posted_events.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-editor/testing/large_text_fixture.h"
#include "zand-i18n/testing/english_messages.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;

namespace {

namespace fs = std::filesystem;

// "l0\n" … "l<count - 1>\n": `count` line breaks; `first` replaces line 0.
std::string numbered(size_t count, std::string_view first = "l0") {
    std::string out = std::string(first) + "\n";
    for (size_t i = 1; i < count; ++i)
        out += "l" + std::to_string(i) + "\n";
    return out;
}

std::string text_of(const editor::Document& doc) {
    return doc.text().slice_string(0, doc.text().len_chars());
}

// A window whose re-diff jobs post to a loop the test drives: tab 0 is the
// work-tree document of f.txt, tab 1 the diff tab following it.
struct FollowWindow {
    test_support::EnglishMessages english;
    shell::FakeShell shell;
    PostedEvents events;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    // The order of the members matters: `path` is built from `dir`, and `events` stands before
    // `app`, so it is destroyed after the app whose proxy posts into it.
    test_support::TempDir dir;
    fs::path path = dir.path() / "f.txt";

    FollowWindow() {
        give_window(shell, app);
        app.proxy = events.proxy();
        app.window_id = 4;
        app.relayout();
    }
    // Expects a window without documents, because file() and diff() rely on the fixed indexes 0
    // and 1. Stamping the view with the document's version marks it as up to date, so a test can
    // tell from followed_version whether a later edit has reached the view.
    void follow(std::string_view left, std::string_view right) {
        std::ofstream(path) << right;
        const uint64_t version = open_document(app, right, path).version();
        open_diff_document(app, left, right, path).diff_tab->view.followed_version = version;
        app.focus = Focus::Editor;
    }
    editor::Document& file() { return app.documents.documents[0]; }
    editor::Document& diff() { return app.documents.documents[1]; }
    editor::DiffView& view() { return diff().diff_tab->view; }
    // Types into the document in its own tab, then brings the diff tab back.
    void edit(std::string text) {
        // The edit action goes to the active document, hence the switch to tab 0 and back. Tests
        // that use this call refresh_worktree_diff themselves to bring the edit into the view.
        app.documents.active = 0;
        app.apply_edit_action(
            editor::EditAction::with_text(editor::EditActionKind::InsertText, std::move(text)));
        app.documents.active = 1;
    }
    // Rows the caret keeps above the bottom edge of the diff tab's body.
    float margin() const {
        // Only whole rows count. With 20 of them the margin is 18, and a caret revealed from below
        // lands 17 rows under the top, which leaves two rows beneath it. A very low body still
        // gives 1.
        const float visible =
            std::floor((app.layout.text_area.height - DIFF_HEADER_HEIGHT) / app.fonts.editor_line_height);
        return std::max(visible - 2, 1.0f);
    }
    // Handles what the re-diff jobs posted, once one has; false after a
    // minute without.
    bool settle() {
        std::vector<std::unique_ptr<UserEvent>> got;
        {
            // The predicate is checked before waiting, so an event posted before this call is
            // found as well. The events are swapped out under the lock and handled after it is
            // released, so a job can post while a handler runs. Only what has arrived by then is
            // handled; a later job needs another settle().
            std::unique_lock lock(events.mutex);
            if (!events.arrived.wait_for(lock, std::chrono::seconds(60),
                                         [&] { return !events.events.empty(); }))
                return false;
            got.swap(events.events);
        }
        for (auto& event : got) {
            EXPECT_TRUE(std::holds_alternative<UserEvent::DiffReady>(event->body));
            app.handle_user_event(*event);
        }
        return true;
    }
};

} // namespace

TEST(DiffFollowing, ShortDocumentsAreFollowedAtOnceLongOnesByOneJobPerTab) {
    // The two sizes sit on either side of the limit: one break fewer than DIFF_BACKGROUND_LINES is
    // diffed inside the refresh call, the limit itself already goes to the pool.
    for (size_t breaks : {DIFF_BACKGROUND_LINES - 1, DIFF_BACKGROUND_LINES}) {
        SCOPED_TRACE(breaks);
        FollowWindow w;
        w.follow(numbered(breaks), numbered(breaks));
        ASSERT_TRUE(w.view().hunks.empty());
        const std::optional<uint64_t> before = w.view().followed_version;

        w.edit("x");
        w.app.refresh_worktree_diff(1, false);
        if (breaks < DIFF_BACKGROUND_LINES) {
            EXPECT_EQ(w.view().right.text.to_string(), text_of(w.file()));
            EXPECT_EQ(w.view().followed_version, w.file().version());
            EXPECT_EQ(w.view().hunks.size(), 1u);
            EXPECT_EQ(w.view().right.title, worktree_side_label(true));
            EXPECT_EQ(w.app.diff_tabs.refresh_jobs_started, 0u);
            EXPECT_TRUE(w.app.diff_tabs.pending_refreshes.empty());
            continue;
        }
        // Until settle() hands over the result, the view keeps its old version. The pending set
        // holds the document's id and not its tab index, so an entry still names the same tab when
        // indexes shift.
        EXPECT_EQ(w.view().followed_version, before);
        EXPECT_EQ(w.app.diff_tabs.pending_refreshes, std::set<uint64_t>{w.diff().id});
        // Edits while the job runs start no second one.
        const std::string first_edit = text_of(w.file());
        const uint64_t first_version = w.file().version();
        w.edit("y");
        w.app.refresh_worktree_diff(1, false);
        EXPECT_EQ(w.app.diff_tabs.refresh_jobs_started, 1u);

        ASSERT_TRUE(w.settle());
        // The result is taken although the document has moved on since: it is older than the file
        // but newer than what the view showed. The view is then one edit behind until the next
        // refresh.
        EXPECT_EQ(w.view().right.text.to_string(), first_edit);
        EXPECT_EQ(w.view().followed_version, first_version);
        EXPECT_EQ(w.view().hunks.size(), 1u);
        EXPECT_EQ(w.view().right.title, worktree_side_label(true));
        EXPECT_TRUE(w.app.diff_tabs.pending_refreshes.empty());

        // The next refresh catches up with the second edit.
        w.app.refresh_worktree_diff(1, false);
        EXPECT_EQ(w.app.diff_tabs.refresh_jobs_started, 2u);
        ASSERT_TRUE(w.settle());
        EXPECT_EQ(w.view().right.text.to_string(), text_of(w.file()));
        EXPECT_EQ(w.view().followed_version, w.file().version());
    }
}

TEST(DiffFollowing, ResultsThatCameTooLateAreDropped) {
    struct Case {
        const char* name;
        // Runs after the job has started and before its result is handled. Posted events wait
        // until settle() is called, so the order holds however quickly the job finishes.
        std::function<void(FollowWindow&)> meanwhile;
        std::function<void(FollowWindow&, const std::string& before)> check;
    };
    const Case cases[] = {
        {"a newer text was diffed at once",
         [](FollowWindow& w) {
             w.edit("y");
             // Passing true diffs on the spot even at this length, so the view is already at the
             // newer version when the job's older result arrives. Taking that result would turn
             // the view back.
             w.app.refresh_worktree_diff(1, true);
         },
         [](FollowWindow& w, const std::string&) {
             EXPECT_EQ(w.view().right.text.to_string(), text_of(w.file()));
             EXPECT_EQ(w.view().followed_version, w.file().version());
         }},
        {"the left text was replaced",
         [](FollowWindow& w) { w.view().left.text = platform::Rope("other\n"); },
         [](FollowWindow& w, const std::string& before) {
             // The job compared against a left text that is gone, so its hunks would not fit the
             // new one. The right text therefore stays as it was, and the version still differs
             // from the document's, which shows that the view is behind.
             EXPECT_EQ(w.view().right.text.to_string(), before);
             EXPECT_NE(w.view().followed_version, w.file().version());
         }},
        {"the tab was closed",
         [](FollowWindow& w) {
             // The diff tab is the last document, so pop_back closes it. The active index has to
             // leave 1, which no longer exists, and the check can't use diff() or view() from here
             // on.
             w.app.documents.documents.pop_back();
             w.app.documents.active = 0;
         },
         [](FollowWindow& w, const std::string&) { EXPECT_EQ(w.app.documents.documents.size(), 1u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FollowWindow w;
        w.follow(numbered(DIFF_BACKGROUND_LINES), numbered(DIFF_BACKGROUND_LINES));
        // Saved as a string of its own, since the view may change or be gone by the time it is
        // compared.
        const std::string before = w.view().right.text.to_string();
        w.edit("x");
        w.app.refresh_worktree_diff(1, false);
        ASSERT_EQ(w.app.diff_tabs.refresh_jobs_started, 1u);
        c.meanwhile(w);
        ASSERT_TRUE(w.settle());
        c.check(w, before);
        // The tab may start its next job.
        EXPECT_TRUE(w.app.diff_tabs.pending_refreshes.empty());
    }
}

TEST(DiffFollowing, ALargeDocumentIsNeverFollowed) {
    FollowWindow w;
    // The text is only two lines long, so it is the way the document is opened, not its length,
    // that keeps it from being followed. The document is added by hand in front of the diff tab,
    // which keeps the indexes 0 and 1 of the helpers valid.
    editor::test::write_file(w.path, "a\nb\n");
    w.app.documents.documents.push_back(editor::Document::new_document(
        ++w.app.documents.last_id, editor::DocumentText(editor::test::open_large(w.path))));
    w.app.documents.documents.back().path = w.path;
    open_diff_document(w.app, "a\n", "a\nb\n", w.path);
    const std::string right = w.view().right.text.to_string();
    // Neither way of refreshing may touch the view. followed_version was not stamped here, as
    // follow() would have done, so it has to stay empty.
    for (bool now : {false, true}) {
        w.app.refresh_worktree_diff(1, now);
        EXPECT_EQ(w.view().right.text.to_string(), right);
        EXPECT_FALSE(w.view().followed_version);
    }
    EXPECT_EQ(w.app.diff_tabs.refresh_jobs_started, 0u);
}

TEST(DiffFollowing, RevealUnfoldsTheCaretsRunAndKeepsTheCaretInView) {
    FollowWindow w;
    w.app.editor_char_width = 8;
    std::string right = numbered(300, "changed");
    const std::string long_line = "l250";
    right.replace(right.find("\nl250\n") + 1, long_line.size(), std::string(400, 'w'));
    w.follow(numbered(300), right);
    ASSERT_EQ(w.view().hunks.size(), 2u);
    const float margin = w.margin();
    ASSERT_GT(margin, 10.0f);
    // The row is looked up after the reveal, because unfolding a run moves the rows below it. A
    // row taken before would not match the new scroll position.
    auto caret_at = [&](uint64_t line, uint64_t column) {
        const uint64_t at = w.file().text().line_to_char(line) + column;
        w.file().set_selection(at, at);
        w.app.reveal_caret_in_diff(1);
        return w.view().visual_of_right_row(float(editor::row_index_for_line(w.view().right_rows, line)));
    };

    // Line 200 lies in the folded run between the two changes.
    const uint64_t runs_folded = std::ranges::count_if(w.view().right_rows, [](const editor::DiffRow& r) {
        return std::holds_alternative<editor::DiffFoldRow>(r);
    });
    ASSERT_EQ(runs_folded, 2u);
    float v = caret_at(200, 0);
    EXPECT_EQ(w.view().expanded_runs, std::vector<uint64_t>{1});
    // The caret's row ends up margin - 1 rows below the top, the lowest place the margin allows,
    // so the view scrolls no further than it must.
    EXPECT_EQ(w.diff().scroll_y, v - margin + 1);

    // Above the top: the caret's row becomes the top.
    v = caret_at(100, 0);
    EXPECT_EQ(w.diff().scroll_y, v);
    // Within the view: nothing moves.
    const float top = w.diff().scroll_y;
    (void)caret_at(110, 0);
    EXPECT_EQ(w.diff().scroll_y, top);

    // Sideways: far right on the long line, then back to its start.
    const float width =
        diff_view_columns(w.app.layout.text_area, w.view(), w.app.editor_char_width).right_text.width;
    (void)caret_at(250, 300);
    // The caret stands 2400 pixels into the line. The view scrolls until it is six advances, 48
    // pixels, left of the text's width less 10. For a text 324 wide that would be 2400 - 314 + 48
    // = 2134.
    EXPECT_EQ(w.diff().scroll_x, 300 * 8 - (width - 10) + 6 * 8);
    (void)caret_at(250, 0);
    EXPECT_EQ(w.diff().scroll_x, 0);
}

TEST(DiffFollowing, TypingThroughTheTabEditsTheDocumentAndTheViewFollows) {
    FollowWindow w;
    w.follow(numbered(300), numbered(300, "changed"));
    w.file().set_selection(w.file().text().line_to_char(200), w.file().text().line_to_char(200));

    send_input(w.app, text("Z"));
    EXPECT_EQ(w.app.documents.active, 1u);
    EXPECT_EQ(
        w.file().text().slice_string(w.file().text().line_to_char(200), w.file().text().line_to_char(201)),
        "Zl200\n");
    EXPECT_EQ(w.view().right.text.to_string(), text_of(w.file()));
    EXPECT_EQ(w.view().followed_version, w.file().version());
    EXPECT_EQ(w.view().hunks.size(), 2u);
    // The caret's row, folded away before, in view.
    const float v = w.view().visual_of_right_row(float(editor::row_index_for_line(w.view().right_rows, 200)));
    EXPECT_LE(w.diff().scroll_y, v);
    EXPECT_LT(v, w.diff().scroll_y + w.margin());

    // Without the keys on the right side, the text goes nowhere.
    w.view().right_focused = false;
    const uint64_t version = w.file().version();
    send_input(w.app, text("Q"));
    EXPECT_EQ(w.file().version(), version);
}

// A diff tab's own keys: while it follows its file, that file's tab takes
// them; Esc lets go of the view's selection, then of the file; then the
// movement keys scroll the view by lines, pages and char advances.
TEST(DiffFollowing, KeysGoToTheFollowedFileEscLetsGoThenTheyScroll) {
    using shell::KeyEvent;
    using shell::NamedKey;
    FollowWindow w;
    const std::string wide(400, 'w');
    std::string right = wide + "\n";
    for (int i = 1; i < 300; ++i)
        right += "r" + std::to_string(i) + "\n";
    w.follow(numbered(300, wide), right);
    w.app.documents.active = 1;
    ASSERT_TRUE(w.view().right_focused);
    auto key = [&](NamedKey k, bool ctrl = false) {
        // Cleared before each key, so that a later check of needs_redraw tells what this key did
        // and not an earlier one.
        w.app.needs_redraw = false;
        KeyEvent event;
        event.kind = KeyEvent::Kind::Named;
        event.named = k;
        w.app.diff_view_key(event, ctrl);
    };

    // Backspace at the start of line 1 joins it to line 0 in the file's tab.
    const uint64_t line1 = w.file().text().line_to_char(1);
    w.file().set_selection(line1, line1);
    key(NamedKey::Backspace);
    EXPECT_EQ(w.app.documents.active, 1u);
    EXPECT_EQ(text_of(w.file()).substr(0, wide.size() + 3), wide + "r1\n");
    EXPECT_EQ(w.view().right.text.to_string(), text_of(w.file()));
    // An arrow moves the file's caret, not the view.
    const float scroll = w.diff().scroll_y;
    key(NamedKey::ArrowLeft);
    EXPECT_EQ(w.file().primary_head, line1 - 2);
    EXPECT_EQ(w.diff().scroll_y, scroll);

    // With both a selection and the focus set, the first Esc may clear only the selection. The
    // second gives up the focus, and the third finds nothing to do and asks for no redraw.
    w.view().left_selection = std::pair<uint64_t, uint64_t>(0, 2);
    key(NamedKey::Escape);
    EXPECT_FALSE(w.view().left_selection);
    EXPECT_TRUE(w.view().right_focused);
    EXPECT_TRUE(w.app.needs_redraw);
    key(NamedKey::Escape);
    EXPECT_FALSE(w.view().right_focused);
    EXPECT_TRUE(w.app.needs_redraw);
    key(NamedKey::Escape);
    EXPECT_FALSE(w.app.needs_redraw) << "nothing left to let go of";

    w.app.editor_char_width = 8;
    const float line = w.app.fonts.editor_line_height, advance = w.app.editor_char_width;
    ASSERT_GT(line, 0);
    ASSERT_GT(advance, 0);
    // A page is one row less than the whole rows that fit, and at least 1: with 30 rows it moves
    // by 29.
    const float page = std::max(std::floor(w.app.editor_text_rect().height / line) - 1, 1.0f);
    w.diff().scroll_y = 0;
    w.app.clamp_active_editor_scroll();
    const float end = std::floor(w.app.max_scroll_rows());
    // Leaves room for the paging cases: 10 + page and page + 12 both lie before the end, so
    // clamping can't hide a wrong step.
    ASSERT_GT(end, page + 20);
    struct Case {
        const char* what;
        NamedKey key;
        bool ctrl;
        float from, to;
    };
    // Every case ends on a whole row: one line up from 10.5 gives 9, not 9.5. The redraw is
    // expected even where the position stays the same, as with up at the top.
    const Case cases[] = {
        {"down a line", NamedKey::ArrowDown, false, 10, 11},
        {"up a line, floored", NamedKey::ArrowUp, false, 10.5f, 9},
        {"up at the top stays", NamedKey::ArrowUp, false, 0, 0},
        {"ctrl down to the end", NamedKey::ArrowDown, true, 10, end},
        {"ctrl up to the top", NamedKey::ArrowUp, true, 10, 0},
        {"page down", NamedKey::PageDown, false, 10, 10 + page},
        {"page up", NamedKey::PageUp, false, page + 12, 12},
        {"home", NamedKey::Home, false, 10, 0},
        {"end", NamedKey::End, false, 10, end},
        {"left keeps the line", NamedKey::ArrowLeft, false, 10, 10},
    };
    const std::string followed = text_of(w.file());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.diff().scroll_y = c.from;
        key(c.key, c.ctrl);
        EXPECT_FLOAT_EQ(w.diff().scroll_y, c.to);
        EXPECT_TRUE(w.app.needs_redraw);
    }
    w.diff().scroll_x = 0;
    key(NamedKey::ArrowRight);
    key(NamedKey::ArrowRight);
    // One arrow press scrolls by four advances, so two make 8 * 8 = 64 pixels and one back leaves
    // 32.
    EXPECT_FLOAT_EQ(w.diff().scroll_x, 8 * advance);
    key(NamedKey::ArrowLeft);
    EXPECT_FLOAT_EQ(w.diff().scroll_x, 4 * advance);
    EXPECT_EQ(text_of(w.file()), followed) << "the file no longer takes the keys";
    EXPECT_EQ(w.app.documents.active, 1u);
}

TEST(DiffFollowing, DocumentForPathLoadsOrOpensWithoutChangingTheActiveTab) {
    FollowWindow w;
    std::ofstream(w.path) << "pending\n";
    const fs::path other = w.dir.path() / "g.txt";
    std::ofstream(other) << "other\n";
    open_document(w.app, "active");

    // A pending document is read.
    const size_t pending = w.app.documents.open_path(w.path);
    App::DocumentForPath found = w.app.document_for_path(w.path, false);
    EXPECT_TRUE(found.editable);
    EXPECT_EQ(found.index, pending);
    EXPECT_FALSE(w.app.documents.documents[pending].pending);
    EXPECT_EQ(text_of(w.app.documents.documents[pending]), "pending\n");

    // Not open: found only when opening is allowed, and then as a new tab
    // behind the active one.
    found = w.app.document_for_path(other, false);
    EXPECT_FALSE(found.index);
    EXPECT_EQ(w.app.documents.documents.size(), 2u);
    found = w.app.document_for_path(other, true);
    EXPECT_TRUE(found.editable);
    // The new tab goes to the end, after "active" at 0 and the formerly pending one at 1, so the
    // existing indexes stay valid.
    ASSERT_EQ(found.index, 2u);
    EXPECT_EQ(text_of(w.app.documents.documents[2]), "other\n");
    EXPECT_EQ(w.app.documents.active, 0u);

    // No file: nothing, and no tab left behind.
    found = w.app.document_for_path(w.dir.path() / "missing.txt", true);
    // Opening is allowed here, so it is the missing file that leaves the index empty, and the
    // count stays at the three tabs from before.
    EXPECT_FALSE(found.index);
    EXPECT_EQ(w.app.documents.documents.size(), 3u);
}
