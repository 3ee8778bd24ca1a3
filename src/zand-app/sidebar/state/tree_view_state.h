#pragma once
// What the file tree's view keeps beside the tree model: where its list is
// scrolled and the drag of its rows. Main thread only.

#include "zand-app/kit/animation.h"
#include "zand-app/kit/text_field.h"
#include "zand-shell/shell.h"
#include "zand-workspace/file_tree.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zand::app {

// Rows of the tree's list, logical pixels.
inline constexpr float TREE_ROW_HEIGHT = 24;

// Rows dragged in the tree. A folder the drag rests over opens after a
// while: `expand_target` is that folder and when the pointer came to it.
struct TreeDrag {
    bool started = false;
    struct ExpandTarget {
        std::string path;
        shell::Instant since{};
    };
    std::optional<ExpandTarget> expand_target;
    // What the ghost label shows: how many entries, and the first one.
    size_t count = 0;
    std::string first_name{};
    bool first_is_file = true;
};

// A folder row opening or closing: the toggled row, how many child rows
// slide, and for a collapse the rows it took out of the list, still drawn
// while they slide away. Timed by `TreeViewState::row_animation`.
struct TreeRowMotion {
    size_t row = 0;
    size_t children = 0;
    bool expanding = true;
    std::vector<workspace::TreeRow> removed;
};

struct TreeViewState {
    // The list's scroll offset, logical pixels from the first row's top.
    float scroll_y = 0;
    // Sideways scroll of rows wider than the list, and the widest row's width.
    float scroll_x = 0;
    float content_width = 0;
    std::optional<TreeDrag> drag;
    // The inline name box of a new entry or a rename, while it is open.
    std::optional<TextField> name_edit;
    // The row the new entry's box is drawn before (rows from there on sit
    // one row lower); none while no new entry is being named.
    std::optional<size_t> new_entry_row;
    // Folders expanding or collapsing, rows moving.
    Animation row_animation;
    std::optional<TreeRowMotion> row_motion;
    // For a new entry's box: its depth and whether it names a folder.
    size_t new_entry_depth = 0;
    bool new_entry_is_folder = false;
    // Why the typed name cannot be used; empty while it can.
    std::string name_error;
};

// What expanding a folder row of the tree does.
enum class FolderExpand : uint8_t { Collapse = 0, Expand = 1, Toggle = 2 };

} // namespace zand::app
