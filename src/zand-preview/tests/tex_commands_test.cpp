/*
 * Checks the trees built from TeX math by comparing their printed form with a written-out one.
 * Most tests give expect_trees pairs of source and tree, with the trees put together by it, up,
 * atom and group, or spelled out in full for nested fonts. The symbol test calls show and
 * parse_tex_math itself and then counts the rows of tex_symbol_table, which holds parser and table
 * to one list. The negation test calls negate_symbol without the parser. Because the printed form
 * is what gets compared, a change to it breaks these tests even where parsing stays the same.
 */
#include "zand-preview/math/math_alphabets.h"
#include "zand-preview/math/math_parser.h"
#include "zand-preview/math/tex_commands.h"
#include "zand-preview/math/tex_symbols.h"

#include "math_test_util.h"

#include <gtest/gtest.h>

#include <map>

using namespace zand::preview;
using namespace zand::preview::test;

// An argument without braces is a single token: \frac12 is 1 over 2, and \frac\alpha\beta takes
// one command for each part. Braces leave a Group in the tree, so {n} gives a Group holding one
// atom where a bare a gives the atom itself. The d and t forms differ from \frac in the size word
// alone, and \binom is a Fraction with nobar. A Radical prints its body first and the root's index
// second, with a dash when there is no index.
TEST(TexCommands, FractionsRadicalsAndDecorations) {
    expect_trees({
        {"\\frac12", "(Fraction " + up("1") + " " + up("2") + " Inherit bar)"},
        {"\\dfrac ab", "(Fraction " + it("a") + " " + it("b") + " DisplaySize bar)"},
        {"\\tfrac ab", "(Fraction " + it("a") + " " + it("b") + " TextSize bar)"},
        {"\\binom{n}{k}", "(Fraction " + group({it("n")}) + " " + group({it("k")}) + " Inherit nobar)"},
        {"\\dbinom{n}{k}", "(Fraction " + group({it("n")}) + " " + group({it("k")}) + " DisplaySize nobar)"},
        {"\\frac\\alpha\\beta", "(Fraction " + it("α") + " " + it("β") + " Inherit bar)"},
        {"\\sqrt[3]{x}", "(Radical " + group({it("x")}) + " " + group({up("3")}) + ")"},
        {"\\sqrt x", "(Radical " + it("x") + " -)"},
        {"\\hat x", "(Accent Hat " + it("x") + ")"},
        {"\\overbrace{x}", "(Accent OverBrace " + group({it("x")}) + ")"},
        {"\\vec v", "(Accent RightArrow " + it("v") + ")"},
        {"\\overset{!}{=}",
         "(ClassOverride Rel (UnderOver " + group({up("=", "Rel")}) + " " + group({up("!")}) + " -))"},
        {"\\underset{a}{b}", "(UnderOver " + group({it("b")}) + " - " + group({it("a")}) + ")"},
        {"\\mathop{x}", "(ClassOverride Op " + group({it("x")}) + ")"},
        {"\\mathrel x", "(ClassOverride Rel " + it("x") + ")"},
        {"\\textcolor{#f00}{x}", "(Colored \"#f00\" " + group({it("x")}) + ")"},
        {"\\boxed{x}", "(Boxed " + group({it("x")}) + ")"},
        {"\\hphantom{x}", "(Phantom " + group({it("x")}) + ")"},
        {"\\vphantom{x}y", group({"(Group)", it("y")})},
        {"\\label{eq}", "(Group)"},
        {"\\notag", "(Group)"},
        {"\\cancel{x}", group({it("x")})},
    });
}

// Big prints the delimiter, its class and a size. The ending letter sets the class: l gives Open,
// r Close, m Rel, and no letter Ord. The size runs from 1 to 4 through \big, \Big, \bigg and
// \Bigg, so \Biggr] is Close 4. \middle comes out as a Big too, with class Rel and size 2. A dot
// means no delimiter, and \big at the end of the input gives the same empty text instead of
// failing.
TEST(TexCommands, Delimiters) {
    expect_trees({
        {"\\bigl(", "(Big \"(\" Open 1)"},
        {"\\Biggr]", "(Big \"]\" Close 4)"},
        {"\\bigm|", "(Big \"|\" Rel 1)"},
        {"\\big.", "(Big \"\" Ord 1)"},
        {"\\Big\\langle", "(Big \"⟨\" Ord 2)"},
        {"\\biggl\\lbrace", "(Big \"{\" Open 3)"},
        {"\\middle\\|", "(Big \"‖\" Rel 2)"},
        {"\\big", "(Big \"\" Ord 1)"},
        {"\\left\\vert x \\right\\Vert", "(Fenced \"|\" \"‖\" " + group({it("x")}) + ")"},
        {"\\left\\lfloor x \\right\\rceil", "(Fenced \"⌊\" \"⌉\" " + group({it("x")}) + ")"},
        {"\\left\\backslash x \\right<", "(Fenced \"\\\" \"<\" " + group({it("x")}) + ")"},
        // Another symbol gives its text; a name that is none gives no delimiter.
        {"\\left\\uparrow x \\right\\foo", "(Fenced \"↑\" \"\" " + group({it("x")}) + ")"},
    });
}

// \not has three outcomes. A symbol with a negated form becomes that one character and keeps its
// class, as "=" becomes "≠" with class Rel. Another single atom gets U+0338 added to its own text
// and keeps its style, so a stays italic. A braced group has no single text to extend, so the
// overlay follows it as an atom of its own, and an outer Group holds the two together.
TEST(TexCommands, NegationAndFonts) {
    // Alphabet commands such as \mathbb swap the character itself and leave the atom Upright,
    // while \mathbf and its like keep the character and set the style. The alphabets are not one
    // unbroken run of code points: A becomes U+1D538, but R becomes "ℝ" from another block, and
    // "ℒ", "ℯ" and "ℨ" are such exceptions too. A character without a counterpart stays, as the 1
    // in \mathcal{1} does. \mathbf reaches letters, digits and brackets but not "+", and the base
    // of a script but not the script or the parts of a fraction.
    expect_trees({
        {"\\not=", up("≠", "Rel")},
        {"\\not\\in", up("∉", "Rel")},
        {"\\not a", it("a\u0338")},
        {"\\not{ab}", group({group({it("a"), it("b")}), up("\u0338", "Rel")})},
        {"\\mathbb{R}", group({up("ℝ")})},
        {"\\mathbb R", up("ℝ")},
        {"\\mathbb{1}", group({up("\U0001D7D9")})},
        {"\\mathbb{A}", group({up("\U0001D538")})},
        {"\\mathcal{L}", group({up("ℒ")})},
        {"\\mathscr{A}", group({up("\U0001D49C")})},
        {"\\mathcal{e}", group({up("ℯ")})},
        {"\\mathfrak{g}", group({up("\U0001D524")})},
        {"\\mathfrak{Z}", group({up("ℨ")})},
        {"\\mathcal{1}", group({up("1")})},
        // Scripts are not mapped, nor is anything under them.
        {"\\mathbb{x^2}", group({"(Scripts " + it("x") + " " + up("2") + " -)"})},
        {"\\mathbb{\\alpha}", group({it("α")})},
        {"\\mathbf{x+1}", group({atom("x", "Bold"), up("+", "Bin"), atom("1", "Bold")})},
        {"\\mathbf{x^2}", group({"(Scripts " + atom("x", "Bold") + " " + up("2") + " -)"})},
        {"\\mathbf{(a)}", group({atom("(", "Bold", "Open"), atom("a", "Bold"), atom(")", "Bold", "Close")})},
        {"\\boldsymbol{\\alpha {b}}", group({atom("α", "BoldItalic"), group({atom("b", "BoldItalic")})})},
        {"\\mathrm{d}", group({up("d")})},
        {"\\textbf*{x}", group({atom("x", "Bold")})},
        {"\\mathbf{\\frac{a}{b}}",
         group({"(Fraction " + group({it("a")}) + " " + group({it("b")}) + " Inherit bar)"})},
    });
}

// Text commands take their argument raw, as one atom, so \alpha inside \text is not looked up.
// Inner braces are matched and an escaped \} does not close the argument, which is why "a\}b"
// survives whole. \text turns ~ into a space and \textbf leaves it. \operatorname sets its limits
// to Side and the starred form to DisplayOnly. Scripts prints base, superscript, subscript, so the
// _x of \operatorname* lands in the third place, after a dash. \tag puts a space of 36 before its
// label and adds parentheses unless starred.
TEST(TexCommands, TextOperatorsTagsAndSpaces) {
    // Spaces are whole numbers of math units, 18 to the em, so \quad is 18 and \qquad 36. The
    // negative space \! comes out as 0. \hspace* and \kern do not measure their argument: 1em and
    // 3 both give 6. The argument must still be consumed, or it would show up as atoms, as the m
    // and u after \kern3 do.
    expect_trees({
        {"\\text{a~b}", atom("a b", "Sans")},
        {"\\textbf{a~b}", atom("a~b", "Bold")},
        {"\\textit{x}", atom("x", "Italic")},
        {"\\texttt{x}", atom("x", "Monospace")},
        // Text is kept as written.
        {"\\text{\\alpha {x}}", atom("\\alpha {x}", "Sans")},
        {"\\text{a\\}b}", atom("a\\}b", "Sans")},
        {"\\text x", atom("x", "Sans")},
        {"\\operatorname{sgn}", "(Operator \"sgn\" named Side)"},
        {"\\operatorname*{argmax}_x", "(Scripts (Operator \"argmax\" named DisplayOnly) - " + it("x") + ")"},
        {"\\tag{1}", group({"(Space 36)", atom("(1)", "Sans")})},
        {"\\tag*{A}", group({"(Space 36)", atom("A", "Sans")})},
        {"\\,", "(Space 3)"},
        {"\\thinspace", "(Space 3)"},
        {"\\:", "(Space 4)"},
        {"\\ ", "(Space 4)"},
        {"\\medspace", "(Space 4)"},
        {"\\;", "(Space 5)"},
        {"\\!", "(Space 0)"},
        {"\\enspace", "(Space 9)"},
        {"\\quad", "(Space 18)"},
        {"\\qquad", "(Space 36)"},
        {"\\hspace*{1em}", "(Space 6)"},
        // Only 3 is the kern's argument.
        {"\\kern3mu", group({"(Space 6)", it("m"), it("u")})},
    });
}

TEST(TexCommands, Environments) {
    // The column letters and the cells in a row need not agree in number: pmatrix has one letter
    // and two cells, and cases has two letters and one cell, with no padding added. In an array's
    // column argument the rules are dropped, so {|l|c|} gives "lc", and p{3cm} counts as one
    // centred column with its width skipped. The {2} of alignat is consumed and must not turn up
    // in the first cell. cases has a brace on the left alone, rcases on the right alone, and
    // dcases differs from cases just in display style.
    expect_trees({
        {"\\begin{pmatrix} a & b \\\\ c & d \\end{pmatrix}",
         "(Environment \"c\" \"(\" \")\" separate text [" + group({it("a")}) + " " + group({it("b")}) +
             "] [" + group({it("c")}) + " " + group({it("d")}) + "])"},
        {"\\begin{array}{|l|c|} a & b \\end{array}",
         "(Environment \"lc\" \"\" \"\" separate text [" + group({it("a")}) + " " + group({it("b")}) + "])"},
        {"\\begin{array}{p{3cm}l} a \\end{array}",
         "(Environment \"cl\" \"\" \"\" separate text [" + group({it("a")}) + "])"},
        {"\\begin{alignat}{2} a \\end{alignat}",
         "(Environment \"rl\" \"\" \"\" aligned display [" + group({it("a")}) + "])"},
        {"\\begin{align*} x &= 1 \\end{align*}", "(Environment \"rl\" \"\" \"\" aligned display [" +
                                                     group({it("x")}) + " " +
                                                     group({up("=", "Rel"), up("1")}) + "])"},
        {"\\begin{Vmatrix} a \\end{Vmatrix}",
         "(Environment \"c\" \"‖\" \"‖\" separate text [" + group({it("a")}) + "])"},
        {"\\begin{cases} a \\end{cases}",
         "(Environment \"ll\" \"{\" \"\" separate text [" + group({it("a")}) + "])"},
        {"\\begin{dcases} a \\end{dcases}",
         "(Environment \"ll\" \"{\" \"\" separate display [" + group({it("a")}) + "])"},
        {"\\begin{rcases} a \\end{rcases}",
         "(Environment \"ll\" \"\" \"}\" separate text [" + group({it("a")}) + "])"},
        {"\\begin{gather} a \\end{gather}",
         "(Environment \"c\" \"\" \"\" separate display [" + group({it("a")}) + "])"},
        {"\\begin{smallmatrix} a \\end{smallmatrix}",
         "(Environment \"c\" \"\" \"\" separate text [" + group({it("a")}) + "])"},
        // Without \end the rows run to the end; the closing name is not checked.
        {"\\begin{bmatrix} a \\\\ b", "(Environment \"c\" \"[\" \"]\" separate text [" + group({it("a")}) +
                                          "] [" + group({it("b")}) + "])"},
        {"\\begin{Bmatrix} a \\end{x} b",
         group({"(Environment \"c\" \"{\" \"}\" separate text [" + group({it("a")}) + "])", it("b")})},
        // A nested environment's rows stay its own.
        {"\\begin{matrix} \\begin{matrix} a \\\\ b \\end{matrix} & c \\end{matrix}",
         "(Environment \"c\" \"\" \"\" separate text [" +
             group({"(Environment \"c\" \"\" \"\" separate text [" + group({it("a")}) + "] [" +
                    group({it("b")}) + "])"}) +
             " " + group({it("c")}) + "])"},
    });
}

TEST(TexCommands, NegatedRelations) {
    // Pairs where a single character stands for the negated relation. The ASCII "|" and the
    // relation "∣" both lead to "∤".
    struct Negation {
        const char* from;
        const char* to;
    } table[] = {
        {"<", "≮"}, {"=", "≠"}, {">", "≯"}, {"|", "∤"}, {"≤", "≰"}, {"≥", "≱"},
        {"∈", "∉"}, {"∋", "∌"}, {"⊂", "⊄"}, {"⊃", "⊅"}, {"⊆", "⊈"}, {"⊇", "⊉"},
        {"≡", "≢"}, {"∼", "≁"}, {"≈", "≉"}, {"≅", "≇"}, {"∣", "∤"}, {"∥", "∦"},
    };
    for (const auto& n : table)
        EXPECT_EQ(negate_symbol(n.from), n.to) << n.from;
    // Without a negated form, U+0338 goes after the text, because a combining mark is drawn over
    // the character before it.
    EXPECT_EQ(negate_symbol("≺"), "≺\u0338");
    // The whole text has to match. Going by the first character would wrongly turn this into "≠"
    // and a leftover "=".
    EXPECT_EQ(negate_symbol("=="), "==\u0338");
}

// Every row of the symbol list, as the list gives it, through the parser.
TEST(TexCommands, EverySymbolRow) {
    // The name is written without its backslash, which the loop below adds. Name and text may
    // differ: \bmod prints "mod" and \argmax prints "arg max".
    struct Row {
        const char* name;
        const char* text;
    };
    struct Group {
        const char* result; // "Atom <style> <class>" or "Operator <large|named> <limits>"
        // Names are unique but texts are not: \le and \leq both give "≤", and \| and \Vert both
        // give "‖". A search from text back to name would therefore have no single answer.
        std::vector<Row> rows;
    };
    const Group groups[] = {
        {"Atom Italic Ord",
         {{"alpha", "α"},      {"beta", "β"},    {"gamma", "γ"},    {"delta", "δ"}, {"epsilon", "ϵ"},
          {"varepsilon", "ε"}, {"zeta", "ζ"},    {"eta", "η"},      {"theta", "θ"}, {"vartheta", "ϑ"},
          {"iota", "ι"},       {"kappa", "κ"},   {"lambda", "λ"},   {"mu", "μ"},    {"nu", "ν"},
          {"xi", "ξ"},         {"omicron", "ο"}, {"pi", "π"},       {"varpi", "ϖ"}, {"rho", "ρ"},
          {"varrho", "ϱ"},     {"sigma", "σ"},   {"varsigma", "ς"}, {"tau", "τ"},   {"upsilon", "υ"},
          {"phi", "ϕ"},        {"varphi", "φ"},  {"chi", "χ"},      {"psi", "ψ"},   {"omega", "ω"}}},
        {"Atom Upright Ord",
         {{"#", "#"},         {"$", "$"},         {"%", "%"},       {"&", "&"},        {"S", "§"},
          {"_", "_"},         {"|", "‖"},         {"Im", "ℑ"},      {"Pi", "Π"},       {"Re", "ℜ"},
          {"Xi", "Ξ"},        {"wp", "℘"},        {"Phi", "Φ"},     {"Psi", "Ψ"},      {"bot", "⊥"},
          {"ell", "ℓ"},       {"neg", "¬"},       {"top", "⊤"},     {"Vert", "‖"},     {"dots", "…"},
          {"hbar", "ℏ"},      {"lnot", "¬"},      {"Delta", "Δ"},   {"Gamma", "Γ"},    {"Omega", "Ω"},
          {"Sigma", "Σ"},     {"Theta", "Θ"},     {"aleph", "ℵ"},   {"angle", "∠"},    {"cdots", "⋯"},
          {"ddots", "⋱"},     {"dotsb", "⋯"},     {"dotsc", "…"},   {"dotsi", "⋯"},    {"dotsm", "⋯"},
          {"dotso", "…"},     {"infty", "∞"},     {"ldots", "…"},   {"nabla", "∇"},    {"prime", "′"},
          {"vdots", "⋮"},     {"Lambda", "Λ"},    {"exists", "∃"},  {"forall", "∀"},   {"hslash", "ℏ"},
          {"Upsilon", "Υ"},   {"nexists", "∄"},   {"partial", "∂"}, {"emptyset", "∅"}, {"triangle", "△"},
          {"checkmark", "✓"}, {"varnothing", "∅"}}},
        {"Atom Upright Bin",
         {{"mp", "∓"},
          {"pm", "±"},
          {"wr", "≀"},
          {"ast", "∗"},
          {"cap", "∩"},
          {"cup", "∪"},
          {"div", "÷"},
          {"lor", "∨"},
          {"vee", "∨"},
          {"cdot", "⋅"},
          {"circ", "∘"},
          {"land", "∧"},
          {"odot", "⊙"},
          {"star", "⋆"},
          {"oplus", "⊕"},
          {"sqcap", "⊓"},
          {"sqcup", "⊔"},
          {"times", "×"},
          {"uplus", "⊎"},
          {"wedge", "∧"},
          {"bullet", "∙"},
          {"dagger", "†"},
          {"degree", "∘"},
          {"ominus", "⊖"},
          {"oslash", "⊘"},
          {"otimes", "⊗"},
          {"ddagger", "‡"},
          {"diamond", "⋄"},
          {"setminus", "∖"},
          {"backslash", "∖"},
          {"centerdot", "⋅"},
          {"bigtriangleup", "△"},
          {"bigtriangledown", "▽"}}},
        {"Atom Upright Rel",
         {{"ge", "≥"},
          {"gg", "≫"},
          {"in", "∈"},
          {"le", "≤"},
          {"ll", "≪"},
          {"ne", "≠"},
          {"ni", "∋"},
          {"to", "→"},
          {"geq", "≥"},
          {"iff", "⇔"},
          {"leq", "≤"},
          {"mid", "∣"},
          {"neq", "≠"},
          {"sim", "∼"},
          {"cong", "≅"},
          {"gets", "←"},
          {"owns", "∋"},
          {"perp", "⊥"},
          {"prec", "≺"},
          {"succ", "≻"},
          {"vert", "∣"},
          {"asymp", "≍"},
          {"dashv", "⊣"},
          {"doteq", "≐"},
          {"equiv", "≡"},
          {"notin", "∉"},
          {"simeq", "≃"},
          {"vdash", "⊢"},
          {"approx", "≈"},
          {"bowtie", "⋈"},
          {"mapsto", "↦"},
          {"models", "⊨"},
          {"preceq", "⪯"},
          {"propto", "∝"},
          {"subset", "⊂"},
          {"succeq", "⪰"},
          {"supset", "⊃"},
          {"Uparrow", "⇑"},
          {"because", "∵"},
          {"implies", "⇒"},
          {"nearrow", "↗"},
          {"nwarrow", "↖"},
          {"searrow", "↘"},
          {"swarrow", "↙"},
          {"uparrow", "↑"},
          {"coloneqq", "≔"},
          {"geqslant", "⩾"},
          {"leqslant", "⩽"},
          {"parallel", "∥"},
          {"subseteq", "⊆"},
          {"supseteq", "⊇"},
          {"Downarrow", "⇓"},
          {"Leftarrow", "⇐"},
          {"downarrow", "↓"},
          {"impliedby", "⇐"},
          {"leftarrow", "←"},
          {"nparallel", "∦"},
          {"subsetneq", "⊊"},
          {"supsetneq", "⊋"},
          {"therefore", "∴"},
          {"triangleq", "≜"},
          {"Rightarrow", "⇒"},
          {"longmapsto", "⟼"},
          {"rightarrow", "→"},
          {"sqsubseteq", "⊑"},
          {"sqsupseteq", "⊒"},
          {"updownarrow", "↕"},
          {"Longleftarrow", "⟸"},
          {"hookleftarrow", "↩"},
          {"leftharpoonup", "↼"},
          {"longleftarrow", "⟵"},
          {"Leftrightarrow", "⇔"},
          {"Longrightarrow", "⟹"},
          {"hookrightarrow", "↪"},
          {"leftrightarrow", "↔"},
          {"longrightarrow", "⟶"},
          {"rightharpoonup", "⇀"},
          {"rightleftharpoons", "⇌"},
          {"Longleftrightarrow", "⟺"},
          {"longleftrightarrow", "⟷"}}},
        {"Atom Upright Open",
         {{"{", "{"}, {"lbrace", "{"}, {"lceil", "⌈"}, {"lfloor", "⌊"}, {"langle", "⟨"}}},
        {"Atom Upright Close",
         {{"}", "}"}, {"rbrace", "}"}, {"rceil", "⌉"}, {"rfloor", "⌋"}, {"rangle", "⟩"}}},
        {"Atom Upright Punct", {{"colon", ":"}}},
        {"Operator large DisplayOnly",
         {{"sum", "∑"},
          {"prod", "∏"},
          {"coprod", "∐"},
          {"bigcap", "⋂"},
          {"bigcup", "⋃"},
          {"bigvee", "⋁"},
          {"bigwedge", "⋀"},
          {"bigodot", "⨀"},
          {"bigoplus", "⨁"},
          {"bigotimes", "⨂"},
          {"biguplus", "⨄"},
          {"bigsqcup", "⨆"}}},
        {"Operator large Side", {{"int", "∫"}, {"iint", "∬"}, {"iiint", "∭"}, {"oint", "∮"}, {"oiint", "∯"}}},
        {"Operator named DisplayOnly",
         {{"Pr", "Pr"},
          {"det", "det"},
          {"gcd", "gcd"},
          {"inf", "inf"},
          {"lim", "lim"},
          {"max", "max"},
          {"min", "min"},
          {"sup", "sup"},
          {"argmax", "arg max"},
          {"argmin", "arg min"},
          {"liminf", "lim inf"},
          {"limsup", "lim sup"}}},
        {"Operator named Side",
         {{"lg", "lg"},     {"ln", "ln"},         {"arg", "arg"},       {"cos", "cos"},      {"cot", "cot"},
          {"csc", "csc"},   {"deg", "deg"},       {"dim", "dim"},       {"exp", "exp"},      {"hom", "hom"},
          {"ker", "ker"},   {"log", "log"},       {"mod", "mod"},       {"sec", "sec"},      {"sin", "sin"},
          {"tan", "tan"},   {"bmod", "mod"},      {"cosh", "cosh"},     {"coth", "coth"},    {"sinh", "sinh"},
          {"tanh", "tanh"}, {"arccos", "arccos"}, {"arcsin", "arcsin"}, {"arctan", "arctan"}}},
    };
    // Counted by hand so that a row lost from the groups above is noticed; the loop alone would
    // pass with fewer rows.
    size_t rows = 0;
    for (const Group& g : groups) {
        std::string result = g.result;
        bool is_atom = result.starts_with("Atom ");
        for (const Row& row : g.rows) {
            ++rows;
            // The text goes in between the kind and the rest of the result. substr(4) cuts "Atom"
            // and substr(8) cuts "Operator", both keeping the space that follows, so "Atom Italic
            // Ord" with alpha gives (Atom "α" Italic Ord), and "Operator large Side" with int
            // gives (Operator "∫" large Side).
            std::string expected =
                is_atom ? "(Atom \"" + std::string(row.text) + "\"" + result.substr(4) + ")"
                        : "(Operator \"" + std::string(row.text) + "\"" + result.substr(8) + ")";
            // Names made of one punctuation mark take the same path: the row "{" is parsed as \{
            // and must come out as an Open atom, not start a group.
            EXPECT_EQ(show(parse_tex_math("\\" + std::string(row.name))), expected) << row.name;
        }
    }
    EXPECT_EQ(rows, 259u);

    // The table itself: 259 rows, grouped as listed.
    std::map<std::pair<int, int>, size_t> counts;
    // A pair seen for the first time starts at zero, so a kind or class missing from the expected
    // map adds an entry of its own and fails the comparison below.
    for (const TexSymbol& s : tex_symbol_table())
        ++counts[{s.kind, s.class_or_flag}];
    // The eleven sizes follow the order of the eleven groups above, from 30 italic letters to 24
    // named operators with Side limits, and add up to 259. A symbol moved to another class changes
    // two of these counts even though the total stays the same.
    std::map<std::pair<int, int>, size_t> expected{
        {{0, 0}, 30}, {{1, 0}, 52}, {{1, 2}, 33}, {{1, 3}, 80}, {{1, 4}, 5},  {{1, 5}, 5},
        {{1, 6}, 1},  {{6, 1}, 12}, {{6, 0}, 5},  {{7, 1}, 12}, {{7, 0}, 24},
    };
    EXPECT_EQ(counts, expected);
    // A symbol added to the table alone fails here. It also needs a row in its group above, a new
    // count in the map, and a new total in both places.
    EXPECT_EQ(tex_symbol_table().size(), 259u);
    // Lookup is exact and case-sensitive.
    EXPECT_TRUE(tex_symbol("Pi"));
    // Case has to matter, since pi and Pi are separate rows with different letters.
    EXPECT_FALSE(tex_symbol("PI"));
    // The beginning of a name, here of alpha, is not a match.
    EXPECT_FALSE(tex_symbol("alph"));
    EXPECT_FALSE(tex_symbol(""));
}

// Font commands inside one another's arguments: the innermost alphabet that
// maps a character wins, an atom an alphabet changed is upright unless a
// style command outside it says otherwise, and only styles reach the bases of
// scripts.
TEST(TexCommands, NestedFonts) {
    // Fonts take effect from the inside out. An alphabet replaces characters it knows, so an outer
    // one finds just what is left: in \mathbb{\mathcal{\text{a1}}} the script alphabet takes a,
    // and 1, which it lacks, falls to \mathbb. A changed atom is set Upright, which discards a
    // style given inside the alphabet, and a style outside then applies:
    // \mathit{\mathbf{\mathbb{\mathbf{x}}}} ends Italic. Between plain styles the outermost wins
    // too, so \mathbf{\mathit{x}} is Bold. Fractions, radicals, \color and \displaystyle shield
    // their content from fonts outside them.
    expect_trees({
        {"\\mathbf{\\mathit{x}}", R"t((Group (Group (Atom "x" Bold Ord))))t"},
        {"\\mathrm{\\mathbb{A}}", R"t((Group (Group (Atom "𝔸" Upright Ord))))t"},
        {"\\mathbb{\\mathrm{A}}", R"t((Group (Group (Atom "𝔸" Upright Ord))))t"},
        {"\\boldsymbol{\\mathcal{B}}", R"t((Group (Group (Atom "ℬ" BoldItalic Ord))))t"},
        {"\\mathcal{\\boldsymbol{B}x}", R"t((Group (Group (Atom "ℬ" Upright Ord)) (Atom "𝓍" Upright Ord)))t"},
        {"\\mathbb{\\mathcal{\\text{a1}}}", R"t((Group (Group (Atom "𝒶𝟙" Upright Ord))))t"},
        {"\\mathcal{\\mathbb{\\text{a1}}}", R"t((Group (Group (Atom "𝕒𝟙" Upright Ord))))t"},
        {"\\mathcal{\\mathbf{\\mathbb{\\text{a1}}}}", R"t((Group (Group (Group (Atom "𝕒𝟙" Bold Ord)))))t"},
        {"\\mathbf{\\mathbb{x^2}}",
         R"t((Group (Group (Scripts (Atom "x" Bold Ord) (Atom "2" Upright Ord) -))))t"},
        {"\\mathbb{\\mathbf{x^2} y}",
         R"t((Group (Group (Scripts (Atom "x" Bold Ord) (Atom "2" Upright Ord) -)) (Atom "𝕪" Upright Ord)))t"},
        {"\\mathbf{\\mathrm{a+b}=\\mathbb{c}}",
         R"t((Group (Group (Atom "a" Bold Ord) (Atom "+" Upright Bin) (Atom "b" Bold Ord)) (Atom "=" Upright Rel) (Group (Atom "𝕔" Bold Ord))))t"},
        {"\\mathbf{\\boldsymbol{\\displaystyle x} y}",
         R"t((Group (Group (StyleChange display (Group (Atom "x" Italic Ord)))) (Atom "y" Bold Ord)))t"},
        {"\\mathit{\\mathbb{\\frac{a}{\\mathbf{b}}}}",
         R"t((Group (Group (Fraction (Group (Atom "a" Italic Ord)) (Group (Group (Atom "b" Bold Ord))) Inherit bar))))t"},
        {"\\mathbb{\\not\\mathcal{=}}",
         R"t((Group (Group (Group (Atom "=" Upright Rel)) (Atom "̸" Upright Rel))))t"},
        {"\\mathbf{\\not\\mathbb{x}}",
         R"t((Group (Group (Group (Atom "𝕩" Bold Ord)) (Atom "̸" Upright Rel))))t"},
        {"\\mathsf{\\mathfrak{\\mathbb{Z}1}}",
         R"t((Group (Group (Group (Atom "ℤ" Sans Ord)) (Atom "1" Sans Ord))))t"},
        {"\\mathtt{\\mathbb{\\mathrm{x}}+\\mathcal{y}}",
         R"t((Group (Group (Group (Atom "𝕩" Monospace Ord))) (Atom "+" Upright Bin) (Group (Atom "𝓎" Monospace Ord))))t"},
        {"\\mathbf{{\\mathbb{a}}_{\\mathcal{b}}}",
         R"t((Group (Scripts (Group (Group (Atom "𝕒" Bold Ord))) - (Group (Group (Atom "𝒷" Upright Ord))))))t"},
        {"\\mathrm{\\mathbf{x}\\mathbb{y}}z",
         R"t((Group (Group (Group (Atom "x" Upright Ord)) (Group (Atom "𝕪" Upright Ord))) (Atom "z" Italic Ord)))t"},
        {"\\mathbb\\mathbf x", R"t((Atom "𝕩" Upright Ord))t"},
        {"\\mathbf{\\mathbb{x}'}", R"t((Group (Group (Group (Atom "𝕩" Bold Ord)) (Atom "′" Bold Ord))))t"},
        {"\\mathbb{\\color{red}\\mathbf{x}}",
         R"t((Group (Colored "red" (Group (Group (Atom "x" Bold Ord))))))t"},
        {"\\mathrm{\\mathcal{\\mathbf{\\mathbb{R}}}}",
         R"t((Group (Group (Group (Group (Atom "ℝ" Upright Ord))))))t"},
        {"\\mathbf{\\mathbb{\\mathit{\\mathcal{Rx1}}}}",
         R"t((Group (Group (Group (Group (Atom "ℛ" Bold Ord) (Atom "𝓍" Bold Ord) (Atom "𝟙" Bold Ord))))))t"},
        {"\\mathit{\\mathbf{\\mathbb{\\mathbf{x}}}}",
         R"t((Group (Group (Group (Group (Atom "𝕩" Italic Ord))))))t"},
        {"\\mathbf{\\mathbb{\\mathbf{\\text{ab1}}}}", R"t((Group (Group (Group (Atom "𝕒𝕓𝟙" Bold Ord)))))t"},
        {"\\mathbf{\\mathbb{\\mathfrak{x}}}", R"t((Group (Group (Group (Atom "𝔵" Bold Ord)))))t"},
        {"\\mathbb{\\mathit{\\mathcal{\\text{Ab9}}}}",
         R"t((Group (Group (Group (Atom "𝒜𝒷𝟡" Upright Ord)))))t"},
        {"\\mathbb{x\\mathbb{y\\mathbf{z}}}",
         R"t((Group (Atom "𝕩" Upright Ord) (Group (Atom "𝕪" Upright Ord) (Group (Atom "𝕫" Upright Ord)))))t"},
        {"\\mathbf{\\mathbb{\\sqrt{\\mathcal{a}}{x}}}",
         R"t((Group (Group (Radical (Group (Group (Atom "𝒶" Upright Ord))) -) (Group (Atom "𝕩" Bold Ord)))))t"},
        {"\\mathrm{\\mathbb{\\mathbf{\\mathbb{x} + y}}}",
         R"t((Group (Group (Group (Group (Atom "𝕩" Upright Ord)) (Atom "+" Upright Bin) (Atom "𝕪" Upright Ord)))))t"},
        {"\\mathbb{\\mathbb{\\mathrm{\\text{R2}}}}", R"t((Group (Group (Group (Atom "ℝ𝟚" Upright Ord)))))t"},
    });
}
