// Change markers against HEAD: which documents get them (real git in a
// temporary repository), moving between changes, reverting one, the hit
// tests of the gutter strip and the overview column, the popup's buttons,
// and the labels and line ranges they use.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/git/changes.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/tests/posted_events.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-editor/document_list.h"
#include "zand-editor/testing/large_text_fixture.h"
#include "zand-git/change_markers.h"
#include "zand-git/testing/test_support.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/signals.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;

namespace {

namespace fs = std::filesystem;
using core::DiffHunk;
using core::LineDiff;

// A window whose repository is real; its jobs post to a loop the test
// drives.
struct ChangesWindow {
    // The first member, so English messages are in force before the repository is set up and until
    // everything after it is gone.
    git::test::EnglishMessages english;
    git::test::GitFixture repo;
    shell::FakeShell shell;
    PostedEvents events;
    // Created without a proxy and given one in the constructor. It is declared after the loop so
    // that it is destroyed first.
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    fs::path root;

    ChangesWindow() {
        platform::ignore_sigpipe();
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        give_window(shell, app);
        app.proxy = events.proxy();
        app.window_id = 4;
        app.settings.git.enabled = true;
        // The temporary folder may itself be reached through a link. Tests build document paths
        // from this resolved root, so that they share a prefix with the repository root set below.
        root = fs::canonical(repo.root());
        app.git.repository_root = root;
        (void)repo.context();
        app.git.context_slot = repo.slot();
        app.git.environment = repo.tools();
    }
    editor::Document& open(std::string_view text, std::optional<fs::path> path) {
        editor::Document& doc = open_document(app, text, std::move(path));
        app.relayout();
        return doc;
    }
    // Needs an active document. It follows the active index, so the result changes when a test
    // opens another file.
    editor::Document& doc() { return *app.active_document(); }
    // Paints' requests and the replies they bring, until `done`.
    template <class F> bool settle(F done) {
        // Each round asks as a paint would, because one reply can make the next request possible:
        // the HEAD text has to be there before the hunks can be computed. The condition is checked
        // before waiting, so a settled state does not wait for an event that will not come.
        for (int i = 0; i < 200; ++i) {
            refresh_change_markers(app, doc());
            if (done()) return true;
            for (auto& event : events.wait_for(1))
                app.handle_user_event(*event);
        }
        return done();
    }
    // Until the path's HEAD text is known and, when there is one, the
    // hunks of the document as it stands.
    bool markers_settled() {
        return settle([&] {
            auto head = app.change_markers.head_texts.find(doc().path->string());
            if (head == app.change_markers.head_texts.end()) return false;
            // A known but null HEAD text means that there is nothing to compare with, so no hunks
            // will follow and waiting for them would be in vain.
            if (!head->second) return true;
            auto known = app.change_markers.hunks.find(doc().id);
            // The version has to match, or hunks computed before the last edit would pass for the
            // current ones.
            return known != app.change_markers.hunks.end() && known->second.version == doc().version();
        });
    }
    std::string notice() const { return app.notices.info.text.value_or(""); }
    std::string text() { return doc().text().slice_string(0, doc().text().len_chars()); }
    void caret_to_line(uint64_t line) {
        // Lines count from 0. Using the same offset for both ends of the selection makes it a bare
        // caret.
        const uint64_t at = doc().text().line_to_char(line);
        doc().set_selection(at, at);
    }
    uint64_t caret_line() { return doc().text().char_to_line(doc().primary_head); }
    // Types at the start of the line, so text ending in a break becomes a line of its own and
    // pushes the old one down.
    void type_line(uint64_t line, std::string_view typed) {
        caret_to_line(line);
        app.apply_edit_action(editor::EditAction::with_text(editor::EditActionKind::InsertText, std::string(typed)));
    }
    void undo() { app.apply_edit_action(editor::EditAction::of(editor::EditActionKind::Undo)); }
};

// A window with a HEAD text given, and no git: for the commands and hit
// tests, which compute what they need themselves.
struct GivenHead {
    git::test::EnglishMessages english;
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    fs::path path = "/r/notes.txt";

    GivenHead(std::string_view head, std::string_view text) {
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        give_window(shell, app);
        app.git.repository_root = "/r";
        app.settings.git.enabled = true;
        open_document(app, text, path);
        app.relayout();
        // Stored under the document's path as a string, the key the lookup uses. The document has
        // to be open before the hunks are computed on the next line, and that happens at once,
        // without an event.
        app.change_markers.head_texts[path.string()] = std::make_shared<const std::string>(head);
        app.ensure_change_hunks();
    }
    editor::Document& doc() { return *app.active_document(); }
    const LineDiff& hunks() { return app.change_markers.hunks_of(doc().id); }
    std::string text() { return doc().text().slice_string(0, doc().text().len_chars()); }
    std::string notice() const { return app.notices.info.text.value_or(""); }
    void caret_to_line(uint64_t line) {
        const uint64_t at = doc().text().line_to_char(line);
        doc().set_selection(at, at);
    }
    uint64_t caret_line() { return doc().text().char_to_line(doc().primary_head); }
    // A point of the gutter strip on a line (no scroll).
    std::pair<float, float> strip_point(uint64_t line) const {
        const render::Rect& g = app.layout.gutter;
        const float L = app.fonts.editor_line_height;
        // 15 px from the gutter's right edge falls inside the strip, which runs from 18 to 11 px,
        // and half a line down is the middle of the row.
        return {g.x + g.width - 15, app.layout.text_area.y + (float(line) + 0.5f) * L};
    }
};

} // namespace

TEST(ChangeMarkersThread, OnlyCommittedTextFilesOfTheRepositoryGetMarkers) {
    ChangesWindow w;
    w.repo.write("a.txt", "one\ntwo\nthree\n");
    // The length is given because the text starts with a zero byte and would otherwise end there.
    // It counts three control bytes, two letters and the break. The zero byte is what makes git
    // take the file for binary.
    w.repo.write("bin.dat", std::string("\0\x01\x02zz\n", 6));
    w.repo.write("big.txt", "one\n");
    w.repo.commit_all("first");
    w.repo.write("new.txt", "fresh\n");

    // A typed line is marked added, the rest stays unmarked.
    w.open("one\ntwo\nthree\n", w.root / "a.txt");
    ASSERT_TRUE(w.markers_settled());
    EXPECT_TRUE(w.app.change_markers.hunks_of(w.doc().id).empty());
    w.type_line(1, "typed\n");
    ASSERT_TRUE(w.markers_settled());
    // A hunk is a half-open line range in HEAD followed by one in the document. Here 1 to 1 in
    // HEAD is empty and 1 to 2 in the document is the typed line, so it is a pure addition.
    EXPECT_EQ(w.app.change_markers.hunks_of(w.doc().id), (LineDiff{{1, 1, 1, 2}}));

    // Not in HEAD, binary at HEAD: the HEAD text is known to be none.
    for (const char* name : {"new.txt", "bin.dat"}) {
        SCOPED_TRACE(name);
        w.open("fresh\nmore\n", w.root / name);
        ASSERT_TRUE(w.markers_settled());
        EXPECT_TRUE(w.app.change_markers.hunks_of(w.doc().id).empty());
    }

    // Untitled, outside the repository, large: nothing is asked of git.
    const size_t requests = w.app.change_markers.head_text_requests.size() + w.app.change_markers.head_texts.size();
    w.open("untitled\n", std::nullopt);
    refresh_change_markers(w.app, w.doc());
    EXPECT_FALSE(change_key(w.app, *w.app.documents.active));
    // The fixture's folder encloses the repository, so this path lies near it but not under its
    // root.
    w.open("outside\n", fs::path(w.repo.folder().path()) / "outside.txt");
    refresh_change_markers(w.app, w.doc());
    EXPECT_FALSE(change_key(w.app, *w.app.documents.active));
    // The file now differs from HEAD, so it would have a marker if its size did not rule it out.
    w.repo.write("big.txt", "one\nchanged\n");
    w.app.documents.documents.push_back(editor::Document::new_document(
        ++w.app.documents.last_id, editor::DocumentText(editor::test::open_large(w.root / "big.txt"))));
    w.app.documents.active = w.app.documents.documents.size() - 1;
    w.doc().path = w.root / "big.txt";
    refresh_change_markers(w.app, w.doc());
    EXPECT_FALSE(change_key(w.app, *w.app.documents.active));
    // Requests and known texts are counted together, so a question to git shows up whether or not
    // its reply has arrived.
    EXPECT_EQ(w.app.change_markers.head_text_requests.size() + w.app.change_markers.head_texts.size(), requests);
    // And nothing to go to.
    EXPECT_FALSE(w.app.goto_change(true));
}

TEST(ChangeMarkersThread, ACommitMadeOutsideMovesTheMarkersToTheNewHead) {
    ChangesWindow w;
    w.repo.write("a.txt", "one\ntwo\n");
    w.repo.commit_all("first");
    // The window finds its repository as it does on opening the folder.
    w.app.git.repository_root.reset();
    w.app.folder = w.root;
    w.app.discover_repository();
    // Handles events until the status refresh is over. Nothing is painted here, so markers are not
    // asked for in between.
    auto settle_status = [&] {
        while (w.app.git.refresh_job)
            for (auto& event : w.events.wait_for(1))
                w.app.handle_user_event(*event);
    };
    settle_status();
    // A copy, since the later refresh replaces the id and the two are compared.
    const std::optional<std::string> first = w.app.change_markers.head_id;
    ASSERT_TRUE(first);

    w.open("one\nTWO\n", w.root / "a.txt");
    ASSERT_TRUE(w.markers_settled());
    EXPECT_EQ(w.app.change_markers.hunks_of(w.doc().id), (LineDiff{{1, 2, 1, 2}}));

    // The document's text is committed from a terminal.
    w.repo.write("a.txt", "one\nTWO\n");
    w.repo.commit_all("second");
    // Only the refresh tells the window that HEAD has moved. The document itself is not touched,
    // so its version stays the same throughout.
    w.app.refresh_git_status();
    settle_status();
    ASSERT_TRUE(w.app.change_markers.head_id);
    EXPECT_NE(w.app.change_markers.head_id, first);
    // If the old HEAD text were kept, this would settle at once on the old hunks, whose version
    // still matches, and the check after it would find the changed line still marked.
    ASSERT_TRUE(w.markers_settled());
    EXPECT_TRUE(w.app.change_markers.hunks_of(w.doc().id).empty());
}

TEST(ChangeMarkers, NextAndPreviousChangeStopAtTheEndsKeepingTheCaret) {
    GivenHead w("a\nb\nc\nd\ne\nf\n", "a\nB\nc\nd\nE\nf\n");
    ASSERT_EQ(w.hunks(), (LineDiff{{1, 2, 1, 2}, {4, 5, 4, 5}}));
    EXPECT_TRUE(w.app.goto_change(true));
    EXPECT_EQ(w.caret_line(), 1u);
    EXPECT_TRUE(w.app.goto_change(true));
    EXPECT_EQ(w.caret_line(), 4u);
    // The return value is true here although the caret stays: it says that the document can have
    // changes, not that one was reached. The large file in the earlier test gets false.
    EXPECT_TRUE(w.app.goto_change(true));
    EXPECT_EQ(w.notice(), "No next change");
    EXPECT_EQ(w.caret_line(), 4u);
    EXPECT_TRUE(w.app.goto_change(false));
    EXPECT_EQ(w.caret_line(), 1u);
    EXPECT_TRUE(w.app.goto_change(false));
    EXPECT_EQ(w.notice(), "No previous change");
    EXPECT_EQ(w.caret_line(), 1u);

    // An edit: the command computes the hunks of the new version itself.
    w.caret_to_line(5);
    w.app.apply_edit_action(editor::EditAction::with_text(editor::EditActionKind::InsertText, "new\n"));
    EXPECT_TRUE(w.app.goto_change(false));
    EXPECT_EQ(w.caret_line(), 4u);
    EXPECT_EQ(w.hunks().size(), 2u);
    EXPECT_EQ(w.hunks()[1], (DiffHunk{4, 5, 4, 6}));
}

TEST(ChangeMarkers, ADeletionIsHitFromTheLineAboveButRevertedOnlyFromItsOwnLine) {
    GivenHead w("a\nb\nc\nd\nX\nY\ne\nf\n", "a\nb\nc\nd\ne\nf\n");
    ASSERT_EQ(w.hunks(), (LineDiff{{4, 6, 4, 4}}));
    for (uint64_t line : {2, 3, 4, 5}) {
        auto [x, y] = w.strip_point(line);
        std::optional<ChangeMarkerHit> hit = change_marker_hit(w.app, x, y);
        EXPECT_EQ(hit.has_value(), line == 3 || line == 4) << line;
        if (hit) {
            EXPECT_EQ(hit->line, line);
        }
        // The strip is 7 px wide from 18 px left of the gutter's edge.
        const float right = w.app.layout.gutter.x + w.app.layout.gutter.width;
        EXPECT_EQ(change_marker_hit(w.app, right - 18, y).has_value(), line == 3 || line == 4);
        EXPECT_FALSE(change_marker_hit(w.app, right - 11, y));
        EXPECT_FALSE(change_marker_hit(w.app, right - 18.5f, y));
    }
    // A press opens the popup at the deletion, whatever line it was on.
    auto [x, y] = w.strip_point(3);
    w.app.press_change_marker(x, y);
    EXPECT_EQ(w.app.change_markers.popup, (git::ChangePopup{4, 4, w.doc().id, 0}));

    w.caret_to_line(3);
    w.app.revert_change_at_caret();
    EXPECT_EQ(w.notice(), "No change on the current line");
    EXPECT_EQ(w.text(), "a\nb\nc\nd\ne\nf\n");
    w.caret_to_line(4);
    w.app.revert_change_at_caret();
    EXPECT_EQ(w.notice(), "Reverted change");
    EXPECT_EQ(w.text(), "a\nb\nc\nd\nX\nY\ne\nf\n");
    // The popup opened by the press above must not outlive the change it showed.
    EXPECT_FALSE(w.app.change_markers.popup);
}

TEST(ChangeMarkers, RevertingPutsHeadsLinesBackAsOneUndoStep) {
    struct Case {
        const char* what;
        std::string head, text;
        uint64_t caret;
    };
    // The first caret is on the second of two added lines, which shows that any line of the hunk
    // will do. In the second case two lines ending in a bare LF give way to one that ends in CR
    // LF, so the break has to come from HEAD and not from the document.
    const Case cases[] = {
        {"an added change loses its lines", "a\nb\n", "a\nnew\nnewer\nb\n", 2},
        {"a modified change takes HEAD's CR LF", "a\r\nb\r\nc\r\n", "a\r\nB\nBB\nc\r\n", 1},
        {"a deletion at the start", "x\ny\na\n", "a\n", 0},
        {"a change at the end without a break", "a\nb", "a\nc", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GivenHead w(c.head, c.text);
        // With a single hunk per case, reverting it has to give back exactly HEAD's text.
        ASSERT_EQ(w.hunks().size(), 1u);
        w.caret_to_line(c.caret);
        w.app.revert_change_at_caret();
        EXPECT_EQ(w.text(), c.head);
        EXPECT_EQ(w.notice(), "Reverted change");
        // One undo has to bring back the whole edited text. If the revert were recorded as a
        // deletion and an insertion, this would stop halfway.
        w.app.apply_edit_action(editor::EditAction::of(editor::EditActionKind::Undo));
        EXPECT_EQ(w.text(), c.text);
    }
    // A document that refuses the edit stays as it was, and says why.
    GivenHead w("a\nb\n", "a\nB\n");
    // Set after the hunks were computed, so the change is found and it is the edit itself that is
    // refused.
    w.doc().read_only = true;
    w.caret_to_line(1);
    w.app.revert_change_at_caret();
    EXPECT_EQ(w.text(), "a\nB\n");
    // The wording of the refusal is left open. It only has to be present and must not claim
    // success.
    EXPECT_NE(w.notice(), "Reverted change");
    EXPECT_FALSE(w.notice().empty());
}

TEST(ChangeMarkers, OfTwoOverviewMarksTheNearerWinsAndTheEarlierOnATie) {
    std::string text;
    for (int i = 0; i < 999; ++i)
        text += "x\n";
    std::string head = text;
    // Deletions before rows 100 and 103: marks of 4 px centred on 106 and
    // 109, with one pixel of track per row.
    head.insert(103 * 2, "gone\n");
    head.insert(100 * 2, "gone\n");
    GivenHead w(head, text);
    ASSERT_EQ(w.hunks(), (LineDiff{{100, 101, 100, 100}, {104, 105, 103, 103}}));
    // 999 lines and the empty one after the last break make 1000 rows. With 6 px left free at each
    // end of the 1012, each row gets one pixel and row 100 comes to 106.
    w.app.layout.editor_area = {0, 0, 1000, 1012};
    const float x = 1000 - 11;
    struct Case {
        float y;
        std::optional<size_t> hunk;
    };
    // The marks cover 104 to 108 and 107 to 111. At 107.5 both centres are 1.5 px away, so the
    // earlier one wins; at 108.5 the second is nearer, by 0.5 against 2.5. A point 1.5 px past a
    // mark's end, as at 112.5, still hits, while 2.5 px, as at 101.5 or 113.5, does not.
    for (Case c : {Case{108.5f, 1}, Case{107.5f, 0}, Case{103, 0}, Case{101.5f, {}}, Case{112.5f, 1},
                   Case{113.5f, {}}}) {
        std::optional<ChangeOverviewHit> hit = change_overview_hit(w.app, x, c.y);
        EXPECT_EQ(hit ? std::optional(hit->hunk) : std::nullopt, c.hunk) << c.y;
    }
    std::optional<ChangeOverviewHit> hit = change_overview_hit(w.app, x, 105);
    ASSERT_TRUE(hit);
    // The rectangle is the mark as drawn, 3 px wide with its top at 106 - 2. The slack that widens
    // the hit area is not part of it.
    EXPECT_EQ(hit->rect, (render::Rect{989, 104, 3, 4}));
    // Only the column from 13 to 8 px left of the edge.
    EXPECT_TRUE(change_overview_hit(w.app, 1000 - 13, 105));
    EXPECT_FALSE(change_overview_hit(w.app, 1000 - 8, 105));
    EXPECT_FALSE(change_overview_hit(w.app, 1000 - 13.5f, 105));

    // A press there moves the caret to the change.
    w.app.press_overview_mark(1);
    EXPECT_EQ(w.caret_line(), 103u);
    EXPECT_EQ(w.app.focus, Focus::Editor);
}

TEST(ChangeMarkers, ThePopupStepsThroughTheChangesAndStopsAtTheEnds) {
    GivenHead w("a\nb\nc\nd\ne\nf\n", "a\nB\nc\nd\nE\nf\n");
    w.app.show_change_popup(0);
    ASSERT_TRUE(w.app.change_popup_open());
    EXPECT_EQ(w.app.change_markers.popup, (git::ChangePopup{1, 2, w.doc().id, 0}));
    // Already at the first change, so the popup stays on it and does not wrap around to the last.
    w.app.change_popup_action(ChangePopupAction::Previous);
    EXPECT_EQ(w.app.change_markers.popup->hunk_index, 0u);
    w.app.change_popup_action(ChangePopupAction::Next);
    EXPECT_EQ(w.app.change_markers.popup->hunk_index, 1u);
    w.app.change_popup_action(ChangePopupAction::Next);
    EXPECT_EQ(w.app.change_markers.popup->hunk_index, 1u);
    // Revert puts the shown change back and closes the popup.
    w.app.change_popup_button(ChangePopupAction::Revert);
    // The popup had been stepped to the second change, so only "E" goes back and "B" stays
    // changed.
    EXPECT_EQ(w.text(), "a\nB\nc\nd\ne\nf\n");
    EXPECT_FALSE(w.app.change_popup_open());
    // The diff of the file against HEAD (asked for outside the repository,
    // so that it answers at once), and Close.
    w.app.show_change_popup(0);
    // Moving the root leaves the file outside the repository. It is put back straight after the
    // action, because the next popup needs the file to have changes again.
    w.app.git.repository_root = "/elsewhere";
    w.app.change_popup_action(ChangePopupAction::OpenDiff);
    w.app.git.repository_root = "/r";
    EXPECT_FALSE(w.app.change_markers.popup);
    EXPECT_EQ(w.notice(), "File isn\u2019t in a Git repository");
    w.app.show_change_popup(0);
    w.app.change_popup_action(ChangePopupAction::Close);
    EXPECT_FALSE(w.app.change_markers.popup);
    // A stale index does nothing.
    w.app.show_change_popup(5);
    EXPECT_FALSE(w.app.change_markers.popup);
}

TEST(ChangeMarkers, RepliesOnTheWindowsChannelsJoinTheMarkers) {
    GivenHead w("a\n", "a\nb\n");
    const std::string other = "/r/other.txt";
    // Marks this path as asked for. The second reply below has no such entry, and that decides
    // which of the two is kept.
    w.app.change_markers.head_text_requests.insert(other);
    git::GitHeadTextReply asked;
    asked.path = other;
    asked.generation = w.app.change_markers.generation;
    asked.text = std::make_shared<const std::string>("head\n");
    // Copied before the first reply is moved into the channel. The two differ only in their path,
    // so nothing else can explain why one is dropped.
    git::GitHeadTextReply unasked = asked;
    unasked.path = "/r/unasked.txt";
    w.app.results.head_texts.sender.send(std::move(asked));
    w.app.results.head_texts.sender.send(std::move(unasked));
    // The event carries no data and only says that replies are waiting. A single one is enough for
    // both that were sent.
    UserEvent ready(EventTarget::of(w.app.window_id), UserEvent::ChangeMarkersReady{});
    w.app.handle_user_event(ready);
    ASSERT_TRUE(w.app.change_markers.head_texts.contains(other));
    EXPECT_EQ(*w.app.change_markers.head_texts.at(other), "head\n");
    EXPECT_FALSE(w.app.change_markers.head_texts.contains("/r/unasked.txt"));
}

TEST(ChangeMarkers, LabelsAndLineRanges) {
    git::test::EnglishMessages english;
    i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
    EXPECT_EQ(git_change_line_label(4, 5), "Line 5");
    EXPECT_EQ(git_change_line_label(2, 7), "Lines 3–7");

    struct Case {
        std::string_view text;
        uint64_t first, end;
        std::string_view want;
    };
    // A lone CR ends a line as well: the first text has the lines "a", "b", "c" and "d", and 1 to
    // 3 takes the middle two with their breaks. An end past the text is cut back, and a start on
    // the empty last line gives nothing.
    for (Case c : {Case{"a\r\nb\rc\nd", 1, 3, "b\rc\n"}, Case{"a\r\nb\n", 0, 1, "a\r\n"}, Case{"a\nb", 1, 9, "b"},
                   Case{"a\nb\n", 2, 5, ""}, Case{"a\nb\n", 1, 1, ""}})
        EXPECT_EQ(text_line_range(c.text, c.first, c.end), c.want) << c.text << " " << c.first;

    git::ChangeMarkerState markers;
    EXPECT_EQ(short_head_id(markers), std::nullopt);
    markers.head_id = "0123456789abcdef";
    // The first seven characters of the id. Without a HEAD id, as just before, there is no short
    // form at all.
    EXPECT_EQ(short_head_id(markers), "0123456");

    GivenHead w("a\n", "a\nb\nc\n");
    EXPECT_EQ(line_range_visual_rows(w.doc(), 1, 3), (std::pair<uint64_t, uint64_t>{1, 3}));
    EXPECT_EQ(line_range_visual_rows(w.doc(), 2, 2), (std::pair<uint64_t, uint64_t>{2, 2}));
    // The text has four rows, counting the empty one after the last break, so a range far beyond
    // it is pulled back to an empty one at row 4. An empty range inside the text, as with 2 and 2,
    // stays where it is.
    EXPECT_EQ(line_range_visual_rows(w.doc(), 9, 9), (std::pair<uint64_t, uint64_t>{4, 4}));
}
