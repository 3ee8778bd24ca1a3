#include "zand-syntax/lex_state.h"

namespace zand::syntax {

uint8_t compact_state_encode(LexState s) {
    uint32_t k = state_kind_byte(s);
    uint32_t p = state_param(s);
    switch (k) {
    case 4:
        return 1;
    case 19:
        return 2;
    case 2:
        return 3;
    case 3:
        return 4;
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
        return uint8_t(k);
    case 1: {
        uint32_t depth = (s >> 16) & 0xFF;
        if (p < 8 && depth < 8) return uint8_t(64 + 8 * p + depth);
        return 0;
    }
    case 13:
        return p < 64 ? uint8_t(128 + p) : 0;
    case 14:
        return p < 64 ? uint8_t(192 + p) : 0;
    case 15:
        return p < 16 ? uint8_t(16 + p) : 0;
    case 17:
        return p < 16 ? uint8_t(32 + p) : 0;
    default:
        return 0;
    }
}

LexState compact_state_decode(uint8_t c) {
    static constexpr uint8_t SMALL[10] = {0, 4, 19, 2, 3, 5, 6, 7, 8, 9};
    if (c < 10) return SMALL[c];
    if (c >= 16 && c < 32) return make_state(LexStateKind::Delimited, c - 16u);
    if (c >= 32 && c < 48) return make_state(LexStateKind::InTag, c - 32u);
    if (c >= 64 && c < 128) {
        uint32_t pair = (c >> 3) & 7;
        uint32_t depth = c & 7;
        if (depth < 2) depth = 1;
        return make_state(LexStateKind::BlockComment, pair) | (depth << 16);
    }
    if (c >= 128 && c < 192) return make_state(LexStateKind::LongString, c & 63u);
    if (c >= 192) return make_state(LexStateKind::LongComment, c & 63u);
    return 0;
}

} // namespace zand::syntax
