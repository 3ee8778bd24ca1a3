/*
 * Checks what one edit, word lookup, match search or caret move does to a Document held in memory.
 * Edits go in as an EditStep through apply_edit, which takes the text, selections, version, undo
 * history, folds, bookmarks and lexer states along together, so the tests compare several of these
 * after one call. Offsets count characters from the start of the text, line breaks included.
 * Selection snapshots come out sorted by position with the index of the primary one, so that index
 * can change when another selection lands before it.
 */
#include "zand-editor/document.h"
#include "zand-i18n/cached_message.h"

#include "zand-editor/testing/large_text_fixture.h"

using namespace zand::editor;
using namespace zand::editor::test;
using zand::platform::Rope;
using Sels = std::vector<Selection>;

namespace {

// Builds a step with one pure insertion. The caller passes the selections wanted afterwards,
// because a step carries them with it. no_merge keeps the step apart from the one before it in the
// undo history, so that counting undo_steps counts edits.
EditStep insertion(uint64_t at, std::string text, Selection after, Sels others = {}) {
    EditStep step;
    step.changes.push_back({.removed = "", .inserted = std::move(text), .offset = at});
    step.primary_after = after;
    step.others_after = std::move(others);
    step.no_merge = true;
    return step;
}

std::string body(const Document& doc) {
    return doc.text().slice_string(0, doc.text().len_chars());
}

} // namespace

TEST(DocumentEdit, ApplyEditMovesSelectionsAndRaisesTheVersionOnce) {
    Document doc = Document::new_document(1, Rope("abc\ndef\n"));
    doc.set_selections(Sels{{1, 1}, {5, 5}}, 0);
    EditStep step;
    step.changes.push_back({.removed = "", .inserted = "X", .offset = 1});
    // Offsets are read one change after another: with X already in, 6 is the "e", which gives
    // "dYef". Taken against the old text, 6 would be the "f" and give "deYf".
    step.changes.push_back({.removed = "", .inserted = "Y", .offset = 6});
    step.primary_after = {2, 2};
    step.others_after = {{7, 7}};
    ASSERT_TRUE(doc.apply_edit(std::move(step)));
    EXPECT_EQ(body(doc), "aXbc\ndYef\n");
    EXPECT_EQ(doc.version(), 1u);
    EXPECT_EQ(doc.selection_snapshot(), (SelectionSet{{{2, 2}, {7, 7}}, 0}));
    EXPECT_EQ(doc.history().undo_steps().size(), 1u);
    EXPECT_EQ(doc.change_log.back(), (EditLogEntry{1, 0}));

    // Without other selections after the edit only the primary one is left.
    ASSERT_TRUE(doc.apply_edit(insertion(0, "Z", {99, 99})));
    EXPECT_EQ(doc.selection_snapshot(), (SelectionSet{{{11, 11}}, 0})); // clamped to the text

    // A step without changes moves the selections and keeps the version.
    EditStep moves;
    moves.primary_after = {3, 3};
    moves.others_after = {{0, 0}};
    ASSERT_TRUE(doc.apply_edit(std::move(moves)));
    EXPECT_EQ(doc.version(), 2u);
    // The primary selection was passed first but lies second in the text, so its index is 1.
    EXPECT_EQ(doc.selection_snapshot(), (SelectionSet{{{0, 0}, {3, 3}}, 1}));
    EXPECT_EQ(doc.history().undo_steps().size(), 2u);
}

TEST(DocumentEdit, ReadOnlyDocumentsDropEdits) {
    Document doc = Document::new_document(1, Rope("abc"));
    doc.read_only = true;
    // The call succeeds although nothing is done: a read-only document gives no error here, and
    // the caret asked for at 1 stays at 0.
    ASSERT_TRUE(doc.apply_edit(insertion(0, "x", {1, 1})));
    EXPECT_EQ(body(doc), "abc");
    EXPECT_EQ(doc.version(), 0u);
    EXPECT_EQ(doc.primary_head, 0u);
    EXPECT_TRUE(doc.history().undo_steps().empty());
}

TEST(DocumentEdit, EditsMoveFoldsAndBookmarksAndCutTheLexerStates) {
    Document doc = Document::new_document(1, Rope("a\nb\nc\nd\ne\nf\n"));
    doc.set_folds({{1, 3, 3, 7}});
    doc.bookmarks = {4};
    doc.lex.states.assign(7, 0);
    ASSERT_TRUE(doc.apply_edit(insertion(0, "\n", {1, 1})));
    EXPECT_EQ(doc.rows().folds, (std::vector<FoldRange>{{2, 4, 4, 8}}));
    EXPECT_EQ(doc.rows().hidden(), (std::vector<HiddenRange>{{3, 4}}));
    EXPECT_EQ(doc.bookmarks, (std::vector<uint64_t>{5}));
    EXPECT_EQ(doc.lex.states.size(), 1u);
}

TEST(DocumentEdit, WordAt) {
    // "é" is two bytes but one character, so the last word is 16 to 18 and the text ends at 19.
    // Touching either end of a word is enough, so 3 and 9 still find the word on their left.
    Document doc = Document::new_document(1, Rope("foo bar_1, x  \n\nzé+"));
    struct Case {
        uint64_t offset;
        std::optional<std::pair<uint64_t, uint64_t>> word;
    } cases[] = {
        {0, std::pair{0, 3}},   {2, std::pair{0, 3}},
        {3, std::pair{0, 3}},   // right after a word, before a space
        {4, std::pair{4, 9}},   {9, std::pair{4, 9}}, // before a punctuation mark
        {12, std::pair{11, 12}}, // right after a word
        {13, std::nullopt},      // between two spaces
        {14, std::nullopt},      // the end of the line, after a space
        {15, std::nullopt},     // an empty line
        {16, std::pair{16, 18}}, {19, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(doc.word_at(c.offset), c.word) << c.offset;

    // A word longer than the windows it is read in, in a long line.
    std::string line = "x " + std::string(1000, 'w') + " y" + std::string(100000, ' ');
    Document long_line = Document::new_document(1, Rope(line));
    for (uint64_t at : {2, 500, 1002})
        EXPECT_EQ(long_line.word_at(at), (std::pair<uint64_t, uint64_t>{2, 1002})) << at;
    EXPECT_EQ(long_line.word_at(1004), (std::pair<uint64_t, uint64_t>{1003, 1004}));
}

TEST(DocumentEdit, AddNextMatch) {
    Document doc = Document::new_document(1, Rope("foo bar foo"));
    doc.set_selection(1, 1);
    // Comparing with true checks the value in the result. A bare EXPECT_TRUE would accept false as
    // well, since it only asks whether there was an error.
    EXPECT_EQ(doc.add_next_match_cursor(NextMatch::Add), true);
    EXPECT_EQ(doc.selection_snapshot(), (SelectionSet{{{0, 3}}, 0}));
    EXPECT_EQ(doc.add_next_match_cursor(NextMatch::Add), true);
    EXPECT_EQ(doc.selection_snapshot(), (SelectionSet{{{0, 3}, {8, 11}}, 1}));
    // False means that nothing was added: the search went round the text and met only matches that
    // are selected already.
    EXPECT_EQ(doc.add_next_match_cursor(NextMatch::Add), false);
    EXPECT_EQ(doc.selection_snapshot().selections.size(), 2u);

    // Whole words once a caret was expanded; any match when selected by hand.
    Document words = Document::new_document(1, Rope("foo foobar foo"));
    words.set_selection(1, 1);
    ASSERT_EQ(words.add_next_match_cursor(NextMatch::Add), true);
    EXPECT_TRUE(words.selections.whole_word());
    // The whole-word mark set by growing the caret still holds in this call, so the "foo" inside
    // "foobar", 4 to 7, is passed over for the one at 11.
    ASSERT_EQ(words.add_next_match_cursor(NextMatch::Add), true);
    EXPECT_EQ(words.selection_snapshot(), (SelectionSet{{{0, 3}, {11, 14}}, 1}));
    Document by_hand = Document::new_document(1, Rope("foo foobar foo"));
    by_hand.set_selection(0, 3);
    ASSERT_EQ(by_hand.add_next_match_cursor(NextMatch::Add), true);
    EXPECT_EQ(by_hand.selection_snapshot(), (SelectionSet{{{0, 3}, {4, 7}}, 1}));

    // "aaa" with (0,2): the wrapped candidate at 0 overlaps, the search resumes at 2.
    Document aaa = Document::new_document(1, Rope("aaa"));
    aaa.set_selection(0, 2);
    EXPECT_EQ(aaa.add_next_match_cursor(NextMatch::Add), false);

    // Moving: the primary one goes, the others stay.
    Document moving = Document::new_document(1, Rope("ab ab ab ab"));
    moving.set_selections(Sels{{0, 2}}, 0);
    ASSERT_EQ(moving.add_next_match_cursor(NextMatch::Move), true);
    EXPECT_EQ(moving.selection_snapshot(), (SelectionSet{{{3, 5}}, 0}));
    moving.set_selections(Sels{{0, 2}, {3, 5}}, 1);
    ASSERT_EQ(moving.add_next_match_cursor(NextMatch::Move), true);
    EXPECT_EQ(moving.selection_snapshot(), (SelectionSet{{{0, 2}, {6, 8}}, 1}));
}

TEST(DocumentEdit, AddNextMatchFindsAcrossChunksAndInLongTexts) {
    // Matches crossing the rope's leaves, found from the end back round.
    std::string text(5000, 'x');
    for (size_t at : {1021, 2047, 4095})
        text.replace(at, 6, "needle");
    Document doc = Document::new_document(1, Rope(text));
    doc.set_selection(2047, 2053);
    for (uint64_t expected : {4095, 1021}) {
        ASSERT_EQ(doc.add_next_match_cursor(NextMatch::Add), true);
        SelectionSet set = doc.selection_snapshot();
        // The new match is looked up through the primary index because the list is sorted: after
        // the search wraps, 1021 comes first in it.
        EXPECT_EQ(set.selections[size_t(set.primary)], (Selection{expected, expected + 6}));
    }
    EXPECT_EQ(doc.add_next_match_cursor(NextMatch::Add), false);
}

// GCC 12 under TSan takes the large text's inactive rope for uninitialized when it is destroyed.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
TEST(DocumentEdit, LargeDocumentsRefuseTheMatchSearch) {
    TempDir dir;
    write_file(dir / "f", "foo bar foo\n");
    DocumentText large(open_large(dir / "f"));
    Document doc = Document::new_document(1, std::move(large));
    doc.set_selection(1, 1);
    EXPECT_EQ(doc.add_next_match_cursor(NextMatch::Add), true); // the word still expands
    // A word is selected now, so this call has to search the text, which a large document refuses
    // with an error and not with false. The first call needed only the word at the caret.
    auto refused = doc.add_next_match_cursor(NextMatch::Add);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), ZAND_CACHED_MESSAGE("editor-large-no-multi-cursor"));
    EXPECT_EQ(doc.selection_snapshot(), (SelectionSet{{{0, 3}}, 0}));
}
#pragma GCC diagnostic pop

TEST(DocumentEdit, MoveVerticallyKeepsTheGoalColumn) {
    Document doc = Document::new_document(1, Rope("0123456789ab\nxy\n0123456789ab\n\t1"));
    // The lines start at 0, 13, 16 and 29. "xy" ends at 15, but the goal stays at column 10, which
    // brings the caret back out to 16 + 10 = 26 on the third line.
    doc.set_selection(10, 10);
    doc.move_vertically(1, SelectionExtend::Move, 4);
    EXPECT_EQ(doc.primary_head, 15u); // the end of "xy"
    EXPECT_EQ(doc.primary_goal_column, 10u);
    doc.move_vertically(1, SelectionExtend::Extend, 4);
    EXPECT_EQ(doc.primary_head, 26u); // back at column 10
    EXPECT_EQ(doc.primary_anchor, 15u);
    doc.move_vertically(1, SelectionExtend::Move, 4);
    EXPECT_EQ(doc.primary_head, 31u); // column 10 lies past "\t1"
    doc.move_vertically(1, SelectionExtend::Move, 4);
    EXPECT_EQ(doc.primary_head, doc.text().len_chars()); // past the last row: the end
    doc.move_vertically(-100, SelectionExtend::Move, 4);
    EXPECT_EQ(doc.primary_head, 0u);
    doc.move_vertically(INT64_MAX, SelectionExtend::Move, 4);
    EXPECT_EQ(doc.primary_head, doc.text().len_chars());
    // INT64_MIN has no positive counterpart in 64 bits, so a move that negated its count would
    // overflow here.
    doc.move_vertically(INT64_MIN, SelectionExtend::Move, 4);
    EXPECT_EQ(doc.primary_head, 0u);

    // The tab: column 2 is its left half, so the caret goes before it.
    doc.primary_goal_column.reset();
    doc.set_selection(2, 2);
    doc.move_vertically(3, SelectionExtend::Move, 4);
    EXPECT_EQ(doc.primary_head, 29u);
}

TEST(DocumentEdit, MoveVerticallyThroughFoldsAndWrap) {
    std::string text;
    for (int i = 0; i < 12; ++i)
        text += "line" + std::to_string(i % 10) + "\n";
    Document doc = Document::new_document(1, Rope(text));
    doc.set_folds({{4, 9, doc.text().line_to_char(4) + 5, doc.text().line_to_char(9) + 5}});
    doc.set_selection(doc.text().line_to_char(4) + 2, doc.text().line_to_char(4) + 2);
    doc.move_vertically(1, SelectionExtend::Move, 4);
    EXPECT_EQ(doc.primary_head, doc.text().line_to_char(10) + 2);
    doc.move_vertically(-1, SelectionExtend::Move, 4);
    EXPECT_EQ(doc.primary_head, doc.text().line_to_char(4) + 2);

    // Wrapped: down walks the rows of a line before the next line.
    Document wrapped = Document::new_document(1, Rope("ab\n" + std::string(25, 'w') + "\ncd"));
    // Has to run before the moves, which walk the rows it lays out. At 10 columns the 25
    // characters from 3 on break into rows starting at 3, 13 and 23, and "cd" starts at 29; column
    // 1 of these is 4, 14, 24 and 30.
    ASSERT_TRUE(wrapped.refresh_wrap_rows(SoftWrap::On, 10, 4));
    wrapped.set_selection(1, 1);
    std::vector<uint64_t> heads;
    for (int i = 0; i < 4; ++i) {
        wrapped.move_vertically(1, SelectionExtend::Move, 4);
        heads.push_back(wrapped.primary_head);
    }
    EXPECT_EQ(heads, (std::vector<uint64_t>{4, 14, 24, 30}));
    wrapped.move_vertically(-2, SelectionExtend::Move, 4);
    EXPECT_EQ(wrapped.primary_head, 14u);
    wrapped.move_vertically(INT64_MIN, SelectionExtend::Move, 4);
    EXPECT_EQ(wrapped.primary_head, 0u);
    wrapped.move_vertically(INT64_MAX, SelectionExtend::Move, 4);
    EXPECT_EQ(wrapped.primary_head, wrapped.text().len_chars());
}
