// The history tab's selection and details on real repositories (loading,
// the cache, fetching ahead, back and forward), its keys and targets, the
// details pane's text, comparisons and the diffs of a commit's files.

#include "zand-app/app/app.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/git/commit_panel.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/log/details_text.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/tests/history_window.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/format_message.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace zand::app {
namespace {

using shell::NamedKey;
using test::apply_page;
using test::commit_of;
using test::HistoryWindow;

// A history tab of made-up commits "c0" (newest) … in a window without a
// repository, so that selecting starts no job; the list shows `visible`
// rows.
struct MadeUpHistory : test::GitWindow {
    uint64_t id = 0;

    explicit MadeUpHistory(size_t rows, size_t visible = 10) {
        const auto [index, made] = app.documents.open_named("Log", new_git_log_tab);
        id = app.documents.documents[index].id;
        std::vector<git::GitLogCommit> page;
        for (size_t i = 0; i < rows; ++i)
            page.push_back(commit_of(oid(i), i + 1 < rows ? std::vector{oid(i + 1)} : std::vector<std::string>{}));
        apply_page(app, id, page);
        app.fonts.editor_line_height = 20;
        app.layout.editor_area = {0, 0, 1000, 36 + 8 + 20 * float(visible) + 10};
    }
    static std::string oid(size_t i) { return "c" + std::to_string(i); }
    GitLogTab& tab() { return *app.git_log_tab_by_id(id); }
    void key(NamedKey named) {
        shell::KeyEvent k;
        k.kind = shell::KeyEvent::Kind::Named;
        k.named = named;
        app.git_log_tab_key(k);
    }
    // Details with changed files for the selected row.
    void give_files(size_t count) {
        git::GitCommitDetails d{tab().log.rows[*tab().selected].oid, "message", std::vector<git::GitChangedFile>{},
                                std::nullopt};
        for (size_t i = 0; i < count; ++i)
            d.files->push_back(git::GitChangedFile{std::nullopt, "/r/f" + std::to_string(i), std::nullopt});
        tab().details = d;
    }
};

TEST(GitLogSelection, DetailsLoadOnceAreCachedAndFetchedAhead) {
    HistoryWindow w(12);
    w.app.open_git_log();
    w.settle();
    w.settle_details();
    GitLogTab& tab = w.active();
    const auto& rows = tab.log.rows;
    ASSERT_EQ(tab.selected, 0u);
    ASSERT_TRUE(tab.details && tab.details->files);
    EXPECT_FALSE(w.app.git_log.git_details_deadline);

    // The same commit again: no job.
    w.app.select_git_commit(0);
    EXPECT_TRUE(w.app.git_log.git_details_in_flight.empty());

    // Row 4: a placeholder while its details and both neighbours' load.
    w.app.select_git_commit(4);
    EXPECT_EQ(tab.details->oid, rows[4].oid);
    EXPECT_FALSE(tab.details->files);
    EXPECT_EQ(tab.previous_details->oid, rows[0].oid);
    ASSERT_TRUE(w.app.git_log.git_details_deadline);
    EXPECT_EQ(w.app.git_log.git_details_in_flight,
              (std::set<std::string>{rows[3].oid, rows[4].oid, rows[5].oid}));
    {
        // The loop wakes when the previous details stop standing in.
        const shell::Instant deadline = *w.app.git_log.git_details_deadline;
        EXPECT_LE(w.app.before_wait().value_or(deadline + std::chrono::seconds(1)), deadline);
        w.app.git_log.git_details_deadline = shell::monotonic_now() - std::chrono::milliseconds(1);
        w.app.needs_redraw = false;
        w.app.before_wait();
        EXPECT_FALSE(w.app.git_log.git_details_deadline);
        EXPECT_TRUE(w.app.needs_redraw);
    }
    w.settle_details();
    ASSERT_TRUE(tab.details->files);
    EXPECT_FALSE(tab.details->files->empty());
    EXPECT_FALSE(w.app.git_log.git_details_deadline);

    // Row 3 came ahead: shown at once, only row 2 is fetched.
    w.app.select_git_commit(3);
    EXPECT_TRUE(tab.details->files);
    EXPECT_EQ(w.app.git_log.git_details_in_flight, std::set<std::string>{rows[2].oid});
    w.settle_details();

    // Details of a commit no longer selected when they come are only cached.
    w.app.select_git_commit(8);
    w.app.select_git_commit(3);
    w.settle_details();
    EXPECT_EQ(tab.details->oid, rows[3].oid);
    EXPECT_TRUE(std::ranges::any_of(tab.details_cache, [&](const auto& d) { return d.oid == rows[8].oid; }));
}

TEST(GitLogSelection, TheCacheKeepsTheNewest64) {
    MadeUpHistory w(3);
    for (int i = 0; i < 65; ++i) {
        git::GitCommitDetailsResult r;
        r.oid = "o" + std::to_string(i);
        r.message = "m";
        r.files = std::vector<git::GitChangedFile>{};
        r.tag = w.id;
        w.app.apply_git_commit_details(std::move(r));
    }
    ASSERT_EQ(w.tab().details_cache.size(), 64u);
    EXPECT_EQ(w.tab().details_cache.front().oid, "o1");
    EXPECT_EQ(w.tab().details_cache.back().oid, "o64");
}

TEST(GitLogSelection, AFileHistoryListsItsFileFirst) {
    HistoryWindow w(3);
    w.repo.write("a.txt", "a");
    w.repo.write("src/app.rs", "fn main() {}");
    w.repo.write("z.txt", "z");
    w.repo.commit_all("three files");
    w.read_status(w.repo);
    w.app.open_file_history(w.repo.path("src/app.rs"));
    w.settle();
    w.settle_details();
    const GitLogTab& tab = w.active();
    ASSERT_TRUE(tab.details && tab.details->files);
    ASSERT_EQ(tab.details->files->size(), 3u);
    EXPECT_EQ(tab.details->files->front().path, w.repo.path("src/app.rs"));
}

TEST(GitLogSelection, JumpsGoBackAndForward) {
    MadeUpHistory w(120);
    w.app.select_git_commit(0);
    for (size_t i = 1; i <= 105; ++i)
        w.app.jump_to_git_commit(i);
    auto& back = w.app.git_log.git_log_back;
    ASSERT_EQ(back.size(), 100u);
    EXPECT_EQ(back.front(), MadeUpHistory::oid(5));
    EXPECT_EQ(back.back(), MadeUpHistory::oid(104));
    // A jump out of view puts the row a third down the list.
    w.app.jump_to_git_commit(50);
    EXPECT_FLOAT_EQ(w.app.active_document()->scroll_y, 50 - 3);

    // Back skips commits no longer loaded.
    back.push_back("gone");
    EXPECT_TRUE(w.app.git_log_history_step(false));
    EXPECT_EQ(w.tab().selected, 105u);
    EXPECT_EQ(w.app.git_log.git_log_forward, std::vector<std::string>{MadeUpHistory::oid(50)});
    w.tab().compare = GitLogCompare{"a", "b", std::nullopt, std::nullopt};
    w.tab().details_scroll = 40;
    EXPECT_TRUE(w.app.git_log_history_step(true));
    EXPECT_EQ(w.tab().selected, 50u);
    EXPECT_FALSE(w.tab().compare);
    EXPECT_EQ(w.tab().details_scroll, 0);
    EXPECT_FALSE(w.app.git_log_history_step(true));
    // A new jump forgets the way forward.
    w.app.git_log_history_step(false);
    w.app.jump_to_git_commit(7);
    EXPECT_TRUE(w.app.git_log.git_log_forward.empty());
}

TEST(GitLogSelection, KeysOfTheListAndTheFileList) {
    MadeUpHistory w(30, 10);
    struct Case {
        const char* what;
        std::optional<size_t> from;
        NamedKey key;
        std::optional<size_t> to;
    };
    using enum NamedKey;
    const Case cases[] = {
        {"down from nothing", std::nullopt, ArrowDown, 0},
        {"down", 3, ArrowDown, 4},
        {"down on the last", 29, ArrowDown, 29},
        {"up on the first", 0, ArrowUp, 0},
        {"page down: visible rows - 1", 3, PageDown, 12},
        {"page down clamped", 25, PageDown, 29},
        {"page up clamped", 4, PageUp, 0},
        {"end", 3, End, 29},
        {"home", 20, Home, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.tab().selected = c.from;
        w.key(c.key);
        EXPECT_EQ(w.tab().selected, c.to);
    }

    // Right enters the file list only when the commit has files.
    w.app.select_git_commit(2);
    w.key(ArrowRight);
    EXPECT_FALSE(w.app.git_log.git_details_file_focus);
    w.give_files(3);
    w.key(ArrowRight);
    EXPECT_TRUE(w.app.git_log.git_details_file_focus);
    EXPECT_EQ(w.app.git_log.git_details_file_index, 0u);
    const std::pair<NamedKey, size_t> file_keys[] = {{ArrowUp, 0}, {ArrowDown, 1}, {End, 2}, {ArrowDown, 2}, {Home, 0}};
    for (const auto& [key, index] : file_keys) {
        w.key(key);
        EXPECT_EQ(w.app.git_log.git_details_file_index, index);
    }
    EXPECT_EQ(w.tab().selected, 2u);
    w.key(ArrowLeft);
    EXPECT_FALSE(w.app.git_log.git_details_file_focus);

    // Escape in the list ends a comparison.
    w.tab().compare = GitLogCompare{"a", "b", std::nullopt, std::nullopt};
    w.tab().details_scroll = 12;
    w.key(Escape);
    EXPECT_FALSE(w.tab().compare);
    EXPECT_EQ(w.tab().details_scroll, 0);
}

TEST(GitLogSelection, TargetsOfTheListAndThePane) {
    MadeUpHistory w(40);
    test::give_window(w.shell, w.app);
    w.app.fonts.editor_line_height = 20;
    w.app.layout.editor_area = {0, 0, 1000, 254};
    GitLogTab& tab = w.tab();
    // c0's parent is c1; a parent beyond the loaded rows is not there yet.
    tab.log.rows[0].parents.push_back("unloaded");
    w.app.select_git_commit(0);
    w.app.git_log_action(git_log_target(GitLogTargetKind::ParentLink, 1));
    EXPECT_EQ(w.info(), "The parent commit hasn’t loaded yet. Scroll down the list and try again");
    EXPECT_EQ(tab.selected, 0u);
    w.app.git_log_action(git_log_target(GitLogTargetKind::ParentLink, 0));
    EXPECT_EQ(tab.selected, 1u);
    EXPECT_EQ(w.app.git_log.git_log_back, std::vector<std::string>{"c0"});

    tab.log.rows[1].oid = "0123456789abcdef0123456789abcdef01234567";
    w.app.git_log_action(git_log_target(GitLogTargetKind::CommitOid));
    EXPECT_EQ(w.app.read_clipboard(), tab.log.rows[1].oid);
    EXPECT_EQ(w.info(), "Copied commit hash 0123456");

    w.app.git_log_action(git_log_target(GitLogTargetKind::GraphLine, 0, 77));
    EXPECT_EQ(w.info(), "The target commit hasn’t loaded yet. Scroll down the list and try again");

    // At most 30 names by bytes, and the current author filter.
    for (size_t i = 0; i < tab.log.rows.size(); ++i)
        tab.log.rows[i].author = i % 2 ? "Zoë " + std::to_string(i) : "Al " + std::to_string(100 + i);
    tab.filter.author = "Zz";
    w.app.git_log_action(git_log_target(GitLogTargetKind::AuthorChip));
    const std::vector<std::string>& choices = w.app.git_log.git_log_author_choices;
    ASSERT_EQ(choices.size(), 31u);
    EXPECT_EQ(choices[0], "Al 100");
    EXPECT_EQ(choices[19], "Al 138");
    EXPECT_EQ(choices[20], "Zoë 1");
    EXPECT_EQ(choices[30], "Zz");
    EXPECT_TRUE(std::ranges::is_sorted(choices.begin(), choices.begin() + 30));
}

TEST(GitLogSelection, CtrlClicksCompareAndAPlainClickEndsIt) {
    HistoryWindow w(10);
    w.app.open_git_log();
    w.settle();
    GitLogTab& tab = w.active();
    w.app.input_state.modifiers.ctrl = true;
    // On the selected row itself: selected, no comparison.
    w.app.git_log_action(git_log_target(GitLogTargetKind::CommitRow, 0));
    EXPECT_FALSE(tab.compare);
    w.app.git_log_action(git_log_target(GitLogTargetKind::CommitRow, 3));
    ASSERT_TRUE(tab.compare);
    EXPECT_EQ(tab.compare->first, tab.log.rows[3].oid);
    EXPECT_EQ(tab.compare->second, tab.log.rows[0].oid);
    EXPECT_EQ(tab.selected, 0u);

    // Files for another pair are dropped.
    git::GitCommitFilesResult other;
    other.files = std::vector<git::GitChangedFile>{git::GitChangedFile{}};
    other.base = tab.log.rows[2].oid;
    other.commit = tab.log.rows[0].oid;
    other.tag = w.app.active_document()->id;
    w.app.apply_git_compare_files(std::move(other));
    EXPECT_FALSE(tab.compare->files);
    w.run_until([&] { return tab.compare->files.has_value(); });
    ASSERT_FALSE(tab.compare->files->empty());
    EXPECT_EQ(w.app.shown_changed_file(0), &tab.compare->files->front());

    // The comparison's file diff names the older commit first.
    const size_t tabs = w.app.documents.documents.size();
    w.app.start_git_commit_file_diff(w.app.active_document()->id, 0);
    w.run_until([&] { return w.app.documents.documents.size() > tabs; });
    const std::string name = std::filesystem::path(tab.compare->files->front().path).filename();
    EXPECT_EQ(w.app.active_document()->name,
              name + " · " + tab.compare->first.substr(0, 7) + "…" + tab.compare->second.substr(0, 7));

    // A plain click selects and drops the comparison.
    w.app.documents.active = 0;
    w.app.input_state.modifiers.ctrl = false;
    w.app.git_log_action(git_log_target(GitLogTargetKind::CommitRow, 5));
    EXPECT_FALSE(tab.compare);
    EXPECT_EQ(tab.selected, 5u);
    w.settle_details();
}

TEST(GitLogSelection, ACommitsFileDiffsAndTheirNextFile) {
    HistoryWindow w(1);
    // A root commit of one file, then a commit touching three.
    w.repo.write("a.txt", "a\n");
    w.repo.write("b.txt", "b\n");
    w.repo.write("c.txt", "c\n");
    w.repo.commit_all("three");
    w.read_status(w.repo);
    w.app.open_git_log();
    w.settle();
    w.settle_details();
    GitLogTab& tab = w.active();
    ASSERT_EQ(tab.log.rows.size(), 2u);
    const uint64_t log = w.app.active_document()->id;
    auto opened = [&](const std::string& title) {
        w.run_until([&] {
            const editor::Document* doc = w.app.active_document();
            return doc && doc->diff_tab && doc->name == title;
        });
        return w.app.active_document()->diff_tab.get();
    };

    // The root commit: its parent side is empty.
    w.app.select_git_commit(1);
    w.settle_details();
    w.app.open_first_commit_file_diff();
    const std::string root7 = tab.log.rows[1].oid.substr(0, 7);
    const std::string last = std::filesystem::path(tab.details->files->front().path).filename();
    const editor::DiffTabState* diff = opened(last + " · " + root7);
    EXPECT_EQ(diff->view.left.title, "Empty · Before Root Commit");
    const uint64_t diff_tab = w.app.active_document()->id;

    // The newer commit: a file missing before it; a second diff replaces the
    // tab; past the last change the next file opens in the same tab.
    w.app.documents.active = 0;
    w.app.select_git_commit(0);
    ASSERT_TRUE(tab.details->files);
    ASSERT_EQ(tab.details->files->size(), 3u);
    w.app.start_git_commit_file_diff(log, 1);
    const std::string top7 = tab.log.rows[0].oid.substr(0, 7);
    diff = opened("b.txt · " + top7);
    EXPECT_EQ(diff->view.left.title, tab.log.rows[1].oid.substr(0, 7) + " · File Doesn’t Exist");
    EXPECT_EQ(w.app.active_document()->id, diff_tab);
    // The one change (the whole new file) is in view: next goes on.
    EXPECT_TRUE(w.app.goto_diff_change(true));
    EXPECT_EQ(w.info(), "Next file: c.txt (3 of 3)");
    opened("c.txt · " + top7);
    EXPECT_EQ(w.app.active_document()->id, diff_tab);
    EXPECT_EQ(w.app.git_log.git_commit_file_diff_source, std::pair(log, size_t(2)));
    // The last file: no next change.
    EXPECT_FALSE(w.app.goto_diff_change(true));
    EXPECT_EQ(w.info(), "No next change");
    // Back: to the change, then to the previous file.
    EXPECT_TRUE(w.app.goto_diff_change(false));
    EXPECT_TRUE(w.app.goto_diff_change(false));
    EXPECT_EQ(w.info(), "Previous file: b.txt (2 of 3)");
    opened("b.txt · " + top7);
}

TEST(GitLogSelection, ADoublePressOpensTheFirstFileWhenTheDetailsCome) {
    HistoryWindow w(6);
    w.app.open_git_log();
    w.settle();
    w.settle_details();
    GitLogTab& tab = w.active();
    // Row 4 is not cached: its details are still to come.
    w.app.select_git_commit(4);
    w.app.open_first_file_of_commit(4);
    EXPECT_EQ(w.app.git_log.git_pending_first_file, tab.log.rows[4].oid);
    EXPECT_EQ(w.app.documents.documents.size(), 1u);
    w.run_until([&] { return w.app.documents.documents.size() == 2; });
    EXPECT_FALSE(w.app.git_log.git_pending_first_file);
    const editor::Document& diff = *w.app.active_document();
    EXPECT_TRUE(diff.diff_tab);
    EXPECT_NE(diff.name.value_or("").find(" · " + tab.log.rows[4].oid.substr(0, 7)), std::string::npos);
    w.settle_details();
}

// Two lines of one paragraph ("ab", "cd") and an e-mail cut to "x…" on a
// line of its own; chars 10 px wide.
std::vector<DetailsTextLine> pane_lines() {
    auto line = [](float top, float x, std::string text, size_t chars) {
        DetailsTextLine l;
        l.top = top;
        l.height = 20;
        l.first_x = x;
        l.chars = chars;
        for (size_t i = 1; i <= chars; ++i)
            l.xs.push_back(x + 10 * float(i));
        l.text = std::move(text);
        return l;
    };
    std::vector<DetailsTextLine> lines = {line(100, 20, "ab", 2), line(120, 20, "cd", 2),
                                          line(160, 20, "x…", 2)};
    lines[1].continues_previous = true;
    lines[2].copy_text = "xavier@example.invalid";
    return lines;
}

TEST(GitLogDetailsText, HitsOfTheLines) {
    const std::vector<DetailsTextLine> lines = pane_lines();
    struct Case {
        float x, y;
        bool clamp;
        std::optional<DetailsTextPosition> hit;
    };
    const Case cases[] = {
        {24, 110, false, DetailsTextPosition{0, 0}},  // left half of "a"
        {26, 110, false, DetailsTextPosition{0, 1}},  // right half of "a"
        {18.5f, 110, false, DetailsTextPosition{0, 0}},
        {17, 110, false, std::nullopt},               // left of first x - 2
        {43.5f, 130, false, DetailsTextPosition{1, 2}}, // within 4 after the end
        {45, 130, false, std::nullopt},
        {30, 145, false, std::nullopt},               // between lines
        {30, 50, true, DetailsTextPosition{0, 0}},    // above the first
        {30, 300, true, DetailsTextPosition{2, 2}},   // below the last
        {30, 150, true, DetailsTextPosition{1, 2}},   // between: end of the line above
        {900, 110, true, DetailsTextPosition{0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " clamp " << c.clamp);
        EXPECT_EQ(git_details_hit(lines, c.x, c.y, c.clamp), c.hit);
    }
    EXPECT_EQ(git_details_hit({}, 0, 0, true), std::nullopt);
}

TEST(GitLogDetailsText, PressDragAndCopy) {
    MadeUpHistory w(2);
    test::give_window(w.shell, w.app);
    w.app.select_git_commit(0);
    w.app.git_log.git_details_lines = pane_lines();
    EXPECT_TRUE(w.app.git_details_press(1, 28, 110));
    w.app.git_details_drag(30, 300);
    EXPECT_EQ(w.app.git_log.git_details_selection.head, (DetailsTextPosition{2, 2}));
    // Wrapped pieces join without a line feed; the whole cut e-mail copies
    // its full form.
    w.app.copy_selection(false);
    EXPECT_EQ(w.app.read_clipboard(), "bcd\nxavier@example.invalid");
    EXPECT_EQ(w.app.notices.info.text, i18n::format_message_current("editor-selection-copied"));
    // A clipboard that takes nothing is not said to have taken it.
    w.app.notices.info.text.reset();
    w.shell.clipboard->refuse_put = true;
    w.app.copy_selection(false);
    EXPECT_FALSE(w.app.notices.info.text);
    EXPECT_EQ(w.app.notices.error.text, i18n::format_message_current("editor-clipboard-unavailable"));
    w.shell.clipboard->refuse_put = false;

    // A double press takes its whole line; a press off the text ends it.
    EXPECT_FALSE(w.app.git_details_press(2, 25, 130));
    EXPECT_EQ(w.app.git_log.git_details_selection.anchor, (DetailsTextPosition{1, 0}));
    EXPECT_EQ(w.app.git_log.git_details_selection.head, (DetailsTextPosition{1, 2}));
    EXPECT_FALSE(w.app.git_details_press(1, 500, 500));
    EXPECT_FALSE(w.app.git_log.git_details_selection.selecting);
    // Without a selection, copy takes the selected commit's id.
    w.app.copy_selection(false);
    EXPECT_EQ(w.app.read_clipboard(), "c0");
    // Another commit clears the selection.
    w.app.git_details_press(1, 36, 110);
    w.app.select_git_commit(1);
    EXPECT_FALSE(w.app.git_log.git_details_selection.selecting);
}

TEST(GitLogSelection, ChangedFileTooltipsAndMenu) {
    MadeUpHistory w(2);
    w.give_files(2);
    w.app.git.repository_root = "/r";
    w.tab().details->files->at(1).path = "/r/src/new.rs";
    w.tab().details->files->at(1).old_path = "/r/src/old.rs";
    EXPECT_EQ(w.app.git_details_file_tooltip(0), "f0");
    EXPECT_EQ(w.app.git_details_file_tooltip(1), "src/old.rs → src/new.rs");
    EXPECT_EQ(w.app.git_details_file_tooltip(2), std::nullopt);
    w.tab().details->files->at(0).path = "/elsewhere/x";
    EXPECT_EQ(w.app.git_details_file_tooltip(0), "/elsewhere/x");
    // Details of another commit list nothing for the selected one.
    w.tab().details->oid = "c1";
    EXPECT_EQ(w.app.shown_changed_file(0), nullptr);
}

} // namespace
} // namespace zand::app
