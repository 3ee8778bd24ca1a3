/*
 * Pins down the tree that parse_tex_math builds for small formulas, from plain characters to
 * broken input. In the tables each source is parsed, printed by show() and compared with a string
 * put together by it(), up() and group(). A formula that comes to one node is that node itself,
 * and several nodes stand in a Group. Broken input still gives a tree, with Raw nodes for what is
 * not understood and empty Groups for absent arguments. The last test walks the nodes directly,
 * because it counts levels.
 */
#include "zand-preview/math/math_parser.h"

#include "math_test_util.h"

#include <gtest/gtest.h>

using namespace zand::preview;
using namespace zand::preview::test;

// A script takes one character unless braces group more, so x^12 leaves the 2 outside. A second
// script of the same sort joins the first in a Group: x_a_b^c has the subscript (Group a b) and
// the superscript c. An empty Group marks a script or base that was called for but not written,
// while - marks one that was not called for.
TEST(TexParser, AtomsGroupsAndScripts) {
    expect_trees({
        {"", "(Group)"},
        {"x", it("x")},
        {"2", up("2")},
        // Only the implicit top-level list is unwrapped, never a written group.
        {"{x}", group({it("x")})},
        {"a^b_c", "(Scripts " + it("a") + " " + it("b") + " " + it("c") + ")"},
        {"x^a^b", "(Scripts " + it("x") + " " + group({it("a"), it("b")}) + " -)"},
        {"x_a_b^c", "(Scripts " + it("x") + " " + it("c") + " " + group({it("a"), it("b")}) + ")"},
        {"^2", "(Scripts (Group) " + up("2") + " -)"},
        {"x_", "(Scripts " + it("x") + " - (Group))"},
        {"x^12", group({"(Scripts " + it("x") + " " + up("1") + " -)", up("2")})},
        {"x^{12}", "(Scripts " + it("x") + " " + group({up("1"), up("2")}) + " -)"},
        {"f''", group({it("f"), up("′′")})},
        {"'", group({"(Group)", up("′")})},
        {"f'^2", "(Scripts " + group({it("f"), up("′")}) + " " + up("2") + " -)"},
        {"x^2'", group({"(Scripts " + it("x") + " " + up("2") + " -)", up("′")})},
        // Unclosed braces close at the end of the input.
        {"{a{b", group({it("a"), group({it("b")})})},
    });
}

// The hyphen and the asterisk are replaced by the mathematical minus and asterisk signs, so the
// expected text differs from the source. White space, U+3000 included, only separates and leaves
// no node.
TEST(TexParser, PlainCharacters) {
    expect_trees({
        {"(", up("(", "Open")},
        {"]", up("]", "Close")},
        {";", up(";", "Punct")},
        {"=", up("=", "Rel")},
        {"+", up("+", "Bin")},
        {"-", up("−", "Bin")},
        {"*", up("∗", "Bin")},
        {"~", up(" ")},
        {"é", up("é")},
        // Stray closers and the ampersand outside cells are ordinary; % starts no comment.
        {"}", up("}")},
        {"%", up("%")},
        {"{&}", group({up("&")})},
        {"a  \t\u3000b", group({it("a"), it("b")})},
    });
}

TEST(TexParser, RowsAndCells) {
    // Begins with a space and ends with the environment's closing parenthesis, since it is
    // appended right after the word display. Each cell is a Group even when it holds a single
    // atom.
    std::string cells = " [" + group({it("a")}) + " " + group({it("b")}) + "] [" + group({it("c")}) + " " +
                        group({it("d")}) + "])";
    // A row break or an ampersand outside braces turns the whole formula into one Environment,
    // with columns "rl" for two cells in a row and "c" for one. The bracket after a row break is a
    // length only when it follows directly; after a space it is ordinary text.
    expect_trees({
        {"a & b \\\\ c & d", "(Environment \"rl\" \"\" \"\" aligned display" + cells},
        {"a \\\\ b", "(Environment \"c\" \"\" \"\" aligned display [" + group({it("a")}) + "] [" +
                         group({it("b")}) + "])"},
        // A trailing row break adds no row; a length after one is skipped.
        {"a \\\\ b \\\\", "(Environment \"c\" \"\" \"\" aligned display [" + group({it("a")}) + "] [" +
                              group({it("b")}) + "])"},
        {"a \\\\[2pt] b", "(Environment \"c\" \"\" \"\" aligned display [" + group({it("a")}) + "] [" +
                              group({it("b")}) + "])"},
        {"a \\\\ [b]", "(Environment \"c\" \"\" \"\" aligned display [" + group({it("a")}) + "] [" +
                           group({up("[", "Open"), it("b"), up("]", "Close")}) + "])"},
        // Inside braces a row break is unknown.
        {"{a \\\\ b}", group({it("a"), R"((Raw "\\"))", it("b")})},
        // A stray \end ends the formula.
        {"a \\end{x} b", it("a")},
        {"{a \\end{x} b}", group({it("a"), "(Group)", it("b")})},
    });
}

TEST(TexParser, LeftAndRight) {
    // An empty string stands both for the delimiter written as a dot and for a \right that did not
    // come before the end of the input. A stray \right becomes Raw, and the delimiter after it is
    // read as a plain atom.
    expect_trees({
        {"\\left( x", "(Fenced \"(\" \"\" " + group({it("x")}) + ")"},
        {"\\left. x \\right)", "(Fenced \"\" \")\" " + group({it("x")}) + ")"},
        {"\\left\\{ x \\right\\rangle", "(Fenced \"{\" \"⟩\" " + group({it("x")}) + ")"},
        {"\\left( \\left[ x \\right] y \\right)",
         "(Fenced \"(\" \")\" " + group({"(Fenced \"[\" \"]\" " + group({it("x")}) + ")", it("y")}) + ")"},
        {"\\right)", group({R"((Raw "\right"))", up(")", "Close")})},
        // A \right inside braces in a \left body is not the closing one.
        {"\\left( {\\right)} x",
         "(Fenced \"(\" \"\" " + group({group({R"((Raw "\right"))", up(")", "Close")}), it("x")}) + ")"},
    });
}

TEST(TexParser, SequencesThatActOnTheList) {
    // A colour or style takes in the rest of the list it stands in, up to the closing brace, the
    // cell's end or \right; a colour followed directly by a braced group takes that group alone.
    // \limits and \nolimits alter the operator before them and leave no node, so after x they
    // vanish.
    expect_trees({
        {"{\\color{red} a b} c",
         group({group({"(Colored \"red\" " + group({it("a"), it("b")}) + ")"}), it("c")})},
        {"\\color{red}{a} b", group({"(Colored \"red\" " + group({it("a")}) + ")", it("b")})},
        // The colour covers the rest of its cell only.
        {"\\color{red} a & b", "(Environment \"rl\" \"\" \"\" aligned display [" +
                                   group({"(Colored \"red\" " + group({it("a")}) + ")"}) + " " +
                                   group({it("b")}) + "])"},
        {"{\\displaystyle a} b", group({group({"(StyleChange display " + group({it("a")}) + ")"}), it("b")})},
        {"\\scriptstyle a", "(StyleChange text " + group({it("a")}) + ")"},
        {"\\left( \\textstyle a \\right)",
         "(Fenced \"(\" \")\" " + group({"(StyleChange text " + group({it("a")}) + ")"}) + ")"},
        {"x\\limits", it("x")},
        {"\\sum\\nolimits", "(Operator \"∑\" large Side)"},
        {"\\lim\\limits", "(Operator \"lim\" named Always)"},
        // In an argument these are ordinary (unknown) names.
        {"x^\\limits", "(Scripts " + it("x") + R"( (Raw "\limits") -))"},
    });
}

TEST(TexParser, MalformedInput) {
    // Quotes and backslashes are printed unescaped, so a lone backslash shows as one backslash
    // between quotes; the raw string literals keep that legible.
    expect_trees({
        {"\\", R"((Raw "\"))"},
        {"a\\", group({it("a"), R"((Raw "\"))"})},
        {"\\alpha*", R"((Raw "\alpha*"))"},
        {"\\foo", R"((Raw "\foo"))"},
        {"\\frac", "(Fraction (Group) (Group) Inherit bar)"},
        {"\\sqrt[3", "(Radical (Group) " + group({up("3")}) + ")"},
        {"\\text{ab", "(Atom \"ab\" Sans Ord)"},
        {"\\text", "(Atom \"\" Sans Ord)"},
        {"\xff", up("\uFFFD")},
    });
}

TEST(TexParser, NestingLimitSwallowsTheRest) {
    // Of the 150 braces, the first 99 make Groups, the 100th makes none, and the other 50 end up
    // in the Raw text together with x and the closing brace, which no longer closes anything.
    std::string source(150, '{');
    source += "x}";
    MathNode root = parse_tex_math(source);
    const MathNode* node = &root;
    size_t groups = 0;
    while (auto* g = node->get_if<MathNode::Group>()) {
        ++groups;
        // Has to stop the test on failure, because the next line reads the first child.
        ASSERT_EQ(g->nodes.size(), 1u);
        node = &g->nodes[0];
    }
    EXPECT_EQ(groups, 99u);
    // The source after the 100th brace.
    EXPECT_EQ(show(*node), "(Raw \"" + std::string(50, '{') + "x}\")");
}
