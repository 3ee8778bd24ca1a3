/*
 * Decodes Base64 text in one pass, gathering 6 bits per char and emitting a byte whenever 8 are
 * pending.
 */
#include "zand-platform/base64.h"

namespace zand::platform {

namespace {
int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
} // namespace

std::optional<std::vector<uint8_t>> decode_base64(std::string_view text) {
    std::vector<uint8_t> out;
    out.reserve(text.size() * 3 / 4);
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') continue;
        if (c == '=') break;
        int v = sextet(c);
        if (v < 0) return std::nullopt;
        // At most 12 bits are pending, so older ones may shift out. "TQ" gives 19 and 16: 1232
        // with count 12, then 1232 >> 4 = 77, leaving 4 bits.
        bits = (bits << 6) | uint32_t(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(uint8_t((bits >> count) & 0xff));
        }
    }
    return out;
}

} // namespace zand::platform
