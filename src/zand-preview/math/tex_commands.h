#pragma once
// The vocabulary of the math parser: what each control sequence builds,
// delimiters, environments and the negation of relations.

#include "zand-preview/math/math_parser.h"

#include <string>
#include <string_view>

namespace zand::preview {

// The node a control sequence builds, with `p.pos` just after its name;
// consumes the arguments the command takes. A name that is neither a
// command nor a symbol gives a Raw of a backslash and the name.
MathNode parse_tex_command(MathParser& p, std::string_view name);
// The same with the name's name_table_hash (name_table.h), computed once by
// a caller that looked the name up elsewhere first.
MathNode parse_tex_command(MathParser& p, std::string_view name, uint32_t name_hash);
// One delimiter (after \left, \right, \big and kin); empty for "." or none.
std::string tex_delimiter(MathParser& p);
// An Environment, with `p.pos` just after \begin.
MathNode parse_tex_environment(MathParser& p);
// The negated form of a relation (= gives ≠); any other text gets U+0338
// (combining long solidus overlay) appended.
std::string negate_symbol(std::string_view text);

} // namespace zand::preview
