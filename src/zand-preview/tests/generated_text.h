#pragma once
// Generated inputs: one piece repeated, and random text from a vocabulary.

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace zand::preview::test {

inline std::string repeat(std::string_view piece, size_t times) {
    std::string s;
    s.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        s += piece;
    return s;
}

// Up to `max_tokens` tokens, with about one in `byte_every` a random byte
// instead (invalid UTF-8 included).
inline std::string random_text(std::mt19937& rng, const std::vector<std::string>& tokens, size_t max_tokens,
                               unsigned byte_every) {
    std::string s;
    size_t length = rng() % max_tokens;
    for (size_t i = 0; i < length; ++i) {
        if (rng() % byte_every == 0)
            s.push_back(char(rng() % 256));
        else
            s += tokens[rng() % tokens.size()];
    }
    return s;
}

} // namespace zand::preview::test
