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

// Flag bits above the parameter bytes, by kind.
inline constexpr uint32_t FENCE_TILDE = 1u << 24;        // Fence: a `~` fence
inline constexpr uint32_t EMBEDDED_SCRIPT = 1u << 16;    // Embedded: script (else style)
inline constexpr uint32_t HEREDOC_PLAIN_BODY = 1u << 30; // Heredoc: no variables in the body
inline constexpr uint32_t HEREDOC_INDENTED = 1u << 31;   // Heredoc: the terminator may be indented

constexpr LexStateKind state_kind(LexState s) {
    return LexStateKind(s & 0xFF);
}
// The parameter byte, bits 8-15.
constexpr uint32_t state_param(LexState s) {
    return (s >> 8) & 0xFF;
}
// The second parameter byte, bits 16-23: a nesting depth (BlockComment,
// PercentLiteral) or an embedded compact state (Fence).
constexpr uint32_t state_param2(LexState s) {
    return (s >> 16) & 0xFF;
}
// Bits 16-31: the delimiter hash of a CppRawString.
constexpr uint32_t state_hash16(LexState s) {
    return s >> 16;
}
// Bits 16-29: the terminator hash of a Heredoc.
constexpr uint32_t state_hash14(LexState s) {
    return (s >> 16) & 0x3FFF;
}
// The kind and its parameter bytes, without the bits above them.
constexpr LexState state_without_flags(LexState s) {
    return s & 0xFFFF;
}
constexpr LexState make_state(LexStateKind k, uint32_t param = 0, uint32_t param2 = 0) {
    return uint32_t(k) | ((param & 0xFF) << 8) | ((param2 & 0xFF) << 16);
}
// A state with the 16-bit hash of a CppRawString or the 14-bit one of a Heredoc.
constexpr LexState make_hashed_state(LexStateKind k, uint32_t hash) {
    return uint32_t(k) | (hash << 16);
}
// The same state with another second parameter byte.
constexpr LexState with_param2(LexState s, uint32_t param2) {
    return (s & ~(0xFFu << 16)) | ((param2 & 0xFF) << 16);
}

// The one-byte form; constructs that cannot be carried encode to 0.
uint8_t compact_state_encode(LexState s);
LexState compact_state_decode(uint8_t c);

} // namespace zand::syntax
