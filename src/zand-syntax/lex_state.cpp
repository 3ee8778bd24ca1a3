/*
 * Packs the 32-bit state at a line end into one byte and unpacks it again, so that an embedded
 * language's state fits in a parameter byte of its host's state. Encoding and decoding share the
 * table and range bases below, so both must change together. A state that does not fit becomes 0,
 * which decodes to Normal.
 */
#include "zand-syntax/lex_state.h"

#include <algorithm>
#include <array>

namespace zand::syntax {

namespace {

// The one-byte form: 0 is Normal, 1 to 9 the kinds without parameters listed
// here, then ranges that hold a parameter (and, for block comments, a depth).
constexpr std::array<LexStateKind, 10> COMPACT_PLAIN_KINDS = {
    LexStateKind::Normal,       LexStateKind::Backtick,     LexStateKind::StyleValue,
    LexStateKind::TripleDouble, LexStateKind::TripleSingle, LexStateKind::DoubleQuoted,
    LexStateKind::SingleQuoted, LexStateKind::RawString0,   LexStateKind::RawString1,
    LexStateKind::RawString2,
};
// The ranges must stay disjoint; bytes 10 to 15 and 48 to 63 belong to none and decode to Normal.
constexpr uint8_t COMPACT_DELIMITED = 16;     // + index, below 16
constexpr uint8_t COMPACT_IN_TAG = 32;        // + pending content, below 16
constexpr uint8_t COMPACT_BLOCK_COMMENT = 64; // + 8 × pair + depth, both below 8
constexpr uint8_t COMPACT_LONG_STRING = 128;  // + level, below 64
constexpr uint8_t COMPACT_LONG_COMMENT = 192; // + level, below 64

} // namespace

uint8_t compact_state_encode(LexState s) {
    uint32_t p = state_param(s);
    switch (state_kind(s)) {
    case LexStateKind::Backtick:
    case LexStateKind::StyleValue:
    case LexStateKind::TripleDouble:
    case LexStateKind::TripleSingle:
    case LexStateKind::DoubleQuoted:
    case LexStateKind::SingleQuoted:
    case LexStateKind::RawString0:
    case LexStateKind::RawString1:
    case LexStateKind::RawString2:
        // The byte is the kind's position in the table, not its enum value: Backtick is 4 in the
        // enum but 1 here. A kind listed above but absent from the table would give 10, which
        // decodes to Normal.
        return uint8_t(std::find(COMPACT_PLAIN_KINDS.begin(), COMPACT_PLAIN_KINDS.end(), state_kind(s)) -
                       COMPACT_PLAIN_KINDS.begin());
    case LexStateKind::BlockComment: {
        uint32_t depth = state_param2(s);
        // Pair 2 at depth 3 gives 64 + 16 + 3 = 83.
        return p < 8 && depth < 8 ? uint8_t(COMPACT_BLOCK_COMMENT + 8 * p + depth) : 0;
    }
    case LexStateKind::LongString:
        return p < 64 ? uint8_t(COMPACT_LONG_STRING + p) : 0;
    case LexStateKind::LongComment:
        return p < 64 ? uint8_t(COMPACT_LONG_COMMENT + p) : 0;
    case LexStateKind::Delimited:
        return p < 16 ? uint8_t(COMPACT_DELIMITED + p) : 0;
    case LexStateKind::InTag:
        return p < 16 ? uint8_t(COMPACT_IN_TAG + p) : 0;
    default: // not carried to the next line
        return 0;
    }
}

LexState compact_state_decode(uint8_t c) {
    if (c < COMPACT_PLAIN_KINDS.size()) return make_state(COMPACT_PLAIN_KINDS[c]);
    if (c >= COMPACT_DELIMITED && c < COMPACT_DELIMITED + 16)
        return make_state(LexStateKind::Delimited, c - COMPACT_DELIMITED);
    if (c >= COMPACT_IN_TAG && c < COMPACT_IN_TAG + 16)
        return make_state(LexStateKind::InTag, c - COMPACT_IN_TAG);
    if (c >= COMPACT_BLOCK_COMMENT && c < COMPACT_LONG_STRING) {
        // The mask drops the range base: 83 >> 3 is 10, and 10 & 7 gives pair 2.
        uint32_t pair = (c >> 3) & 7;
        // An open comment is at least one level deep, so a stored depth of 0 comes back as 1.
        uint32_t depth = std::max(c & 7u, 1u);
        return make_state(LexStateKind::BlockComment, pair, depth);
    }
    if (c >= COMPACT_LONG_STRING && c < COMPACT_LONG_COMMENT)
        return make_state(LexStateKind::LongString, c - COMPACT_LONG_STRING);
    if (c >= COMPACT_LONG_COMMENT) return make_state(LexStateKind::LongComment, c - COMPACT_LONG_COMMENT);
    return make_state(LexStateKind::Normal);
}

} // namespace zand::syntax
