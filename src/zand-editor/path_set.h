#pragma once
// Sets and maps of paths compared by components: "/a/b", "/a//b", "/a/b/"
// and "/a/./b" are one path, "/a/../b" another. Nothing touches the disk.

#include "zand-platform/path_components.h"

#include <filesystem>
#include <unordered_map>
#include <unordered_set>

namespace zand::editor {

struct PathHash {
    size_t operator()(const std::filesystem::path& path) const { return platform::path_hash(path.native()); }
};

struct PathEqual {
    bool operator()(const std::filesystem::path& a, const std::filesystem::path& b) const {
        return platform::paths_equal(a.native(), b.native());
    }
};

using PathSet = std::unordered_set<std::filesystem::path, PathHash, PathEqual>;
template <class T> using PathMap = std::unordered_map<std::filesystem::path, T, PathHash, PathEqual>;

inline bool path_set_contains(const PathSet& set, const std::filesystem::path& path) {
    return set.contains(path);
}
// True when the path was not there yet (a duplicate is dropped).
inline bool path_set_insert(PathSet& set, std::filesystem::path path) {
    return set.insert(std::move(path)).second;
}
// True when the path was there.
inline bool path_set_remove(PathSet& set, const std::filesystem::path& path) {
    return set.erase(path) > 0;
}

} // namespace zand::editor
