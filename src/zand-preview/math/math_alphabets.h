#pragma once
// Font commands of TeX math: restyling atoms (\mathbf, \mathrm, ...) and
// mapping letters into the Unicode mathematical alphabets (\mathbb,
// \mathcal, \mathfrak).

#include "zand-preview/math/math_node.h"
#include "zand-preview/parse_cost.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace zand::preview {

// Character maps of the Mathematical Alphanumeric Symbols block, with its
// reserved holes filled from Letterlike Symbols (ℝ, ℒ, ℌ, ...). Characters
// without a mapped form come back unchanged.
char32_t double_struck_char(char32_t c);
char32_t script_char(char32_t c);
char32_t fraktur_char(char32_t c);
using MathAlphabet = char32_t (*)(char32_t);

enum class MathAlphabetKind : uint8_t { DoubleStruck = 0, Script = 1, Fraktur = 2 };
inline constexpr size_t MATH_ALPHABET_COUNT = 3;
MathAlphabet math_alphabet(MathAlphabetKind kind);

// What the font commands around an atom do to it together, as if each were
// applied in turn from the innermost out:
// - a style command (\mathbf, \mathrm, ...) sets the atom's style, except
//   that an upright binary operator or relation stays upright (\mathbf{a+b}
//   keeps +);
// - an alphabet command (\mathbb, \mathcal, \mathfrak) maps the atom's
//   characters, and an atom whose text changed becomes upright.
// Alphabets map only ASCII letters and digits, and only to characters beyond
// ASCII, so a character takes the innermost alphabet that maps it and one
// seen again further out changes nothing: the list keeps each alphabet once.
struct MathFont {
    std::array<MathAlphabetKind, MATH_ALPHABET_COUNT> alphabets{}; // innermost first
    uint8_t alphabet_count = 0;
    // Bit i: alphabets[i] lies outside every style command (a change it
    // makes leaves the atom upright whatever the styles say).
    uint8_t outside_styles = 0;
    std::optional<MathStyle> style; // the outermost style command's
    bool upright_style = false;     // some style command was upright

    static MathFont of_style(MathStyle s);
    static MathFont of_alphabet(MathAlphabetKind kind);
    bool empty() const { return alphabet_count == 0 && !style; }
    // This font inside `outer`.
    MathFont within(const MathFont& outer) const;
    // The part that reaches the base of a Scripts: alphabets stop there.
    MathFont styles_only() const;
    void apply(MathNode::Atom& atom, ParseCost* cost) const;
};

struct MathParser;
// A font command after its name: its argument with the font on it. Commands
// nested in the argument would each walk everything under them again, so a
// font meant for a Group waits in the group, and the outermost font command
// of a nest applies all of them in one walk of its argument.
MathNode parse_font_command(MathParser& p, const MathFont& font);

} // namespace zand::preview
