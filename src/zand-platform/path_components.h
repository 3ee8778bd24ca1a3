#pragma once
// The components of a path as the editor compares paths: "/" for a leading
// root, then every name; empty names (repeated or trailing slashes) and "."
// names are dropped, except a "." that begins a relative path. Nothing is
// resolved on the disk.

#include <string_view>
#include <vector>

namespace zand::platform {

// Calls f(std::string_view) for each component in order.
template <class F> void for_each_path_component(std::string_view p, F&& f) {
    size_t i = 0;
    bool first = true;
    if (!p.empty() && p.front() == '/') {
        f(std::string_view("/"));
        first = false;
        while (i < p.size() && p[i] == '/')
            ++i;
    }
    while (i < p.size()) {
        size_t end = p.find('/', i);
        if (end == std::string_view::npos) end = p.size();
        std::string_view name = p.substr(i, end - i);
        if (name != "." || first) f(name);
        first = false;
        i = end;
        while (i < p.size() && p[i] == '/')
            ++i;
    }
}

inline std::vector<std::string_view> path_components(std::string_view p) {
    std::vector<std::string_view> out;
    for_each_path_component(p, [&](std::string_view c) { out.push_back(c); });
    return out;
}

} // namespace zand::platform
