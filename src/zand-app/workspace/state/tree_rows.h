#pragma once
// The file tree's row geometry as the window sees it: what lies under a y,
// where a row is drawn while a folder opens or closes, and how long the
// tree's and the sidebar's motions take. Main thread only.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace zand::app {

// What a y of the tree's list falls on.
enum class TreeRowKind : uint8_t {
    Row = 0,
    // The inline box of a new entry, a row of its own.
    NewEntry = 1,
    // A row of a collapsing folder, still sliding away.
    Removed = 2,
    Nothing = 3,
};

struct TreeRowAt {
    TreeRowKind kind = TreeRowKind::Nothing;
    // The model row for `Row`; the index in the removed rows for `Removed`.
    size_t row = 0;
    // The model row, when the y is on one.
    std::optional<size_t> row_index() const {
        return kind == TreeRowKind::Row ? std::optional<size_t>(row) : std::nullopt;
    }
};

struct TreeRowY {
    // The row's top in window pixels.
    float y = 0;
    // False for rows past the opening or closing block, which the motion
    // shifts.
    bool in_block = true;
};

inline constexpr std::chrono::milliseconds TREE_FOLD_DURATION{160};
inline constexpr std::chrono::milliseconds SIDEBAR_SLIDE_DURATION{200};
// Pinned ancestors: at most this many, and never more than 40 % of the list.
inline constexpr size_t TREE_PINNED_MAX = 7;
// The window's recently opened files.
inline constexpr size_t RECENT_FILES_MAX = 30;

} // namespace zand::app
