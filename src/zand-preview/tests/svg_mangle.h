#pragma once
// The mangler of the SVG fuzz loops: 1 to 6 random edits of a text (cut,
// a random byte, a digit replaced by an extreme number, a copied run, and
// one edit of the caller's own).

#include <functional>
#include <random>
#include <span>
#include <string>
#include <string_view>

namespace zand::preview::test {

inline void mangle_svg_text(std::string& text, std::mt19937& random, std::span<const std::string_view> extremes,
                            size_t max_copy, const std::function<void(std::string&, size_t at)>& own_edit) {
    int edits = 1 + int(random() % 6);
    for (int e = 0; e < edits && !text.empty(); ++e) {
        size_t at = random() % text.size();
        switch (random() % 5) {
        case 0:
            text.resize(at);
            break;
        case 1:
            text[at] = char(random() % 256);
            break;
        case 2: {
            size_t digit = text.find_first_of("0123456789", at);
            if (digit != std::string::npos) text.replace(digit, 1, extremes[random() % extremes.size()]);
            break;
        }
        case 3:
            own_edit(text, at);
            break;
        case 4:
            text.insert(at, text.substr(at, random() % max_copy));
            break;
        }
    }
}

} // namespace zand::preview::test
