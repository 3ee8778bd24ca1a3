// The focused text field in a window on the in-memory shell: editing keys,
// committed text, clicks and drags in, the field's text, selection and live
// reactions out.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/git/state/git_text_fields.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-app/workspace/state/search_panel.h"
#include "zand-app/workspace/state/search_restart.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <variant>

using namespace zand;
using namespace zand::app;
using namespace zand::shell;
using namespace zand::app::test;
using namespace std::chrono_literals;

namespace {

// A window whose quick-open query has the keys. Quick open's own key handler
// comes with quick open, so keys are handed to the field's shortcut handler
// as the handler will hand the keys it leaves.
struct Field {
    // Members are built in order and destroyed in reverse, so the shell exists before the app and
    // outlives it.
    FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});

    // Focus and visibility are set by hand, without going through the app's own way of opening
    // quick open, so a new Field starts with an empty query, no undo steps and no live reactions.
    Field() {
        app.quick_open.visible = true;
        app.focus = Focus::QuickOpen;
        // No window: the shell's clipboard stands as the window's handle.
        app.pane.clipboard.handle = shell.clipboard;
    }
    TextField& field() { return app.quick_open.query; }
    // Writes the field's members directly, past the editing code, so it runs no live reaction.
    // Anchor and caret are byte offsets and are taken as given. The painted stops stay as they
    // were, which the stale-stop tests depend on.
    void set(std::string content, size_t anchor, size_t caret) {
        field().text = std::move(content);
        field().anchor = anchor;
        field().caret = caret;
    }
    // An input goes on to the shortcut handler only if begin_input returns a key event for it. The
    // last argument tells the handler whether Ctrl was held.
    void send(const In& in) {
        if (std::optional<KeyEvent> k = test::begin_input(app, in))
            app.text_field_shortcut(*k, k->text, in.mods & C);
    }
    void send(std::initializer_list<In> ins) {
        for (const In& in : ins)
            send(in);
    }
    // Caret stops every 8 px from x 10, one per byte of an ASCII text.
    void paint() {
        // Starting from an empty value drops the stops of an earlier paint, as the loop below only
        // appends.
        field().painted = {};
        field().painted.left = 10;
        // The bound is inclusive because the caret can also stand after the last byte: "abc" gets
        // four stops, at 0, 8, 16 and 24 from the left edge.
        for (size_t i = 0; i <= field().text.size(); ++i)
            field().painted.stops.push_back({i, float(i) * 8});
        field().painted.measured_text = field().text;
    }
    // The window x of a byte offset, matching paint(): the left edge plus the stop, so offset 4
    // lies at 10 + 32 = 42.
    static float x_of(size_t offset) { return 10 + float(offset) * 8; }
};

} // namespace

TEST(FieldKeys, EditingKeysOfTheFocusedField) {
    using enum NamedKey;
    // Offsets count bytes, not characters. A caret below its anchor is a selection made backwards,
    // so anchor 3 with caret 1 in "abcd" selects "bc".
    struct Case {
        const char* what;
        std::string text;
        size_t anchor, caret;
        std::vector<In> inputs;
        std::string expect;
        size_t expect_anchor, expect_caret;
    };
    // Several rows tell similar rules apart. In "e\xcc\x81x" the accent takes two bytes, so one
    // step right lands at 3, not 1. With 0 to 7 selected in "foo.bar", Ctrl+Left goes to 4,
    // whereas a plain Left would collapse to 0. Ctrl+Right from 0 stops at 3, before the dot.
    const Case cases[] = {
        {"left", "abc", 3, 3, {key(ArrowLeft)}, "abc", 2, 2},
        {"shift left twice", "abc", 3, 3, {key(ArrowLeft, S), key(ArrowLeft, S)}, "abc", 3, 1},
        {"left collapses a selection to its start", "abcd", 3, 1, {key(ArrowLeft)}, "abcd", 1, 1},
        {"right collapses a selection to its end", "abcd", 3, 1, {key(ArrowRight)}, "abcd", 3, 3},
        {"right over a combining accent", "e\xcc\x81x", 0, 0, {key(ArrowRight)}, "e\xcc\x81x", 3, 3},
        {"ctrl left", "foo.bar", 7, 7, {key(ArrowLeft, C)}, "foo.bar", 4, 4},
        {"ctrl left from a selection moves from the caret",
         "foo.bar",
         0,
         7,
         {key(ArrowLeft, C)},
         "foo.bar",
         4,
         4},
        {"ctrl shift right", "foo.bar", 0, 0, {key(ArrowRight, C | S)}, "foo.bar", 0, 3},
        {"home and end", "ab cd", 2, 2, {key(Home)}, "ab cd", 0, 0},
        {"up acts as home", "ab cd", 2, 2, {key(ArrowUp)}, "ab cd", 0, 0},
        {"shift down acts as shift end", "ab cd", 2, 2, {key(ArrowDown, S)}, "ab cd", 2, 5},
        {"backspace", "abc", 3, 3, {key(Backspace)}, "ab", 2, 2},
        {"backspace a whole grapheme", "ae\xcc\x81", 4, 4, {key(Backspace)}, "a", 1, 1},
        {"backspace the selection", "abcd", 1, 3, {key(Backspace)}, "ad", 1, 1},
        {"backspace at the start", "ab", 0, 0, {key(Backspace)}, "ab", 0, 0},
        {"ctrl backspace keeps the blanks", "foo  bar", 8, 8, {key(Backspace, C)}, "foo  ", 5, 5},
        {"ctrl backspace over dots", "foo..", 5, 5, {key(Backspace, C)}, "foo", 3, 3},
        {"delete", "abc", 0, 0, {key(Delete)}, "bc", 0, 0},
        {"ctrl delete", "foo bar", 3, 3, {key(Delete, C)}, "foo", 3, 3},
        {"ctrl a", "abc", 1, 1, {chr('a', C)}, "abc", 0, 3},
        {"a plain key's text is left to the commit", "abc", 3, 3, {chr('q', 0)}, "abc", 3, 3},
        {"another ctrl letter does nothing", "abc", 3, 3, {chr('q', C)}, "abc", 3, 3},
        {"ctrl shift z redoes", "", 0, 0, {text("ab"), chr('z', C), chr('Z', C | S)}, "ab", 2, 2},
        {"ctrl y redoes", "", 0, 0, {text("ab"), chr('z', C), chr('y', C)}, "ab", 2, 2},
        {"typed text replaces the selection", "abcd", 1, 3, {text("X")}, "aXd", 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new field for each case keeps undo steps and clipboard content from reaching the next
        // one.
        Field f;
        f.set(c.text, c.anchor, c.caret);
        for (const In& in : c.inputs)
            f.send(in);
        EXPECT_EQ(f.field().text, c.expect);
        // Anchor and caret are compared separately, since the selected text alone would not show
        // which end moves next.
        EXPECT_EQ(f.field().anchor, c.expect_anchor);
        EXPECT_EQ(f.field().caret, c.expect_caret);
    }
}

TEST(FieldKeys, UndoStepsFollowTypingAndMoves) {
    using enum NamedKey;
    Field f;
    // Letters typed in a row form one undo step, so a single Ctrl+Z takes back all three. The
    // second one finds nothing to undo and leaves the text empty.
    f.send({text("a"), text("b"), text("c"), chr('z', C)});
    EXPECT_EQ(f.field().text, "");
    f.send(chr('z', C));
    EXPECT_EQ(f.field().text, "");

    Field g;
    // The arrow key ends the typing run. It puts the caret between "a" and "b", so "c" gives "acb"
    // and becomes a step of its own: the first undo returns to "ab", the second to the empty text.
    g.send({text("a"), text("b"), key(ArrowLeft), text("c")});
    EXPECT_EQ(g.field().text, "acb");
    g.send(chr('z', C));
    EXPECT_EQ(g.field().text, "ab");
    g.send(chr('z', C));
    EXPECT_EQ(g.field().text, "");
}

// Cut deletes only what reached the clipboard.
TEST(FieldKeys, ACutTheClipboardRefusedKeepsTheText) {
    Field f;
    f.shell.clipboard->refuse_put = true;
    f.set("hello", 0, 5);
    f.send(chr('x', C));
    EXPECT_EQ(f.field().text, "hello");
    EXPECT_EQ(f.field().selected_text(), "hello");
    // The refused put is counted too, which shows that the cut did try the clipboard before it
    // kept the text.
    EXPECT_EQ(f.shell.clipboard->put_count, 1u);
    EXPECT_EQ(f.app.live_reactions, 0u);

    f.shell.clipboard->refuse_put = false;
    // The same field cuts again once the clipboard accepts: bytes 1 to 3 of "hello" are "el",
    // which leaves "hlo".
    f.set("hello", 1, 3);
    f.send(chr('x', C));
    EXPECT_EQ(f.field().text, "hlo");
    EXPECT_EQ(f.shell.clipboard->content->bytes, "el");

    // Nothing selected: nothing to copy.
    Field g;
    // A second field brings its own clipboard, so its put count starts at zero. Anchor and caret
    // are both 2, an empty selection.
    g.set("hello", 2, 2);
    g.send({chr('c', C), chr('x', C)});
    EXPECT_EQ(g.shell.clipboard->put_count, 0u);
}

TEST(FieldKeys, ChangesOfTheQuickOpenQueryRunItsLiveReaction) {
    using enum NamedKey;
    Field f;
    // Two characters committed together are one change, so they run one reaction, not two.
    f.send(text("ab"));
    EXPECT_EQ(f.field().text, "ab");
    EXPECT_EQ(f.app.live_reactions, 1u);
    // What the field refuses changes nothing and reacts to nothing.
    f.send(text("\x01"));
    // Moving the caret and selecting leave the text alone, so the count stays at 1. Ctrl+A comes
    // last on purpose: the Backspace below then deletes the whole text in one change.
    f.send({key(ArrowLeft), key(End), chr('a', C)});
    EXPECT_EQ(f.app.live_reactions, 1u);
    f.send(key(Backspace));
    EXPECT_EQ(f.field().text, "");
    EXPECT_EQ(f.app.live_reactions, 2u);
    // Undo and redo change the text like any other edit, so each of them runs the reaction once
    // more.
    f.send(chr('z', C));
    EXPECT_EQ(f.app.live_reactions, 3u);
    f.send(chr('y', C));
    EXPECT_EQ(f.app.live_reactions, 4u);
    // A redo with nothing to redo reacts to nothing.
    f.send(chr('y', C));
    EXPECT_EQ(f.app.live_reactions, 4u);
}

TEST(FieldKeys, NoFieldNoEdit) {
    Field f;
    f.app.focus = Focus::FindField; // no find bar yet
    f.send({text("a"), chr('a', C), key(NamedKey::Backspace)});
    // Called directly as well, because both must cope with a focus that has no field behind it.
    f.app.focused_field_op(1);
    f.app.after_focused_field_edit();
    EXPECT_EQ(f.app.live_reactions, 0u);
    // Quick open is still visible here, yet its query must not receive keys meant for another
    // focus.
    EXPECT_EQ(f.field().text, "");
}

TEST(FieldReactions, EachFocusRunsItsOwnersReaction) {
    struct Case {
        Focus focus;
        std::vector<std::string> calls;
        // Whether a change of this field starts the search over. Rows that leave it out expect no
        // search.
        bool searches = false;
    };
    const Case cases[] = {
        {Focus::FindField, {}},
        {Focus::ReplaceField, {}},
        // No query field is open, so the query is empty: at once.
        {Focus::SearchQuery, {}, true},
        {Focus::SearchInclude, {}, true},
        {Focus::SearchExclude, {}, true},
        {Focus::SearchReplace, {}},
        {Focus::TerminalFind, {}},
        // The font preview: settings_fields_test.cpp.
        {Focus::SettingsField, {}},
        {Focus::ShortcutsSearch, {}},
        {Focus::HistoryFilter, {}},
        {Focus::Prompt, {}},
        {Focus::TerminalTabRename, {}},
        {Focus::GitPanelField, {}},
        {Focus::GitCreateForm, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.focus));
        Field f;
        f.app.folder = "/srv/project";
        f.app.focus = c.focus;
        // The pending deadline serves as a marker: a reaction that restarts the search removes it,
        // and the others leave it in place. The redraw flag is cleared next, so that finding it
        // set can only come from field_changed().
        f.app.search_restart.search_deadline = monotonic_now() + 100ms;
        f.app.needs_redraw = false;
        f.app.field_changed();
        EXPECT_TRUE(f.app.needs_redraw);
        // Only a restart drops the pending one, and it searched.
        EXPECT_EQ(f.app.search_restart.search_deadline.has_value(), !c.searches);
        EXPECT_EQ(f.app.search_panel.results->query.has_value(), c.searches);
    }
    // The history filter field filters the active history tab.
    Field f;
    // The tab has to be open and active, as the reaction writes the filter text into the active
    // history tab. The text is put into the field directly, so only field_changed() can carry it
    // over.
    f.app.documents.open_named("Git Log", new_git_log_tab);
    f.app.git_fields.history_filter.text = "fix";
    f.app.focus = Focus::HistoryFilter;
    f.app.field_changed();
    EXPECT_EQ(f.app.active_git_log_tab()->filter.query, "fix");
}

TEST(FieldReactions, TheSearchRestartsWhenItsDeadlinePasses) {
    Field f;
    // A start over clears the results first, which raises their revision.
    f.app.folder = "/srv/project";
    // A reference, so the checks below read the current revision, while the next line keeps a copy
    // of the starting value.
    const uint64_t& revision = f.app.search_panel.results->revision;
    const uint64_t before = revision;
    Instant due = monotonic_now() + SearchRestart::DELAY;
    f.app.search_restart.search_deadline = due;
    // While a restart is pending, before_wait() returns its deadline as the time to wake up, and
    // does not run it early.
    EXPECT_EQ(f.app.before_wait(), due);
    // One millisecond short of the delay nothing may happen. The next millisecond reaches the
    // deadline exactly, and that already counts as passed.
    f.shell.clock->advance(SearchRestart::DELAY - 1ms);
    f.app.before_wait();
    EXPECT_EQ(revision, before);
    f.shell.clock->advance(1ms);
    f.app.before_wait();
    // Once, and nothing else.
    EXPECT_EQ(revision, before + 1);
    EXPECT_FALSE(f.app.search_restart.search_deadline);
    // The deadline was cleared when the restart ran, so a further wait does not clear the results
    // again.
    f.app.before_wait();
    EXPECT_EQ(revision, before + 1);
}

TEST(ClickCount, QuickPressesAtOnePlaceCountAround) {
    // Time and distance are both measured from the press before, not from the first of a series.
    struct Press {
        std::chrono::milliseconds after;
        float x, y;
        uint8_t count;
    };
    // Both limits are exclusive. 399 ms and 3.9 px continue a series, while 400 ms, or 4 px along
    // either axis, starts again at 1. The third press lies 3.9 px from the second and counts 3,
    // and the fourth wraps round to 1.
    const Press presses[] = {
        {0ms, 100, 100, 1},  {399ms, 103.9f, 96.1f, 2}, {10ms, 100, 100, 3},
        {10ms, 100, 100, 1}, {400ms, 100, 100, 1},      {10ms, 104, 100, 1},
        {10ms, 104, 104, 1}, {10ms, 100, 101, 1},       {10ms, 100, 101, 2},
    };
    // One field for all presses, because each expected count depends on the press before it.
    Field f;
    for (const Press& p : presses) {
        SCOPED_TRACE(p.after.count());
        f.shell.clock->advance(p.after);
        EXPECT_EQ(f.app.note_click(p.x, p.y), p.count);
    }
    // A clock that reads earlier than the last press still counts it quick.
    f.shell.clock->advance(-5s);
    EXPECT_EQ(f.app.note_click(100, 101), 3);
}

TEST(FieldClicks, SingleDoubleTripleAndFourthClick) {
    Field f;
    f.set("foo   bar", 0, 0);
    f.paint();
    float y = 10;
    // Offset 4 is the second of the three blanks, bytes 3 to 6. The clock stands still until the
    // advance further down, so the clicks here count 1, 2, 3 and then 1 again.
    TextField::click_at(f.app, Field::x_of(4), y);
    EXPECT_EQ(f.field().anchor, 4u);
    EXPECT_EQ(f.field().caret, 4u);
    // The press itself starts the selecting drag, before any movement, and the release ends it.
    EXPECT_EQ(f.app.input_state.pointer_drag.kind, PointerDrag::Kind::FieldSelect);
    f.app.handle_window_event(Button{false, 0});
    EXPECT_EQ(f.app.input_state.pointer_drag.kind, PointerDrag::Kind::None);

    // The blanks between the words are a run of their own.
    TextField::click_at(f.app, Field::x_of(4), y);
    EXPECT_EQ(f.field().anchor, 3u);
    EXPECT_EQ(f.field().caret, 6u);
    TextField::click_at(f.app, Field::x_of(4), y);
    EXPECT_EQ(f.field().anchor, 0u);
    EXPECT_EQ(f.field().caret, 9u);
    // The count has wrapped to 1, so the fourth click places the caret as a single click does and
    // drops the selection of the whole text.
    TextField::click_at(f.app, Field::x_of(4), y);
    EXPECT_EQ(f.field().anchor, 4u);
    EXPECT_EQ(f.field().caret, 4u);

    // A double click past the end takes the last word.
    f.shell.clock->advance(1s);
    // Offset 9 is the stop after the last byte, where no character follows. The word that ends
    // there, bytes 6 to 9, is taken instead.
    TextField::click_at(f.app, Field::x_of(9), y);
    TextField::click_at(f.app, Field::x_of(9), y);
    EXPECT_EQ(f.field().anchor, 6u);
    EXPECT_EQ(f.field().caret, 9u);

    // Shift keeps the anchor.
    f.shell.clock->advance(1s);
    // The held Shift comes from this event, not from the click call. The anchor 6 is left from the
    // double click above, so the selection now runs backwards to 1.
    f.app.handle_window_event(ModifiersChanged{Modifiers{true}});
    TextField::click_at(f.app, Field::x_of(1), y);
    EXPECT_EQ(f.field().anchor, 6u);
    EXPECT_EQ(f.field().caret, 1u);
}

TEST(FieldClicks, ADragMovesOnlyTheCaretUntilTheRelease) {
    Field f;
    f.set("abcdefgh", 0, 0);
    f.paint();
    TextField::click_at(f.app, Field::x_of(2), 10);
    // Two pixels past stop 6 is still nearest to it, as stops are 8 px apart.
    f.app.handle_window_event(PointerMoved{Field::x_of(6) + 2, 10});
    EXPECT_EQ(f.field().anchor, 2u);
    EXPECT_EQ(f.field().caret, 6u);

    // Stops of an older, longer text: the caret stays inside this one, on
    // a char start.
    f.field().text = "ab\xc3\xa9";
    f.field().anchor = 0;
    // The é fills bytes 2 and 3, so offset 3 would split it and the caret falls back to 2. Offset
    // 7 lies past the text and is held at its length, 4.
    f.app.handle_window_event(PointerMoved{Field::x_of(3), 10});
    EXPECT_EQ(f.field().caret, 2u);
    f.app.handle_window_event(PointerMoved{Field::x_of(7), 10});
    EXPECT_EQ(f.field().caret, 4u);

    f.app.handle_window_event(Button{false, 0});
    // With the button up the pointer may move over the text freely: had the drag gone on, the
    // caret would be at 0.
    f.app.handle_window_event(PointerMoved{Field::x_of(0), 10});
    EXPECT_EQ(f.field().caret, 4u);
}

// Clicks between a change and the next paint use the older stops.
TEST(FieldClicks, ClicksOnStaleStopsStayInsideTheText) {
    Field f;
    f.set("abcdef", 0, 0);
    f.paint();
    // Not painted again, so the stops still describe the six bytes of "abcdef" while the text now
    // has five: a, the two bytes of é, a blank and b.
    f.set("a\xc3\xa9 b", 0, 0);
    TextField::click_at(f.app, Field::x_of(2), 10); // inside the é
    EXPECT_EQ(f.field().caret, 1u);
    // The second click selects the word around the corrected caret, "aé", which is bytes 0 to 3.
    TextField::click_at(f.app, Field::x_of(2), 10);
    EXPECT_EQ(f.field().anchor, 0u);
    EXPECT_EQ(f.field().caret, 3u);
    f.shell.clock->advance(1s);
    // Stop 6 lies beyond the five bytes of the new text. The position is held at the end, and the
    // double click takes the last word, "b".
    TextField::click_at(f.app, Field::x_of(6), 10);
    TextField::click_at(f.app, Field::x_of(6), 10);
    EXPECT_EQ(f.field().anchor, 4u);
    EXPECT_EQ(f.field().caret, 5u);

    // An empty text has nothing to select.
    f.shell.clock->advance(1s);
    f.set("", 0, 0);
    TextField::click_at(f.app, Field::x_of(3), 10);
    TextField::click_at(f.app, Field::x_of(3), 10);
    EXPECT_EQ(f.field().anchor, 0u);
    EXPECT_EQ(f.field().caret, 0u);
}
