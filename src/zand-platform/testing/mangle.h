#pragma once
// For the bad-input loops of file readers: a valid sample, damaged by a
// fixed-seed generator in the ways files arrive damaged.

#include <cstdint>
#include <random>
#include <string>

namespace zand::test_support {

// One damaged copy of `sample`: cut short, bits flipped, bytes overwritten
// with random ones or with the high bytes of huge sizes and counts, a run
// of random bytes inserted, or wholly random bytes of the sample's length.
inline std::string mangle(const std::string& sample, std::mt19937& rng) {
    std::string s = sample;
    auto pick = [&](size_t n) { return n == 0 ? size_t(0) : size_t(rng() % n); };
    switch (rng() % 6) {
    case 0: s.resize(pick(s.size() + 1)); break;
    case 1:
        for (int i = 0, n = 1 + int(rng() % 8); i < n && !s.empty(); ++i) s[pick(s.size())] ^= char(1u << (rng() % 8));
        break;
    case 2:
        for (int i = 0, n = 1 + int(rng() % 8); i < n && !s.empty(); ++i) s[pick(s.size())] = char(rng());
        break;
    case 3:
        // Sizes, counts and offsets near their largest values.
        for (int i = 0, n = 1 + int(rng() % 4); i < n && s.size() >= 4; ++i) {
            size_t at = pick(s.size() - 3);
            for (size_t k = 0; k < 4; ++k) s[at + k] = char(k == 0 ? 0x7F + (rng() % 0x81) : 0xFF);
        }
        break;
    case 4: {
        std::string run(1 + pick(64), '\0');
        for (char& c : run) c = char(rng());
        s.insert(pick(s.size() + 1), run);
        break;
    }
    default:
        for (char& c : s) c = char(rng());
        break;
    }
    return s;
}

} // namespace zand::test_support
