#pragma once
// The inputs of bench_diff_view.cpp and of the diff modes of
// bench/change_tools.cpp: two 100,000-line source-like texts with 100
// scattered changes, two unrelated 20,000-line texts, and a 2,999-line-break
// text for the followed document. Fixed seeds: every run sees the same bytes.

#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace zand::bench {

inline constexpr size_t DIFF_SCATTERED_LINES = 100'000;
inline constexpr size_t DIFF_SCATTERED_CHANGES = 100;
inline constexpr size_t DIFF_UNRELATED_LINES = 20'000;
inline constexpr size_t DIFF_FOLLOWED_BREAKS = 2'999;

// Source-like lines whose numbers come from `rng`; `tag` names the
// identifiers, so texts of different tags share no line.
inline std::vector<std::string> diff_source_lines(size_t count, uint64_t seed, const char* tag) {
    static const char* const shapes[] = {
        "    int %s_%u = compute(%u, %u);",
        "    if (%s_count_%u > %u) return offset + %u;",
        "        result.push_back(%s[%u] * %u + %u);",
        "    // %s %u: keep the order of %u and %u",
        "    auto %s_name_%u = lookup(\"key-%u\", %u);",
    };
    std::mt19937_64 rng(seed);
    std::vector<std::string> lines;
    lines.reserve(count);
    char buf[160];
    for (size_t i = 0; i < count; ++i) {
        const unsigned a = unsigned(rng() % 100000), b = unsigned(rng() % 1000), c = unsigned(rng() % 100);
        std::snprintf(buf, sizeof buf, shapes[rng() % 5], tag, a, b, c);
        lines.emplace_back(buf);
    }
    return lines;
}

struct DiffTextPair {
    std::string old_text, new_text;
};

inline std::string joined_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text.append(line).push_back('\n');
    return text;
}

// 100 changes at random lines, in turn a modified word, an inserted line and
// a deleted line.
inline DiffTextPair diff_scattered_pair() {
    const std::vector<std::string> lines = diff_source_lines(DIFF_SCATTERED_LINES, 62, "value");
    std::mt19937_64 rng(6201);
    std::set<size_t> places;
    while (places.size() < DIFF_SCATTERED_CHANGES)
        places.insert(size_t(rng() % DIFF_SCATTERED_LINES));
    DiffTextPair pair;
    pair.old_text = joined_lines(lines);
    pair.new_text.reserve(pair.old_text.size() + 4096);
    size_t k = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!places.contains(i)) {
            pair.new_text.append(lines[i]).push_back('\n');
            continue;
        }
        switch (k++ % 3) {
        case 0: { // one word renamed
            std::string line = lines[i];
            const size_t at = line.find("value");
            if (at != std::string::npos) line.replace(at, 5, "renamed");
            else line += " // changed";
            pair.new_text.append(line).push_back('\n');
            break;
        }
        case 1: // a line inserted before it
            pair.new_text.append("    inserted_line(").append(std::to_string(i)).append(");\n");
            pair.new_text.append(lines[i]).push_back('\n');
            break;
        default: // deleted
            break;
        }
    }
    return pair;
}

// Two texts with no line in common: the bounded search gives up.
inline DiffTextPair diff_unrelated_pair() {
    return {joined_lines(diff_source_lines(DIFF_UNRELATED_LINES, 63, "left")),
            joined_lines(diff_source_lines(DIFF_UNRELATED_LINES, 64, "right"))};
}

// 2,999 line breaks and a last line without one.
inline std::string diff_followed_text() {
    std::vector<std::string> lines = diff_source_lines(DIFF_FOLLOWED_BREAKS + 1, 65, "doc");
    std::string text = joined_lines(lines);
    text.pop_back();
    return text;
}

} // namespace zand::bench
