#include "zand-platform/hash.h"
#include "zand-platform/utf8.h"

#include <bit>

namespace zand::platform {

uint32_t fnv1a32_chars(std::string_view utf8, uint32_t h) {
    utf8_for_each(utf8, [&](char32_t c, size_t, size_t) { h = fnv1a32_char(c, h); });
    return h;
}

namespace {
inline void sip_round(uint64_t& v0, uint64_t& v1, uint64_t& v2, uint64_t& v3) {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
}
} // namespace

SipHasher13::SipHasher13(uint64_t k0, uint64_t k1)
    : v0(k0 ^ 0x736f6d6570736575ull), v1(k1 ^ 0x646f72616e646f6dull), v2(k0 ^ 0x6c7967656e657261ull),
      v3(k1 ^ 0x7465646279746573ull) {}

void SipHasher13::compress(uint64_t m) {
    v3 ^= m;
    sip_round(v0, v1, v2, v3);
    v0 ^= m;
}

void SipHasher13::write(const void* data, size_t len) {
    auto* p = static_cast<const unsigned char*>(data);
    m_length += len;
    for (size_t i = 0; i < len; ++i) {
        m_tail |= uint64_t(p[i]) << (8 * m_ntail);
        if (++m_ntail == 8) {
            compress(m_tail);
            m_tail = 0;
            m_ntail = 0;
        }
    }
}

void SipHasher13::write_u16_le(uint16_t v) {
    unsigned char b[2] = {uint8_t(v), uint8_t(v >> 8)};
    write(b, 2);
}

void SipHasher13::write_u32_le(uint32_t v) {
    unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    write(b, 4);
}

void SipHasher13::write_u64_le(uint64_t v) {
    unsigned char b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = uint8_t(v >> (8 * i));
    write(b, 8);
}

uint64_t SipHasher13::finish() const {
    uint64_t a = v0, b = v1, c = v2, d = v3;
    uint64_t m = m_tail | (uint64_t(m_length & 0xFF) << 56);
    d ^= m;
    sip_round(a, b, c, d);
    a ^= m;
    c ^= 0xFF;
    for (int i = 0; i < 3; ++i)
        sip_round(a, b, c, d);
    return a ^ b ^ c ^ d;
}

uint64_t siphash13(std::string_view bytes, uint64_t k0, uint64_t k1) {
    SipHasher13 h(k0, k1);
    h.write(bytes);
    return h.finish();
}

} // namespace zand::platform
