/*
 * Turns a parsed formula into one line of text and builds the same text by hand, so that a test
 * can compare trees as strings. show() visits a node, prints its fields and recurses into its
 * children; it(), up() and group() write the same format, so a change of spacing or field order in
 * one has to be made in the other. expect_trees() joins the two halves. show() recurses as deep as
 * the tree goes, while tree_height() does not, so a tree that may be very deep should be measured
 * before it is printed.
 */
#pragma once
// A readable form of MathNode trees for table tests, expected trees in that
// form, and tree measures that do not trust the node's own bookkeeping.

#include "zand-preview/math/math_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zand::preview::test {

// The enum's value is the index into the table, here and in the overloads below: the names have to
// stay in the order of the enumerators, and a new enumerator needs its entry, as nothing checks
// the bounds.
inline const char* name(MathStyle s) {
    constexpr const char* names[] = {"Italic", "Upright", "Bold", "BoldItalic", "Monospace", "Sans"};
    return names[size_t(s)];
}
inline const char* name(AtomClass c) {
    constexpr const char* names[] = {"Ord", "Op", "Bin", "Rel", "Open", "Close", "Punct"};
    return names[size_t(c)];
}
inline const char* name(LimitsMode m) {
    constexpr const char* names[] = {"Side", "Always", "DisplayOnly"};
    return names[size_t(m)];
}
inline const char* name(FractionSize s) {
    constexpr const char* names[] = {"TextSize", "DisplaySize", "Inherit"};
    return names[size_t(s)];
}
inline const char* name(AccentKind k) {
    constexpr const char* names[] = {"Hat",       "Check",      "Tilde",     "Bar",
                                     "Underline", "RightArrow", "LeftArrow", "Dot",
                                     "DoubleDot", "OverBrace",  "UnderBrace"};
    return names[size_t(k)];
}

// S-expressions: (Atom "x" Italic Ord), (Group ...), (Scripts base sup sub)
// with - for an absent child, and so on.
inline std::string show(const MathNode& node);

// Tells an absent child from an empty one: the source x_ prints - for the superscript and (Group)
// for the subscript. This overload and the one for nodes call each other, hence the declaration
// above.
inline std::string show(const MathBox& child) {
    return child ? show(*child) : "-";
}

// Escapes nothing, so expected strings hold the text's own quotes and backslashes as they are.
inline std::string quoted(const std::string& s) {
    return "\"" + s + "\"";
}

inline std::string show(const MathNode& node) {
    using N = MathNode;
    // The visitor gets the concrete node type, and the branch is picked at compile time, so each
    // one may use fields that only its own type has. Reference and const are stripped first, or no
    // comparison would match.
    return node.visit([](const auto& v) -> std::string {
        using V = std::remove_cvref_t<decltype(v)>;
        if constexpr (std::is_same_v<V, N::Atom>) {
            return "(Atom " + quoted(v.text) + " " + name(v.style) + " " + name(v.atom_class) + ")";
        } else if constexpr (std::is_same_v<V, N::Group>) {
            std::string s = "(Group";
            for (const auto& n : v.nodes)
                s += " " + show(n);
            return s + ")";
        } else if constexpr (std::is_same_v<V, N::Fraction>) {
            return "(Fraction " + show(v.numerator) + " " + show(v.denominator) + " " + name(v.size) +
                   (v.bar ? " bar)" : " nobar)");
        } else if constexpr (std::is_same_v<V, N::Radical>) {
            return "(Radical " + show(v.radicand) + " " + show(v.index) + ")";
        } else if constexpr (std::is_same_v<V, N::Scripts>) {
            // The superscript comes before the subscript whatever the order in the source: a_c^b
            // and a^b_c print alike.
            return "(Scripts " + show(v.base) + " " + show(v.superscript) + " " + show(v.subscript) + ")";
        } else if constexpr (std::is_same_v<V, N::Operator>) {
            return "(Operator " + quoted(v.text) + (v.large ? " large " : " named ") + name(v.limits) + ")";
        } else if constexpr (std::is_same_v<V, N::Fenced>) {
            return "(Fenced " + quoted(v.left) + " " + quoted(v.right) + " " + show(v.body) + ")";
        } else if constexpr (std::is_same_v<V, N::BigDelimiter>) {
            return "(Big " + quoted(v.text) + " " + name(v.atom_class) + " " + std::to_string(v.size) + ")";
        } else if constexpr (std::is_same_v<V, N::Accent>) {
            // name() returns a C string, and two C strings cannot be joined with +, so the first
            // one is made a std::string.
            return "(Accent " + std::string(name(v.kind)) + " " + show(v.body) + ")";
        } else if constexpr (std::is_same_v<V, N::UnderOver>) {
            // Over is printed before under, the reverse of the order in the type's name.
            return "(UnderOver " + show(v.base) + " " + show(v.over) + " " + show(v.under) + ")";
        } else if constexpr (std::is_same_v<V, N::Space>) {
            return "(Space " + std::to_string(v.mu) + ")";
        } else if constexpr (std::is_same_v<V, N::Environment>) {
            std::string s = "(Environment " + quoted(v.columns) + " " + quoted(v.left) + " " +
                            quoted(v.right) + (v.separate_cells ? " separate" : " aligned") +
                            (v.display ? " display" : " text");
            // Each row gets its own brackets, so rows of different lengths stay distinct: two rows
            // of two cells print as [a b] [c d].
            for (const auto& row : v.rows) {
                s += " [";
                for (size_t i = 0; i < row.size(); ++i)
                    s += (i ? " " : "") + show(row[i]);
                s += "]";
            }
            return s + ")";
        } else if constexpr (std::is_same_v<V, N::StyleChange>) {
            return std::string("(StyleChange ") + (v.display ? "display " : "text ") + show(v.body) + ")";
        } else if constexpr (std::is_same_v<V, N::Colored>) {
            return "(Colored " + quoted(v.color) + " " + show(v.body) + ")";
        } else if constexpr (std::is_same_v<V, N::ClassOverride>) {
            return "(ClassOverride " + std::string(name(v.atom_class)) + " " + show(v.body) + ")";
        } else if constexpr (std::is_same_v<V, N::Boxed>) {
            return "(Boxed " + show(v.body) + ")";
        } else if constexpr (std::is_same_v<V, N::Phantom>) {
            return "(Phantom " + show(v.body) + ")";
        } else {
            // Raw is what remains after the tests above. A new node type without a branch of its
            // own fails to compile here, unless it too has a text field, in which case it would
            // print as Raw.
            return "(Raw " + quoted(v.text) + ")";
        }
    });
}

// Expected trees in the form show() prints.
inline std::string atom(const std::string& text, const std::string& style, const std::string& cls = "Ord") {
    return "(Atom \"" + text + "\" " + style + " " + cls + ")";
}
inline std::string it(const std::string& text) {
    return atom(text, "Italic");
}
inline std::string up(const std::string& text, const std::string& cls = "Ord") {
    return atom(text, "Upright", cls);
}
// Takes nodes that are already printed: group({it("a")}) gives (Group (Atom "a" Italic Ord)), and
// an empty list gives (Group).
inline std::string group(std::initializer_list<std::string> nodes) {
    std::string s = "(Group";
    for (const auto& n : nodes)
        s += " " + n;
    return s + ")";
}

struct TreeCase {
    const char* source;
    std::string tree;
};

// Each source parses to the tree written beside it.
inline void expect_trees(std::initializer_list<TreeCase> cases) {
    // A mismatch does not end the loop, so one run reports each failing case with its source.
    for (const TreeCase& c : cases)
        EXPECT_EQ(show(parse_tex_math(c.source)), c.tree) << "source: " << c.source;
}

// Levels of the tree, counted with a heap stack so that a tree too deep for
// the layout fails the test instead of crashing it.
inline size_t tree_height(const MathNode& root) {
    // Holds pointers into the caller's tree along with each node's level. The root is level 1, so
    // a single atom has height 1 and x^a has height 2.
    std::vector<std::pair<const MathNode*, size_t>> pending{{&root, 1}};
    size_t height = 0;
    while (!pending.empty()) {
        // Copies the pair, not a reference to it, because the entry is removed on the next line
        // and the vector may grow while children are added.
        auto [node, level] = pending.back();
        pending.pop_back();
        height = std::max(height, level);
        node->for_each_child([&](const MathNode& child) { pending.push_back({&child, level + 1}); });
    }
    return height;
}

} // namespace zand::preview::test
