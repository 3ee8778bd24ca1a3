/*
 * Turns a control sequence into a math node. A name is looked up first in a command table built at
 * compile time, then among the symbols; a name in neither becomes a Raw node. A command row pairs
 * a Cmd with two small numbers, and one switch reads the arguments from the shared MathParser and
 * builds the node. The parser only moves forward, so arguments must be read in the order they are
 * written, whatever order the node stores them in. Delimiters, environments and negated relations
 * have small lookups of their own.
 */
#include "zand-preview/math/tex_commands.h"

#include "zand-preview/math/math_alphabets.h"
#include "zand-preview/math/name_table.h"
#include "zand-preview/math/tex_symbols.h"

#include <algorithm>
#include <array>

namespace zand::preview {
namespace {

// The cases of the switch in parse_tex_command. The notes say what Command::a and Command::b
// carry; a number that a case's note leaves out is not read there. Names that differ only in those
// numbers share a case, as \frac and \tbinom do.
enum class Cmd : uint8_t {
    Fraction,      // a: FractionSize, b: bar
    Sqrt,          //
    Left,          //
    Big,           // size and class from the name
    Middle,        //
    Accent,        // a: AccentKind
    Overset,       //
    Underset,      //
    Style,         // a: MathStyle
    Alphabet,      // a: MathAlphabetKind
    ClassOverride, // a: AtomClass
    Text,          // a: MathStyle, b: ~ becomes a space
    OperatorName,  // a: LimitsMode
    TextColor,     //
    Boxed,         //
    Phantom,       //
    DropArgument,  // reads a math argument, gives an empty Group
    Empty,         // reads nothing, gives an empty Group
    End,           // reads a text argument, gives an empty Group
    Undecorated,   // the argument itself
    Tag,           // b: with parentheses
    Not,           //
    Begin,         //
    Right,         //
    Space,         // a: width in mu
    Kern,          // reads a text argument, gives a Space of 6
};

// One row of the command table. The numbers are plain bytes so that one row type serves every
// case: an enum is cast in when the row is written and cast back in parse_tex_command, and both
// sides must use the same enum. For \dfrac, a holds FractionSize::DisplaySize and b holds 1.
struct Command {
    std::string_view name;
    Cmd cmd;
    uint8_t a = 0;
    uint8_t b = 0;
};

// The bar alone tells \frac from \binom: both read two arguments and build a Fraction, and the
// flag travels in b as 1 or 0.
constexpr Command frac(std::string_view name, FractionSize size, bool bar) {
    return {name, Cmd::Fraction, uint8_t(size), uint8_t(bar)};
}
// Plain and wide names that pass the same kind give the same node, so \hat and \widehat cannot be
// told apart after parsing.
constexpr Command accent(std::string_view name, AccentKind kind) {
    return {name, Cmd::Accent, uint8_t(kind)};
}
constexpr Command style(std::string_view name, MathStyle s) {
    return {name, Cmd::Style, uint8_t(s)};
}
constexpr Command alphabet(std::string_view name, MathAlphabetKind kind) {
    return {name, Cmd::Alphabet, uint8_t(kind)};
}
constexpr Command klass(std::string_view name, AtomClass c) {
    return {name, Cmd::ClassOverride, uint8_t(c)};
}
// With tilde_is_space set, a ~ in the argument, which is a tie in TeX, is shown as an ordinary
// space; otherwise it stays in the text as written.
constexpr Command text(std::string_view name, MathStyle s, bool tilde_is_space) {
    return {name, Cmd::Text, uint8_t(s), uint8_t(tilde_is_space)};
}
// The width has to fit in a byte, so 255 mu is the limit; \qquad, the widest row, uses 36.
constexpr Command space(std::string_view name, uint8_t mu) {
    return {name, Cmd::Space, mu};
}

// Row order has no effect on lookups, but a name may appear only once, since NameTable refuses
// duplicates at compile time. Names are matched exactly, without the backslash; case, a star or a
// space counts, so \big, \Big, \tag and \tag* need rows of their own. A name added here hides a
// symbol of the same name, because commands are searched first.
constexpr std::array COMMANDS = {
    frac("frac", FractionSize::Inherit, true),
    frac("dfrac", FractionSize::DisplaySize, true),
    frac("cfrac", FractionSize::DisplaySize, true),
    frac("tfrac", FractionSize::TextSize, true),
    frac("binom", FractionSize::Inherit, false),
    frac("dbinom", FractionSize::DisplaySize, false),
    frac("tbinom", FractionSize::TextSize, false),
    Command{"sqrt", Cmd::Sqrt},
    Command{"left", Cmd::Left},
    Command{"big", Cmd::Big},
    Command{"bigl", Cmd::Big},
    Command{"bigr", Cmd::Big},
    Command{"bigm", Cmd::Big},
    Command{"Big", Cmd::Big},
    Command{"Bigl", Cmd::Big},
    Command{"Bigr", Cmd::Big},
    Command{"Bigm", Cmd::Big},
    Command{"bigg", Cmd::Big},
    Command{"biggl", Cmd::Big},
    Command{"biggr", Cmd::Big},
    Command{"biggm", Cmd::Big},
    Command{"Bigg", Cmd::Big},
    Command{"Biggl", Cmd::Big},
    Command{"Biggr", Cmd::Big},
    Command{"Biggm", Cmd::Big},
    Command{"middle", Cmd::Middle},
    accent("hat", AccentKind::Hat),
    accent("widehat", AccentKind::Hat),
    accent("check", AccentKind::Check),
    accent("widecheck", AccentKind::Check),
    accent("tilde", AccentKind::Tilde),
    accent("widetilde", AccentKind::Tilde),
    accent("bar", AccentKind::Bar),
    accent("overline", AccentKind::Bar),
    accent("underline", AccentKind::Underline),
    accent("vec", AccentKind::RightArrow),
    accent("overrightarrow", AccentKind::RightArrow),
    accent("overleftarrow", AccentKind::LeftArrow),
    accent("dot", AccentKind::Dot),
    accent("ddot", AccentKind::DoubleDot),
    accent("overbrace", AccentKind::OverBrace),
    accent("underbrace", AccentKind::UnderBrace),
    Command{"overset", Cmd::Overset},
    Command{"stackrel", Cmd::Overset},
    Command{"underset", Cmd::Underset},
    style("mathrm", MathStyle::Upright),
    style("mathup", MathStyle::Upright),
    style("rm", MathStyle::Upright),
    style("mathit", MathStyle::Italic),
    style("it", MathStyle::Italic),
    style("mathbf", MathStyle::Bold),
    style("bf", MathStyle::Bold),
    style("textbf*", MathStyle::Bold),
    style("boldsymbol", MathStyle::BoldItalic),
    style("bm", MathStyle::BoldItalic),
    style("pmb", MathStyle::BoldItalic),
    style("mathbfit", MathStyle::BoldItalic),
    style("mathtt", MathStyle::Monospace),
    style("mathsf", MathStyle::Sans),
    alphabet("mathbb", MathAlphabetKind::DoubleStruck),
    alphabet("Bbb", MathAlphabetKind::DoubleStruck),
    alphabet("mathcal", MathAlphabetKind::Script),
    alphabet("mathscr", MathAlphabetKind::Script),
    alphabet("mathfrak", MathAlphabetKind::Fraktur),
    klass("mathop", AtomClass::Op),
    klass("mathbin", AtomClass::Bin),
    klass("mathrel", AtomClass::Rel),
    klass("mathord", AtomClass::Ord),
    klass("mathopen", AtomClass::Open),
    klass("mathclose", AtomClass::Close),
    klass("mathpunct", AtomClass::Punct),
    text("text", MathStyle::Sans, true),
    text("textrm", MathStyle::Sans, true),
    text("textup", MathStyle::Sans, true),
    text("textnormal", MathStyle::Sans, true),
    text("mbox", MathStyle::Sans, true),
    text("hbox", MathStyle::Sans, true),
    text("textbf", MathStyle::Bold, false),
    text("textit", MathStyle::Italic, false),
    text("emph", MathStyle::Italic, false),
    text("texttt", MathStyle::Monospace, false),
    Command{"operatorname", Cmd::OperatorName, uint8_t(LimitsMode::Side)},
    Command{"operatorname*", Cmd::OperatorName, uint8_t(LimitsMode::DisplayOnly)},
    Command{"textcolor", Cmd::TextColor},
    Command{"boxed", Cmd::Boxed},
    Command{"fbox", Cmd::Boxed},
    Command{"phantom", Cmd::Phantom},
    Command{"hphantom", Cmd::Phantom},
    Command{"vphantom", Cmd::DropArgument},
    Command{"label", Cmd::DropArgument},
    Command{"notag", Cmd::Empty},
    Command{"nonumber", Cmd::Empty},
    Command{"mathstrut", Cmd::Empty},
    Command{"end", Cmd::End},
    Command{"smash", Cmd::Undecorated},
    Command{"cancel", Cmd::Undecorated},
    Command{"bcancel", Cmd::Undecorated},
    Command{"xcancel", Cmd::Undecorated},
    Command{"underleftarrow", Cmd::Undecorated},
    Command{"tag", Cmd::Tag, 0, 1},
    Command{"tag*", Cmd::Tag, 0, 0},
    Command{"not", Cmd::Not},
    Command{"begin", Cmd::Begin},
    Command{"right", Cmd::Right},
    space(",", 3),
    space("thinspace", 3),
    space(":", 4),
    space(">", 4),
    space(" ", 4),
    space("space", 4),
    space("nobreakspace", 4),
    space("medspace", 4),
    space(";", 5),
    space("thickspace", 5),
    space("!", 0), // the negative thin space
    space("negthinspace", 0),
    space("enspace", 9),
    space("quad", 18),
    space("qquad", 36),
    Command{"kern", Cmd::Kern},
    Command{"mkern", Cmd::Kern},
    Command{"mskip", Cmd::Kern},
    Command{"hskip", Cmd::Kern},
    Command{"hspace", Cmd::Kern},
    Command{"hspace*", Cmd::Kern},
};

// 512 slots hold up to 256 rows; with more, the assertion in NameTable stops the build until this
// number is doubled. The spare slots also matter at run time, because the search for an unknown
// name ends at the first empty one.
constexpr NameTable<Command, COMMANDS.size(), 512> COMMAND_TABLE(COMMANDS);

// How an environment is read and drawn. With column_argument set, a braced column specification
// follows the name and columns is only the fallback; otherwise columns is used as it stands. The
// remaining fields are copied into the Environment node unchanged, with an empty left or right
// meaning no delimiter on that side.
struct EnvironmentKind {
    std::string_view name;
    bool column_argument;
    std::string_view columns;
    std::string_view left;
    std::string_view right;
    bool separate_cells;
    bool display;
};

// Names stand without a star, because parse_tex_environment strips it before searching. The rows
// whose columns are "rl" are the ones with separate_cells off: they align the two sides of a
// relation, while the others hold independent cells.
constexpr EnvironmentKind ENVIRONMENTS[] = {
    {"array", true, "c", "", "", true, false},
    {"subarray", true, "c", "", "", true, false},
    {"alignat", true, "rl", "", "", false, true},
    {"alignedat", true, "rl", "", "", false, true},
    {"pmatrix", false, "c", "(", ")", true, false},
    {"bmatrix", false, "c", "[", "]", true, false},
    {"Bmatrix", false, "c", "{", "}", true, false},
    {"vmatrix", false, "c", "|", "|", true, false},
    {"Vmatrix", false, "c", "\u2016", "\u2016", true, false},
    {"cases", false, "ll", "{", "", true, false},
    {"dcases", false, "ll", "{", "", true, true},
    {"rcases", false, "ll", "", "}", true, false},
    {"align", false, "rl", "", "", false, true},
    {"aligned", false, "rl", "", "", false, true},
    {"split", false, "rl", "", "", false, true},
    {"flalign", false, "rl", "", "", false, true},
    {"eqnarray", false, "rl", "", "", false, true},
    {"gather", false, "c", "", "", true, true},
    {"gathered", false, "c", "", "", true, true},
    {"equation", false, "c", "", "", true, true},
};
// matrix, smallmatrix, multline and names nobody knows.
constexpr EnvironmentKind OTHER_ENVIRONMENT{"", false, "c", "", "", true, false};

// Both members are compared and returned as UTF-8 text, the form an Atom stores.
struct Negation {
    std::string_view from;
    std::string_view to;
};
// Relations that have a single negated character of their own. The bar is listed both as ASCII |
// and as U+2223, and both give U+2224, so either spelling is negated alike.
constexpr Negation NEGATIONS[] = {
    {"<", "\u226E"},      {"=", "\u2260"},      {">", "\u226F"},      {"|", "\u2224"},
    {"\u2264", "\u2270"}, {"\u2265", "\u2271"}, {"\u2208", "\u2209"}, {"\u220B", "\u220C"},
    {"\u2282", "\u2284"}, {"\u2283", "\u2285"}, {"\u2286", "\u2288"}, {"\u2287", "\u2289"},
    {"\u2261", "\u2262"}, {"\u223C", "\u2241"}, {"\u2248", "\u2249"}, {"\u2245", "\u2247"},
    {"\u2223", "\u2224"}, {"\u2225", "\u2226"},
};

// A combining character, so it has to come after the character it strikes through.
constexpr std::string_view COMBINING_LONG_SOLIDUS = "\u0338";

// Moves a node to the heap, because a node owns its children through pointers; the node passed in
// is left moved-from.
MathBox box(MathNode node) {
    return std::make_unique<MathNode>(std::move(node));
}

// Stands for commands that show nothing. Going through make keeps the node counted in the parse
// cost.
MathNode empty_group(MathParser& p) {
    return p.make(MathNode::Group{});
}

// \big, \Bigl, \biggm, ...: the size from the name without its trailing
// l, m and r; the class from its last letter.
MathNode big_delimiter(MathParser& p, std::string_view name) {
    // Only trailing letters are cut, and the g that ends each stem stops the loop: biggl becomes
    // bigg, while Big is left as it is.
    std::string_view stem = name;
    while (!stem.empty() && (stem.back() == 'l' || stem.back() == 'm' || stem.back() == 'r'))
        stem.remove_suffix(1);
    // The last value is a fallback that relies on the caller passing only names from the Cmd::Big
    // rows, where Bigg is the one stem left. For \Bigl the stem is Big, so the size is 2.
    uint8_t size = stem == "big" ? 1 : stem == "Big" ? 2 : stem == "bigg" ? 3 : 4;
    // Reads the full name, not the stem, which has lost this letter. A name without a suffix ends
    // in g and is Ord.
    AtomClass cls = name.back() == 'l'   ? AtomClass::Open
                    : name.back() == 'r' ? AtomClass::Close
                    : name.back() == 'm' ? AtomClass::Rel
                                         : AtomClass::Ord;
    // The delimiter is read here, after the name has been examined, and may be empty for "." or at
    // the end of the input.
    return p.make(MathNode::BigDelimiter{tex_delimiter(p), cls, size});
}

// The fallback for names that are not commands. An unknown name keeps its backslash in the Raw
// node, so the reader sees what was typed.
MathNode symbol_or_raw(MathParser& p, std::string_view name, uint32_t name_hash) {
    auto row = tex_symbol(name, name_hash);
    if (!row) return p.make(MathNode::Raw{"\\" + std::string(name)});
    // The two operator kinds lie above the MathStyle range, so they must be handled before the
    // cast below. Here class_or_flag is a flag: 1 puts scripts above and below in display style, 0
    // keeps them at the side.
    if (row->kind == TEX_LARGE_OPERATOR || row->kind == TEX_NAMED_OPERATOR)
        return p.make(MathNode::Operator{std::string(row->text), row->kind == TEX_LARGE_OPERATOR,
                                         row->class_or_flag ? LimitsMode::DisplayOnly : LimitsMode::Side});
    // Kinds 0 to 5 are MathStyle values and class_or_flag is an AtomClass, so both bytes can be
    // cast directly.
    return p.make(
        MathNode::Atom{std::string(row->text), MathStyle(row->kind), AtomClass(row->class_or_flag)});
}

// Negates whatever argument follows \not. A single Atom has its text replaced and keeps its style
// and class, so \not= becomes an Atom with U+2260.
MathNode negated(MathParser& p) {
    MathNode arg = parse_math_argument(p);
    if (auto* atom = arg.get_if<MathNode::Atom>())
        return p.make(MathNode::Atom{negate_symbol(atom->text), atom->style, atom->atom_class});
    // An argument that is not an Atom has no one text to replace, so the stroke follows it as a
    // separate Atom inside a Group.
    MathList nodes;
    nodes.push_back(std::move(arg));
    nodes.push_back(
        p.make(MathNode::Atom{std::string(COMBINING_LONG_SOLIDUS), MathStyle::Upright, AtomClass::Rel}));
    return p.make(MathNode::Group{std::move(nodes)});
}

// The label is set in the line after a wide gap, not at the margin. With parentheses, \tag{3}
// reads as (3); \tag* leaves the label bare.
MathNode tag(MathParser& p, bool parenthesised) {
    std::string label = read_text_argument(p);
    if (parenthesised) label = "(" + label + ")";
    MathList nodes;
    // The same width as \qquad.
    nodes.push_back(p.make(MathNode::Space{36}));
    nodes.push_back(p.make(MathNode::Atom{std::move(label), MathStyle::Sans, AtomClass::Ord}));
    return p.make(MathNode::Group{std::move(nodes)});
}

// Reads a \left ... \right pair, with p.pos just after \left. The opening delimiter has to be
// taken before the body, or it would be parsed as the body's first item.
MathNode fenced(MathParser& p) {
    std::string left = tex_delimiter(p);
    // The guard bounds recursion through nested \left. At the limit the body is a Raw of
    // everything after the opening delimiter, and the input is used up.
    MathListResult body = parse_guarded(p, p.pos, [&p] { return parse_math_list(p, ListMode::LeftRight); });
    // The \right that ended the body left its delimiter in the parser. It is taken and cleared at
    // once, so that an enclosing \left never picks up the delimiter of an inner pair; a body
    // closed by the end of the input finds it empty.
    std::string right = std::move(p.pending_right);
    p.pending_right.clear();
    return p.make(MathNode::Fenced{std::move(left), std::move(right), box(std::move(body.group))});
}

} // namespace

MathNode parse_tex_command(MathParser& p, std::string_view name) {
    return parse_tex_command(p, name, name_table_hash(name));
}

// The hash serves both the command and the symbol table, so it must be name_table_hash of this
// very name; another value would make a known name look unknown.
MathNode parse_tex_command(MathParser& p, std::string_view name, uint32_t name_hash) {
    const Command* command = COMMAND_TABLE.find(name, name_hash);
    if (!command) return symbol_or_raw(p, name, name_hash);
    switch (command->cmd) {
    case Cmd::Fraction: {
        MathNode numerator = parse_math_argument(p);
        MathNode denominator = parse_math_argument(p);
        return p.make(MathNode::Fraction{box(std::move(numerator)), box(std::move(denominator)),
                                         FractionSize(command->a), command->b != 0});
    }
    case Cmd::Sqrt: {
        // The optional [n] comes before the radicand and is tried first; without it the index
        // pointer stays null.
        std::optional<MathNode> index = parse_optional_bracket(p);
        MathNode radicand = parse_math_argument(p);
        return p.make(MathNode::Radical{box(std::move(radicand)), index ? box(std::move(*index)) : nullptr});
    }
    case Cmd::Left:
        return fenced(p);
    case Cmd::Big:
        return big_delimiter(p, name);
    case Cmd::Middle:
        // Built like a \Big delimiter of class Rel: size 2 is fixed and does not depend on the
        // height of the surrounding fence.
        return p.make(MathNode::BigDelimiter{tex_delimiter(p), AtomClass::Rel, 2});
    case Cmd::Accent:
        return p.make(MathNode::Accent{box(parse_math_argument(p)), AccentKind(command->a)});
    case Cmd::Overset: {
        // The script is written before the base, but UnderOver takes the base first, so both are
        // read into locals to keep the source order.
        MathNode over = parse_math_argument(p);
        MathNode base = parse_math_argument(p);
        MathNode under_over =
            p.make(MathNode::UnderOver{box(std::move(base)), box(std::move(over)), nullptr});
        return p.make(MathNode::ClassOverride{box(std::move(under_over)), AtomClass::Rel});
    }
    case Cmd::Underset: {
        MathNode under = parse_math_argument(p);
        MathNode base = parse_math_argument(p);
        return p.make(MathNode::UnderOver{box(std::move(base)), nullptr, box(std::move(under))});
    }
    case Cmd::Style:
        return parse_font_command(p, MathFont::of_style(MathStyle(command->a)));
    case Cmd::Alphabet:
        return parse_font_command(p, MathFont::of_alphabet(MathAlphabetKind(command->a)));
    case Cmd::ClassOverride:
        return p.make(MathNode::ClassOverride{box(parse_math_argument(p)), AtomClass(command->a)});
    case Cmd::Text: {
        // Taken as raw text, so commands inside the braces are not interpreted and stay visible as
        // characters.
        std::string body = read_text_argument(p);
        if (command->b) std::ranges::replace(body, '~', ' ');
        return p.make(MathNode::Atom{std::move(body), MathStyle(command->a), AtomClass::Ord});
    }
    case Cmd::OperatorName:
        return p.make(MathNode::Operator{read_text_argument(p), false, LimitsMode(command->a)});
    case Cmd::TextColor: {
        // The colour name is kept as written and is not checked here; the second argument is
        // parsed as math.
        std::string color = read_text_argument(p);
        return p.make(MathNode::Colored{std::move(color), box(parse_math_argument(p))});
    }
    case Cmd::Boxed:
        return p.make(MathNode::Boxed{box(parse_math_argument(p))});
    case Cmd::Phantom:
        return p.make(MathNode::Phantom{box(parse_math_argument(p))});
    case Cmd::DropArgument:
        (void)parse_math_argument(p);
        // The argument still had to be parsed, since this moves p.pos past it; only its node is
        // discarded.
        return empty_group(p);
    case Cmd::Empty:
        return empty_group(p);
    case Cmd::End:
        (void)read_text_argument(p);
        // The environment name is consumed so that it does not show up as ordinary letters.
        return empty_group(p);
    case Cmd::Undecorated:
        // The decoration is left out but the content is kept: \cancel{x} gives just the node of x.
        return parse_math_argument(p);
    case Cmd::Tag:
        return tag(p, command->b != 0);
    case Cmd::Not:
        return negated(p);
    case Cmd::Begin:
        return parse_tex_environment(p);
    case Cmd::Right:
        // No delimiter is read, so the character after \right stays in the input and is parsed as
        // ordinary math.
        return p.make(MathNode::Raw{"\\right"});
    case Cmd::Space:
        return p.make(MathNode::Space{command->a});
    case Cmd::Kern:
        // The written amount is not used.
        (void)read_text_argument(p);
        return p.make(MathNode::Space{6});
    }
    // Each Cmd value returns inside the switch; this line gives the function a result on the
    // remaining path.
    return symbol_or_raw(p, name, name_hash);
}

std::string tex_delimiter(MathParser& p) {
    p.skip_white_space();
    // A missing delimiter and the "." placeholder both give an empty string, so callers cannot
    // tell them apart.
    if (p.at_end()) return {};
    char32_t c = p.take();
    if (c == '.') return {};
    // A plain character stands for itself. It has already been taken, so its text is the one
    // position before p.pos, converted to UTF-8.
    if (c != '\\') return p.text(p.pos - 1, p.pos);
    // The names below are matched before the symbol table, which gives \{ and \| their delimiter
    // form here. \| and \Vert become the double bar U+2016, \vert the single one.
    std::string name = read_command_name(p);
    if (name == "{" || name == "lbrace") return "{";
    if (name == "}" || name == "rbrace") return "}";
    if (name == "|" || name == "Vert") return "\u2016";
    if (name == "vert") return "|";
    if (name == "lceil") return "\u2308";
    if (name == "rceil") return "\u2309";
    if (name == "lfloor") return "\u230A";
    if (name == "rfloor") return "\u230B";
    if (name == "langle") return "\u27E8";
    if (name == "rangle") return "\u27E9";
    if (name == "backslash") return "\\";
    auto row = tex_symbol(name);
    // An unknown name yields no delimiter, yet its characters have been consumed.
    return row ? std::string(row->text) : std::string();
}

MathNode parse_tex_environment(MathParser& p) {
    std::string name = read_text_argument(p);
    // Starred forms share the row of the plain name: align* is looked up as align.
    while (!name.empty() && name.back() == '*')
        name.pop_back();
    // An exact search; a name without a row is not an error and is laid out as a plain centred
    // grid without delimiters.
    auto it = std::ranges::find(ENVIRONMENTS, std::string_view(name), &EnvironmentKind::name);
    const EnvironmentKind& kind = it != std::end(ENVIRONMENTS) ? *it : OTHER_ENVIRONMENT;
    std::string columns;
    if (kind.column_argument) {
        // Every c, l or r is a column; widths (p{3cm}) and counts are not read.
        for (char c : read_text_argument(p))
            if (c == 'c' || c == 'l' || c == 'r') columns.push_back(c);
    }
    // Covers environments without a column argument as well as arguments that name no column:
    // \begin{alignat}{2} gives no letter, so its columns become "rl".
    if (columns.empty()) columns = kind.columns;
    // The rows come after the name and the column argument in the source, so both must have been
    // consumed by now.
    std::vector<MathList> rows = parse_math_rows(p);
    return p.make(MathNode::Environment{std::move(rows), std::move(columns), std::string(kind.left),
                                        std::string(kind.right), kind.separate_cells, kind.display});
}

std::string negate_symbol(std::string_view text) {
    // The whole text has to match an entry. A single "=" gives U+2260, while "==" falls through
    // and gets the combining stroke after its last character.
    for (const Negation& n : NEGATIONS)
        if (n.from == text) return std::string(n.to);
    return std::string(text) + std::string(COMBINING_LONG_SOLIDUS);
}

} // namespace zand::preview
