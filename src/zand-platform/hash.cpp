/*
 * Hashes decoded text with FNV-1a and byte streams with a keyed SipHash-1-3. Input to the hasher
 * gathers in a pending word: each full eight bytes are mixed into the state, and finish folds in
 * what is left together with the length. write and absorb keep the same pending state, so
 * splitting the input differently over calls does not change the result.
 */
#include "zand-platform/hash.h"
#include "zand-platform/utf8.h"

#include <bit>
#include <cstring>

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
    size_t i = 0;
    // Complete the pending word first, then take whole little-endian words.
    if (m_ntail != 0) {
        while (i < len && m_ntail < 8)
            m_tail |= uint64_t(p[i++]) << (8 * m_ntail++);
        // The input ran out before the word was full: the bytes stay pending for the next call.
        if (m_ntail < 8) return;
        compress(m_tail);
        m_tail = 0;
        m_ntail = 0;
    }
    for (; i + 8 <= len; i += 8) {
        uint64_t m;
        std::memcpy(&m, p + i, 8);
        if constexpr (std::endian::native == std::endian::big) m = std::byteswap(m);
        compress(m);
    }
    for (; i < len; ++i)
        m_tail |= uint64_t(p[i]) << (8 * m_ntail++);
}

// Feeds the n low bytes of v (n from 1 to 8), little-endian, without going
// through memory byte by byte.
void SipHasher13::absorb(uint64_t v, unsigned n) {
    m_length += n;
    if (m_ntail == 0) {
        if (n == 8) {
            compress(v);
        } else {
            m_tail = v;
            m_ntail = n;
        }
        return;
    }
    // Bytes of v that do not fit are shifted out here and taken from v again below. With 6 pending
    // and n = 4, two bytes complete the word and the other two become the new tail.
    m_tail |= v << (8 * m_ntail);
    if (m_ntail + n < 8) {
        m_ntail += n;
        return;
    }
    compress(m_tail);
    unsigned used = unsigned(8 - m_ntail); // 1 to 7 bytes of v went into that word
    m_ntail = n - used;
    m_tail = v >> (8 * used);
}

void SipHasher13::write_u16_le(uint16_t v) {
    absorb(v, 2);
}

void SipHasher13::write_u32_le(uint32_t v) {
    absorb(v, 4);
}

void SipHasher13::write_u64_le(uint64_t v) {
    absorb(v, 8);
}

uint64_t SipHasher13::finish() const {
    // Works on copies, so the hasher can be fed further and finished again.
    uint64_t a = v0, b = v1, c = v2, d = v3;
    // At most seven bytes are pending, which leaves the top byte free for the length modulo 256.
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
