#pragma once
// The window's key path record: the engine's cache of the caret's key path,
// and what the status bar showed from it and the breadcrumb last, so that a
// frame in which nothing changed allocates nothing. Main thread only.

#include "zand-navigation/key_path_at.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zand::app {

// What the status bar's breadcrumb and key path were made from.
struct StatusKeyPathKey {
    uint64_t document_id = 0;
    uint64_t version = 0;
    uint64_t head = 0;
    const void* language = nullptr;
    std::optional<std::filesystem::path> path;
    std::optional<std::filesystem::path> folder;
    bool operator==(const StatusKeyPathKey&) const = default;
};

// A segment of the status bar's breadcrumb and key path (made by
// editor/navigation/key_path.cpp).
struct KeyPathSegment {
    std::string text;
    bool has_target = false; // opens a menu of its own
};

struct KeyPathState {
    navigation::KeyPathCache cache;
    // The status bar's segments (the breadcrumb, then the key path) and TOML
    // path, with what they were made from.
    std::optional<StatusKeyPathKey> shown_key;
    std::vector<KeyPathSegment> segments;
    std::optional<std::string> toml_path;
};

} // namespace zand::app
