/*
 * Checks how an edit action on a document becomes changed text, a new selection and an undo step
 * when something changes. The tables pair a marked text with an action and the marked text
 * expected after it, where | is the selection's head and ^ its anchor when the two differ. Table
 * rows each get a fresh document, so their order does not matter. Merge flags, offsets and absent
 * steps do not show in the text, so other tests call compute_edit_changes or the step builders
 * directly. Paste is also compared with a plain second implementation on seeded random input and
 * then undone.
 */
#include "zand-editor/edit_commands.h"

#include "edit_fixture.h"
#include "zand-core/display_width.h"
#include "zand-core/line_diff.h"
#include "zand-core/line_ending.h"

#include <random>

using namespace zand::editor;
using namespace zand::editor::test;
using K = EditActionKind;

namespace {

// The file name is an input, not a label: the same typed ' stays single in a.c and pairs in a.py.
// The indentation stands last with a default, so a row spells it out only where the result depends
// on it.
struct Case {
    std::string_view what;
    std::string_view file;
    std::string_view before;
    EditAction action;
    std::string_view after;
    Indentation indentation = Indentation::spaces(4);
};

// The action kind decides how a text is treated, so the two helpers are not interchangeable:
// InsertText may pair a bracket or wrap a selection, while Paste may re-indent its lines.
EditAction typed(std::string text) {
    return EditAction::with_text(K::InsertText, std::move(text));
}
EditAction pasted(std::string text) {
    return EditAction::with_text(K::Paste, std::move(text));
}

// Comparing the marked form checks text, anchor and head at once. A row that changes nothing, such
// as typing "" at a caret, passes only if the caret stays too.
void check(const Case& c) {
    Document doc = marked_document(c.before, c.file, c.indentation);
    run(doc, c.action);
    EXPECT_EQ(shown(doc), c.after) << c.what;
}

} // namespace

// The char after the caret decides whether an opening bracket pairs: at the end or before a closer
// it does, before a letter it does not. For quotes the char before counts too, so ab followed by a
// quote gets one and ab with a space gets two. Wrapping ignores that rule, as "x^ab|" shows, and
// leaves the inner text selected with the anchor first, even if the selection ran backward.
TEST(EditCommands, Typing) {
    const Case cases[] = {
        {"an opening bracket pairs", "a.c", "|", typed("("), "(|)"},
        {"before a letter it does not", "a.c", "|x", typed("("), "(|x"},
        {"before a closer it does", "a.c", "f(|)", typed("["), "f([|])"},
        {"a closer steps over its twin", "a.c", "(|)", typed(")"), "()|"},
        {"a quote steps over its twin", "a.c", "\"ab|\"", typed("\""), "\"ab\"|"},
        {"a closer without a twin is typed", "a.c", "(|x", typed(")"), "()|x"},
        {"a quote after a letter is one quote", "a.c", "ab|", typed("\""), "ab\"|"},
        {"a quote after a space pairs", "a.c", "ab |", typed("\""), "ab \"|\""},
        {"a quote after the same quote is one", "a.c", "\"|", typed("\""), "\"\"|"},
        {"single quotes pair only where they open strings", "a.c", "x = |", typed("'"), "x = '|"},
        {"as in Python", "a.py", "x = |", typed("'"), "x = '|'"},
        {"a backtick pairs where it opens strings", "a.js", "x = |", typed("`"), "x = `|`"},
        {"a quote wraps a selection", "a.c", "^ab|", typed("\""), "\"^ab|\""},
        {"after a letter too", "a.c", "x^ab|", typed("\""), "x\"^ab|\""},
        {"a backward selection wraps the same way", "a.c", "|ab^", typed("("), "(^ab|)"},
        {"a surround char wraps in Markdown", "a.md", "^ab|", typed("*"), "*^ab|*"},
        {"elsewhere it replaces", "a.c", "^ab|", typed("*"), "*|"},
        {"a plain char replaces a selection", "a.c", "x^ab|y", typed("z"), "xz|y"},
        {"several chars never pair", "a.c", "|", typed("(("), "((|"},
        {"typed breaks take the document's", "a.c", "|", typed("a\r\nb"), "a\nb|"},
        {"nothing typed over nothing is nothing", "a.c", "a|b", typed(""), "a|b"},
        {"an empty text deletes a selection", "a.c", "^ab|", typed(""), "|"},
    };
    for (const Case& c : cases)
        check(c);
}

// A step may join its neighbour in the history only for one plain char typed at a caret. A bracket
// that brings its closer, a closer that steps over its twin, a replaced selection and a text of
// two chars must each stay a step of their own.
TEST(EditCommands, TypingMergesOnlySingleChars) {
    struct MergeCase {
        std::string_view before;
        std::string text;
        bool no_merge;
    } cases[] = {
        {"|", "a", false}, {"|", "(", true}, {"(|)", ")", true}, {"^a|", "b", true}, {"|", "ab", true},
    };
    for (const MergeCase& c : cases) {
        Document doc = marked_document(c.before, "a.c");
        // The result has two layers: the outer one says whether the computation succeeded, the
        // inner one whether there is anything to apply. Both must hold before the step's flag can
        // be read.
        auto step = compute_edit_changes(doc, typed(c.text), 4);
        ASSERT_TRUE(step && *step) << c.before << " " << c.text;
        EXPECT_EQ((*step)->no_merge, c.no_merge) << c.before << " " << c.text;
    }
}

// The new line starts with the blanks of the caret's line, but only those before the caret: with "
// |  x" two are copied and the other two move down with x. An opener before the caret adds one
// unit, and a closer right after it goes to a line of its own. So "    f() {|}" gives a caret line
// of 4 + 4 = 8 blanks and a brace at 4.
TEST(EditCommands, Enter) {
    const Case cases[] = {
        {"between braces: three lines", "a.c", "    f() {|}", EditAction::of(K::Newline),
         "    f() {\n        |\n    }"},
        {"a selection is replaced", "a.c", "{^xy|}", EditAction::of(K::Newline), "{\n    |\n}"},
        {"Python's colon indents", "a.py", "if x:|", EditAction::of(K::Newline), "if x:\n    |"},
        {"keeps the line's indentation", "a.py", "    x = 1|", EditAction::of(K::Newline),
         "    x = 1\n    |"},
        {"only up to the caret", "a.py", "  |  x", EditAction::of(K::Newline), "  \n  |  x"},
        {"an open call indents", "a.c", "foo(a,|", EditAction::of(K::Newline), "foo(a,\n    |"},
        {"a bracket in a trailing comment does not", "a.c", "x; // (see|", EditAction::of(K::Newline),
         "x; // (see\n|"},
        {"unless it is the last char", "a.c", "x; // see (|", EditAction::of(K::Newline),
         "x; // see (\n    |"},
        {"an opening tag indents", "a.html", "<div>|", EditAction::of(K::Newline), "<div>\n    |"},
        {"a void element does not", "a.html", "<br>|", EditAction::of(K::Newline), "<br>\n|"},
        {"a self-closing tag does not", "a.html", "<div/>|", EditAction::of(K::Newline), "<div/>\n|"},
        {"a closing tag does not", "a.html", "</div>|", EditAction::of(K::Newline), "</div>\n|"},
        {"a tag closed later on the line does not", "a.html", "<b>|x</b>", EditAction::of(K::Newline),
         "<b>\n|x</b>"},
        {"tab indentation", "a.c", "\tf(|)", EditAction::of(K::Newline), "\tf(\n\t\t|\n\t)",
         Indentation::tabs()},
        {"LF documents get LF", "a.c", "a|", EditAction::of(K::Newline), "a\n|"},
    };
    for (const Case& c : cases)
        check(c);

    // The text holds no break to take an ending from, so the result shows that Enter writes the
    // document's line_ending field. The caret lands after both chars of the break.
    Document doc = marked_document("a|b", "a.c");
    doc.line_ending = LineEnding::CrLf;
    run(doc, EditAction::of(K::Newline));
    EXPECT_EQ(shown(doc), "a\r\n|b");
}

// Backspace within leading spaces goes back to the previous indentation stop: with a width of
// four, eight spaces lose four and six lose two. A tab among the blanks, or text before the caret,
// limits it to one char. That char is a whole grapheme cluster or a whole CR LF, so neither is
// left split. A selection is removed first, whichever delete command runs.
TEST(EditCommands, Deleting) {
    const EditAction backspace = EditAction::of(K::DeleteBackward);
    const EditAction word_back = EditAction::of(K::DeleteBackward, ACTION_BY_WORD);
    const EditAction del = EditAction::of(K::DeleteForward);
    const EditAction word_del = EditAction::of(K::DeleteForward, ACTION_BY_WORD);
    const EditAction left_all = EditAction::of(K::DeleteToLineStart);
    const Case cases[] = {
        {"a selection goes", "a.c", "a^bc|d", backspace, "a|d"},
        {"whatever the command", "a.c", "a|bc^d", left_all, "a|d"},
        {"one char", "a.c", "ab|c", backspace, "a|c"},
        {"a whole cluster", "a.c", "ae\u0301|", backspace, "a|"},
        {"a CR LF at once", "a.c", "a\r\n|b", backspace, "a|b"},
        {"eight leading spaces lose four", "a.c", "        |x", backspace, "    |x"},
        {"six go back to four", "a.c", "      |x", backspace, "    |x"},
        {"a tab among the blanks: one char", "a.c", "\t    |x", backspace, "\t   |x"},
        {"after text: one char", "a.c", "x       |", backspace, "x      |"},
        {"nothing before the start", "a.c", "|ab", backspace, "|ab"},
        {"a word back", "a.c", "foo bar|", word_back, "foo |"},
        {"a word back over spaces", "a.c", "foo   |", word_back, "|"},
        {"forward", "a.c", "a|bc", del, "a|c"},
        {"nothing after the end", "a.c", "ab|", del, "ab|"},
        {"a word forward with its spaces", "a.c", "|foo  bar", word_del, "|bar"},
        {"forward over a break", "a.c", "a|\nb", del, "a|b"},
        {"to the line start", "a.c", "x\nab|c", left_all, "x\n|c"},
        {"at the line start the break", "a.c", "x\n|ab", left_all, "x|ab"},
    };
    for (const Case& c : cases)
        check(c);
}

// Tab fills to the next stop by display column, not by char count. After "\tx" the column is 4 + 1
// = 5, so three spaces reach 8; one wide char already takes two columns, so two spaces reach 4. On
// a stop a full unit is added.
TEST(EditCommands, Tab) {
    const EditAction tab = EditAction::of(K::Tab);
    const Case cases[] = {
        {"column 6 fills to 8", "a.c", "abcdef|", tab, "abcdef  |"},
        {"a stop adds a whole step", "a.c", "abcd|", tab, "abcd    |"},
        {"tabs count to their stop", "a.c", "\tx|", tab, "\tx   |"},
        {"wide chars count two", "a.c", "\u4e2d|", tab, "\u4e2d  |"},
        {"tab indentation inserts a tab", "a.c", "abcdef|", tab, "abcdef\t|", Indentation::tabs()},
        {"two-space indentation", "a.c", "abc|", tab, "abc |", Indentation::spaces(2)},
    };
    for (const Case& c : cases)
        check(c);
}

// Re-indenting needs a caret within its line's leading blanks, past column 0, and a clip of
// several lines that starts with a blank. The blanks shared by the non-blank lines are then
// swapped for those before the caret. In the row with a narrowed base, the lines have 8, 4 and 2
// blanks, so 2 are shared; at a caret after 4 blanks they end up with 10, 6 and 4.
TEST(EditCommands, Paste) {
    const std::string block = "        a\n            b\n";
    const Case cases[] = {
        {"re-indented under the caret", "a.c", "    |", pasted(block), "    a\n        b\n|"},
        {"at column 0 unchanged", "a.c", "|", pasted(block), "        a\n            b\n|"},
        {"after text unchanged", "a.c", "x   |", pasted(block), "x           a\n            b\n|"},
        {"a first line without blanks unchanged", "a.c", "    |", pasted("a\n    b"), "    a\n    b|"},
        {"one line unchanged", "a.c", "    |", pasted("        a"), "            a|"},
        {"blank lines lose their blanks", "a.c", "  |", pasted("    a\n      \n      b"), "  a\n\n    b|"},
        {"the shared indentation is the base", "a.c", "  |", pasted("\t\ta\n\tb\n"), "  \ta\n  b\n|"},
        {"blanks shared as deep as the caret's keep the lines", "a.c", "    |",
         pasted("    a\n      b\n  \n    c"), "    a\n      b\n\n    c|"},
        {"a later line with fewer blanks narrows the base", "a.c", "    |", pasted("        a\n\n    b\n  c"),
         "          a\n\n      b\n    c|"},
        {"lines of blanks only unchanged", "a.c", "  |", pasted("  \n  "), "    \n  |"},
        {"CR LF pasted into LF", "a.c", "x|", pasted("a\r\nb\rc"), "xa\nb\nc|"},
        {"replaces a selection", "a.c", "^ab|", pasted("x"), "x|"},
        {"whole lines go above the caret's line", "a.c", "x\nab|c",
         EditAction::with_text(K::PasteLines, "1\r\n2\n"), "x\n1\n2\nab|c"},
    };
    for (const Case& c : cases)
        check(c);
}

// The re-indentation written plainly, line by line, as the model the paste's
// scans must agree with.
std::string reindent_model(std::string t, std::string_view prefix) {
    // For a line of blanks only the search gives npos, and substr then returns the whole line.
    auto blanks = [](std::string_view s) { return s.substr(0, s.find_first_not_of(" \t")); };
    // The lines are views into t, so t must stay unchanged until the result is built. They keep
    // their breaks, which is why the loop that builds the result adds none.
    std::vector<std::string_view> lines = zand::core::split_lines(t);
    std::optional<std::string_view> base;
    for (std::string_view line : lines) {
        // Blank lines have no say in the base; otherwise one empty line between two indented ones
        // would reduce it to nothing.
        if (zand::core::text_is_blank(line)) continue;
        std::string_view run = blanks(line);
        size_t k = 0;
        // Blanks are compared as chars, not as widths, so a tab never matches spaces. "\t\t"
        // against "\t" leaves a base of one tab, and "\t" against four spaces leaves an empty one.
        while (base && k < base->size() && k < run.size() && (*base)[k] == run[k])
            ++k;
        base = base ? base->substr(0, k) : run;
    }
    // No base means that there were only blank lines, and the text is kept as it is. An empty base
    // is a different case: nothing is cut, but later lines still get the prefix.
    if (!base) return t;
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (zand::core::text_is_blank(line)) {
            out += line.substr(blanks(line).size());
        } else {
            // The first line gets no prefix because it lands behind the blanks that already stand
            // before the caret; adding them again would indent it twice.
            if (i > 0) out += prefix;
            out += line.substr(base->size());
        }
    }
    return out;
}

TEST(EditCommands, PasteAgreesWithTheModelAndUndoes) {
    static const char* const pieces[] = {" ", "  ", "\t", "        ", "\t  \t    ", "a",
                                         "é", "中", "\n", "\r\n",     "\r",         "x y"};
    static const LineEnding endings[] = {LineEnding::Lf, LineEnding::CrLf, LineEnding::Cr};
    // The fixed seed gives the same number sequence on every run, so a failing round can be
    // repeated.
    std::mt19937 rng(71);
    auto random_text = [&](size_t parts) {
        std::string s;
        for (size_t i = 0; i < parts; ++i)
            s += pieces[rng() % std::size(pieces)];
        return s;
    };
    // Each round builds one to four short indented lines, picks a caret about two times in three
    // and a selection otherwise, and works out the expected text before the paste changes the
    // document.
    for (int round = 0; round < 400; ++round) {
        const LineEnding ending = endings[rng() % std::size(endings)];
        const std::string_view brk = zand::core::line_ending_text(ending);
        std::string before;
        for (size_t i = 0, n = 1 + rng() % 4; i < n; ++i)
            before += std::string(rng() % 6, ' ') + "ab" + std::string(brk);
        Document doc = edit_document(DocumentText(zand::platform::Rope(before)), "a.c");
        doc.line_ending = ending;
        const uint64_t len = doc.text().len_chars();
        const uint64_t anchor = rng() % (len + 1), head = rng() % 3 ? anchor : rng() % (len + 1);
        doc.set_selection(anchor, head);
        // Half the clips get a blank in front, because a clip that starts with anything else is
        // never re-indented and would leave the model unused.
        std::string clip = (rng() % 2 ? " " : "") + random_text(rng() % 40);

        const uint64_t lo = std::min(anchor, head), hi = std::max(anchor, head);
        const uint64_t line = doc.text().char_to_line(lo);
        const uint64_t column = lo - doc.text().line_to_char(line);
        const std::string line_text = doc.text().line_text(line);
        // On the empty last line this is npos; the min in the condition below brings it down to
        // the line's length.
        const size_t leading = line_text.find_first_not_of(" \t");
        std::string t = zand::core::normalize_line_breaks(clip, brk);
        // Finding a break proves that t is not empty, so t[0] may be read after it. On a line "
        // ab" a caret at column 2 passes with a prefix of two blanks, while one at column 4 is
        // after text and leaves the clip as it was. Column counts chars and substr counts bytes,
        // which agree here because everything before the caret is a one-byte blank.
        if (column > 0 && t.find_first_of("\r\n") != std::string::npos && (t[0] == ' ' || t[0] == '\t') &&
            column <= std::min(leading, line_text.size()))
            t = reindent_model(t, std::string_view(line_text).substr(0, size_t(column)));
        const std::string expected = doc.text().slice_string(0, lo) + t + doc.text().slice_string(hi, len);

        run(doc, pasted(clip));
        SCOPED_TRACE(::testing::Message()
                     << "round " << round << " pasted " << ::testing::PrintToString(clip));
        EXPECT_EQ(doc.text().slice_string(0, doc.text().len_chars()), expected);
        const bool nothing = t.empty() && lo == hi;
        // Selections count chars, not bytes: a pasted "é" moves the caret by one although it takes
        // two bytes.
        const uint64_t caret = lo + zand::platform::utf8_char_count(t);
        EXPECT_EQ(doc.primary_anchor, nothing ? anchor : caret);
        EXPECT_EQ(doc.primary_head, nothing ? head : caret);
        // An empty clip at a caret changes nothing, so there is no paste for an undo to take back.
        if (nothing) continue;
        run(doc, EditAction::of(K::Undo));
        EXPECT_EQ(doc.text().slice_string(0, doc.text().len_chars()), before);
        EXPECT_EQ(doc.primary_anchor, anchor);
        EXPECT_EQ(doc.primary_head, head);
    }
}

// Offsets are chars and a selection may run backward: anchor 4 and head 1 remove the three chars
// from offset 1, and the two inserted ones put the caret at 1 + 2 = 3. The step keeps the backward
// selection as its before state, so an undo can restore the direction.
TEST(EditCommands, StepBuilders) {
    Document doc = marked_document("héllo|");
    auto step = replace_selection_step(doc.text(), 4, 1, "ΩΩ", Merge::Allowed);
    ASSERT_TRUE(step);
    ASSERT_EQ(step->changes.size(), 1u);
    EXPECT_EQ(step->changes[0], (TextChange{.removed = "éll", .inserted = "ΩΩ", .offset = 1}));
    EXPECT_EQ(step->primary_before, (Selection{4, 1}));
    EXPECT_EQ(step->primary_after, (Selection{3, 3}));
    EXPECT_FALSE(step->no_merge);

    // The first pair of numbers is the selection, the second the range to delete. The empty range
    // 3 to 3 is a success without a step, not an error.
    auto none = delete_range_step(doc.text(), 2, 2, 3, 3);
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
    // Offsets past the end clamp.
    auto clamped = delete_range_step(doc.text(), 99, 99, 3, 99);
    // The text has five chars, so the range 3 to 99 becomes 3 to 5 and the selection at 99 becomes
    // 5.
    ASSERT_TRUE(clamped && *clamped);
    EXPECT_EQ((*clamped)->changes[0], (TextChange{.removed = "lo", .inserted = "", .offset = 3}));
    EXPECT_EQ((*clamped)->primary_before, (Selection{5, 5}));
    EXPECT_TRUE((*clamped)->no_merge);
}

TEST(EditCommands, Context) {
    // Tokens made of symbols get a space after them, while REM and the single quote come back as
    // they are.
    struct PrefixCase {
        std::string_view token, prefix;
    } prefixes[] = {{"//", "// "}, {"--", "-- "}, {"::", ":: "},  {"#", "# "},
                    {";", "; "},   {"%", "% "},   {"REM", "REM"}, {"'", "'"}};
    for (const PrefixCase& c : prefixes)
        EXPECT_EQ(comment_prefix_of(c.token), c.prefix);

    Document py = marked_document("|", "a.py", Indentation::tabs());
    py.line_ending = LineEnding::CrLf;
    // The tab width of 0 passed here is raised to 1, and the tab unit is measured with that raised
    // width.
    EditContext ctx = EditContext::of(py, 0);
    EXPECT_EQ(ctx.comment_prefix, "# ");
    EXPECT_EQ(ctx.indent_unit, "\t");
    EXPECT_EQ(ctx.unit_width, 1u);
    EXPECT_EQ(ctx.line_ending_text, "\r\n");
    EXPECT_EQ(ctx.tab_width, 1u);
    EXPECT_TRUE(ctx.single_quote_strings);
    EXPECT_FALSE(ctx.markup);

    // With spaces the unit's width is its own length, 3, whatever tab width is passed. A file type
    // without a line comment gives no prefix, and toggling a comment there leaves the text as it
    // is.
    Document plain = marked_document("|", "a.txt", Indentation::spaces(3));
    ctx = EditContext::of(plain, 8);
    EXPECT_FALSE(ctx.comment_prefix);
    EXPECT_EQ(ctx.indent_unit, "   ");
    EXPECT_EQ(ctx.unit_width, 3u);
}

// These kinds must come back as a success with no step, so that a caller can tell "nothing to
// apply" from a failure.
TEST(EditCommands, KindsOutsideTheCommandsGiveNoStep) {
    Document doc = marked_document("a|b");
    for (K kind : {K::MoveLeft, K::SelectAll, K::GoToBracket, K::Undo, K::Redo}) {
        auto step = compute_edit_changes(doc, EditAction::of(kind), 4);
        ASSERT_TRUE(step);
        EXPECT_FALSE(*step);
    }
}

// The line commands reached through the dispatch, with their flags.
TEST(EditCommands, LineCommandsThroughTheDispatch) {
    // Only the text is compared here, not the selection. Some rows pin down finer rules: a bare
    // "//" is uncommented although the prefix is "// ", an unknown case flag such as 7 changes
    // nothing, sorting puts a before A and descending is the exact reverse, and trimming stops at
    // a no-break space.
    struct LineCase {
        std::string_view file, before;
        EditAction action;
        std::string_view text_after;
    } cases[] = {
        {"a.py", "^a\nb|", EditAction::of(K::IndentLines), "    a\n    b"},
        {"a.py", "^a\nb|", EditAction::of(K::Tab), "    a\n    b"},
        {"a.py", "^\n|", EditAction::of(K::Tab), "\n"}, // blank lines only: nothing
        {"a.py", "      x|", EditAction::of(K::OutdentLines), "  x"},
        {"a.py", "x = 1|", EditAction::of(K::ToggleLineComment), "# x = 1"},
        {"a.py", "# x = 1|", EditAction::of(K::ToggleLineComment), "x = 1"},
        {"a.c", "//|", EditAction::of(K::ToggleLineComment), ""},
        {"a.txt", "x|", EditAction::of(K::ToggleLineComment), "x"},
        {"a.c", "a\nb|\nc", EditAction::of(K::DeleteLines), "a\nc"},
        {"a.c", "a|\nb", EditAction::of(K::MoveLines, ACTION_DOWN), "b\na"},
        {"a.c", "a\nb|", EditAction::of(K::MoveLines, ACTION_UP), "b\na"},
        {"a.c", "a|\nb", EditAction::of(K::CopyLines, ACTION_DOWN), "a\na\nb"},
        {"a.c", "^hello wORLD don't 3d|", EditAction::of(K::TransformCase, ACTION_TITLE),
         "Hello World Don't 3d"},
        {"a.c", "x a|b", EditAction::of(K::TransformCase, ACTION_UPPER), "x AB"},
        {"a.c", "^AB|", EditAction::of(K::TransformCase, ACTION_LOWER), "ab"},
        {"a.c", "^ab|", EditAction::of(K::TransformCase, 7), "ab"},
        {"a.c", "^b\nB\na\nA|", EditAction::of(K::SortLines, ACTION_ASCENDING), "a\nA\nb\nB"},
        {"a.c", "^b\nB\na\nA|", EditAction::of(K::SortLines, ACTION_DESCENDING), "B\nb\nA\na"},
        {"a.c", "a|\n  b", EditAction::of(K::JoinLines), "a b"},
        {"a.c", "a  \nb\u00a0 |", EditAction::of(K::TrimTrailingWhitespace), "a\nb\u00a0"},
    };
    for (const LineCase& c : cases) {
        Document doc = marked_document(c.before, c.file);
        run(doc, c.action);
        EXPECT_EQ(doc.text().slice_string(0, doc.text().len_chars()), c.text_after)
            << c.before << " kind " << int(c.action.kind) << " flag " << int(c.action.flag1);
    }
    // Outdent 6, 2, 0; a second outdent at 0 changes nothing.
    Document doc = marked_document("      x|", "a.py");
    for (std::string_view expected : {"  x", "x", "x"}) {
        run(doc, EditAction::of(K::OutdentLines));
        EXPECT_EQ(doc.text().slice_string(0, doc.text().len_chars()), expected);
    }
    // Three runs leave two steps: the outdent at column 0 records none, so no undo is spent on a
    // change that did nothing.
    EXPECT_EQ(doc.history().undo_steps().size(), 2u);
}
