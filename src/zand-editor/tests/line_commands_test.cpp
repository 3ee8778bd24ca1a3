/*
 * Drives the line editing commands mostly through tables: a row holds a text, a selection as
 * anchor and head, a command, and the text and selection expected afterwards, or nullopt where the
 * command should give no step. Small adapters bind a command's extra arguments so that all of them
 * fit one signature. The run helper calls the command, applies its changes to a rope, reverts them
 * on a copy and returns what the tables compare. The random test uses the same helper without
 * expected results, and the last test calls some commands directly on a text opened from a file.
 */
#include "zand-editor/line_commands.h"

#include "zand-editor/testing/large_text_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

namespace zand::editor {
namespace {

using core::Selection;

using Command = std::function<ErrorOr<std::optional<EditStep>>(const DocumentText&, uint64_t, uint64_t)>;

// Compared as a whole, so a row fails when the text is right but the selection is not, or when the
// selection comes back with its ends swapped.
struct Result {
    std::string text;
    Selection after;
    bool operator==(const Result&) const = default;
};

// Lets gtest print a readable value on failure. The anchor comes first, so a backward selection
// shows its larger number first.
std::ostream& operator<<(std::ostream& os, const Result& r) {
    return os << '"' << r.text << "\" (" << r.after.anchor << ", " << r.after.head << ')';
}

// Applies the step's changes one after another, checking that each one's
// removed text is what stands at its offset then, and that reverting them in
// reverse order gives the original text back.
std::optional<Result> run(std::string_view original, uint64_t anchor, uint64_t head, const Command& command) {
    // Offsets taken and returned here count chars, not bytes.
    DocumentText text{Rope(original)};
    auto computed = command(text, anchor, head);
    EXPECT_TRUE(computed.has_value());
    // The expectation above does not stop the test, so an error also ends here as nullopt. It is
    // still reported, even in a row that expects nullopt.
    if (!computed || !*computed) return std::nullopt;
    std::optional<EditStep> step = std::move(*computed);
    EXPECT_TRUE(step->no_merge);
    const uint64_t len = platform::utf8_char_count(original);
    // The step must remember the selection clamped to the text: with "ab" and an anchor of 4,
    // primary_before holds 2.
    EXPECT_EQ(step->primary_before, (Selection{std::min(anchor, len), std::min(head, len)}));
    EXPECT_TRUE(step->others_before.empty() && step->others_after.empty());
    Rope rope(original);
    // An offset refers to the rope as the earlier changes left it, not to the original, so each
    // replacement has to be made before the next change is checked.
    for (const core::TextChange& change : step->changes) {
        auto removed = change.removed.to_string();
        EXPECT_TRUE(removed.has_value());
        // A pure insertion has an empty removed text, which makes the end equal to the offset and
        // the compared slice empty.
        size_t end = size_t(change.offset + change.removed.len_chars());
        EXPECT_EQ(rope.slice_string(size_t(change.offset), end), *removed) << "at " << change.offset;
        rope.replace(size_t(change.offset), end, change.inserted);
    }
    // The revert works on a copy because the changed rope is still needed for the returned text.
    Rope back = rope;
    // Going backwards matters because a later offset is only right while the earlier changes are
    // in place. The stretch to take out is as long as the inserted text in chars: one for "é",
    // though it has two bytes.
    for (auto it = step->changes.rbegin(); it != step->changes.rend(); ++it)
        back.replace(size_t(it->offset), size_t(it->offset + platform::utf8_char_count(it->inserted)),
                     *it->removed.to_string());
    EXPECT_EQ(back.to_string(), original);
    return Result{rope.to_string(), step->primary_after};
}

// The views point at string literals in the tables. An expected value of nullopt means that the
// command returns no step, which differs from a step that leaves the text as it was.
struct Case {
    std::string_view name;
    std::string_view text;
    uint64_t anchor, head;
    Command command;
    std::optional<Result> expected;
};

// Compares optionals, so a missing step matches only nullopt. The name is printed on failure,
// since all rows share this one expectation.
void check(std::span<const Case> cases) {
    for (const Case& c : cases)
        EXPECT_EQ(run(c.text, c.anchor, c.head, c.command), c.expected) << c.name;
}

// The lambda keeps only a view of the unit, so the string passed in must outlive the command;
// string literals do.
Command indent(std::string_view unit) {
    return [unit](const DocumentText& t, uint64_t a, uint64_t h) -> ErrorOr<std::optional<EditStep>> {
        return indent_lines_step(t, a, h, unit);
    };
}
// The tab width matters when the unit is a tab but the line starts with spaces: with a width of 4,
// six spaces become two.
Command outdent(std::string_view unit, uint64_t tab = 4) {
    return
        [=](const DocumentText& t, uint64_t a, uint64_t h) { return outdent_lines_step(t, a, h, unit, tab); };
}
// A prefix of nullopt stands for a language without a line comment, where no step is expected.
Command comment(std::optional<std::string_view> prefix) {
    return [=](const DocumentText& t, uint64_t a, uint64_t h) {
        return toggle_line_comment_step(t, a, h, prefix);
    };
}
const Command delete_lines = delete_lines_step;
Command move(LineDirection d) {
    return [=](const DocumentText& t, uint64_t a, uint64_t h) { return move_lines_step(t, a, h, d); };
}
// The eol is needed when the copied line has no break of its own: "xy" copied down with CR LF
// gives "xy\r\nxy", and a caret at 1 moves by two chars and the break to 5.
Command copy(LineDirection d, std::string_view eol = "\n") {
    return [=](const DocumentText& t, uint64_t a, uint64_t h) { return copy_lines_step(t, a, h, d, eol); };
}
// The word is the char range that a bare caret changes. The default is an empty range, which suits
// rows that select text.
Command change_case(CaseChange change, std::pair<uint64_t, uint64_t> word = {0, 0}) {
    return [=](const DocumentText& t, uint64_t a, uint64_t h) {
        return transform_case_step(t, a, h, change, word);
    };
}
Command sort(SortOrder order) {
    return [=](const DocumentText& t, uint64_t a, uint64_t h) { return sort_lines_step(t, a, h, order); };
}
const Command join = join_lines_step;
const Command trim = trim_trailing_whitespace_step;

TEST(LineCommands, SelectionLines) {
    DocumentText text{Rope("aa\nbb\ncc\ndd\nee")};
    EXPECT_EQ(selection_lines(text, 4, 12), (LineSpan{1, 3})); // an end at a line start leaves that line out
    EXPECT_EQ(selection_lines(text, 12, 4), (LineSpan{1, 3}));
    EXPECT_EQ(selection_lines(text, 13, 4), (LineSpan{1, 4}));
    EXPECT_EQ(selection_lines(text, 3, 3), (LineSpan{1, 1}));
    EXPECT_EQ(selection_lines(text, 3, 6), (LineSpan{1, 1}));
    EXPECT_EQ(selection_lines(text, 99, 99), (LineSpan{4, 4}));
    EXPECT_EQ(non_blank_lines(DocumentText(Rope("a\n \t\n\nb")), 0, 3), (std::vector<uint64_t>{0, 3}));
}

TEST(LineCommands, IndentAndOutdent) {
    // Both ends move with the text before them. In the first row the anchor has one insertion of
    // four before it, 4 + 4 = 8, and the head has three, 12 + 12 = 24.
    const Case cases[] = {
        {"lines 1 to 3 of a selection ending at a line start", "aa\nbb\ncc\ndd\nee", 4, 12, indent("    "),
         Result{"aa\n    bb\n    cc\n    dd\nee", {8, 24}}},
        {"blank lines get nothing", "a\n  \nb", 0, 6, indent("\t"), Result{"\ta\n  \n\tb", {0, 8}}},
        {"only blank lines: no change", " \n", 0, 2, indent("\t"), Result{" \n", {0, 2}}},
        {"six spaces lose four", "      x", 7, 7, outdent("    "), Result{"  x", {3, 3}}},
        {"then the remaining two", "  x", 3, 3, outdent("    "), Result{"x", {1, 1}}},
        {"then nothing", "x", 1, 1, outdent("    "), std::nullopt},
        {"a leading tab goes alone", "\t\tx", 0, 0, outdent("    "), Result{"\tx", {0, 0}}},
        {"a tab unit takes a tab width of spaces", "      x", 0, 0, outdent("\t", 4), Result{"  x", {0, 0}}},
        {"each line by itself", "    a\n  b\nc\n\tz", 0, 14, outdent("    "), Result{"a\nb\nc\nz", {0, 7}}},
        {"an end in the taken indentation goes to the first non-blank", "      a\n      b", 0, 10,
         outdent("    "), Result{"  a\n  b", {0, 6}}},
        {"the same for a backward selection", "      a\n      b", 10, 0, outdent("    "),
         Result{"  a\n  b", {6, 0}}},
    };
    check(cases);
}

TEST(LineCommands, ToggleLineComment) {
    // The prefix goes in at one shared column, so the relative indentation survives: with
    // indentations of 2 and 4 both lines get it at column 2. The head then moves from 13 to 19,
    // past two prefixes of three chars.
    const Case cases[] = {
        {"python: the smallest indentation of the non-blank lines", "a\n\n  b", 0, 5, comment("# "),
         Result{"# a\n\n#   b", {0, 9}}},
        {"and the exact reverse", "# a\n\n#   b", 0, 9, comment("# "), Result{"a\n\n  b", {0, 5}}},
        {"indented block", "  foo\n    bar", 0, 13, comment("// "), Result{"  // foo\n  //   bar", {0, 19}}},
        {"a bare // uncomments", "  //", 0, 0, comment("// "), Result{"  ", {0, 0}}},
        {"a mix comments every line", "// a\nb", 0, 6, comment("// "), Result{"// // a\n// b", {0, 12}}},
        {"a prefix without a space", "x", 1, 1, comment("--"), Result{"--x", {3, 3}}},
        {"no comment token", "x", 0, 0, comment(std::nullopt), std::nullopt},
        {"no non-blank line", "  \n", 0, 0, comment("# "), std::nullopt},
    };
    check(cases);
}

TEST(LineCommands, DeleteMoveAndCopyLines) {
    // A kept column is cut to the length of its new line: in the first row the caret is at column
    // 2 of "bb", and "c" has one char, so it ends at 2 + 1 = 3. Moves swap the line texts around
    // the breaks, which is why a CR LF stays after the first line.
    const Case cases[] = {
        {"the caret keeps its column on the next line", "a\nbb\nc", 4, 4, delete_lines,
         Result{"a\nc", {3, 3}}},
        {"the last line takes the break before it", "a\nbb", 3, 3, delete_lines, Result{"a", {1, 1}}},
        {"the only line empties the text", "abc", 1, 1, delete_lines, Result{"", {0, 0}}},
        {"an empty text stays", "", 0, 0, delete_lines, std::nullopt},
        {"lines 1 to 3 of a selection", "aa\nbb\ncc\ndd\nee", 4, 12, delete_lines, Result{"aa\nee", {3, 3}}},
        {"down", "a\nb\nc", 0, 0, move(LineDirection::Down), Result{"b\na\nc", {2, 2}}},
        {"up", "a\nb\nc", 4, 4, move(LineDirection::Up), Result{"a\nc\nb", {2, 2}}},
        {"down on the last line", "a\nb", 2, 2, move(LineDirection::Down), std::nullopt},
        {"up on the first line", "a\nb", 0, 1, move(LineDirection::Up), std::nullopt},
        {"breaks stay in place going down", "a\r\nb\nc", 0, 0, move(LineDirection::Down),
         Result{"b\r\na\nc", {3, 3}}},
        {"breaks stay in place going up", "a\nb\r\nc", 5, 5, move(LineDirection::Up),
         Result{"a\nc\r\nb", {2, 2}}},
        {"a block moves whole", "aa\nbb\ncc\ndd", 1, 4, move(LineDirection::Down),
         Result{"cc\naa\nbb\ndd", {4, 7}}},
        {"copy down selects the copy", "a\nb", 2, 3, copy(LineDirection::Down), Result{"a\nb\nb", {4, 5}}},
        {"copy down on a last line without a break", "xy", 1, 1, copy(LineDirection::Down, "\r\n"),
         Result{"xy\r\nxy", {5, 5}}},
        {"copy up stays on the copy above", "a\nb", 1, 1, copy(LineDirection::Up), Result{"a\na\nb", {1, 1}}},
    };
    check(cases);
}

TEST(LineCommands, TransformCase) {
    // An apostrophe or a digit inside a word does not start a new one, while a leading quote or
    // underscore is passed over to reach the first letter.
    EXPECT_EQ(title_case("hello wORLD don't 3d"), "Hello World Don't 3d");
    EXPECT_EQ(title_case("'quoted' élan x2y _a"), "'Quoted' Élan X2y _A");
    // The case mapping can't go char by char: "ß" becomes two letters, which pushes the head from
    // 6 to 7, and a sigma at the end of a word has its own lower case form.
    const Case cases[] = {
        {"upper may lengthen", "straße", 0, 6, change_case(CaseChange::Upper), Result{"STRASSE", {0, 7}}},
        {"backward selections stay backward", "ab cd", 5, 3, change_case(CaseChange::Upper),
         Result{"ab CD", {5, 3}}},
        {"a final sigma", "ΟΔΟΣ", 0, 4, change_case(CaseChange::Lower), Result{"οδος", {0, 4}}},
        {"title", "hello wORLD", 0, 11, change_case(CaseChange::Title), Result{"Hello World", {0, 11}}},
        {"a caret changes its word and stays", "foo bar", 5, 5, change_case(CaseChange::Upper, {4, 7}),
         Result{"foo BAR", {5, 5}}},
        {"a caret on punctuation changes nothing", "a ... b", 3, 3, change_case(CaseChange::Upper, {2, 5}),
         std::nullopt},
        {"already in that case", "ABC", 0, 3, change_case(CaseChange::Upper), std::nullopt},
    };
    check(cases);
}

TEST(LineCommands, SortLines) {
    // A bare caret sorts the whole text, a selection only its lines. Ends stay on their line
    // number, not with their old text: column 2 of "ccc" becomes column 1, because "a" now stands
    // on that line.
    const Case cases[] = {
        {"ascending: lower case first among equals", "b\nB\na\nA", 0, 0, sort(SortOrder::Ascending),
         Result{"a\nA\nb\nB", {0, 0}}},
        {"descending reverses it", "b\nB\na\nA", 0, 0, sort(SortOrder::Descending),
         Result{"B\nb\nA\na", {0, 0}}},
        {"the final empty line stays last", "b\na\n", 0, 0, sort(SortOrder::Ascending),
         Result{"a\nb\n", {0, 0}}},
        {"a prefix sorts first", "ab\na", 0, 0, sort(SortOrder::Ascending), Result{"a\nab", {0, 0}}},
        {"ends keep their line and column", "ccc\na\nbb", 2, 7, sort(SortOrder::Ascending),
         Result{"a\nbb\nccc", {1, 6}}},
        {"a selection ending at a line start leaves that line", "ccc\na\nbb", 2, 6,
         sort(SortOrder::Ascending), Result{"a\nccc\nbb", {1, 6}}},
        {"only the selected lines", "z\nc\nb\na", 2, 7, sort(SortOrder::Ascending),
         Result{"z\na\nb\nc", {2, 7}}},
        {"breaks keep their places", "c\r\nb\na", 0, 0, sort(SortOrder::Ascending),
         Result{"a\r\nb\nc", {0, 0}}},
        {"already sorted", "a\nb", 0, 0, sort(SortOrder::Ascending), std::nullopt},
        {"one line", "b a", 1, 1, sort(SortOrder::Ascending), std::nullopt},
    };
    check(cases);
}

TEST(LineCommands, JoinAndTrim) {
    // Join and trim differ in what they take: join removes Unicode white space such as U+3000
    // around the joint, while trim takes spaces and tabs and leaves U+00A0. Trim also works on the
    // whole text with a bare caret.
    const Case cases[] = {
        {"white space around the joint becomes one space", "foo   \n   bar", 0, 0, join,
         Result{"foo bar", {3, 3}}},
        {"an empty line only goes away", "a\n\nb", 0, 0, join, Result{"a\nb", {1, 1}}},
        {"blank lines vanish from a selection", "foo\n \t\nbar\nx", 1, 9, join, Result{"foo bar\nx", {1, 7}}},
        {"the caret goes to the last joint", "a\nb\nc", 0, 5, join, Result{"a b c", {0, 5}}},
        {"Unicode white space is trimmed", "a\u3000\n\u3000b", 1, 1, join, Result{"a b", {1, 1}}},
        {"the last line", "a\nb", 2, 2, join, std::nullopt},
        {"spaces and tabs end lines", "a  \nb\t\n\u00a0\nc ", 0, 0, trim, Result{"a\nb\n\u00a0\nc", {0, 0}}},
        {"the selection is mapped", "a  \nb  ", 4, 7, trim, Result{"a\nb", {2, 3}}},
        {"nothing to trim", "a\n\u00a0", 0, 0, trim, std::nullopt},
    };
    check(cases);
}

// Every command on random texts (mixed breaks, blanks, comments, non-ASCII)
// and random selections, some past the end: each change removes what stands
// at its offset and the changes revert to the original (run checks both).
TEST(LineCommands, RandomTextsAndSelections) {
    // The fixed seed makes a failing round come up again on the next run.
    std::mt19937 rng(1322);
    // A lone CR can land before an LF and form a CR LF, and the two non-ASCII letters make byte
    // and char offsets differ.
    const char* pieces[] = {"a",  "B",  "  ", "\t",     "\n",     "\n", "\r\n",
                            "\r", "# ", "//", "\u00e9", "\u03a3", " x"};
    const std::vector<Command> commands = {
        indent("  "),
        outdent("    "),
        outdent("\t", 4),
        comment("# "),
        comment("// "),
        delete_lines,
        move(LineDirection::Up),
        move(LineDirection::Down),
        copy(LineDirection::Up),
        copy(LineDirection::Down, "\r\n"),
        change_case(CaseChange::Upper, {0, 3}),
        change_case(CaseChange::Lower),
        change_case(CaseChange::Title),
        sort(SortOrder::Ascending),
        sort(SortOrder::Descending),
        join,
        trim,
    };
    for (int round = 0; round < 400; ++round) {
        std::string text;
        for (size_t n = rng() % 30; n > 0; --n)
            text += pieces[rng() % std::size(pieces)];
        uint64_t len = platform::utf8_char_count(text);
        // Reaches up to two chars past the end, so the clamping checked in run is exercised; an
        // empty text gets offsets 0 to 2.
        uint64_t anchor = rng() % (len + 3), head = rng() % (len + 3);
        const Command& command = commands[rng() % commands.size()];
        std::optional<Result> result = run(text, anchor, head, command);
        if (result) {
            // An end may equal the length, which is the place after the last char.
            EXPECT_LE(result->after.anchor, platform::utf8_char_count(result->text)) << round;
            EXPECT_LE(result->after.head, platform::utf8_char_count(result->text)) << round;
        }
    }
}

TEST(LineCommands, LargeDocumentsReadTheirLines) {
    test::TempDir dir;
    // Char offsets: "a" is at 5, its two trailing spaces at 6 and 7, and "c" at 9.
    test::write_file(dir / "big", "  b\r\na  \nc\n");
    DocumentText text(test::open_large(dir / "big"));
    // A CR before the LF belongs to the break.
    auto moved = test::ok(move_lines_step(text, 0, 0, LineDirection::Down));
    ASSERT_TRUE(moved.has_value());
    ASSERT_EQ(moved->changes.size(), 1u);
    // One change covers both lines. The trailing spaces travel with "a", while the CR LF stays
    // between the lines.
    EXPECT_EQ(moved->changes[0].inserted, "a  \r\n  b");
    auto trimmed = test::ok(trim_trailing_whitespace_step(text, 0, 0));
    ASSERT_TRUE(trimmed.has_value());
    ASSERT_EQ(trimmed->changes.size(), 1u);
    // The only change is on the second line; the CR ending the first is not taken as trailing
    // white space.
    EXPECT_EQ(trimmed->changes[0].offset, 6u);
    auto sorted = test::ok(sort_lines_step(text, 0, 0, SortOrder::Descending));
    ASSERT_TRUE(sorted.has_value());
    // The space sorts before the letters, so "  b" comes last in descending order.
    EXPECT_EQ(sorted->changes[0].inserted, "c\r\na  \n  b");
}

} // namespace
} // namespace zand::editor
