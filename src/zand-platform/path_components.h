#pragma once
// The components of a path as the editor compares paths: "/" for a leading
// root, then every name; empty names (repeated or trailing slashes) and "."
// names are dropped, except a "." that begins a relative path. Nothing is
// resolved on the disk.

#include <algorithm>
#include <compare>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zand::platform {

// Steps through the components of a path one at a time, without building
// a list of them.
class PathComponentCursor {
  public:
    explicit PathComponentCursor(std::string_view path) : m_path(path) {
        if (!m_path.empty() && m_path.front() == '/') {
            m_root = true;
            m_first = false;
            skip_slashes();
        }
    }
    // The next component; none after the last.
    std::optional<std::string_view> next() {
        if (m_root) {
            m_root = false;
            return std::string_view("/");
        }
        while (m_index < m_path.size()) {
            size_t end = m_path.find('/', m_index);
            if (end == std::string_view::npos) end = m_path.size();
            std::string_view name = m_path.substr(m_index, end - m_index);
            bool keep = name != "." || m_first;
            m_first = false;
            m_index = end;
            skip_slashes();
            if (keep) return name;
        }
        return std::nullopt;
    }

  private:
    void skip_slashes() {
        while (m_index < m_path.size() && m_path[m_index] == '/')
            ++m_index;
    }
    std::string_view m_path;
    size_t m_index = 0;
    bool m_root = false;
    bool m_first = true;
};

// Calls f(std::string_view) for each component in order.
template <class F> void for_each_path_component(std::string_view p, F&& f) {
    PathComponentCursor cursor(p);
    while (auto component = cursor.next())
        f(*component);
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
    PathComponentCursor x(a), y(b);
    while (true) {
        std::optional<std::string_view> p = x.next(), q = y.next();
        if (!p || !q) return p.has_value() <=> q.has_value();
        if (auto order = *p <=> *q; order != 0) return order;
    }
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
