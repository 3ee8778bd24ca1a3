#pragma once
// TeX math source to a MathNode tree. The parser never fails and reports
// nothing: what it cannot read becomes a Raw node (shown in the error
// colour), and braces left open are closed by the end of the input. It runs
// on the main thread at every layout pass, so it reads each character a
// bounded number of times and never nests deeper than MAX_MATH_DEPTH.

#include "zand-preview/math/math_alphabets.h"
#include "zand-preview/math/math_node.h"
#include "zand-preview/parse_cost.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zand::preview {

// Nesting levels of recursive parses; the construct that would open one more
// swallows the rest of the source as a Raw node.
inline constexpr unsigned MAX_MATH_DEPTH = 100;

// What ends a list (every mode also ends at the end of the input).
enum class ListMode : uint8_t {
    Brace = 0,     // a closing brace
    Bracket = 1,   // a closing square bracket
    LeftRight = 2, // a \right
    Rows = 3,      // the end of a cell or row: &, a double backslash or \end
};

// Why a list ended.
enum class ListEnd : uint8_t { Done = 0, NextCell = 1, NextRow = 2 };

// The state of one parse_tex_math call.
struct MathParser {
    std::u32string chars; // the source, decoded once
    size_t pos = 0;       // index of the next character
    // The delimiter read by the latest \right, waiting for its \left.
    std::string pending_right;
    unsigned depth = 0; // nesting of recursive parses
    ParseCost cost;
    // The nodes of the lists being read, innermost last: a finished list
    // moves its own nodes out into a Group of exactly their number.
    MathList list_nodes;
    // Fonts waiting in Groups (see Group::pending_font), the font commands
    // whose argument is being read, and the Groups whose font still waits.
    std::vector<MathFont> fonts;
    unsigned font_depth = 0;
    size_t pending_fonts = 0;

    bool at_end() const { return pos >= chars.size(); }
    // The next character without taking it; at the end, 0.
    char32_t peek() {
        ++cost.chars_read;
        return at_end() ? 0 : chars[pos];
    }
    char32_t take() {
        ++cost.chars_read;
        return chars[pos++];
    }
    void skip_white_space();
    // A Raw of every character from `from` to the end; `pos` moves to the end.
    MathNode rest_as_raw(size_t from);
    // The source characters [from, to) as UTF-8.
    std::string text(size_t from, size_t to);

    template <class T> MathNode make(T&& variant) {
        ++cost.nodes_made;
        return MathNode(std::forward<T>(variant));
    }
};

struct MathListResult {
    MathNode group; // a Group, or the Raw of a refused nesting
    ListEnd end = ListEnd::Done;
};

// The formula as one tree.
MathNode parse_tex_math(std::string_view source);
// The same, adding the parser's work to `cost`.
MathNode parse_tex_math(std::string_view source, ParseCost& cost);

// Cells and rows up to \end or the end of the input.
std::vector<MathList> parse_math_rows(MathParser& p);
// One list in the given mode.
MathListResult parse_math_list(MathParser& p, ListMode mode);
// One argument of a command or a script.
MathNode parse_math_argument(MathParser& p);
// The name after a backslash (UTF-8; `pos` just after the backslash).
std::string read_command_name(MathParser& p);
// A braced argument as raw text, braces and backslashes inside kept.
std::string read_text_argument(MathParser& p);
// An optional [..] argument.
std::optional<MathNode> parse_optional_bracket(MathParser& p);
// The Atom a plain character stands for.
MathNode char_atom(char32_t c);
MathNode::Atom char_atom_fields(char32_t c);

// The nesting guard: runs `nested` one level deeper, or, at the limit,
// gives a Raw of the source from `from` on.
template <class F> MathListResult parse_guarded(MathParser& p, size_t from, F&& nested) {
    if (p.depth >= MAX_MATH_DEPTH) return {p.rest_as_raw(from), ListEnd::Done};
    ++p.depth;
    MathListResult r = nested();
    --p.depth;
    return r;
}

} // namespace zand::preview
