#pragma once
// The natural order of names: digit runs compare by value, letters without
// regard to case, and only identical texts are equal. Folder listings sort
// with it, and so do other lists of names and paths.

#include <compare>
#include <string_view>

namespace zand::workspace {

// 1. Runs of ASCII digits compare by value (values past 2^128 - 1 count as
//    2^128 - 1); the first pair of equal runs with different digit counts
//    is remembered as a tie (fewer digits first).
// 2. Other chars compare by their full lowercase forms (a form that is a
//    prefix of the other first).
// 3. A text that ends first orders first; when both end together, the tie
//    decides, else the byte order.
std::strong_ordering compare_names_natural(std::string_view a, std::string_view b);

// Slash-separated paths compared component by component by the order
// above; fewer components first when all pairs are equal, so a folder
// comes before the paths inside it. The one order of relative paths.
std::strong_ordering compare_labels_natural(std::string_view a, std::string_view b);

inline bool natural_less(std::string_view a, std::string_view b) {
    return compare_names_natural(a, b) < 0;
}

} // namespace zand::workspace
