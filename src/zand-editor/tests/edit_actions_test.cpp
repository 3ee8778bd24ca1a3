#include "zand-core/selection_mapping.h"
#include "zand-editor/edit_commands.h"
#include "zand-editor/word_boundaries.h"

#include "edit_fixture.h"
#include "zand-editor/testing/large_text_fixture.h"

#include <random>

using namespace zand::editor;
using namespace zand::editor::test;
using K = EditActionKind;
using Sels = std::vector<Selection>;

namespace {

std::string body(const Document& doc) {
    return doc.text().slice_string(0, doc.text().len_chars());
}

std::string described(const SelectionSet& set) {
    std::string out;
    for (const Selection& s : set.selections)
        out += "(" + std::to_string(s.anchor) + ", " + std::to_string(s.head) + ") ";
    return out + "primary " + std::to_string(set.primary);
}

// What the editor pane does with an edit command and several cursors: each
// selection made primary in turn (the primary one last), its step carrying
// the others as they were and as its changes moved them.
void run_on_every_cursor(Document& doc, const EditAction& action) {
    SelectionSet set = doc.selection_snapshot();
    std::vector<Selection> sels = set.selections;
    std::vector<size_t> order;
    for (size_t i = 0; i < sels.size(); ++i)
        if (i != set.primary) order.push_back(i);
    order.push_back(size_t(set.primary));
    for (size_t idx : order) {
        const Selection was = doc.primary();
        doc.primary_anchor = sels[idx].anchor;
        doc.primary_head = sels[idx].head;
        auto step = compute_edit_changes(doc, action, 4);
        ASSERT_TRUE(step);
        if (!*step) { // the selections stay as the last step left them
            doc.primary_anchor = was.anchor;
            doc.primary_head = was.head;
            continue;
        }
        EditStep& s = **step;
        std::vector<Selection> before, after;
        for (size_t j = 0; j < sels.size(); ++j) {
            if (j == idx) continue;
            before.push_back(sels[j]);
            sels[j] = zand::core::map_range_through_changes(sels[j].anchor, sels[j].head, s.changes);
            after.push_back(sels[j]);
        }
        sels[idx] = s.primary_after;
        s.others_before = before;
        s.others_after = after;
        ASSERT_TRUE(doc.apply_edit(std::move(s)));
    }
}

} // namespace

TEST(WordBoundaries, StartEndAndRange) {
    Document doc = marked_document("foo.bar\n  x  \n\nab, c_d");
    const auto& t = doc.text();
    // Ctrl+Left from the end of foo.bar: before bar, the dot, foo; then the
    // end of the line before.
    EXPECT_EQ(word_start_before(t, 7), 4u);
    EXPECT_EQ(word_start_before(t, 4), 3u);
    EXPECT_EQ(word_start_before(t, 3), 0u);
    EXPECT_EQ(word_start_before(t, 8), 7u);
    EXPECT_EQ(word_start_before(t, 10), 8u); // only spaces back to the line start
    EXPECT_EQ(word_end_after(t, 0), 3u);
    EXPECT_EQ(word_end_after(t, 3), 4u);
    EXPECT_EQ(word_end_after(t, 10), 13u); // a word and the spaces that end its line
    EXPECT_EQ(word_end_after(t, 11), 13u); // spaces that end the line: its end
    EXPECT_EQ(word_end_after(t, 13), 14u); // at the end: the next line
    EXPECT_EQ(word_end_after(t, 99), 22u);

    struct RangeCase {
        uint64_t offset;
        std::pair<uint64_t, uint64_t> range;
    } ranges[] = {
        {0, {0, 3}},    {3, {0, 3}},    // after a word before a non-word: the word
        {4, {4, 7}},    {7, {4, 7}},    // the line's end: the char before
        {8, {8, 10}},   {14, {14, 14}}, // blanks; an empty line
        {17, {15, 17}}, {18, {18, 19}}, // right after a word: the word; a blank after ","
        {19, {19, 22}},
    };
    for (const RangeCase& c : ranges)
        EXPECT_EQ(word_range_at(t, c.offset), c.range) << c.offset;
}

TEST(WordBoundaries, RangeKeepsGraphemeClustersWhole) {
    // Offsets are chars: "cafe" + U+0301 is five, its last cluster two.
    struct Case {
        std::string text;
        uint64_t offset;
        std::pair<uint64_t, uint64_t> range;
    } cases[] = {
        {"cafe\u0301 x", 0, {0, 5}},
        {"cafe\u0301 x", 4, {0, 5}}, // inside the last cluster
        {"cafe\u0301 x", 5, {0, 5}}, // right after the word
        {"cafe\u0301", 5, {0, 5}},   // the line's end
        {"x .\u0301y", 3, {2, 4}},   // a mark on punctuation stays with it
        {"ab\u0301\u0301\ncd", 2, {0, 4}},
        {"\u0301ab", 0, {0, 1}}, // a lone mark is a cluster of its own class
    };
    TempDir dir;
    for (const Case& c : cases) {
        write_file(dir / "f", c.text);
        Document rope = marked_document(c.text + "|");
        Document large = edit_document(DocumentText(open_large(dir / "f")));
        EXPECT_EQ(word_range_at(rope.text(), c.offset), c.range) << c.text << " at " << c.offset;
        EXPECT_EQ(word_range_at(large.text(), c.offset), c.range)
            << c.text << " at " << c.offset << " (large)";
    }
}

TEST(EditActions, HorizontalMoves) {
    struct Case {
        std::string_view before;
        EditAction action;
        std::string_view after;
    } cases[] = {
        {"a^bc|d", EditAction::of(K::MoveLeft), "a|bcd"},
        {"a|bc^d", EditAction::of(K::MoveRight), "abc|d"},
        {"a^bc|d", EditAction::of(K::MoveLeft, 0, ACTION_EXTEND), "a^b|cd"},
        {"ab|c", EditAction::of(K::MoveRight, 0, ACTION_EXTEND), "ab^c|"},
        {"^foo bar|", EditAction::of(K::MoveLeft, ACTION_BY_WORD), "foo |bar"},
        {"foo b|ar", EditAction::of(K::MoveLeft, ACTION_BY_WORD, ACTION_EXTEND), "foo |b^ar"},
        {"x\n|y", EditAction::of(K::MoveLeft, ACTION_BY_WORD), "x|\ny"},
        {"a|e\u0301b", EditAction::of(K::MoveRight), "ae\u0301|b"},
        {"a\r\n|b", EditAction::of(K::MoveLeft), "a|\r\nb"},
        {"|", EditAction::of(K::MoveLeft), "|"},
        {"ab|", EditAction::of(K::MoveRight), "ab|"},
        {"a\nb|c", EditAction::of(K::DocumentStart), "|a\nbc"},
        {"a\nb|c", EditAction::of(K::DocumentStart, ACTION_EXTEND), "|a\nb^c"},
        {"a|\nbc", EditAction::of(K::DocumentEnd), "a\nbc|"},
        {"a|\nbc", EditAction::of(K::SelectAll), "^a\nbc|"},
        {"  ab|c  \nx", EditAction::of(K::LineEnd), "  abc  |\nx"},
        {"  ab|c", EditAction::of(K::LineHome, ACTION_EXTEND), "  |ab^c"},
        {"    \n|", EditAction::of(K::LineHome), "    \n|"},
        {"  |  ", EditAction::of(K::LineHome), "    |"},
    };
    for (const auto& c : cases) {
        Document doc = marked_document(c.before);
        run(doc, c.action);
        EXPECT_EQ(shown(doc), c.after) << c.before;
    }
}

TEST(EditActions, SmartHomeCycles) {
    Document doc = marked_document("x\n    foo|\n");
    for (std::string_view expected : {"x\n    |foo\n", "x\n|    foo\n", "x\n    |foo\n"}) {
        run(doc, EditAction::of(K::LineHome));
        EXPECT_EQ(shown(doc), expected);
    }
}

TEST(EditActions, HomeAndEndOnWrappedRows) {
    Document doc = marked_document(std::string(100, 'x') + "\nz");
    ASSERT_TRUE(doc.refresh_wrap_rows(SoftWrap::On, 40, 4));
    ASSERT_EQ(doc.wrap_breaks(0).breaks, (std::vector<size_t>{40, 80}));
    doc.set_selection(50, 50);
    run(doc, EditAction::of(K::LineEnd));
    EXPECT_EQ(doc.primary_head, 79u);
    run(doc, EditAction::of(K::LineEnd));
    EXPECT_EQ(doc.primary_head, 100u);
    doc.set_selection(50, 50);
    run(doc, EditAction::of(K::LineHome));
    EXPECT_EQ(doc.primary_head, 40u);
    run(doc, EditAction::of(K::LineHome)); // at the row's start: smart home
    EXPECT_EQ(doc.primary_head, 0u);
    doc.set_selection(10, 10); // the first row: plain Home
    EXPECT_EQ(doc.row_home_or_end(RowSide::Home), std::nullopt);
    doc.set_selection(90, 90); // the last row: plain End
    EXPECT_EQ(doc.row_home_or_end(RowSide::End), std::nullopt);
    doc.set_selection(102, 102); // a line that fits
    EXPECT_EQ(doc.row_home_or_end(RowSide::End), std::nullopt);
}

TEST(EditActions, VerticalMovesKeepTheGoalColumn) {
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += i == 40 ? "ab\n" : "line of text\n";
    Document doc = marked_document(text);
    doc.set_selection(5, 5);
    run(doc, EditAction::of(K::PageDown), 30);
    EXPECT_EQ(doc.primary_head, doc.text().line_to_char(30) + 5);
    run(doc, EditAction::of(K::MoveDown));
    run(doc, EditAction::of(K::PageDown), 9); // line 40 is short
    EXPECT_EQ(doc.primary_head, doc.text().line_to_char(40) + 2);
    run(doc, EditAction::of(K::MoveDown));
    run(doc, EditAction::of(K::PageUp), 30);
    EXPECT_EQ(doc.primary_head, doc.text().line_to_char(11) + 5);
    run(doc, EditAction::of(K::MoveUp, ACTION_EXTEND));
    EXPECT_EQ(doc.primary(), (Selection{doc.text().line_to_char(11) + 5, doc.text().line_to_char(10) + 5}));
    EXPECT_EQ(doc.primary_goal_column, 5u);
    run(doc, EditAction::of(K::MoveLeft));
    EXPECT_EQ(doc.primary_goal_column, std::nullopt);
}

TEST(EditActions, MovesLeaveFolds) {
    Document doc = marked_document("a\nb\nc\nd|");
    doc.set_folds({{0, 2, 1, 5}}); // lines 1 and 2 hidden under line 0
    doc.set_selection(2, 2);
    run(doc, EditAction::of(K::MoveLeft)); // from line 1 to line 0's end: visible
    EXPECT_EQ(doc.primary_head, 1u);
    run(doc, EditAction::of(K::MoveRight)); // onto line 1, hidden: past the fold
    EXPECT_EQ(doc.primary_head, 6u);
}

TEST(EditActions, GoToBracket) {
    struct Case {
        std::string_view before, after;
    } cases[] = {
        {"f(|a, b)", "f(a, b|)"},     // just after an opening bracket
        {"f(a, b)|", "f|(a, b)"},     // just after a closing one
        {"f(a|, b)", "f|(a, b)"},     // inside: the enclosing opener
        {"f(|)", "f|()"},             // between an empty pair: the opener
        {"|ab\ncd[x]", "ab\ncd|[x]"}, // else the next bracket
        {"a|b", "a|b"},               // none: nothing moves
        {"{[(|}", "|{[(}"},           // the closer after the caret has its match
        {"{[(|", "{[|("},             // an unmatched opener before
        {"{ ( ] |", "{ ( ] |"},       // a mismatched opener is passed over
    };
    for (const auto& c : cases) {
        Document doc = marked_document(c.before);
        run(doc, EditAction::of(K::GoToBracket));
        EXPECT_EQ(shown(doc), c.after) << c.before;
    }
}

TEST(EditActions, BracketSearchesStopAtTheirBudget) {
    Document doc = marked_document("(" + std::string(100, 'x') + "|");
    EXPECT_EQ(doc.text().enclosing_open_bracket(101, 50), std::nullopt);
    EXPECT_EQ(doc.text().enclosing_open_bracket(101, 101), 0u);
    EXPECT_EQ(doc.text().enclosing_open_bracket(101, 100), std::nullopt);
    EXPECT_EQ(doc.text().line_range_with_break(0), (std::pair<uint64_t, uint64_t>{0, 101}));
}

TEST(EditActions, ExpandAndShrinkSelection) {
    Document doc = marked_document("x = 1\n  f(a, \"b |c\")\nend\n");
    const std::string_view chain[] = {
        "x = 1\n  f(a, \"b ^c|\")\nend\n", "x = 1\n  f(a, \"^b c|\")\nend\n",
        "x = 1\n  f(a, ^\"b c\"|)\nend\n", "x = 1\n  f(^a, \"b c\"|)\nend\n",
        "x = 1\n  f^(a, \"b c\")|\nend\n", "x = 1\n  ^f(a, \"b c\")|\nend\n",
        "x = 1\n^  f(a, \"b c\")|\nend\n", "x = 1\n^  f(a, \"b c\")\n|end\n",
        "^x = 1\n  f(a, \"b c\")\nend\n|",
    };
    for (std::string_view step : chain) {
        run(doc, EditAction::of(K::ExpandSelection));
        EXPECT_EQ(shown(doc), step);
    }
    run(doc, EditAction::of(K::ExpandSelection)); // the whole text: no further
    EXPECT_EQ(doc.expand_stack.size(), 9u);
    for (size_t i = 9; i-- > 1;) {
        run(doc, EditAction::of(K::ShrinkSelection));
        EXPECT_EQ(shown(doc), chain[i - 1]);
    }
    run(doc, EditAction::of(K::ShrinkSelection));
    EXPECT_EQ(shown(doc), "x = 1\n  f(a, \"b |c\")\nend\n");

    // A string that fills its parentheses is selected once.
    Document filled = marked_document("g(\"a|\")");
    run(filled, EditAction::of(K::ExpandSelection));
    run(filled, EditAction::of(K::ExpandSelection));
    EXPECT_EQ(shown(filled), "g(^\"a\"|)");
    run(filled, EditAction::of(K::ExpandSelection));
    EXPECT_EQ(shown(filled), "g^(\"a\")|");

    // Expanding, moving, then shrinking: the stack empties, the caret stays.
    run(doc, EditAction::of(K::ExpandSelection));
    run(doc, EditAction::of(K::MoveRight));
    run(doc, EditAction::of(K::ShrinkSelection));
    EXPECT_TRUE(doc.expand_stack.empty());
    EXPECT_EQ(shown(doc), "x = 1\n  f(a, \"b c|\")\nend\n");
}

TEST(EditActions, UndoAndRedoRestoreSelections) {
    Document doc = marked_document("ab\ncd\n");
    doc.set_selections(Sels{{1, 1}, {4, 4}}, 1);
    run_on_every_cursor(doc, EditAction::with_text(K::InsertText, "x"));
    EXPECT_EQ(body(doc), "axb\ncxd\n");
    const SelectionSet after = doc.selection_snapshot();
    EXPECT_EQ(after, (SelectionSet{{{2, 2}, {6, 6}}, 1}));
    run(doc, EditAction::of(K::Undo));
    run(doc, EditAction::of(K::Undo));
    EXPECT_EQ(body(doc), "ab\ncd\n");
    // The first cursor's step, undone last, made that cursor primary.
    EXPECT_EQ(doc.selection_snapshot(), (SelectionSet{{{1, 1}, {4, 4}}, 0}));
    run(doc, EditAction::of(K::Undo)); // nothing left
    EXPECT_EQ(body(doc), "ab\ncd\n");
    run(doc, EditAction::of(K::Redo));
    run(doc, EditAction::of(K::Redo));
    EXPECT_EQ(body(doc), "axb\ncxd\n");
    EXPECT_EQ(doc.selection_snapshot(), after);
    run(doc, EditAction::of(K::Redo));
    EXPECT_EQ(doc.selection_snapshot(), after);
}

TEST(EditActions, UndoVotesTheLineEndingAgain) {
    Document doc = marked_document("a\nb\n|");
    doc.line_ending = LineEnding::CrLf; // the user's choice, against the text
    run(doc, EditAction::with_text(K::Paste, "1\n2\n3\n"));
    EXPECT_EQ(body(doc), "a\nb\n1\r\n2\r\n3\r\n");
    run(doc, EditAction::of(K::Undo));
    EXPECT_EQ(body(doc), "a\nb\n");
    EXPECT_EQ(doc.line_ending, LineEnding::Lf);
    run(doc, EditAction::of(K::Redo));
    EXPECT_EQ(doc.line_ending, LineEnding::CrLf);
}

TEST(EditActions, UndoKeepsFoldsAndBookmarksInStep) {
    Document doc = marked_document("a\nb\nc\nd\n|");
    doc.bookmarks = {3};
    doc.set_selection(0, 0);
    run(doc, EditAction::with_text(K::Paste, "x\ny\n"));
    EXPECT_EQ(doc.bookmarks, (std::vector<uint64_t>{5}));
    run(doc, EditAction::of(K::Undo));
    EXPECT_EQ(body(doc), "a\nb\nc\nd\n");
    EXPECT_EQ(doc.bookmarks, (std::vector<uint64_t>{3}));
}

TEST(EditActions, ReadOnlyDocumentsAreNotChanged) {
    Document doc = marked_document("ab|");
    run(doc, EditAction::with_text(K::InsertText, "x"));
    doc.read_only = true;
    for (K kind : {K::Undo, K::DeleteBackward, K::Newline}) {
        run(doc, EditAction::of(kind));
        EXPECT_EQ(body(doc), "abx");
    }
    run(doc, EditAction::of(K::MoveLeft)); // moves still move
    EXPECT_EQ(shown(doc), "ab|x");
}

// Random actions on random documents with several cursors: after every
// action that records a step, undo then redo gives back the same text and
// selections, and at the end undoing everything gives the first text.
TEST(EditActions, RandomUndoRedoRoundTrips) {
    std::mt19937 rng(13);
    const std::string_view pieces[] = {"a", "b",  " ",    "(",  ")", "{",    "}",   "\"",
                                       "'", "\n", "\r\n", "\t", "é", "    ", "x_1", "."};
    const K kinds[] = {K::MoveLeft,
                       K::MoveRight,
                       K::MoveUp,
                       K::MoveDown,
                       K::LineHome,
                       K::LineEnd,
                       K::InsertText,
                       K::InsertText,
                       K::InsertText,
                       K::Paste,
                       K::PasteLines,
                       K::Newline,
                       K::DeleteBackward,
                       K::DeleteForward,
                       K::DeleteToLineStart,
                       K::Tab,
                       K::GoToBracket,
                       K::ExpandSelection,
                       K::ShrinkSelection,
                       K::Undo,
                       K::Redo,
                       K::SelectAll,
                       K::IndentLines,
                       K::OutdentLines,
                       K::ToggleLineComment,
                       K::DeleteLines,
                       K::MoveLines,
                       K::CopyLines,
                       K::TransformCase,
                       K::SortLines,
                       K::JoinLines,
                       K::TrimTrailingWhitespace};
    auto random_text = [&](int max_pieces) {
        std::string s;
        int n = int(rng() % uint32_t(max_pieces + 1));
        for (int i = 0; i < n; ++i)
            s += pieces[rng() % std::size(pieces)];
        return s;
    };
    for (int round = 0; round < 200; ++round) {
        const std::string first = random_text(30);
        Document doc = marked_document(first, round % 2 ? "a.py" : "a.c",
                                       round % 3 ? Indentation::spaces(1 + round % 8) : Indentation::tabs());
        const uint64_t len = doc.text().len_chars();
        Sels cursors;
        for (int i = 0, n = 1 + int(rng() % 3); i < n; ++i) {
            uint64_t a = len ? rng() % (len + 1) : 0;
            uint64_t h = rng() % 3 == 0 && len ? rng() % (len + 1) : a;
            cursors.push_back({a, h});
        }
        doc.set_selections(cursors, rng() % cursors.size());
        for (int step = 0; step < 80; ++step) {
            EditAction action =
                EditAction::of(kinds[rng() % std::size(kinds)], uint8_t(rng() % 2), uint8_t(rng() % 2));
            if (action.kind == K::InsertText || action.kind == K::Paste || action.kind == K::PasteLines)
                action.text = action.kind == K::InsertText && rng() % 2 ? std::string(pieces[rng() % 9])
                                                                        : random_text(4);
            const uint64_t version = doc.version();
            const K kind = action.kind;
            if (action.kind >= K::InsertText && action.kind <= K::TrimTrailingWhitespace)
                run_on_every_cursor(doc, action);
            else
                run(doc, std::move(action));
            // After an undo, a second undo and a redo come back to the step
            // before it, whose selections may differ from where that undo put them.
            if (kind == K::Undo || doc.version() == version || doc.history().undo_steps().empty()) continue;
            const std::string text = body(doc);
            const SelectionSet sels = doc.selection_snapshot();
            run(doc, EditAction::of(K::Undo));
            run(doc, EditAction::of(K::Redo));
            ASSERT_EQ(body(doc), text) << "round " << round << " step " << step << " kind " << int(kind);
            ASSERT_EQ(described(doc.selection_snapshot()), described(sels))
                << "round " << round << " step " << step << " kind " << int(kind);
        }
        while (!doc.history().undo_steps().empty())
            run(doc, EditAction::of(K::Undo));
        EXPECT_EQ(body(doc), first) << "round " << round;
    }
}

// Large documents read through their own line reads: every action gives what
// it gives on a rope of the same text.
// GCC 12 under TSan takes the large text's inactive rope for uninitialized when it is destroyed.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
TEST(EditActions, LargeDocumentsActAsRopes) {
    TempDir dir;
    const std::string text = "ab(c, \"d e\")\n    x = 1\nfoo.bar  \n\n\t{ [y] }\n";
    write_file(dir / "big", text);
    const EditAction actions[] = {
        EditAction::of(K::MoveLeft, ACTION_BY_WORD),
        EditAction::of(K::MoveRight, ACTION_BY_WORD),
        EditAction::of(K::LineHome),
        EditAction::of(K::LineEnd),
        EditAction::of(K::GoToBracket),
        EditAction::of(K::ExpandSelection),
        EditAction::with_text(K::InsertText, "("),
        EditAction::with_text(K::InsertText, "\""),
        EditAction::of(K::Newline),
        EditAction::of(K::DeleteBackward),
        EditAction::of(K::DeleteForward, ACTION_BY_WORD),
        EditAction::of(K::Tab),
        EditAction::with_text(K::Paste, "  a\n    b"),
    };
    for (uint64_t at = 0; at <= zand::platform::utf8_char_count(text); at += 3) {
        for (const EditAction& action : actions) {
            Document rope = marked_document(text);
            Document large = edit_document(DocumentText(open_large(dir / "big")));
            for (Document* doc : {&rope, &large}) {
                doc->set_selection(at, at);
                run(*doc, action);
                run(*doc, EditAction::of(K::ExpandSelection));
            }
            EXPECT_EQ(shown(large), shown(rope)) << at << " kind " << int(action.kind);
        }
    }
    write_file(dir / "crlf", "a\r\nb");
    Document crlf = edit_document(DocumentText(open_large(dir / "crlf")));
    EXPECT_EQ(crlf.text().char_at(1), U'\n'); // inside the break
    EXPECT_EQ(crlf.text().char_at(3), U'b');
    EXPECT_EQ(crlf.text().char_at(4), std::nullopt);
}
#pragma GCC diagnostic pop
