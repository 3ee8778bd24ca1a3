#pragma once
// The Git state of the file tree's paths, as the status refresh leaves it:
// each changed path's kind, the ignored paths and the repository's root.

#include "zand-platform/path_set.h"

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace zand::app {

// 0 deleted, 1 untracked, 2 added, 3 renamed, 4 modified, 5 conflicted.
enum class TreeGitState : uint8_t {
    Deleted = 0,
    Untracked = 1,
    Added = 2,
    Renamed = 3,
    Modified = 4,
    Conflicted = 5
};
// A path without a state.
inline constexpr uint8_t TREE_GIT_NONE = 255;

struct TreeGitStates {
    // Keyed by path, compared by components.
    platform::PathMap<uint8_t> states;
    platform::PathSet ignored;
    std::filesystem::path root;
};

// The state byte of a path, TREE_GIT_NONE without one.
uint8_t git_status_of_path(const TreeGitStates& git, std::string_view path);

} // namespace zand::app
