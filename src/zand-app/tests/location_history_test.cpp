// The location history (which caret places become stops, Back and Forward
// over open, closed and loading tabs), the jumps to a line and column, the
// symbol picker's opening, the scroll put back after a preview, and the
// word-wrap notice.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/navigation_state.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/tests/editor_pane_fixture.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-editor/job_generations.h"
#include "zand-editor/testing/large_text_fixture.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-preview/markdown/markdown_document.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;
using W = PaneWindow;
namespace fs = std::filesystem;

namespace {

// A LocationEntry cut down to its document and line. Lists built by stops() are compared whole
// through the defaulted ==, so a test that cares about path or column has to look at the entries
// themselves.
struct Stop {
    uint64_t document, line;
    bool operator==(const Stop&) const = default;
};

std::vector<Stop> stops(const App& app) {
    std::vector<Stop> out;
    for (const LocationEntry& e : app.navigation.location_history)
        out.push_back({e.document_id, e.line});
    return out;
}

// Anchor and head get the same char offset, so no text is selected. The column is added unclamped:
// it must fit the line, or the caret lands on a later one.
void caret_to(editor::Document& doc, uint64_t line, uint64_t column = 0) {
    uint64_t at = doc.text().line_to_char(line) + column;
    doc.set_selection(at, at);
}

// The line of the selection's head, the end that moves; where anchor and head differ, the anchor
// plays no part.
uint64_t caret_line(const editor::Document& doc) {
    return doc.text().char_to_line(doc.primary_head);
}

// The window's loop going idle: it records the caret before it waits.
void idle(W& w) {
    // The clock is moved by hand, so successive idle turns lie 16 ms apart without the test
    // sleeping.
    w.shell.clock->advance(std::chrono::milliseconds(16));
    (void)w.app.before_wait();
}

// No notice at all reads as the empty string, so a test can check for silence with a plain
// comparison.
std::string notice(const W& w) {
    return w.app.notices.info.text.value_or("");
}

} // namespace

TEST(LocationHistory, MovesOfUpToTenLinesStayOneStop) {
    struct Case {
        uint64_t to;
        size_t stops;
    } cases[] = {{5, 1}, {10, 1}, {11, 2}, {40, 2}};
    for (const Case& c : cases) {
        // A window per case, as stops left by an earlier case would change the count.
        W w;
        editor::Document& doc = w.open_lines(100);
        idle(w);
        caret_to(doc, c.to, 3);
        idle(w);
        // An assertion, not an expectation, since back() below must not run on an empty history.
        ASSERT_EQ(w.app.navigation.location_history.size(), c.stops) << c.to;
        EXPECT_EQ(w.app.navigation.location_index, c.stops - 1);
        // The current stop follows the caret, its column too.
        EXPECT_EQ(w.app.navigation.location_history.back(), (LocationEntry{std::nullopt, doc.id, c.to, 3}));
    }
    // Down 5 and back: still the one stop, where the caret now is.
    W w;
    editor::Document& doc = w.open_lines(100);
    idle(w);
    caret_to(doc, 5);
    idle(w);
    caret_to(doc, 0);
    idle(w);
    EXPECT_EQ(stops(w.app), (std::vector<Stop>{{doc.id, 0}}));
}

TEST(LocationHistory, AnEditThenAnyMoveOverwritesTheCurrentStop) {
    W w;
    editor::Document& doc = w.open_lines(100);
    caret_to(doc, 0);
    idle(w);
    // The inserted text holds no line break here or below, so line numbers stay what they were
    // before the edits.
    w.app.apply_edit_action(editor::EditAction::with_text(editor::EditActionKind::InsertText, "x"));
    idle(w);
    caret_to(doc, 80);
    w.app.apply_edit_action(editor::EditAction::with_text(editor::EditActionKind::InsertText, "y"));
    idle(w);
    EXPECT_EQ(stops(w.app), (std::vector<Stop>{{doc.id, 80}}));
    // Without an edit, the same far move is a new stop.
    caret_to(doc, 20);
    // Nothing was edited since the last idle turn, so the 60 lines from 80 up to 20 count as a
    // jump.
    idle(w);
    EXPECT_EQ(stops(w.app), (std::vector<Stop>{{doc.id, 80}, {doc.id, 20}}));
}

TEST(LocationHistory, SixtyDistantJumpsKeepTheLastFifty) {
    W w;
    editor::Document& doc = w.open_lines(2000);
    for (uint64_t i = 0; i < 60; ++i) {
        caret_to(doc, i * 20);
        idle(w);
    }
    const std::vector<LocationEntry>& history = w.app.navigation.location_history;
    ASSERT_EQ(history.size(), LOCATION_HISTORY_LIMIT);
    EXPECT_EQ(history.front().line, 200u);
    EXPECT_EQ(history.back().line, 59u * 20);
    // The index still names the newest stop after the front was cut: 49 is the last of 50.
    EXPECT_EQ(w.app.navigation.location_index, 49u);
}

TEST(LocationHistory, ASwitchedTabIsAStopButComparisonsPreviewsAndLogsAreNot) {
    W w;
    uint64_t a = w.open_lines(10).id;
    idle(w);
    uint64_t b = w.open("other").id;
    idle(w);
    EXPECT_EQ(stops(w.app), (std::vector<Stop>{{a, 0}, {b, 0}}));

    // Each function turns the active tab into one whose text is not there to edit: a rendered
    // preview, a comparison, a log, or a file still loading.
    const std::function<void(W&)> hidden_text[] = {
        [](W& fresh) { fresh.app.active_document()->markdown_preview_only = true; },
        [](W& fresh) { fresh.app.active_document()->diff_tab = std::make_unique<editor::DiffTabState>(); },
        [](W& fresh) { fresh.app.active_document()->log_tab = std::make_unique<GitLogTab>(); },
        [](W& fresh) { fresh.app.active_document()->pending = true; },
    };
    for (const auto& hide : hidden_text) {
        W fresh;
        fresh.open_lines(10);
        idle(fresh);
        fresh.open("# notes");
        // The tab is changed before the loop goes idle. An idle turn in between would record it as
        // an ordinary text tab, and the count would be 2 whatever the change does.
        hide(fresh);
        idle(fresh);
        // The one stop is that of the first tab, recorded before the second was opened.
        EXPECT_EQ(fresh.app.navigation.location_history.size(), 1u);
    }
}

TEST(LocationHistory, AnUntitledDocumentIsAStopWithoutPathAndAFileOneWithIt) {
    W w;
    editor::Document& doc = w.open_lines(3);
    // Only the document's path field is set; the test never creates or reads such a file.
    doc.path = "/tmp/a.txt";
    idle(w);
    w.open("untitled");
    idle(w);
    ASSERT_EQ(w.app.navigation.location_history.size(), 2u);
    EXPECT_EQ(w.app.navigation.location_history[0].path, fs::path("/tmp/a.txt"));
    EXPECT_EQ(w.app.navigation.location_history[1].path, std::nullopt);
}

TEST(LocationHistory, BackAndForwardWalkTheStopsAndStopAtTheEnds) {
    W w;
    editor::Document& doc = w.open_lines(100);
    for (uint64_t line : {0, 20, 40}) {
        caret_to(doc, line, 2);
        idle(w);
    }
    w.app.navigate_history(true);
    EXPECT_EQ(caret_line(doc), 40u);
    w.app.navigate_history(false);
    w.app.navigate_history(false);
    // Two steps Back lead from 40 over 20 to 0. The column comes back as well, with anchor and
    // head together, so nothing is selected.
    EXPECT_EQ(doc.primary(),
              (editor::Selection{doc.text().line_to_char(0) + 2, doc.text().line_to_char(0) + 2}));
    // Back from the first stop must leave index 0 as it is; an unsigned index would wrap if it
    // were lowered here.
    w.app.navigate_history(false);
    EXPECT_EQ(w.app.navigation.location_index, 0u);
    EXPECT_EQ(caret_line(doc), 0u);
    w.app.navigate_history(true);
    EXPECT_EQ(caret_line(doc), 20u);
    // A new jump from here drops what Forward would reach.
    caret_to(doc, 70);
    idle(w);
    EXPECT_EQ(stops(w.app), (std::vector<Stop>{{doc.id, 0}, {doc.id, 20}, {doc.id, 70}}));
    // An empty history goes nowhere.
    W empty;
    // Both directions are tried, as neither may index into an empty list.
    empty.app.navigate_history(false);
    empty.app.navigate_history(true);
    EXPECT_TRUE(empty.app.navigation.location_history.empty());
}

TEST(LocationHistory, BackToAClosedTabReopensItsFileThereAndSkipsClosedUntitledOnes) {
    test_support::TempDir dir;
    // The folder is resolved first, so the comparison with the reopened tab's path holds even
    // where the temporary folder is reached through a link.
    const fs::path file = fs::canonical(dir.path()) / "a.txt";
    std::string text;
    for (int i = 0; i < 50; ++i)
        text += "line " + std::to_string(i) + "\n";
    editor::test::write_file(file, text);

    W w;
    w.app.open_path(file);
    ASSERT_TRUE(w.app.active_document());
    // The id is kept by value, because the document itself is destroyed before the comparison.
    uint64_t first = w.app.active_document()->id;
    caret_to(*w.app.active_document(), 30, 4);
    idle(w);
    w.open("scratch");
    idle(w);
    w.open("other");
    idle(w);
    // The file's and the scratch tab close.
    w.app.documents.documents.erase(w.app.documents.documents.begin(), w.app.documents.documents.begin() + 2);
    // Erasing from the list directly does not adjust the active index, so it is set by hand to the
    // one tab left, "other".
    w.app.documents.active = 0;

    // The current stop is "other", the last of three. The step back meets the scratch stop, which
    // has no path to reopen and is dropped, then reaches the file's stop and opens it again.
    w.app.navigate_history(false);
    editor::Document* reopened = w.app.active_document();
    ASSERT_TRUE(reopened && reopened->path);
    EXPECT_EQ(*reopened->path, file);
    // A reopened file is a new document with a new id, so the stop has to be rewritten to it; left
    // alone, it would still name the closed tab.
    EXPECT_NE(reopened->id, first);
    EXPECT_EQ(caret_line(*reopened), 30u);
    EXPECT_EQ(reopened->primary_head - reopened->text().line_to_char(30), 4u);
    // The scratch stop is gone; the file's stop names the new tab.
    ASSERT_EQ(w.app.navigation.location_history.size(), 2u);
    EXPECT_EQ(w.app.navigation.location_index, 0u);
    EXPECT_EQ(w.app.navigation.location_history[0].document_id, reopened->id);
    // Forward comes back to the other tab.
    w.app.navigate_history(true);
    EXPECT_EQ(w.app.active_document()->display_name(), "untitled");
    EXPECT_EQ(w.app.active_document()->text().slice_string(0, 5), "other");

    // A file gone from disk is skipped like a closed untitled tab.
    W gone;
    // The path names a file that was never written, so the tab can be recorded as a stop but not
    // reopened.
    gone.open_lines(10).path = dir.path() / "missing.txt";
    idle(gone);
    gone.open("b");
    idle(gone);
    gone.app.documents.documents.erase(gone.app.documents.documents.begin());
    gone.app.documents.active = 0;
    gone.app.navigate_history(false);
    // The stop that could not be reopened is removed, and the index moves from 1 to 0 so that it
    // still names the stop of "b".
    EXPECT_EQ(gone.app.navigation.location_history.size(), 1u);
    EXPECT_EQ(gone.app.navigation.location_index, 0u);
}

TEST(LocationHistory, AStepIntoALoadingDocumentWaitsForItsText) {
    test_support::TempDir dir;
    const fs::path file = fs::canonical(dir.path()) / "a.txt";
    editor::test::write_file(file, std::string(40, '\n'));

    W w;
    w.open("here");
    idle(w);
    // The id 999 belongs to no open tab, so the step has to find the loading tab by its path.
    w.app.navigation.location_history.insert(w.app.navigation.location_history.begin(),
                                             LocationEntry{file, 999, 25, 0});
    // The entry put in front moved the stop of "here" from 0 to 1, and it is still the current
    // one.
    w.app.navigation.location_index = 1;
    // The file's tab is open again but still reading.
    w.app.documents.documents.push_back(editor::Document::new_pending(++w.app.documents.last_id, file));
    uint64_t loading = w.app.documents.last_id;
    // Its read is running: activating it starts no second one.
    const uint64_t running = w.app.pending_loads.raise(loading);

    w.app.navigate_history(false);
    ASSERT_EQ(w.app.active_document()->id, loading);
    ASSERT_EQ(w.app.after_load_actions.size(), 1u);
    EXPECT_EQ(w.app.after_load_actions[0].document_id, loading);
    EXPECT_EQ(w.app.navigation.location_history[0].document_id, loading);
    // Waiting records nothing for a text not there yet.
    idle(w);
    EXPECT_EQ(w.app.navigation.location_history.size(), 2u);

    // That read is dropped; the window reads the active tab's file again and
    // runs what waited for it.
    (void)w.app.pending_loads.accepts(loading, running);
    // The read is finished when this returns, and the queued jump has run: the checks below follow
    // without an idle turn.
    w.app.load_active_tab_if_pending();
    EXPECT_FALSE(w.app.active_document()->pending);
    EXPECT_TRUE(w.app.after_load_actions.empty());
    EXPECT_EQ(caret_line(*w.app.active_document()), 25u);
    // The loaded text is the same stop, not a new one.
    idle(w);
    EXPECT_EQ(stops(w.app), (std::vector<Stop>{{loading, 25}, {w.app.documents.documents[0].id, 0}}));
}

// Work waiting for a document runs once, when it is active and loaded; work
// of a document closed meanwhile is dropped unrun.
TEST(LocationHistory, WaitingWorkRunsForItsLoadedDocumentOnly) {
    W w;
    editor::Document& doc = w.open_lines(10);
    std::vector<uint64_t> ran;
    // No open document has this id, so it stands for a tab that was closed. A 0 in the list would
    // show that its work ran.
    w.app.after_load_actions.push_back({doc.id + 100, [&](App&) { ran.push_back(0); }});
    w.app.after_load_actions.push_back({doc.id, [&](App&) { ran.push_back(1); }});
    w.app.after_load_actions.push_back({doc.id, [&](App&) { ran.push_back(2); }});
    // While the document is loading, its two actions must be kept, yet the action of the closed
    // one can already go.
    doc.pending = true;
    w.app.apply_pending_locations();
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(w.app.after_load_actions.size(), 2u); // the closed document's is gone
    doc.pending = false;
    w.app.apply_pending_locations();
    // Waiting actions run in the order they were queued.
    EXPECT_EQ(ran, (std::vector<uint64_t>{1, 2}));
    EXPECT_TRUE(w.app.after_load_actions.empty());
    w.app.apply_pending_locations();
    EXPECT_EQ(ran.size(), 2u);
}

TEST(LocationHistory, JumpsClampTheirLineAndColumn) {
    W w;
    editor::Document& doc = w.open_lines(10); // "line 9" last
    w.app.go_to_line_column(1'000'000, 99);
    uint64_t end = doc.text().len_chars();
    EXPECT_EQ(doc.primary(), (editor::Selection{end, end}));

    struct Case {
        LineColumnTarget target;
        uint64_t anchor, head; // chars
    } cases[] = {
        {{2, 1, 4}, 15, 18},
        // The end reaches over the line break into the next line.
        {{2, 5, 9}, 19, 23},
        // The start stays on its line, the end within the text.
        {{2, 50, 1000}, 20, end},
        {{50, 0, 2}, 63, 65},
    };
    for (const Case& c : cases) {
        w.app.go_to_line_centered(c.target);
        EXPECT_EQ(doc.primary(), (editor::Selection{c.anchor, c.head}))
            << c.target.line << ":" << c.target.start_column;
        // A column remembered from earlier vertical movement must not outlive the jump.
        EXPECT_EQ(doc.primary_goal_column, std::nullopt);
    }
    doc.set_selection(3, 3);
    // Without a target the selection is left as it was.
    w.app.go_to_line_centered(std::nullopt);
    EXPECT_EQ(doc.primary(), (editor::Selection{3, 3}));
}

TEST(LocationHistory, AJumpScrollsOnlyWhenTheLineIsOutOfView) {
    W w;
    editor::Document& doc = w.open_lines(300);
    doc.scroll_y = 100;
    w.app.go_to_line_column(110, 0);
    EXPECT_FLOAT_EQ(doc.scroll_y, 100);
    w.app.go_to_line_column(200, 0);
    EXPECT_FLOAT_EQ(doc.scroll_y, 200 - 25.0f / 3);
    w.app.go_to_line_centered(LineColumnTarget{20, 0, 0});
    // The centered jump puts the line half a view down instead: 20 - 12.5 = 7.5.
    EXPECT_FLOAT_EQ(doc.scroll_y, 20 - 12.5f);
}

TEST(LocationHistory, TheSymbolPickerNeedsATextTabAndItsCommandClosesIt) {
    W none;
    none.app.open_symbol_picker();
    EXPECT_FALSE(none.app.quick_open.visible);
    EXPECT_EQ(notice(none), "No open file");

    W preview;
    // The tab has a document, but only its rendered form is shown, so the picker treats it as no
    // open file.
    preview.open("# t").markdown_preview_only = true;
    preview.app.open_symbol_picker();
    EXPECT_FALSE(preview.app.quick_open.visible);
    EXPECT_EQ(notice(preview), "No open file");

    W w;
    uint64_t id = w.open("int main() {}\n").id;
    // An open prompt, a saved preview scroll and a half-typed query are leftovers that opening the
    // picker has to clear.
    w.app.prompt_field.emplace();
    w.app.navigation.saved_preview_scroll = SavedPreviewScroll{id, 1, 0};
    (void)w.app.quick_open.query.set_text("@ma");
    w.app.open_symbol_picker();
    EXPECT_TRUE(w.app.quick_open.visible);
    // The old "@ma" is replaced, not extended, and the caret stands behind the "@", ready for a
    // symbol name.
    EXPECT_EQ(w.app.quick_open.query.text, "@");
    EXPECT_EQ(w.app.quick_open.query.caret, 1u);
    EXPECT_FALSE(w.app.quick_open.query.has_selection());
    EXPECT_EQ(w.app.quick_open.document, id);
    EXPECT_EQ(w.app.focus, Focus::QuickOpen);
    EXPECT_FALSE(w.app.prompt_field);
    EXPECT_FALSE(w.app.navigation.saved_preview_scroll);
    // Go to Symbol again closes it.
    EXPECT_TRUE(w.app.run_command(Command::GoToSymbolInEditor));
    // The command reports success whether it closes or opens, so the visible flag is what tells
    // the two apart.
    EXPECT_FALSE(w.app.quick_open.visible);
    EXPECT_TRUE(w.app.run_command(Command::GoToSymbolInEditor));
    EXPECT_TRUE(w.app.quick_open.visible);
}

TEST(LocationHistory, ThePreviewedScrollComesBackOnce) {
    W w;
    editor::Document& doc = w.open_lines(100);
    doc.scroll_y = 60;
    doc.scroll_x = 30;
    // The values after the id are the vertical scroll, then the horizontal one.
    w.app.navigation.saved_preview_scroll = SavedPreviewScroll{doc.id, 12, 3};
    w.app.restore_scroll_after_preview();
    EXPECT_FLOAT_EQ(doc.scroll_y, 12);
    EXPECT_FLOAT_EQ(doc.scroll_x, 3);
    EXPECT_FALSE(w.app.navigation.saved_preview_scroll);
    // The first restore used up the saved scroll, so a second one must leave this new position
    // alone.
    doc.scroll_y = 40;
    w.app.restore_scroll_after_preview();
    EXPECT_FLOAT_EQ(doc.scroll_y, 40);
    // For a closed document it is only dropped.
    w.app.navigation.saved_preview_scroll = SavedPreviewScroll{doc.id + 7, 12, 3};
    w.app.restore_scroll_after_preview();
    EXPECT_FALSE(w.app.navigation.saved_preview_scroll);
    EXPECT_FLOAT_EQ(doc.scroll_y, 40);
}

TEST(WordWrapReport, TheNoticeSaysWhatWrapDidToTheActiveDocument) {
    test_support::TempDir dir;
    const fs::path big = dir.path() / "big.txt";
    // The file is tiny; it counts as too large because open_large opens it below, not because of
    // its length.
    editor::test::write_file(big, "a long line\n");
    // None leaves the window without any tab; the setting is then reported with no remark about a
    // document.
    enum class Doc { Plain, Large, Table, None };
    struct Case {
        bool wrap;
        Doc doc;
        const char* notice;
    } cases[] = {
        {false, Doc::Plain, "Word wrap off"},
        {true, Doc::Plain, "Word wrap on"},
        {true, Doc::Large, "Word wrap on (this file is too large to wrap)"},
        {true, Doc::Table, "Word wrap on (column-aligned tables don’t wrap)"},
        {true, Doc::None, "Word wrap on"},
    };
    for (const Case& c : cases) {
        W w;
        w.app.settings.editor.word_wrap = c.wrap;
        // One line of 500 chars, wide enough that wrapping has to split it.
        if (c.doc == Doc::Plain) w.open(std::string(500, 'x'));
        if (c.doc == Doc::Table) {
            editor::Document& doc = w.open("a,b\n1,2\n");
            // The name alone marks the text as a column-aligned table; no such file is needed.
            doc.detect_language("t.csv");
        }
        if (c.doc == Doc::Large) {
            w.app.documents.documents.push_back(editor::Document::new_document(
                ++w.app.documents.last_id, editor::DocumentText(editor::test::open_large(big))));
            // Adding to the list does not activate the tab, and the notice speaks about the active
            // document.
            w.app.documents.active = w.app.documents.documents.size() - 1;
        }
        w.app.report_word_wrap();
        EXPECT_EQ(notice(w), c.notice);
        // Beyond the wording, a plain document must really have been wrapped or unwrapped by the
        // time the report returns.
        if (c.doc == Doc::Plain) { EXPECT_EQ(w.app.active_document()->rows().has_wrap_table(), c.wrap); }
    }
}

TEST(WordWrapReport, SettingsAppliedFromAnotherWindowReportAChangedWrapOnly) {
    W w;
    w.open("text");
    config::Settings changed = w.app.settings;
    // A changed tab width is applied without a word, so the notice must depend on the wrap setting
    // itself and not on any change.
    changed.editor.tab_width = 8;
    w.app.apply_changed_settings(changed, changed);
    EXPECT_EQ(notice(w), "");
    changed.editor.word_wrap = true;
    w.app.apply_changed_settings(changed, changed);
    EXPECT_EQ(notice(w), "Word wrap on");
}
