#pragma once
// Font commands of TeX math: restyling atoms (\mathbf, \mathrm, ...) and
// mapping letters into the Unicode mathematical alphabets (\mathbb,
// \mathcal, \mathfrak).

#include "zand-preview/math/math_node.h"
#include "zand-preview/parse_cost.h"

namespace zand::preview {

// Character maps of the Mathematical Alphanumeric Symbols block, with its
// reserved holes filled from Letterlike Symbols (ℝ, ℒ, ℌ, ...). Characters
// without a mapped form come back unchanged.
char32_t double_struck_char(char32_t c);
char32_t script_char(char32_t c);
char32_t fraktur_char(char32_t c);
using MathAlphabet = char32_t (*)(char32_t);

// Sets the style of the atoms in a node: of an Atom, of the atoms of a Group
// (nested groups too) and of the base of a Scripts; other nodes are kept. An
// upright binary operator or relation stays upright (\mathbf{a+b} keeps +).
MathNode apply_math_style(MathNode node, MathStyle style, ParseCost* cost = nullptr);
// Maps every character of the atoms of an Atom or Group (nested groups too)
// through the alphabet; an atom whose text changed becomes upright. Other
// nodes, scripts included, are kept.
MathNode apply_math_alphabet(MathNode node, MathAlphabet alphabet, ParseCost* cost = nullptr);

} // namespace zand::preview
