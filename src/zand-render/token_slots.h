#pragma once
// The theme slot that colours each kind of syntax token: one table for the
// editor and for the code shown in previews.

#include "zand-syntax/token.h"

#include <array>
#include <cstddef>

namespace zand::render {

inline constexpr size_t TOKEN_PLAIN_SLOT = 83;
inline constexpr size_t TOKEN_ERROR_SLOT = 18;

// Indexed by the kind's value.
inline constexpr std::array<size_t, syntax::TOKEN_KIND_COUNT> TOKEN_KIND_SLOTS = {
    TOKEN_PLAIN_SLOT, // Plain
    84,               // Keyword
    85,               // Builtin
    85,               // Type
    86,               // String
    87,               // Escape
    87,               // Number
    88,               // Comment
    89,               // Call
    90,               // Annotation
    91,               // Key
    91,               // Variable
    84,               // Tag
    91,               // Attribute
    90,               // Heading
    85,               // Emphasis
    84,               // Strong
    89,               // Link
    86,               // Added
    TOKEN_ERROR_SLOT, // Removed
};

} // namespace zand::render
