#pragma once
// The 32-bit state a line starts in, and its one-byte compact form used when
// a language is embedded in another (Markdown fences, markup script and style).

#include <cstdint>

namespace zand::syntax {

// Low byte: the construct left open by the line before (0 normal); bits 8-31:
// its parameters.
using LexState = uint32_t;

enum class LexStateKind : uint8_t {
    Normal = 0,
    BlockComment = 1, // bits 8-15 pair index, bits 16-23 nesting depth
    TripleDouble = 2,
    TripleSingle = 3,
    Backtick = 4,
    DoubleQuoted = 5,
    SingleQuoted = 6,
    RawString0 = 7, // kinds 7, 8, 9: raw string with 0, 1, 2 `#`
    RawString1 = 8,
    RawString2 = 9,
    Fence = 10,          // bits 8-15 language position (255 none), 16-23 compact state, bit 24 `~`
    CppRawString = 11,   // bits 16-31 16-bit delimiter hash
    Heredoc = 12,        // bits 16-29 14-bit terminator hash, bit 30 plain body, bit 31 indented
    LongString = 13,     // bits 8-15 level
    LongComment = 14,    // bits 8-15 level
    Delimited = 15,      // bits 8-15 index in delimited_strings
    PercentLiteral = 16, // bits 8-15 opening delimiter, bits 16-23 depth
    InTag = 17,          // bits 8-15 pending content: 0 none, 1 script, 2 style
    Embedded = 18,       // bits 8-15 compact state, bit 16 script
    StyleValue = 19,
    BlockScalar = 20, // bits 8-15 indentation of the opening line
};

// What lex_state_cache stores for a line not lexed yet; never a real state.
inline constexpr LexState LEX_STATE_UNKNOWN = 255;

constexpr LexStateKind state_kind(LexState s) {
    return LexStateKind(s & 0xFF);
}
constexpr uint32_t state_kind_byte(LexState s) {
    return s & 0xFF;
}
// The parameter byte, bits 8-15.
constexpr uint32_t state_param(LexState s) {
    return (s >> 8) & 0xFF;
}
constexpr LexState make_state(LexStateKind k, uint32_t param = 0) {
    return uint32_t(k) | ((param & 0xFF) << 8);
}

// The one-byte form; constructs that cannot be carried encode to 0.
uint8_t compact_state_encode(LexState s);
LexState compact_state_decode(uint8_t c);

} // namespace zand::syntax
