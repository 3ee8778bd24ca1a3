// Edit requests at every cursor of the active document: one undo step per
// request, pasted lines dealt out to the cursors, line edits grouped, and
// the guards in front of them.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/editor/multi_cursor_edit.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/format_message.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;
using core::Selection;
using editor::EditAction;
using K = editor::EditActionKind;

namespace {

// A window on the fake shell holding one document. Requests go straight to App::apply_edit_action,
// so no key binding takes part in these results. The shell is declared before the app, so it is
// built first and destroyed last.
struct Pane {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});

    Pane() { give_window(shell, app); }
    editor::Document& open(std::string_view text) {
        // Emptying the list first makes the new document the only one. That is what lets doc()
        // take the last entry, and what gives a reused Pane a fresh undo history.
        app.documents.documents.clear();
        editor::Document& doc = open_document(app, text);
        app.relayout();
        return doc;
    }
    editor::Document& doc() { return app.documents.documents.back(); }
    std::string content() { return doc().text().slice_string(0, doc().text().len_chars()); }
    // Replaces the whole set of cursors. The primary is an index into the list passed in, and can
    // be another index once touching cursors have merged.
    void cursors(const std::vector<Selection>& selections, uint64_t primary = 0) {
        doc().store_selections(selections, {}, primary);
    }
    // Reads the cursors back as the document keeps them, which need not be the list that was
    // stored.
    std::vector<Selection> selections() { return doc().selection_snapshot().selections; }
    void act(EditAction action) { app.apply_edit_action(std::move(action)); }
    // No notice and an empty notice both read as "", so compare the result only with a text that
    // is not empty.
    std::string notice() { return app.notices.info.text.value_or(""); }
};

// A caret is a selection whose anchor and head are the same offset.
std::vector<Selection> carets(std::initializer_list<uint64_t> offsets) {
    std::vector<Selection> out;
    for (uint64_t o : offsets)
        out.push_back({o, o});
    return out;
}

// One request on one text. The offsets in before refer to text, and those in expect_selections to
// the edited text in expect.
struct EditCase {
    const char* what;
    std::string text;
    std::vector<Selection> before;
    uint64_t primary;
    EditAction action;
    std::string expect;
    std::vector<Selection> expect_selections; // empty: not checked
};

} // namespace

TEST(EditActions, EditsAtSeveralCursorsAreOneStepThatUndoRestores) {
    // Expected offsets include what earlier cursors put in: x typed at 1, 4 and 7 leaves carets at
    // 1+1=2, 4+2=6 and 7+3=10. A moved line carries its caret: offset 4 is column 1 of l1, which
    // then starts at 6, giving 7. Where two word deletions overlap, at 0 and 1 in "foo bar", the
    // text up to offset 4 goes once and the carets merge into one at 0.
    const EditCase cases[] = {
        {"a letter at three cursors", "ab\ncd\nef", carets({1, 4, 7}), 1,
         EditAction::with_text(K::InsertText, "x"), "axb\ncxd\nexf", carets({2, 6, 10})},
        {"typing replaces each selection",
         "abc abc",
         {{0, 1}, {4, 5}},
         0,
         EditAction::with_text(K::InsertText, "Z"),
         "Zbc Zbc",
         carets({1, 5})},
        {"three lines pasted at three cursors, one each", "a\nb\nc", carets({0, 2, 4}), 0,
         EditAction::with_text(K::Paste, "1\n2\n3\n"), "1a\n2b\n3c", carets({1, 4, 7})},
        {"two lines pasted at three cursors go whole to each",
         "a\nb\nc",
         carets({1, 3, 5}),
         0,
         EditAction::with_text(K::Paste, "1\n2"),
         "a1\n2\nb1\n2\nc1\n2",
         {}},
        {"CR LF lines pasted lose their CR",
         "a\nb",
         carets({0, 2}),
         0,
         EditAction::with_text(K::Paste, "1\r\n2\r\n"),
         "1a\n2b",
         {}},
        {"CR LF whole lines stay lines",
         "a\nb",
         carets({1, 3}),
         0,
         EditAction::with_text(K::PasteLines, "1\r\n2\r\n"),
         "1\na\n2\nb",
         {}},
        {"LF whole lines stay lines",
         "a\nb",
         carets({1, 3}),
         0,
         EditAction::with_text(K::PasteLines, "1\n2\n"),
         "1\na\n2\nb",
         {}},
        {"join at adjacent lines joins each with its next",
         "a\nb\nc\nd\ne",
         carets({4, 6}),
         0,
         EditAction::of(K::JoinLines),
         "a\nb\nc d e",
         {}},
        {"join at two cursors on one line is one join",
         "ab\nc\nd",
         carets({0, 1}),
         0,
         EditAction::of(K::JoinLines),
         "ab c\nd",
         {}},
        {"lines moved down, cursors follow", "l0\nl1\nl2\nl3\nl4\nl5\nl6", carets({4, 13}), 0,
         EditAction::of(K::MoveLines, editor::ACTION_DOWN), "l0\nl2\nl1\nl3\nl5\nl4\nl6", carets({7, 16})},
        {"lines moved up, cursors follow", "l0\nl1\nl2\nl3\nl4", carets({4, 7}), 0,
         EditAction::of(K::MoveLines, editor::ACTION_UP), "l1\nl2\nl0\nl3\nl4", carets({1, 4})},
        {"adjacent lines moved down as one block", "l0\nl1\nl2\nl3", carets({1, 4}), 0,
         EditAction::of(K::MoveLines, editor::ACTION_DOWN), "l2\nl0\nl1\nl3", carets({4, 7})},
        {"lines copied down at two cursors",
         "a\nb\nc",
         carets({0, 4}),
         0,
         EditAction::of(K::CopyLines, editor::ACTION_DOWN),
         "a\na\nb\nc\nc",
         {}},
        {"whole lines deleted, cursors on one line each",
         "a\nb\nc\nd",
         carets({0, 4}),
         0,
         EditAction::of(K::DeleteLines),
         "b\nd",
         {}},
        {"sort takes the primary's lines only",
         "c\nb\na\nz\ny",
         {{0, 5}, {8, 8}},
         0,
         EditAction::of(K::SortLines, editor::ACTION_ASCENDING),
         "a\nb\nc\nz\ny",
         {}},
        {"backspace at three cursors", "ab\ncd\nef", carets({2, 5, 8}), 0, EditAction::of(K::DeleteBackward),
         "a\nc\ne", carets({1, 3, 5})},
        {"a word deleted forward stops at the next cursor's deletion", "foo bar", carets({0, 1}), 0,
         EditAction::of(K::DeleteForward, editor::ACTION_BY_WORD), "bar", carets({0})},
        {"upper case at each selection",
         "ab ab",
         {{0, 1}, {3, 5}},
         0,
         EditAction::of(K::TransformCase, editor::ACTION_UPPER),
         "Ab AB",
         {}},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new Pane for each case starts with an empty history, so the step counted below belongs
        // to this request alone.
        Pane p;
        p.open(c.text);
        p.cursors(c.before, c.primary);
        // Undo is compared with the cursors as the document stored them, not with the raw list of
        // the case.
        std::vector<Selection> before = p.selections();
        p.act(c.action);
        EXPECT_EQ(p.content(), c.expect);
        if (!c.expect_selections.empty()) {
            EXPECT_EQ(p.selections(), c.expect_selections);
        }
        // The count is one however many cursors took part; a step for each cursor would make three
        // in the first case.
        EXPECT_EQ(p.doc().history().undo_steps().size(), 1u);
        // A single Undo has to bring back both text and cursors and leave no step behind.
        p.act(EditAction::of(K::Undo));
        EXPECT_EQ(p.content(), c.text);
        EXPECT_EQ(p.selections(), before);
        EXPECT_TRUE(p.doc().history().undo_steps().empty());
    }
}

// A run typed at several cursors undoes as the same run typed at one does:
// at empty carets in one step; over selections the replacement is a step of
// its own and the rest of the run one more.
TEST(EditActions, ATypedRunUndoesAsItDoesAtOneCursor) {
    // The text holds three words at 0 to 5, 6 to 11 and 12 to 17, so the three selections cover
    // one word each.
    struct Case {
        const char* what;
        std::vector<Selection> before;
        size_t undos;
    } cases[] = {
        {"one caret", carets({0}), 1},
        {"three carets", carets({0, 6, 12}), 1},
        {"one selection", {{0, 5}}, 2},
        {"three selections", {{0, 5}, {6, 11}, {12, 17}}, 2},
    };
    for (const Case& c : cases) {
        Pane p;
        p.open("items items items");
        p.cursors(c.before);
        // Five separate requests, one letter each, so any joining into a single step happens
        // between requests and not inside one.
        for (const char* letter : {"t", "o", "t", "a", "l"})
            p.act(EditAction::with_text(K::InsertText, letter));
        EXPECT_EQ(p.doc().history().undo_steps().size(), c.undos) << c.what;
        // Over a selection the first Undo takes out "otal", and the second puts "items" back in
        // place of "t". At a caret one Undo takes out all of "total".
        for (size_t i = 0; i < c.undos; ++i)
            p.act(EditAction::of(K::Undo));
        EXPECT_EQ(p.content(), "items items items") << c.what;
        EXPECT_EQ(p.selections(), c.before) << c.what;
    }
}

TEST(EditActions, TabAndIndentGroupTheCursorsLines) {
    Pane p;
    p.open("a\nb\nc\nd");
    p.cursors(carets({0, 2, 4}));
    p.act(EditAction::of(K::Tab));
    // The indent is read from what Tab put before the a, so the expectations below hold for
    // whatever indent the settings give.
    std::string unit = p.content().substr(0, p.content().find('a'));
    // With an empty unit the comparisons below would also pass if nothing were indented, so the
    // test stops here.
    ASSERT_FALSE(unit.empty());
    EXPECT_EQ(p.content(), unit + "a\n" + unit + "b\n" + unit + "c\nd");

    // One selection among carets makes Tab indent every cursor's lines, the
    // caret in the middle of its text included.
    p.open("ab\ncd\nef\ngh");
    // The offsets fall on three lines: 1 inside "ab", 3 to 5 over "cd" and 10 inside "gh". The
    // line "ef" has no cursor and stays as it is.
    p.cursors({{1, 1}, {3, 5}, {10, 10}}, 0);
    p.act(EditAction::of(K::Tab));
    EXPECT_EQ(p.content(), unit + "ab\n" + unit + "cd\nef\n" + unit + "gh");
    // Opening the text again dropped the earlier Tab's history, so this counts the one Tab above.
    EXPECT_EQ(p.doc().history().undo_steps().size(), 1u);

    // Cursors on adjacent lines indent as one block, each line once.
    p.open("a\nb\nc\nd");
    p.cursors(carets({4, 6}));
    p.act(EditAction::of(K::IndentLines));
    EXPECT_EQ(p.content(), "a\nb\n" + unit + "c\n" + unit + "d");
    // Both carets stand at a line start and are pushed along by the indent. The second also moves
    // by the indent of the line before it: with four spaces, 4 becomes 8 and 6 becomes 14.
    std::vector<Selection> expect = carets({4 + unit.size() * 1, 6 + unit.size() * 2});
    EXPECT_EQ(p.selections(), expect);
}

TEST(EditActions, UndoAndRedoRunOnceWhateverTheCursors) {
    Pane p;
    p.open("a\nb\nc");
    p.act(EditAction::with_text(K::InsertText, "x"));
    // In "xa\nb\nc" the offsets 2, 4 and 6 are the three line ends. The primary is the last of
    // them, so its place can be told from the others.
    p.cursors(carets({2, 4, 6}), 2);
    p.act(EditAction::with_text(K::InsertText, "y"));
    EXPECT_EQ(p.content(), "xay\nby\ncy");
    // The cursors changed between x and y, so the two letters are separate steps. The Undo below
    // needs both to show that it runs once.
    ASSERT_EQ(p.doc().history().undo_steps().size(), 2u);
    // Run once for each of the three cursors, Undo would take out x as well and leave no step.
    p.act(EditAction::of(K::Undo));
    EXPECT_EQ(p.content(), "xa\nb\nc");
    EXPECT_EQ(p.doc().history().undo_steps().size(), 1u);
    EXPECT_EQ(p.doc().primary(), (Selection{6, 6}));
    p.act(EditAction::of(K::Redo));
    EXPECT_EQ(p.content(), "xay\nby\ncy");
    // Redo brings back the cursors after the typing as well: 2+1=3, 4+2=6 and 6+3=9.
    EXPECT_EQ(p.selections(), carets({3, 6, 9}));
}

TEST(EditActions, AnEditThatChangesNothingRecordsNothing) {
    Pane p;
    p.open("a\nb\nc");
    p.cursors(carets({0, 4}));
    // The version is compared too, so an edit that rewrote the text with the same characters would
    // not pass.
    uint64_t version = p.doc().version();
    // No line has an indent to take away, and inserting an empty text has nothing to put in.
    for (EditAction action : {EditAction::of(K::OutdentLines), EditAction::of(K::ToggleLineComment),
                              EditAction::with_text(K::InsertText, "")}) {
        p.act(std::move(action));
        EXPECT_EQ(p.content(), "a\nb\nc");
        EXPECT_EQ(p.doc().version(), version);
        EXPECT_TRUE(p.doc().history().undo_steps().empty());
        // Both cursors stay: a request without effect must not fall back to the primary alone.
        EXPECT_EQ(p.selections().size(), 2u);
    }
}

TEST(EditActions, MovesAtSeveralCursors) {
    Pane p;
    p.open("ab\ncd\nef");
    p.cursors(carets({0, 1, 7}), 2);
    p.act(EditAction::of(K::MoveLeft));
    // The first two meet at the start and merge; the primary keeps its place.
    EXPECT_EQ(p.selections(), carets({0, 6}));
    // The primary was index 2 and is index 1 after the merge, so it has to be followed by its
    // place, 7 moved to 6, and not by its old index.
    EXPECT_EQ(p.doc().primary(), (Selection{6, 6}));
    // With the extend flag only the heads move; the anchors stay at 0 and 6.
    p.act(EditAction::of(K::MoveRight, 0, editor::ACTION_EXTEND));
    EXPECT_EQ(p.selections(), (std::vector<Selection>{{0, 1}, {6, 7}}));
    // Vertical moves keep each cursor's goal column across a short line.
    p.open("abcd\nx\nabcd\nabcd");
    // Both carets are at column 3. Going down, the first is held to the end of "x" at offset 6,
    // and the second goes from 10 to 15. Going up, the first returns to 3 and not to column 1,
    // because the goal column outlives the short line.
    p.cursors(carets({3, 10}));
    p.act(EditAction::of(K::MoveDown));
    EXPECT_EQ(p.selections(), carets({6, 15}));
    p.act(EditAction::of(K::MoveUp));
    EXPECT_EQ(p.selections(), carets({3, 10}));
    // A move is a step of the cursor history.
    EXPECT_FALSE(p.doc().selection_history.back.empty());
    // Moves change no text, so they stay out of the undo steps.
    EXPECT_TRUE(p.doc().history().undo_steps().empty());
}

TEST(EditActions, AReadOnlyDocumentMovesButRefusesEditsWithItsReason) {
    Pane p;
    p.open("ab\ncd");
    p.cursors(carets({0, 3}));
    p.doc().read_only = true;
    std::optional<std::string> reason = p.doc().readonly_reason();
    // The reason is dereferenced below, so the test stops if there is none.
    ASSERT_TRUE(reason);
    p.act(EditAction::with_text(K::InsertText, "x"));
    EXPECT_EQ(p.content(), "ab\ncd");
    EXPECT_EQ(p.notice(), *reason);
    // Moves and selections still work at each cursor: 0 goes to the line end at 2, and 3 to the
    // one at 5.
    p.act(EditAction::of(K::LineEnd));
    EXPECT_EQ(p.selections(), carets({2, 5}));
    // Selecting everything turns the two cursors into a single one over 0 to 5.
    p.act(EditAction::of(K::SelectAll));
    EXPECT_EQ(p.selections(), (std::vector<Selection>{{0, 5}}));
}

TEST(EditActions, PagesKeepOneRowOfTheView) {
    Pane p;
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "line\n";
    const float row = p.app.fonts.editor_line_height;
    ASSERT_GT(row, 0);
    // Each pair is the whole rows in view and the lines one page moves. Thirty rows move 29, which
    // keeps one row in sight; a single row would leave 0, so the move is at least one line.
    for (auto [rows, moved] : std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {30, 29}}) {
        SCOPED_TRACE(rows);
        p.open(text);
        // The extra half row must not count as a row, and it keeps the division clear of an exact
        // boundary. The height is set after open, which lays out the window itself.
        p.app.layout.text_area.height = row * float(rows) + row / 2;
        p.act(EditAction::of(K::PageDown));
        EXPECT_EQ(p.doc().text().char_to_line(p.doc().primary_head), uint64_t(moved));
    }
}

TEST(EditActions, SelectionsAboveTheEditLimitAreRefused) {
    const uint64_t limit = editor::EDIT_SELECTION_LIMIT;
    // The text is looked up in the current language, so the test does not depend on its wording.
    const std::string refusal = i18n::format_message_current("editor-selection-too-large-to-edit");
    Pane p;
    // Two selections that together reach one byte past the limit, then just
    // the limit.
    for (uint64_t over : {1, 0}) {
        SCOPED_TRACE(over);
        // The notice of the refused round would otherwise still stand in the second round, which
        // expects it not to be there.
        p.app.notices.info.text.reset();
        std::string text(limit / 2, 'a');
        text += '\n';
        text += std::string(limit / 2 + over, 'b');
        p.open(text);
        // The newline between the selections is not selected, so together they hold limit/2 +
        // limit/2 + over characters. Neither reaches the limit alone, so only their sum can cause
        // the refusal. The letters are ASCII, so bytes and characters agree.
        p.cursors({{0, limit / 2}, {limit / 2 + 1, limit + 1 + over}});
        p.act(EditAction::of(K::DeleteForward));
        if (over) {
            EXPECT_EQ(p.notice(), refusal);
            // A refusal leaves the whole text: both runs and the newline.
            EXPECT_EQ(p.doc().text().len_chars(), limit + 1 + over);
        } else {
            EXPECT_NE(p.notice(), refusal);
            // Exactly at the limit the edit goes through, and only the unselected newline is left.
            EXPECT_EQ(p.content(), "\n");
        }
    }
}

// Paste drops the line ends, LF or CR LF, and a final one starts no further piece; a lone CR is
// ordinary text. PasteLines keeps each line's end with its piece. Empty text is one empty piece
// for Paste and no piece at all for PasteLines.
TEST(EditActions, PastedTextIsSplitForTheCursors) {
    struct Case {
        K kind;
        std::string text;
        std::vector<std::string> pieces;
    } const cases[] = {
        {K::Paste, "1\n2\n", {"1", "2"}},
        {K::Paste, "1\r\n2\r\n", {"1", "2"}},
        {K::Paste, "1\r2\r", {"1\r2"}},
        {K::Paste, "1\n\n", {"1", ""}},
        {K::Paste, "", {""}},
        {K::PasteLines, "1\r\n2\r\n", {"1\r\n", "2\r\n"}},
        {K::PasteLines, "1\n\n2", {"1\n", "\n", "2"}},
        {K::PasteLines, "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(paste_pieces(c.kind, c.text), c.pieces) << c.text;
}

// Any edit at any set of cursors is undone by one Undo, text and cursors.
TEST(EditActions, OneUndoRestoresAnyEditAtRandomCursors) {
    // The fixed seed makes each run the same, so a failing iteration can be repeated. Adding,
    // removing or reordering a call to pick changes all the cases after it.
    std::mt19937 rng(20261215);
    // Gives 0 to n-1, so n must not be zero. Plain remainder is used since the standard fixes the
    // output of mt19937 but not that of its distributions.
    auto pick = [&](size_t n) { return size_t(rng() % n); };
    // One byte for each character, so text.size() below is also the number of characters, which
    // the cursor offsets count.
    const char alphabet[] = "ab (){}\n\t  xy";
    const std::string inserts[] = {"z", "()", "a\nb", "\n", "é", ""};
    Pane p;
    for (int iteration = 0; iteration < 300; ++iteration) {
        std::string text;
        for (size_t i = 0, n = pick(30); i < n; ++i)
            text += alphabet[pick(sizeof alphabet - 1)];
        p.open(text);
        std::vector<Selection> sels;
        // The +1 allows the end of the text, also when the text is empty. Anchor and head are
        // drawn separately, so selections can run backwards, overlap or repeat.
        for (size_t i = 0, n = 1 + pick(4); i < n; ++i)
            sels.push_back({pick(text.size() + 1), pick(text.size() + 1)});
        p.cursors(sels, pick(sels.size()));
        // Random cursors can overlap, so the list and the primary's index are read back after the
        // document has stored them.
        const std::vector<Selection> before = p.selections();
        const uint64_t primary = p.doc().selection_snapshot().primary;

        // Picks by number from InsertText to TrimTrailingWhitespace, both included. A kind takes
        // part only if the enum places it between these two.
        auto kind =
            K(uint8_t(K::InsertText) + pick(uint8_t(K::TrimTrailingWhitespace) - uint8_t(K::InsertText) + 1));
        EditAction action = EditAction::of(kind, uint8_t(pick(2)));
        if (kind == K::TransformCase) action.flag1 = uint8_t(pick(3));
        if (kind == K::InsertText || kind == K::Paste) action.text = inserts[pick(std::size(inserts))];
        // One line or four, against one to four cursors, so the number of lines sometimes matches
        // the number of cursors and sometimes does not.
        if (kind == K::PasteLines) action.text = pick(2) ? "q\n" : "q\nr\ns\nt\n";
        SCOPED_TRACE(testing::Message() << "iteration " << iteration << " kind " << int(kind) << " text \""
                                        << text << "\" primary " << primary);

        p.act(std::move(action));
        // Some requests change nothing, such as inserting the empty text at a caret. They must
        // leave the text alone and record no step, and there is then nothing to undo.
        const bool recorded = !p.doc().history().undo_steps().empty();
        EXPECT_LE(p.doc().history().undo_steps().size(), 1u);
        for (const Selection& s : p.selections())
            EXPECT_LE(std::max(s.anchor, s.head), p.doc().text().len_chars());
        if (!recorded) {
            EXPECT_EQ(p.content(), text);
            continue;
        }
        p.act(EditAction::of(K::Undo));
        // These two stop the test at the first iteration that fails, whose trace names the kind,
        // text and primary.
        ASSERT_EQ(p.content(), text);
        ASSERT_EQ(p.selections(), before);
        EXPECT_EQ(p.doc().selection_snapshot().primary, primary);
    }
}
