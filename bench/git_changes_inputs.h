#pragma once
// The inputs of bench_git_changes.cpp and bench/change_tools.cpp: a 10 MiB
// source-like text without conflict markers (some lines start like one),
// and a 100,000-line HEAD text with the same text after one typed line.

#include <cstdio>
#include <random>
#include <string>

namespace zand::bench {

inline constexpr size_t REGION_BYTES = size_t(10) << 20;
inline constexpr size_t HUNK_LINES = 100'000;

// Source-like lines; some start with '<' or '=' so that the scan meets
// near-markers, never a whole one.
inline std::string plain_text(size_t bytes) {
    std::mt19937_64 rng(108);
    static const char* const shapes[] = {
        "    int value_%u = compute(%u, %u);\n", "<div class=\"row-%u\">%u of %u</div>\n",
        "==== section %u (%u/%u) ====\n", "        result.push_back(items[%u] * %u + %u);\n",
        "<<<<<< not quite a marker %u %u %u\n",
    };
    std::string text;
    text.reserve(bytes + 128);
    char line[160];
    while (text.size() < bytes) {
        const unsigned n = unsigned(rng() % 100000);
        std::snprintf(line, sizeof line, shapes[rng() % 5], n, n / 7, n % 13);
        text += line;
    }
    return text;
}

inline std::string head_text() {
    std::mt19937_64 rng(107);
    std::string text;
    char line[96];
    for (size_t i = 0; i < HUNK_LINES; ++i) {
        std::snprintf(line, sizeof line, "    line_%zu = call(%u);\n", i, unsigned(rng() % 100000));
        text += line;
    }
    return text;
}

inline std::string typed_text(const std::string& head) {
    std::string text = head;
    size_t at = 0;
    for (size_t line = 0; line < HUNK_LINES / 2; ++line)
        at = text.find('\n', at) + 1;
    text.insert(at, "    typed_here();\n");
    return text;
}

inline bool write_file(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace zand::bench
