// The math parser runs on the main thread at every layout pass over text a
// user or a downloaded file wrote: its trees stay shallow and its work a
// fixed multiple of the input, whatever the input.

#include "zand-preview/math/math_parser.h"

#include "generated_text.h"
#include "math_test_util.h"
#include "zand-platform/testing/stack_runner.h"

#include <gtest/gtest.h>

#include <random>

using namespace zand::preview;
using zand::preview::test::repeat;
using zand::test_support::run_with_stack;
using zand::test_support::MAIN_THREAD_STACK;
using zand::preview::test::show;
using zand::preview::test::tree_height;

namespace {

// Work allowed per input byte: every character is read, copied or skipped a
// few times, and makes at most a few nodes.
constexpr size_t COST_PER_BYTE = 8;
constexpr size_t COST_FLOOR = 64;

} // namespace

// Three list rules wrap the last node without a nested parse; repeated, they
// would build a tree as deep as the input is long, and the layout's
// recursion would overflow the main thread's stack.
TEST(TexLimits, RepeatedWrapsStayShallow) {
    struct Case {
        std::string source;
        const char* prefix; // how the tree starts, unchanged by the limit
    } cases[] = {
        {"x" + repeat("^a", 100000), "(Group (Scripts (Atom \"x\" Italic Ord) (Group (Group"},
        {"x'" + repeat(" '", 100000), "(Group (Group (Group"},
        {"x" + repeat("'^a", 100000), "(Group (Scripts (Group (Scripts (Group"},
    };
    for (const Case& c : cases) {
        run_with_stack(MAIN_THREAD_STACK, [&c] {
            ParseCost cost;
            MathNode root = parse_tex_math(c.source, cost);
            // Checked first: printing a deep tree would overflow the stack itself.
            ASSERT_LE(tree_height(root), MAX_MATH_DEPTH + 2) << c.source.substr(0, 8);
            EXPECT_EQ(root.height(), tree_height(root));
            EXPECT_LE(cost.total(), COST_PER_BYTE * c.source.size());
            // The wraps within the limit are made; the rest of the source is one Raw.
            std::string tree = show(root);
            EXPECT_TRUE(tree.starts_with(c.prefix)) << tree.substr(0, 80);
            auto& nodes = root.as<MathNode::Group>().nodes;
            ASSERT_EQ(nodes.size(), 2u);
            EXPECT_EQ(nodes[1].kind(), MathNode::Kind::Raw);
            EXPECT_GT(nodes[1].as<MathNode::Raw>().text.size(), c.source.size() / 2);
        });
    }
}

// The same pieces repeated whole (x^ax^a...) make a long flat list.
TEST(TexLimits, RepeatedTermsStayFlat) {
    for (std::string_view piece : {"x^a", "x'^a", "x' '"}) {
        std::string source = repeat(piece, 20000);
        ParseCost cost;
        MathNode root = parse_tex_math(source, cost);
        EXPECT_EQ(root.as<MathNode::Group>().nodes.size(), 20000u) << piece;
        EXPECT_LE(tree_height(root), 5u) << piece;
        EXPECT_LE(cost.total(), COST_PER_BYTE * source.size()) << piece;
    }
}

TEST(TexLimits, FreeingADeepTreeDoesNotRecurse) {
    run_with_stack(MAIN_THREAD_STACK, [] {
        MathNode node(MathNode::Atom{"x", MathStyle::Italic, AtomClass::Ord});
        for (int i = 0; i < 200'000; ++i) {
            MathList nodes;
            nodes.push_back(std::move(node));
            if (i % 2) nodes.push_back(MathNode(MathNode::Raw{"y"}));
            node = MathNode(MathNode::Accent{std::make_unique<MathNode>(MathNode::Group{std::move(nodes)}),
                                             AccentKind::Bar});
        }
        EXPECT_EQ(node.height(), 400'001u);
        // Replacing the root frees the old tree; so does leaving the scope.
        MathNode other(MathNode::Group{});
        other = std::move(node);
        node = MathNode(MathNode::Raw{"z"});
    });
}

TEST(TexLimits, NestingInputsCostLinearWork) {
    const size_t megabyte = 1 << 20;
    for (std::string_view piece : {"{", "\\left(", "\\sqrt[", "\\color{red}", "\\begin{matrix}", "\\frac{",
                                   "\\not{", "\\mathbf{a", "x^{", "\\left(\\color{red}a&\\\\"}) {
        std::string source = repeat(piece, megabyte / piece.size());
        run_with_stack(MAIN_THREAD_STACK, [&] {
            ParseCost cost;
            MathNode root = parse_tex_math(source, cost);
            EXPECT_LE(cost.total(), COST_PER_BYTE * source.size()) << piece;
            EXPECT_LE(tree_height(root), 3 * MAX_MATH_DEPTH) << piece;
        });
    }
}

// Each font command applies to the atoms under it; nested in one another's
// arguments they must not walk the levels below them again, level by level,
// nor map a long text once per level.
TEST(TexLimits, NestedFontCommandsCostLinearWork) {
    std::vector<std::string> sources;
    for (std::string_view piece : {"\\mathbb{x", "\\mathbf{x", "\\mathrm{\\mathcal{x"})
        for (size_t count : {99, 800})
            sources.push_back(repeat(piece, count));
    sources.push_back(repeat("\\mathbb{", 99) + "\\text{" + repeat("x", 6000));
    sources.push_back(repeat("\\mathbf{\\mathfrak{", 49) + "\\text{" + repeat("x", 6000));
    for (const std::string& source : sources) {
        ParseCost cost;
        MathNode root = parse_tex_math(source, cost);
        EXPECT_LE(cost.total(), COST_PER_BYTE * source.size())
            << source.substr(0, 24) << " (" << source.size() << " bytes)";
    }
}

// Random formulas from the vocabulary and random bytes: never a crash (the
// sanitizers watch), never a deep tree, never more than linear work.
TEST(TexLimits, RandomSourcesStayBounded) {
    const std::vector<std::string> tokens = {
        "x",
        "2",
        " ",
        "{",
        "}",
        "[",
        "]",
        "^",
        "_",
        "'",
        "&",
        "\\\\",
        "\\\\[",
        "\\",
        "~",
        "-",
        "*",
        "(",
        ")",
        "\\frac",
        "\\sqrt",
        "\\left",
        "\\right",
        "\\left(",
        "\\right)",
        "\\left.",
        "\\big",
        "\\Biggl",
        "\\middle",
        "\\color{red}",
        "\\color",
        "\\textcolor{blue}",
        "\\displaystyle",
        "\\textstyle",
        "\\limits",
        "\\nolimits",
        "\\sum",
        "\\int",
        "\\lim",
        "\\alpha",
        "\\not",
        "\\not=",
        "\\mathbb",
        "\\mathcal",
        "\\mathfrak",
        "\\mathbf",
        "\\boldsymbol",
        "\\text{",
        "\\textbf",
        "\\operatorname*",
        "\\tag",
        "\\tag*",
        "\\kern",
        "\\begin{pmatrix}",
        "\\begin{array}{lc}",
        "\\begin{align*}",
        "\\end{pmatrix}",
        "\\end",
        "\\begin",
        "\\overset",
        "\\underset",
        "\\hat",
        "\\boxed",
        "\\phantom",
        "\\vphantom",
        "\\,",
        "\\!",
        "\\quad",
        "\\unknown",
        "%",
        "\xff",
        "\xe2\x80",
        "α",
        "\u3000",
    };
    std::mt19937 rng(31);
    for (int round = 0; round < 3000; ++round) {
        std::string source = test::random_text(rng, tokens, 200, 10);
        ParseCost cost;
        MathNode root = parse_tex_math(source, cost);
        ASSERT_LE(cost.total(), COST_PER_BYTE * source.size() + COST_FLOOR) << source;
        ASSERT_LE(tree_height(root), 3 * MAX_MATH_DEPTH) << source;
        ASSERT_EQ(root.height(), tree_height(root)) << source;
    }
}
