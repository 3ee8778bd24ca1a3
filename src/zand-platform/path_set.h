#pragma once
// Sets and maps of paths compared by components: "/a/b", "/a//b", "/a/b/"
// and "/a/./b" are one path, "/a/../b" another. Nothing touches the disk.

#include "zand-platform/path_components.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace zand::platform {

struct PathHash {
    using is_transparent = void;
    size_t operator()(std::string_view path) const { return platform::path_hash(path); }
};

struct PathEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return platform::paths_equal(a, b); }
};

using PathSet = std::unordered_set<std::string, PathHash, PathEqual>;
template <class T> using PathMap = std::unordered_map<std::string, T, PathHash, PathEqual>;

inline bool path_set_contains(const PathSet& set, std::string_view path) {
    return set.contains(path);
}
// True when the path was not there yet (a duplicate is dropped).
inline bool path_set_insert(PathSet& set, std::string path) {
    return set.insert(std::move(path)).second;
}
// True when the path was there.
inline bool path_set_remove(PathSet& set, std::string_view path) {
    auto it = set.find(path);
    if (it == set.end()) return false;
    set.erase(it);
    return true;
}

} // namespace zand::platform
