// What the editor area prepares for the line painter: the bracket pair at
// the caret, the active indent block and the occurrence word.

#include "zand-app/editor/paint/decorations.h"
#include "zand-editor/document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;

namespace {

// Anchor and head are set to the same offset, so the document has a bare caret and no selected
// text. The indent tests leave the caret at 0, because they pass the caret line separately.
editor::Document doc_of(const std::string& text, uint64_t caret = 0) {
    editor::Document doc = editor::Document::new_document(1, platform::Rope(text));
    doc.primary_anchor = doc.primary_head = caret;
    return doc;
}

std::vector<editor::LineRun> all_lines(const editor::Document& doc) {
    return {{0, doc.text().len_lines()}};
}

} // namespace

TEST(BracketPair, CharBeforeTheCaretFirstAndOnlyItsKind) {
    // The opener is at 0 and the 19,999 letters fill 1 to 19,999, so the closer lands on 20,000,
    // the last distance still searched. One more letter moves it to 20,001 and the answer becomes
    // empty.
    const std::string far_partner = "(" + std::string(19999, 'x') + ")";
    const std::string too_far = "(" + std::string(20000, 'x') + ")";
    struct Case {
        const char* name;
        std::string text;
        uint64_t caret;
        std::optional<BracketPair> pair;
    };
    // Offsets count from 0 and name the two brackets, opener first. In "[(]" the caret at 1
    // follows "[", and the stray "(" is passed over because only square brackets are counted. In
    // "((x)" the inner opener uses up the only closer, which leaves the one at 0 without a
    // partner.
    const Case cases[] = {
        // Between ")" and "(": the closer before the caret wins.
        {"closer before the caret", "f()(x)", 3, BracketPair{1, 2}},
        {"opener before the caret", "f()(x)", 2, BracketPair{1, 2}},
        {"opener at the caret", "(x)", 0, BracketPair{0, 2}},
        {"round bracket inside square ones", "[(]", 1, BracketPair{0, 2}},
        {"across lines", "{\n  a(b)\n}", 1, BracketPair{0, 9}},
        {"partner 20,000 chars on", far_partner, 1, BracketPair{0, 20000}},
        {"partner 20,001 chars on", too_far, 1, std::nullopt},
        {"no bracket at the caret", "a (b)", 1, std::nullopt},
        {"unmatched", "((x)", 0, std::nullopt},
    };
    for (const Case& c : cases) {
        editor::Document doc = doc_of(c.text, c.caret);
        BracketPairCache cache;
        EXPECT_EQ(bracket_pair_at_caret(cache, doc), c.pair) << c.name;
        // Finding nothing is stored as an answer of its own, NoPair.
        EXPECT_EQ(cache.state, c.pair ? BracketPairCache::State::Found : BracketPairCache::State::NoPair)
            << c.name;
    }
}

TEST(BracketPair, CacheAnswersOnlyForItsDocumentVersionAndCaret) {
    editor::Document doc = doc_of("(a) (b)", 1);
    BracketPairCache cache;
    ASSERT_EQ(bracket_pair_at_caret(cache, doc), (BracketPair{0, 2}));
    // A planted answer under the same key is what the next frame gets.
    cache.pair = {4, 6};
    EXPECT_EQ(bracket_pair_at_caret(cache, doc), (BracketPair{4, 6}));
    // The wrong pair for the new caret goes back in first, so {4, 6} below can only come from a
    // fresh search: caret 5 follows the "(" at 4.
    cache.pair = {0, 2};
    doc.primary_anchor = doc.primary_head = 5;
    EXPECT_EQ(bracket_pair_at_caret(cache, doc), (BracketPair{4, 6}));
    EXPECT_EQ(cache.caret, 5u);
    // Only the version differs now. The pair is emptied so that a stale hit would show.
    cache.version += 1;
    cache.pair = {};
    EXPECT_EQ(bracket_pair_at_caret(cache, doc), (BracketPair{4, 6}));
    // Here the document is the part of the key that differs, and a wrongly reused NoPair would
    // return no pair at all.
    cache.document = 99;
    cache.state = BracketPairCache::State::NoPair;
    EXPECT_EQ(bracket_pair_at_caret(cache, doc), (BracketPair{4, 6}));
}

TEST(ActiveIndentBlock, BlockAroundAndBelowTheCaret) {
    // A header, a statement, a blank line, a statement, then a trailing
    // blank line that the block leaves out.
    const std::string function = "def f():\n    a = 1\n\n    b = 2\n\n";
    struct Case {
        const char* name;
        std::string text;
        uint64_t caret_line;
        std::optional<ActiveGuide> block;
    };
    // A block reads as guide column, first line, line after the last. The guide sits at the
    // largest multiple of the unit below the block's indent: 4 gives 0, 8 gives 4, and 6 gives 4.
    // A caret line followed by a deeper one stands for the block it opens; otherwise the block is
    // the one it lies in.
    const Case cases[] = {
        {"caret on a statement", function, 1, ActiveGuide{0, 1, 4}},
        {"caret on the header", function, 0, ActiveGuide{0, 1, 4}},
        {"caret on the blank line inside", function, 2, ActiveGuide{0, 1, 4}},
        {"header followed by the same indent", "class A:\n    def f():\n    def g():\n", 1,
         ActiveGuide{0, 1, 3}},
        {"same indent at the top level", "a = 1\nb = 2\n", 0, std::nullopt},
        {"nested: guide one unit in", "if a:\n    if b:\n        c\n    d\n", 1, ActiveGuide{4, 2, 3}},
        {"tabs measure at the tab width", "\tif x:\n\t\ty\n\t\tz\n", 0, ActiveGuide{4, 1, 3}},
        {"indent not on a unit", "x:\n      y\n      z\n", 1, ActiveGuide{4, 1, 3}},
    };
    for (const Case& c : cases) {
        editor::Document doc = doc_of(c.text);
        // The last two arguments are the indent unit and then the tab width.
        EXPECT_EQ(active_indent_block(doc.text(), all_lines(doc), c.caret_line, 4, 4), c.block) << c.name;
    }
}

TEST(ActiveIndentBlock, OnlyVisibleLinesCount) {
    editor::Document doc = doc_of("def f():\n    a\n    b\n    c\n    d\n");
    // Lines 2 and 3 shown: the block stops at the first visible line.
    const std::vector<editor::LineRun> middle{{2, 4}};
    EXPECT_EQ(active_indent_block(doc.text(), middle, 2, 4, 4), (ActiveGuide{0, 2, 4}));
    // The caret line not shown, or no unit: nothing.
    EXPECT_EQ(active_indent_block(doc.text(), middle, 1, 4, 4), std::nullopt);
    EXPECT_EQ(active_indent_block(doc.text(), all_lines(doc), 1, 0, 4), std::nullopt);
    // A fold between two runs: the hidden lines are not looked at.
    const std::vector<editor::LineRun> folded{{0, 2}, {4, 6}};
    EXPECT_EQ(active_indent_block(doc.text(), folded, 4, 4, 4), (ActiveGuide{0, 1, 5}));
}

TEST(OccurrenceWord, NeedsTwoWholeWordsAmongTheVisibleLines) {
    struct Case {
        const char* name;
        std::string text;
        uint64_t caret;
        std::vector<editor::LineRun> visible;
        bool find_shown;
        bool marked;
    };
    // The caret only has to touch one of the two words. In "ab_c ab" it is in the second "ab", and
    // the underscore makes the first one part of a longer word, so the count stays at one.
    const Case cases[] = {
        {"seen once", "alpha beta\ngamma\n", 1, {{0, 3}}, false, false},
        {"seen twice on two lines", "alpha beta\nalpha\n", 1, {{0, 3}}, false, true},
        {"second only as part of a word", "ab_c ab\n", 6, {{0, 2}}, false, false},
        {"twice beside an operator", "ab+ab\n", 1, {{0, 2}}, false, true},
        {"second on a line not shown", "alpha\nbeta\nalpha\n", 1, {{0, 2}}, false, false},
        {"second after a fold", "alpha\nbeta\nalpha\n", 1, {{0, 1}, {2, 3}}, false, true},
        {"find bar shows its matches", "alpha beta\nalpha\n", 1, {{0, 3}}, true, false},
    };
    for (const Case& c : cases) {
        editor::Document doc = doc_of(c.text, c.caret);
        std::optional<editor::CaretWord> word = occurrence_word(doc, c.visible, c.find_shown);
        EXPECT_EQ(word.has_value(), c.marked) << c.name;
        WordHighlight highlight = word_highlight_of(word);
        EXPECT_EQ(highlight.mode, c.marked ? WordHighlightMode::All : WordHighlightMode::None) << c.name;
    }
    // The caret is inside the word, and the needle is still the whole word.
    editor::Document doc = doc_of("alpha beta\nalpha\n", 2);
    EXPECT_EQ(word_highlight_of(occurrence_word(doc, all_lines(doc), false)).needle, U"alpha");
}
