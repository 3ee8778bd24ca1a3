// The find bar's operations on a window of the in-memory shell: seeding,
// stepping with and without a finished search, replacing, the line filter,
// closing, the comparison-tab redirection and the field keys.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/editor/state/find_bar_button.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <optional>
#include <string>

using namespace zand;
using namespace zand::app;
using shell::NamedKey;

namespace {

// Each test gets its own window in a fake shell with default settings and drives the bar through
// the same App calls. A test puts a document in front with open, shows the bar with open_find_bar
// and searches with type_query. Results are then read back from app.find, the document's selection
// and text, and the notices. The search works in time slices measured by pane.find.search.clock,
// so the clock a test installs decides whether a search finishes at once or has to be carried on
// by refresh_find. A test that needs the slow clock must install it before it types the query.
struct Bar {
    // Declared before app, so it is destroyed after it; the constructor ties the two together.
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});

    Bar() {
        // Notices are compared with their English wording, so the language is fixed before any can
        // be made.
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        test::give_window(shell, app);
        // A stopped clock: a slice never runs out, however busy the machine
        // (slow_clock below makes them run out).
        app.pane.find.search.clock = [] { return std::chrono::steady_clock::time_point{}; };
    }
    // Anchor and head are character offsets; equal values make a caret, and the defaults put it at
    // the start. The layout is worked out again after the selection is set, so the bar opens over
    // up-to-date geometry.
    editor::Document& open(std::string_view content, uint64_t anchor = 0, uint64_t head = 0) {
        editor::Document& doc = test::open_document(app, content);
        doc.set_selection(anchor, head);
        app.relayout();
        return doc;
    }
    editor::Document& doc() { return *app.active_document(); }
    // Anchor first, head second, without sorting. A comparison with {start, end} therefore also
    // checks that the selection runs forwards.
    std::pair<uint64_t, uint64_t> selection() { return {doc().primary_anchor, doc().primary_head}; }
    std::string text() { return doc().text().slice_string(0, doc().text().len_chars()); }
    // The query typed into the open bar's find field.
    void type_query(std::string_view query) {
        // field_changed isn't told which field was edited, so the focus is set before it is
        // called.
        app.focus = Focus::FindField;
        app.find.query.set_text(query);
        app.field_changed();
    }
    std::string notice() const { return app.notices.info.text.value_or(""); }
    void press(NamedKey named, bool shift = false) {
        test::send_input(app, test::key(named, shift ? test::S : 0));
    }
    // A clock that runs out every slice after the first 256 lines.
    void slow_clock() {
        // The lambda keeps its own time and moves it 20 ms at each reading, so any two readings
        // differ however fast the machine is.
        app.pane.find.search.clock = [t = std::chrono::steady_clock::time_point{}]() mutable {
            return t += std::chrono::milliseconds(20);
        };
    }
};

// Each line takes its length plus one character for the newline, so the default line is two
// characters, which the offsets worked out in the tests rely on. The text ends in a newline and so
// has an empty last line.
std::string lines(size_t count, std::string_view line = "x") {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        out += line;
        out += '\n';
    }
    return out;
}

} // namespace

// Calls seed_find_query without opening the bar. A selection is taken as it stands, punctuation
// included, if it is shorter than 200 characters and holds no line break; a caret takes the word
// around it; otherwise there is no seed.
TEST(FindBarOps, SeedsTheWordAtTheCaretOrAShortOneLineSelection) {
    struct Case {
        const char* name;
        std::string content;
        uint64_t anchor, head;
        std::optional<std::string> seed;
    };
    // Longer than both selections made in it, so the 199 and 200 cases differ in length alone.
    const std::string long_line(300, 'a');
    const Case cases[] = {
        {"caret inside a word", "say hello_2 now", 6, 6, "hello_2"},
        {"caret in a word of letters of any script", "über straße", 8, 8, "straße"},
        {"caret on punctuation", "a += b", 3, 3, std::nullopt},
        {"caret on an empty line", "\n\n", 1, 1, std::nullopt},
        {"selection of 199 chars", long_line, 0, 199, std::string(199, 'a')},
        {"selection of 200 chars", long_line, 0, 200, std::nullopt},
        {"selection over two lines", "ab\ncd", 1, 4, std::nullopt},
        {"selection with a carriage return", "ab\r\ncd", 0, 3, std::nullopt},
        {"backwards selection of punctuation", "x -> y", 4, 2, "->"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bar b;
        b.open(c.content, c.anchor, c.head);
        // In the carriage return case, characters 0 to 3 of "ab\r\ncd" are "ab\r": the \r alone is
        // enough to refuse the seed. In the backwards case, anchor 4 and head 2 are read as
        // characters 2 to 4, giving "->".
        EXPECT_EQ(b.app.seed_find_query(), c.seed);
    }
}

TEST(FindBarOps, OpeningSeedsSelectsTheFieldAndFocusesByQuery) {
    Bar b;
    // Offset 3 lies between "+" and "=", where no word touches the caret.
    b.open("a += b", 3, 3);
    b.app.open_find_bar(true);
    EXPECT_TRUE(b.app.find_bar_visible);
    EXPECT_TRUE(b.app.replace_visible);
    // Nothing to seed and an empty query: the find field takes the keys.
    EXPECT_EQ(b.app.focus, Focus::FindField);
    b.app.close_find_bar();
    EXPECT_EQ(b.app.focus, Focus::Editor);

    // The caret now touches "a", so there is a seed. With the query filled and the replace row
    // asked for, the focus goes on to the replace field.
    b.doc().set_selection(0, 0);
    b.app.open_find_bar(true);
    EXPECT_EQ(b.app.find.query.text, "a");
    EXPECT_EQ(b.app.find.query.selected_text(), "a");
    EXPECT_EQ(b.app.focus, Focus::ReplaceField);
    EXPECT_EQ(b.app.find.match_count, 1u);

    // The seed is an undoable field edit; the old query went on the history.
    b.app.close_find_bar();
    b.doc().set_selection(5, 5);
    b.app.open_find_bar(false);
    EXPECT_EQ(b.app.find.query.text, "b");
    EXPECT_EQ(b.app.focus, Focus::FindField);
    // The replace row follows the argument of this opening, though the one before had shown it.
    EXPECT_FALSE(b.app.replace_visible);
    EXPECT_EQ(b.app.find.query.history.entries.back(), "a");
    b.app.find.query.undo();
    EXPECT_EQ(b.app.find.query.text, "a");
}

TEST(FindBarOps, OpeningNeedsATabThatTakesText) {
    Bar b;
    // No document has been opened yet, so there is nothing to search.
    b.app.open_find_bar(false);
    EXPECT_FALSE(b.app.find_bar_visible);
    editor::Document& doc = b.open("text");
    // A default comparison state on an ordinary document is enough to keep the bar shut.
    doc.diff_tab = std::make_unique<editor::DiffTabState>();
    b.app.open_find_bar(false);
    EXPECT_FALSE(b.app.find_bar_visible);
}

TEST(FindBarOps, StepsWrapAroundAFinishedSearch) {
    Bar b;
    b.open("ab x ab x ab");
    b.app.open_find_bar(false);
    b.type_query("ab");
    // Typing already selects the match at the caret, so the steps below start from the first match
    // at 0 and not from a bare caret.
    EXPECT_EQ(b.selection(), (std::pair<uint64_t, uint64_t>{0, 2}));
    EXPECT_EQ(b.app.find.match_count, 3u);

    struct Step {
        bool previous;
        uint64_t start;
        uint64_t current;
    };
    // The matches start at 0, 5 and 10, and current counts from zero. The third step goes forwards
    // from 10 and wraps to 0; the fourth goes back from 0 and wraps to 10.
    const Step steps[] = {{false, 5, 1}, {false, 10, 2}, {false, 0, 0}, {true, 10, 2}, {true, 5, 1}};
    for (const Step& s : steps) {
        b.app.step_to_match(s.previous);
        EXPECT_EQ(b.selection(), (std::pair<uint64_t, uint64_t>{s.start, s.start + 2})) << s.start;
        EXPECT_EQ(b.app.find.current, s.current);
    }

    // One match: next keeps selecting it.
    Bar one;
    one.open("only one here");
    one.app.open_find_bar(false);
    one.type_query("one");
    one.app.step_to_match(false);
    one.app.step_to_match(false);
    EXPECT_EQ(one.selection(), (std::pair<uint64_t, uint64_t>{5, 8}));
}

TEST(FindBarOps, FindNextSeedsAnEmptyQueryAndStepsOver) {
    Bar b;
    b.open("key = key + 1", 1, 1);
    // The bar was never opened, so the step itself has to fill the query. Mind the argument: true
    // means next here, whereas step_to_match takes true for previous.
    b.app.find_step(true);
    EXPECT_EQ(b.app.find.query.text, "key");
    // From the caret's word to the next one.
    EXPECT_EQ(b.selection(), (std::pair<uint64_t, uint64_t>{6, 9}));
    b.app.find_step(false);
    EXPECT_EQ(b.selection(), (std::pair<uint64_t, uint64_t>{0, 3}));
    // Without anything to seed, stepping does nothing.
    Bar none;
    none.open("+ +", 0, 0);
    none.app.find_step(true);
    EXPECT_EQ(none.selection(), (std::pair<uint64_t, uint64_t>{0, 0}));
    // No step may be left waiting either, or a later frame could move the caret.
    EXPECT_FALSE(none.app.pane.find.pending_step);
}

TEST(FindBarOps, AStepPastTheSearchedPartWaitsForALaterFrame) {
    Bar b;
    // Matches on line 0 and line 1500; a slice searches 256 lines.
    std::string content = "needle\n" + lines(1499) + "needle\n" + lines(10);
    b.open(content);
    b.slow_clock();
    b.app.open_find_bar(false);
    b.type_query("needle");
    // Everything below depends on an unfinished search; had it finished, the step would be taken
    // at once and nothing would wait.
    ASSERT_TRUE(b.app.pane.find.search.scanning);
    EXPECT_TRUE(b.app.find_search_running());

    // Offset 20 is past the first match, which ends at 6, and far before the second. The next
    // match is therefore still unknown, and wrapping back to the first would be wrong.
    b.doc().set_selection(20, 20);
    b.app.step_to_match(false);
    EXPECT_EQ(b.selection(), (std::pair<uint64_t, uint64_t>{20, 20}));
    ASSERT_TRUE(b.app.pane.find.pending_step);

    // Replace all refuses while the list is incomplete.
    b.app.replace_all();
    EXPECT_EQ(b.notice(), "Search isn’t finished yet; try Replace All again shortly");

    int frames = 0;
    while (b.app.pane.find.pending_step && frames++ < 100)
        b.app.refresh_find();
    // "needle\n" takes 7 characters and each of the 1499 filler lines takes 2, so the second match
    // starts at 7 + 2998 = 3005.
    const uint64_t second = 7 + 1499 * 2;
    EXPECT_EQ(b.selection(), (std::pair<uint64_t, uint64_t>{second, second + 6}));
    // More than one refresh was needed, so the step did wait across frames.
    EXPECT_GT(frames, 1);

    // Previous from before the searched part waits as well.
    Bar p;
    p.open(content);
    p.slow_clock();
    p.app.open_find_bar(false);
    p.type_query("needle");
    // The first match is selected, so previous has to wrap to the last match, and that one can't
    // be known before the search ends.
    p.app.step_to_match(true);
    EXPECT_TRUE(p.app.pane.find.pending_step);
    // A step for a document that is no longer in front is dropped.
    test::open_document(p.app, "other");
    p.app.refresh_find();
    EXPECT_FALSE(p.app.pane.find.pending_step);
}

TEST(FindBarReplace, ReplacesOnlyASelectionThatIsExactlyAMatch) {
    struct Case {
        const char* name;
        uint64_t anchor, head;
        std::string text;
        std::pair<uint64_t, uint64_t> selected;
    };
    // The matches are 0 to 3, 4 to 7 and 8 to 11, and "dog" is as long as "cat", so the offsets
    // hold after a replacement. In the second case the selection ends at 5, inside the second
    // match; the step goes on from there and lands on 8, with nothing replaced.
    const Case cases[] = {
        {"a caret steps to the next match", 1, 1, "cat cat cat", {4, 7}},
        {"a selection holding a match steps", 0, 5, "cat cat cat", {8, 11}},
        {"an exact match is replaced, the next selected", 4, 7, "cat dog cat", {8, 11}},
        {"a backwards exact match counts too", 7, 4, "cat dog cat", {8, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bar b;
        b.open("cat cat cat");
        b.app.open_find_bar(true);
        b.type_query("cat");
        b.app.find.replace.set_text("dog");
        b.app.focus = Focus::ReplaceField;
        b.app.field_changed();
        // Set last, because typing the query moves the selection to a match.
        b.doc().set_selection(c.anchor, c.head);
        b.app.replace_one();
        EXPECT_EQ(b.text(), c.text);
        EXPECT_EQ(b.selection(), c.selected);
    }

    // Pressed again and again, the matches go one by one.
    Bar b;
    b.open("cat cat cat");
    b.app.open_find_bar(true);
    b.type_query("cat");
    b.app.set_find_replacement("cow");
    // Typing has already selected the first match, so the first press replaces at once and three
    // presses are enough for three matches.
    for (int i = 0; i < 3; ++i)
        b.app.replace_one();
    EXPECT_EQ(b.text(), "cow cow cow");
    // The count follows the edits: "cow" doesn't match the query, so nothing is left.
    EXPECT_EQ(b.app.find.match_count, 0u);
}

TEST(FindBarReplace, ReplaceAllIsOneUndoStepUpToTheCap) {
    Bar b;
    // One match below the cap, the largest count that Replace All still accepts.
    b.open(lines(9999, "ab"));
    b.app.open_find_bar(true);
    b.type_query("ab");
    b.app.set_find_replacement("c");
    // Taken just before the replacement, so that only its own undo steps are counted.
    const size_t steps = b.doc().history().undo_steps().size();
    b.app.replace_all();
    EXPECT_EQ(b.notice(), "Replaced 9999 occurrences");
    EXPECT_EQ(b.text(), lines(9999, "c"));
    EXPECT_EQ(b.doc().history().undo_steps().size(), steps + 1);

    Bar full;
    // Exactly 10,000 matches are already refused, although the notice speaks of more, and the text
    // must stay untouched.
    full.open(lines(10000, "ab"));
    full.app.open_find_bar(true);
    full.type_query("ab");
    full.app.replace_all();
    EXPECT_EQ(full.notice(), "More than 10,000 matches; can’t replace all");
    EXPECT_EQ(full.text(), lines(10000, "ab"));

    Bar none;
    none.open("abc");
    none.app.open_find_bar(true);
    none.type_query("zz");
    none.app.replace_all();
    EXPECT_EQ(none.notice(), "No matches to replace");

    Bar read_only;
    // Read-only is set before the bar opens. Searching still goes ahead, but neither kind of
    // replacement may change the text, and the user must be told something; the wording isn't
    // checked.
    read_only.open("abc").read_only = true;
    read_only.app.open_find_bar(true);
    read_only.type_query("b");
    read_only.app.replace_all();
    read_only.app.replace_one();
    EXPECT_EQ(read_only.text(), "abc");
    EXPECT_FALSE(read_only.notice().empty());
}

TEST(FindBarFilter, ShowsOnlyMatchingLinesAndClosingPutsTheCaretBackInView) {
    Bar b;
    std::string content = "hit\n" + lines(250) + "hit\n" + lines(50);
    b.open(content);
    b.app.open_find_bar(false);
    b.type_query("hit");
    b.app.find_bar_action(FindBarButton::FilterLines);
    EXPECT_TRUE(b.app.find.filter_lines);
    EXPECT_FALSE(b.doc().rows().filter_hidden.empty());
    // Both matches are rows 0 and 1 now.
    b.app.step_to_match(false);
    EXPECT_EQ(b.doc().visual_position_of_char(b.doc().primary_head), 1u);
    // scroll_y counts rows. Row 0 shows both matches while the filter is on, but without it the
    // caret is on row 251 and out of view.
    b.doc().scroll_y = 0;

    b.app.find_bar_action(FindBarButton::Close);
    EXPECT_FALSE(b.app.find_bar_visible);
    EXPECT_FALSE(b.app.find.filter_lines);
    EXPECT_TRUE(b.doc().rows().filter_hidden.empty());
    const float rows = std::floor(b.app.layout.text_area.height / b.app.fonts.editor_line_height);
    // The caret's row ends up a third of the way down the view. If 30 whole rows fitted, the top
    // row would be 251 - 10 = 241.
    EXPECT_FLOAT_EQ(b.doc().scroll_y, 251 - rows / 3);

    // A caret still in view leaves the view alone.
    b.app.open_find_bar(false);
    b.type_query("hit");
    b.app.find_bar_action(FindBarButton::FilterLines);
    b.doc().set_selection(0, 0);
    b.doc().scroll_y = 0;
    b.app.close_find_bar();
    EXPECT_EQ(b.doc().scroll_y, 0);
}

TEST(FindBarFilter, FollowsTheQueryAndLeavesOtherTabs) {
    Bar b;
    editor::Document& first = b.open("a\nb\na\n");
    // Kept so that this document can be looked up again once another tab is in front.
    const uint64_t first_id = first.id;
    b.app.open_find_bar(false);
    b.type_query("a");
    b.app.find_bar_action(FindBarButton::FilterLines);
    b.app.refresh_find();
    EXPECT_EQ(b.doc().rows().filter_hidden.size(), 2u); // lines 1 and 3
    // An empty query shows every line again.
    b.type_query("");
    b.app.refresh_find();
    EXPECT_TRUE(b.doc().rows().filter_hidden.empty());
    b.type_query("a");
    b.app.refresh_find();
    // Without hidden lines here, the check on the first document below would pass even if nothing
    // had been cleared.
    ASSERT_FALSE(b.doc().rows().filter_hidden.empty());

    // The filter belongs to the bar and not to a document: the next refresh lifts it from the tab
    // left behind and applies it to the one now in front.
    b.open("a\nc\n");
    b.app.refresh_find();
    EXPECT_TRUE(b.app.documents.find_by_id(first_id)->rows().filter_hidden.empty());
    EXPECT_FALSE(b.doc().rows().filter_hidden.empty());
}

TEST(FindBarOps, OnAComparisonTheFilesTabGetsTheMatch) {
    test_support::TempDir dir;
    const auto path = dir.path() / "work.txt";
    // The temporary stream is closed at the end of the statement, so the whole text is on disk
    // before the file is opened.
    std::ofstream(path) << "one two one\n";
    Bar b;
    const uint64_t diff_id = test::open_diff_document(b.app, "one\n", "one two one\n", path).id;
    b.app.relayout();

    b.app.open_find_bar(false);
    b.type_query("one");
    b.app.find_step(true);
    // The comparison stays in front; the file opened in a tab of its own.
    EXPECT_EQ(b.doc().id, diff_id);
    ASSERT_EQ(b.app.documents.documents.size(), 2u);
    const editor::Document& file = b.app.documents.documents[1];
    EXPECT_EQ(file.path, path);
    // The right side has "one" at 0 and at 8; the step goes to the second, and it is the file's
    // own tab that receives the selection.
    EXPECT_EQ(file.primary(), (core::Selection{8, 11}));

    // A file that can't be opened leaves everything as it was.
    b.doc().diff_tab->view.right.path = dir.path() / "missing.txt";
    b.app.find_step(true);
    EXPECT_EQ(b.app.documents.documents.size(), 2u);
}

TEST(FindBarOps, FieldKeysStepReplaceAndClose) {
    Bar b;
    b.open("ab ab ab");
    b.app.open_find_bar(true);
    b.type_query("ab");
    // In the find field Enter goes to the next match and Shift+Enter to the previous one.
    b.press(NamedKey::Enter);
    EXPECT_EQ(b.selection(), (std::pair<uint64_t, uint64_t>{3, 5}));
    b.press(NamedKey::Enter, true);
    EXPECT_EQ(b.selection(), (std::pair<uint64_t, uint64_t>{0, 2}));

    b.app.focus = Focus::ReplaceField;
    // Sent as real input, so the replacement reaches the search state the way typing does.
    test::send_input(b.app, test::text("x"));
    EXPECT_EQ(b.app.find.replace.text, "x");
    // In the replace field Enter replaces the selected match instead of stepping. The first "ab"
    // becomes "x", one character shorter, so the next match moves from 3 to 2.
    b.press(NamedKey::Enter);
    EXPECT_EQ(b.text(), "x ab ab");
    EXPECT_EQ(b.selection(), (std::pair<uint64_t, uint64_t>{2, 4}));

    b.press(NamedKey::Escape);
    EXPECT_FALSE(b.app.find_bar_visible);
    EXPECT_EQ(b.app.focus, Focus::Editor);
    // Closing stores the replacement text in its field's history.
    EXPECT_EQ(b.app.find.replace.history.entries.back(), "x");
}

TEST(FindBarOps, ButtonsToggleOptionsAndTheReplaceRow) {
    Bar b;
    b.open("Word word wordy");
    b.app.open_find_bar(false);
    b.type_query("word");
    // Without options all three words match. Match case drops "Word" and leaves 2; whole word then
    // drops "wordy" and leaves 1. The options add up, so the order of these clicks matters to the
    // counts.
    EXPECT_EQ(b.app.find.match_count, 3u);
    b.app.find_bar_action(FindBarButton::MatchCase);
    EXPECT_TRUE(b.app.find.match_case);
    EXPECT_EQ(b.app.find.match_count, 2u);
    b.app.find_bar_action(FindBarButton::WholeWord);
    EXPECT_EQ(b.app.find.match_count, 1u);
    b.app.find_bar_action(FindBarButton::Regex);
    EXPECT_TRUE(b.app.find.regex);

    b.app.find_bar_action(FindBarButton::ToggleReplace);
    EXPECT_TRUE(b.app.replace_visible);
    // Hiding the row while its field has the focus must hand the focus to the find field, or keys
    // would go to a field that isn't shown.
    b.app.focus = Focus::ReplaceField;
    b.app.find_bar_action(FindBarButton::ToggleReplace);
    EXPECT_FALSE(b.app.replace_visible);
    EXPECT_EQ(b.app.focus, Focus::FindField);
}

TEST(FindBarOps, SelectAllMatchesSelectsEveryResult) {
    Bar b;
    b.open("ab ab ab", 4, 4);
    // With no bar open and no query, the command reports that it did nothing.
    EXPECT_FALSE(b.app.select_all_matches());
    b.app.open_find_bar(false);
    b.type_query("ab");
    // Typing moved the selection, so the caret is put back inside the second match, at 3 to 5.
    // That match becomes the primary selection, index 1, instead of the first or last one.
    b.doc().set_selection(4, 4);
    EXPECT_TRUE(b.app.select_all_matches());
    const editor::SelectionSet set = b.doc().selection_snapshot();
    ASSERT_EQ(set.selections.size(), 3u);
    EXPECT_EQ(set.selections[2], (core::Selection{6, 8}));
    EXPECT_EQ(set.primary, 1u);
    EXPECT_EQ(b.app.focus, Focus::Editor);

    b.type_query("zz");
    // The result is true even with nothing found: the command was handled, and the notice tells
    // the user why no selection changed.
    EXPECT_TRUE(b.app.select_all_matches());
    EXPECT_EQ(b.notice(), "No matches");
}
