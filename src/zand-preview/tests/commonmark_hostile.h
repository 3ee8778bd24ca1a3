/*
 * Builds a list of named Markdown sources, nearly all of them one short pattern repeated tens of
 * thousands of times. The patterns aim at deep nesting, at openers that never find their closer
 * and at lookalikes that are settled only at the end of a line.
 */
#pragma once
// Markdown that would make a naive parser or builder slow or overflow its
// stack; the parser's and the builder's tests hold their step counters
// against the length of each.

#include <string>
#include <string_view>
#include <vector>

namespace zand::preview::commonmark::reference {

struct Hostile {
    std::string name;
    std::string source;
};

inline std::vector<Hostile> commonmark_hostile_inputs() {
    auto rep = [](std::string_view s, size_t n) {
        std::string out;
        out.reserve(s.size() * n);
        for (size_t i = 0; i < n; ++i)
            out += s;
        return out;
    };
    std::vector<Hostile> v;
    v.push_back({"nested quotes", rep(">", 100'000) + " a\n"});
    v.push_back({"nested list items", rep("- ", 100'000) + "a\n"});
    // Each blank line meets 50,000 open items, so walking all of them per line would cost 2.5
    // billion steps.
    v.push_back({"nested items then blank lines",
                 rep("- ", 50'000) + "a\n" + rep("\n", 50'000) + rep("  ", 10) + "b\n"});
    v.push_back({"brackets", rep("[", 100'000) + rep("]", 100'000)});
    v.push_back({"stars", rep("*", 100'000)});
    v.push_back({"star a star star", rep("*a**", 25'000)});
    std::string ticks;
    // Every run has a different length, so none closes another; searching ahead anew from each
    // would rescan much of the roughly 2 MB.
    for (size_t k = 1; k <= 2000; ++k)
        ticks += std::string(k, '`') + " x ";
    v.push_back({"backtick runs", ticks});
    v.push_back({"open tags", rep("<a", 100'000)});
    v.push_back({"open comments", rep("<!--", 100'000)});
    v.push_back({"declarations", rep("<!A ", 50'000)});
    v.push_back({"processing instructions", rep("<?", 100'000)});
    // All labels differ and none is defined.
    std::string refs;
    for (size_t i = 0; i < 100'000; ++i)
        refs += "[^" + std::to_string(i) + "] ";
    v.push_back({"footnote references", refs});
    v.push_back({"inline links without end", rep("[a](b \"", 30'000)});
    v.push_back({"dollars", rep("$a ", 50'000) + rep("$$ ", 50'000)});
    v.push_back({"underscores and stars", rep("_a *b ", 40'000)});
    v.push_back({"tildes", rep("~a ~~b ", 30'000) + rep("c~~ ", 30'000)});
    // Only the final x shows that the line is no thematic break, so repeating that check at each
    // nesting level would be quadratic.
    v.push_back({"thematic break lookalikes", rep("- ", 50'000) + "x\n"});
    v.push_back({"autolink lookalikes", rep("<a:b", 50'000) + rep("<a@b.", 30'000)});
    return v;
}

} // namespace zand::preview::commonmark::reference
