#pragma once
// The named symbols of TeX math: Greek letters, ordinary symbols, binary
// operators, relations, delimiters and large and named operators.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zand::preview {

// Kinds 0 to 5 are the MathStyle of an Atom; the two operator kinds follow.
inline constexpr uint8_t TEX_LARGE_OPERATOR = 6; // ∑, ∫
inline constexpr uint8_t TEX_NAMED_OPERATOR = 7; // lim, sin

struct TexSymbol {
    std::string_view name; // without the backslash
    std::string_view text; // one character, or a short word for named operators
    uint8_t kind;
    // An Atom's AtomClass; for operators 1 when scripts go above and below in
    // display style and 0 when they stay at the side.
    uint8_t class_or_flag;
};

// Exact, case-sensitive lookup.
std::optional<TexSymbol> tex_symbol(std::string_view name);
// The same with the name's name_table_hash, computed once by the caller.
std::optional<TexSymbol> tex_symbol(std::string_view name, uint32_t name_hash);
// Every row, in the listed order.
std::span<const TexSymbol> tex_symbol_table();

} // namespace zand::preview
