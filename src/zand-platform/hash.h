#pragma once
// Hashes whose values reach stored files (backup names, state, cache keys):
// they must match the published algorithms bit for bit.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zand::platform {

inline constexpr uint32_t FNV32_OFFSET = 2166136261u;
inline constexpr uint32_t FNV32_PRIME = 16777619u;
inline constexpr uint64_t FNV64_OFFSET = 14695981039346656037ull;
inline constexpr uint64_t FNV64_PRIME = 1099511628211ull;

// FNV-1a 32 over bytes.
constexpr uint32_t fnv1a32(std::string_view bytes, uint32_t h = FNV32_OFFSET) {
    for (unsigned char b : bytes)
        h = (h ^ b) * FNV32_PRIME;
    return h;
}
// FNV-1a 32 over the scalar values of (lossily decoded) UTF-8 text: each whole
// 32-bit value is XORed in, then multiplied.
uint32_t fnv1a32_chars(std::string_view utf8, uint32_t h = FNV32_OFFSET);
constexpr uint32_t fnv1a32_char(char32_t c, uint32_t h) {
    return (h ^ uint32_t(c)) * FNV32_PRIME;
}

// FNV-1a 64 over bytes.
constexpr uint64_t fnv1a64(std::string_view bytes, uint64_t h = FNV64_OFFSET) {
    for (unsigned char b : bytes)
        h = (h ^ b) * FNV64_PRIME;
    return h;
}

// SipHash-1-3 (one compression round, three finalisation rounds) with a
// 128-bit key, streaming. The finalisation includes the total length fed.
class SipHasher13 {
  public:
    explicit SipHasher13(uint64_t k0 = 0, uint64_t k1 = 0);
    void write(const void* data, size_t len);
    void write(std::string_view s) { write(s.data(), s.size()); }
    void write_u8(uint8_t v) { absorb(v, 1); }
    void write_u16_le(uint16_t v);
    void write_u32_le(uint32_t v);
    void write_u64_le(uint64_t v);
    uint64_t finish() const;

  private:
    void compress(uint64_t m);
    void absorb(uint64_t v, unsigned n);
    uint64_t v0, v1, v2, v3;
    uint64_t m_tail = 0;   // pending bytes, little-endian
    size_t m_ntail = 0;    // how many bytes are pending (0..7)
    uint64_t m_length = 0; // total bytes fed
};

uint64_t siphash13(std::string_view bytes, uint64_t k0 = 0, uint64_t k1 = 0);

} // namespace zand::platform
