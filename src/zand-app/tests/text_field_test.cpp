// The text field on its own: cleaning of typed and pasted text, undo steps
// and their limits, caret moves, the history and the painted caret stops.

#include "zand-app/kit/text_field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zand::app;

namespace {

// Sets the members directly, so the field starts with an empty undo stack and no selection. The
// caret is a byte offset and must lie on a char boundary.
TextField field_with(std::string text, size_t caret) {
    TextField field;
    field.text = std::move(text);
    field.caret = field.anchor = caret;
    return field;
}

// Deletes the grapheme before the caret, as Backspace does.
void backspace(TextField& field) {
    // Selecting back to the previous boundary makes the grapheme the range that is replaced with
    // nothing. At offset 0 the target is 0 too, and the range is empty.
    field.anchor = field.move_target(field.caret, MoveKind::Grapheme, false);
    field.replace_range("", false);
}

} // namespace

TEST(TextField, InsertTextCleansWhatIsTypedOrPasted) {
    // The inserts run one after another on the same field; last_result is what the last of them
    // returned.
    struct Case {
        const char* what;
        bool line_breaks;
        CharFilter filter;
        std::vector<std::string> inserts;
        std::string expect;
        bool last_result;
    };
    // A blank typed alone is kept, while blanks between line breaks are passed over: of the lines
    // "", "  ", "foo bar " and "next" the third is taken whole. Where breaks are allowed, CR LF
    // and a lone CR each become one LF. The reference name filter also drops the ideographic
    // space.
    const Case cases[] = {
        {"typed key by key", false, CharFilter::Any, {"a", " ", "b"}, "a b", true},
        {"first line holding more than blanks, with its blanks",
         false,
         CharFilter::Any,
         {"\n  \nfoo bar \nnext"},
         "foo bar ",
         true},
        {"blank lines only", false, CharFilter::Any, {"\r\n \t\n\r"}, "", false},
        {"CR LF counts as a break", false, CharFilter::Any, {"\r\nx\r\ny"}, "x", true},
        {"controls dropped",
         false,
         CharFilter::Any,
         {"a\tb\x7f"
          "c\xc2\x85"
          "d"},
         "abcd",
         true},
        {"only controls", false, CharFilter::Any, {"\x01\x1b"}, "", false},
        {"invalid UTF-8 decodes lossily",
         false,
         CharFilter::Any,
         {"a\xff"
          "b"},
         "a\xef\xbf\xbd"
         "b",
         true},
        {"commit message keeps its breaks", true, CharFilter::Any, {"a\r\nb\rc\td"}, "a\nb\ncd", true},
        {"go-to-line prompt", false, CharFilter::LineNumber, {"12a:3"}, "12:3", true},
        {"reference names", false, CharFilter::RefName, {"fe at~u^r:e?*[\\\xe3\x80\x80s"}, "features", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextField field;
        field.accepts_line_breaks = c.line_breaks;
        field.char_filter = c.filter;
        bool result = false;
        for (const std::string& insert : c.inserts)
            result = field.insert_text(insert);
        EXPECT_EQ(field.text, c.expect);
        // The result tells whether something was inserted, so input that cleaning reduces to
        // nothing returns false.
        EXPECT_EQ(result, c.last_result);
        EXPECT_EQ(field.caret, c.expect.size());
        EXPECT_EQ(field.anchor, field.caret);
    }
}

TEST(TextField, TypedGraphemesMergeIntoOneUndoStep) {
    TextField field;
    for (const char* typed : {"a", "b", "e\xcc\x81"})
        field.insert_text(typed);
    // The last grapheme is a letter with a combining accent. Merging counts graphemes, not chars
    // or bytes, so it joins the step too.
    EXPECT_EQ(field.undo_stack.size(), 1u);
    // A paste of several graphemes is a step of its own.
    field.insert_text("xy");
    ASSERT_EQ(field.undo_stack.size(), 2u);
    // The first undo takes back the paste alone; the second takes back everything typed before it.
    EXPECT_TRUE(field.undo());
    EXPECT_EQ(field.text, "abe\xcc\x81");
    EXPECT_TRUE(field.undo());
    EXPECT_EQ(field.text, "");
    EXPECT_FALSE(field.undo());
    EXPECT_TRUE(field.redo());
    EXPECT_EQ(field.text, "abe\xcc\x81");
    // Bytes again: a, b, e and the two bytes of the accent.
    EXPECT_EQ(field.caret, 5u);
    // A change drops what could be redone.
    field.insert_text("z");
    EXPECT_TRUE(field.redo_stack.empty());
    EXPECT_FALSE(field.redo());
}

TEST(TextField, UndoStackKeepsItsLimitsButNeverLosesTheNewest) {
    // One char more than the limit allows for: 101 deletions record texts of 101 down to 1 chars,
    // and dropping the oldest leaves 100 to 1.
    TextField field = field_with(std::string(101, 'x'), 101);
    for (int i = 0; i < 101; ++i)
        backspace(field);
    EXPECT_EQ(field.text, "");
    ASSERT_EQ(field.undo_stack.size(), TextField::MAX_UNDO);
    EXPECT_EQ(field.undo_stack.front().text.size(), 100u);
    EXPECT_EQ(field.undo_stack.back().text, "x");

    // The size of the stored texts is limited as well as their number. The 2 MiB text pushes out
    // the older step but stays itself, being the newest; the next change then pushes it out in
    // turn.
    TextField big;
    std::string two_mib(2 * 1024 * 1024, 'a');
    big.set_text(two_mib);
    // set_text left everything selected, so this replaces the whole text. The next call has no
    // selection and adds to the "b".
    big.replace_range("b", false);
    ASSERT_EQ(big.undo_stack.size(), 1u);
    EXPECT_EQ(big.undo_stack.back().text, two_mib);
    big.replace_range("c", false);
    ASSERT_EQ(big.undo_stack.size(), 1u);
    EXPECT_EQ(big.undo_stack.back().text, "b");
}

TEST(TextField, SetTextSelectsAllAndChangesOnlyAnotherText) {
    TextField field = field_with("same", 2);
    // Set by hand to show that set_text ends a run of typing even when the text stays the same;
    // later typing then starts a new undo step.
    field.last_edit_was_typing = true;
    EXPECT_FALSE(field.set_text("same"));
    EXPECT_EQ(field.anchor, 0u);
    EXPECT_EQ(field.caret, 4u);
    EXPECT_FALSE(field.last_edit_was_typing);
    EXPECT_TRUE(field.undo_stack.empty());

    // A different text is recorded, so it can be undone, and the new text is again selected from
    // end to end.
    EXPECT_TRUE(field.set_text("other text"));
    EXPECT_EQ(field.anchor, 0u);
    EXPECT_EQ(field.caret, 10u);
    EXPECT_TRUE(field.undo());
    EXPECT_EQ(field.text, "same");
}

TEST(TextField, MoveTargets) {
    // Offsets are bytes. The line_breaks default lets the rows for single-line fields leave it
    // out.
    struct Case {
        const char* text;
        size_t from;
        MoveKind kind;
        bool forward;
        size_t expect;
        bool line_breaks = false;
    };
    using enum MoveKind;
    // A word move skips blanks first and then one run of a class: from 3 in "foo  bar" forward to
    // 8, from 5 back to 0. Multibyte letters count by bytes, so the first word with its two-byte
    // letter ends at 5. An offset inside a grapheme moves back to its start, and moves at either
    // end of the text stay put.
    const Case cases[] = {
        // A run of punctuation is a word of its own.
        {"foo.bar", 0, Word, true, 3},
        {"foo.bar", 3, Word, true, 4},
        {"foo.bar", 4, Word, true, 7},
        {"foo.bar", 7, Word, false, 4},
        {"foo.bar", 4, Word, false, 3},
        {"foo.bar", 3, Word, false, 0},
        {"foo  bar", 3, Word, true, 8},
        {"foo  bar", 8, Word, false, 5},
        {"foo  bar", 5, Word, false, 0},
        {"foo..", 5, Word, false, 3},
        {"   ", 0, Word, true, 3},
        {"   ", 3, Word, false, 0},
        {"\xc3\xbc"
         "ber stra\xc3\x9f"
         "e",
         0, Word, true, 5},
        {"a\xe4\xb8\xad\xe6\x96\x87 b", 0, Word, true, 7},
        // A base letter with its combining accent is one grapheme.
        {"e\xcc\x81x", 0, Grapheme, true, 3},
        {"e\xcc\x81x", 3, Grapheme, false, 0},
        {"e\xcc\x81x", 1, Grapheme, false, 0},
        {"ab", 2, Grapheme, true, 2},
        {"ab", 0, Grapheme, false, 0},
        {"ab\ncd\nef", 4, Line, true, 5, true},
        {"ab\ncd\nef", 4, Line, false, 3, true},
        {"ab\ncd\nef", 7, Line, true, 8, true},
        {"ab\ncd\nef", 1, Line, false, 0, true},
        {"ab cd", 2, Line, true, 5},
        {"ab cd", 2, Line, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " from " + std::to_string(c.from));
        // The caret stays at 0 for every row, since move_target starts from the offset it is
        // given.
        TextField field = field_with(c.text, 0);
        field.accepts_line_breaks = c.line_breaks;
        EXPECT_EQ(field.move_target(c.from, c.kind, c.forward), c.expect);
    }
}

TEST(TextField, CharClasses) {
    struct Case {
        const char* grapheme;
        CharClass expect;
    };
    // Classes follow Unicode, not ASCII: letters, digits and ideographs of other scripts are Word,
    // and the no-break and ideographic spaces are Blank. An emoji counts as neither.
    const Case cases[] = {
        {"a", CharClass::Word},
        {"Z", CharClass::Word},
        {"7", CharClass::Word},
        {"_", CharClass::Word},
        {"\xc3\xa9", CharClass::Word},     // é
        {"\xe4\xb8\xad", CharClass::Word}, // a CJK ideograph
        {"\xd9\xa3", CharClass::Word},     // an Arabic-Indic digit
        {" ", CharClass::Blank},
        {"\t", CharClass::Blank},
        {"\xc2\xa0", CharClass::Blank},     // no-break space
        {"\xe3\x80\x80", CharClass::Blank}, // ideographic space
        {".", CharClass::Other},
        {"-", CharClass::Other},
        {"\xf0\x9f\x98\x80", CharClass::Other}, // an emoji
        {"", CharClass::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grapheme);
        EXPECT_EQ(char_class_at(c.grapheme), c.expect);
    }
}

TEST(TextField, HistoryStepsOlderAndNewer) {
    TextField field = field_with("c", 1);
    field.history.entries = {"a", "b"};
    struct Step {
        bool older;
        bool changed;
        const char* text;
    };
    // With "c" in the field, going back gives "b" and "a", and a further step at the oldest entry
    // changes nothing. Going forward passes "b" and the kept "c" and ends at an empty field.
    const Step steps[] = {
        {true, true, "b"},  {true, true, "a"},  {true, false, "a"},
        {false, true, "b"}, {false, true, "c"}, {false, true, ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        EXPECT_EQ(field.history_step(step.older), step.changed);
        EXPECT_EQ(field.text, step.text);
        EXPECT_EQ(field.caret, field.text.size());
        EXPECT_EQ(field.anchor, field.caret);
    }
    // The text that was in the field before browsing has become the newest entry, so it is not
    // lost. Stepping past it ends the browsing.
    EXPECT_EQ(field.history.entries, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(field.history.browse);
    // Each loaded entry is one undo step.
    EXPECT_TRUE(field.undo());
    EXPECT_EQ(field.text, "c");
}

TEST(TextField, HistoryPushKeepsEntriesDistinctAndBounded) {
    FieldHistory history;
    history.entries = {"a", "b", "c"};
    // A browse position is set to show that a push clears it; the entries shift, so an old index
    // could point at another text.
    history.browse = 1;
    history.push("b");
    // A repeated text moves to the newest place instead of appearing twice.
    EXPECT_EQ(history.entries, (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_FALSE(history.browse);
    history.push("");
    EXPECT_EQ(history.entries.size(), 3u);

    history.entries.clear();
    // One push over the limit: "entry 0" is dropped and 1 to 50 remain.
    for (int i = 0; i < 51; ++i)
        history.push("entry " + std::to_string(i));
    ASSERT_EQ(history.entries.size(), FieldHistory::MAX_ENTRIES);
    EXPECT_EQ(history.entries.front(), "entry 1");
    EXPECT_EQ(history.entries.back(), "entry 50");
}

TEST(TextField, CharAtXTakesTheNearestStopOfThePaintedRow) {
    TextField field;
    field.painted.left = 5;
    // A field not painted yet has no stops, and the answer is offset 0 whatever the position.
    EXPECT_EQ(field.char_at_x(100, 0), 0u);
    // Each stop is an offset and an x measured from painted.left, so the calls below add 5. At 14
    // the stops at 10 and 20 are 4 and 6 away, which gives offset 1.
    field.painted.stops = {{0, 0}, {1, 10}, {2, 20}};
    EXPECT_EQ(field.char_at_x(5 + 14, 0), 1u);
    EXPECT_EQ(field.char_at_x(5 + 15, 0), 1u); // a tie goes to the earlier stop
    EXPECT_EQ(field.char_at_x(5 + 16, 0), 2u);
    EXPECT_EQ(field.char_at_x(-50, 0), 0u);

    // Two rows of 20 px from y 100: the first row's stops, then the second's.
    field.painted.stops = {{0, 0}, {1, 10}, {2, 0}, {3, 10}};
    // Runs parallel to stops and names the row of each. Left empty, as above, it means a single
    // row and y plays no part.
    field.painted.stop_rows = {0, 0, 1, 1};
    field.painted.top = 100;
    field.painted.row_height = 20;
    // Row (110 - 100) / 20 = 0, where the stop at 10 is nearest to 9. At y 125 the row is 1, and
    // the same x gives offset 3.
    EXPECT_EQ(field.char_at_x(5 + 9, 110), 1u);
    EXPECT_EQ(field.char_at_x(5 + 9, 125), 3u);
    EXPECT_EQ(field.char_at_x(5, 500), 2u); // below the last row
    EXPECT_EQ(field.char_at_x(5, 0), 0u);   // above the first
}

TEST(TextFieldDeathTest, ACaretOffACharBoundaryIsABrokenInvariant) {
    // This style runs the test program anew for each death check instead of continuing in a bare
    // fork, which is safer if threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The letter takes two bytes, so offset 1 splits a char. That differs from an offset between a
    // letter and its combining accent, which is a char boundary and accepted by move_target.
    TextField field = field_with("\xc3\xa9", 1);
    EXPECT_DEATH(field.replace_range("x", false), "caret off a char boundary");
    EXPECT_DEATH((void)field.move_target(1, MoveKind::Grapheme, true), "off a char boundary");
}
