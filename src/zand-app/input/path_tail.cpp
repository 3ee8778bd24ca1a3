// The tab strip's test of how many trailing path components tell a path
// apart from the others.

#include "zand-app/input/keyboard_navigation.h"

#include <algorithm>

namespace zand::app {

namespace {

std::string joined_tail(std::span<const std::string> components, size_t k) {
    size_t first = components.size() - std::min(k, components.size());
    std::string tail;
    for (size_t i = first; i < components.size(); ++i) {
        if (i > first) tail += '/';
        tail += components[i];
    }
    return tail;
}

} // namespace

PathTailTest path_tail_is_unique(std::span<const std::vector<std::string>> paths,
                                 std::span<const std::string> path, size_t k) {
    std::string own = joined_tail(path, k);
    bool unique = std::none_of(paths.begin(), paths.end(), [&](const std::vector<std::string>& other) {
        return joined_tail(other, k) == own;
    });
    return {unique, k};
}

} // namespace zand::app
