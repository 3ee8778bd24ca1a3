#pragma once
// The components of a path as the editor compares paths: "/" for a leading
// root, then every name; empty names (repeated or trailing slashes) and "."
// names are dropped, except a "." that begins a relative path. Nothing is
// resolved on the disk.

#include <algorithm>
#include <compare>
#include <cstddef>
#include <string>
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

namespace zand::platform {

// Component-wise comparisons: "/a//b/", "/a/./b" and "/a/b" are one path;
// "/a/../b" is another (".." is never resolved).

inline bool paths_equal(std::string_view a, std::string_view b) {
    return path_components(a) == path_components(b);
}

// Whether `base`'s components are a prefix of `path`'s (equal paths too).
inline bool path_starts_with(std::string_view path, std::string_view base) {
    std::vector<std::string_view> p = path_components(path), b = path_components(base);
    if (b.size() > p.size()) return false;
    for (size_t i = 0; i < b.size(); ++i)
        if (p[i] != b[i]) return false;
    return true;
}

// Orders paths component by component, each compared by bytes (a path
// before the paths inside it).
inline std::strong_ordering compare_paths(std::string_view a, std::string_view b) {
    std::vector<std::string_view> x = path_components(a), y = path_components(b);
    return std::lexicographical_compare_three_way(x.begin(), x.end(), y.begin(), y.end());
}

// A hash that agrees with paths_equal.
size_t path_hash(std::string_view path);

// `folder` + "/" + `name` (no second slash after a folder that ends in one;
// `name` alone for an empty folder).
std::string path_join(std::string_view folder, std::string_view name);

// The path without its last component, as written ("/a//b/" gives "/a",
// "/a" gives "/", "a" gives ""; "/" has none and stays "/").
std::string_view path_parent(std::string_view path);

// The last component as written, trailing slashes and "." components
// skipped ("/a/b/" and "/a/b/." give "b"), or "" when that is ".." or the
// root, or the path is empty or ".".
std::string_view path_file_name(std::string_view path);

} // namespace zand::platform
