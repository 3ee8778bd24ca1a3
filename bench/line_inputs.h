#pragma once
// The inputs of the line-command benchmarks, made from fixed seeds so that
// bench_line_commands and the whole processes of compare-line-commands work
// on the same text.

#include <cstdint>
#include <random>
#include <string>

namespace zand::bench {

// A word of 3 to 10 letters, about one in four of them capitals.
inline std::string mixed_case_word(std::mt19937& rng) {
    std::string w;
    for (size_t n = 3 + rng() % 8; n > 0; --n) {
        char c = char('a' + rng() % 26);
        w += rng() % 4 == 0 ? char(c - 'a' + 'A') : c;
    }
    return w;
}

// `count` lines of two words and a number.
inline std::string sort_input(uint64_t count) {
    std::mt19937 rng(2026);
    std::string out;
    for (uint64_t i = 0; i < count; ++i)
        out +=
            mixed_case_word(rng) + " " + mixed_case_word(rng) + " " + std::to_string(rng() % 100000) + "\n";
    return out;
}

// A CSV text of at most `bytes` bytes: a header and rows of six cells, one
// in five notes quoted with a comma inside.
inline std::string csv_input(uint64_t bytes) {
    std::mt19937 rng(104);
    std::string out = "id,name,city,amount,note,code\n";
    while (true) {
        std::string note = mixed_case_word(rng);
        if (rng() % 5 == 0) note = "\"" + note + ", " + mixed_case_word(rng) + "\"";
        std::string row = std::to_string(rng() % 1000000) + "," + mixed_case_word(rng) + " " +
                          mixed_case_word(rng) + "," + mixed_case_word(rng) + "," +
                          std::to_string(rng() % 100000) + "." + std::to_string(rng() % 100) + "," + note +
                          "," + mixed_case_word(rng) + "\n";
        if (out.size() + row.size() > bytes) break;
        out += row;
    }
    return out;
}

} // namespace zand::bench
