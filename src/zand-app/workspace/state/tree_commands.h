#pragma once
// What the window keeps for its file tree's commands: the rest of the
// inline name box (its field and error text are the tree view's, which
// paints them), where a file dragged in from another program would land,
// and the operation that moves a path to the trash. Main thread only.

#include "zand-platform/error.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace zand::app {

// The inline name box of a new entry or a rename; a window has at most one.
struct TreeEdit {
    // For a new entry the folder it goes into; for a rename the renamed
    // entry's parent.
    std::string folder;
    // The entry being renamed; none for a new entry.
    std::optional<std::string> rename_target;
    // For a rename, whether the renamed row was an expanded folder.
    bool was_expanded = false;
    // For a new file made from clipboard content, the bytes to write.
    std::optional<std::string> content;
    // For a new entry the row the box is inserted at; for a rename the
    // renamed row.
    size_t row = 0;
    size_t depth = 0;
    // A file (true) or a folder is created; for a rename, the entry's kind.
    bool is_file = true;
};

// Where a file dragged in from another program would land while it hovers.
struct ExternalDropTarget {
    enum class Kind : uint8_t { Nothing, Terminal, Folder };
    Kind kind = Kind::Nothing;
    // The tree folder, for `Folder`.
    std::optional<std::string> folder;
    bool operator==(const ExternalDropTarget&) const = default;
};

// Moves one path to the trash.
using TrashOperation = std::function<platform::ErrorOr<void>(const std::filesystem::path&)>;

struct TreeCommandsState {
    // Present while the tree view's name box is open.
    std::optional<TreeEdit> edit;
    // Present while a file from another program hovers the window.
    std::optional<ExternalDropTarget> external_drop;
    // Empty: the desktop's trash (`App::trash_with_desktop`).
    TrashOperation trash;
};

// The end of the part of `name` a rename selects: up to the last dot of a
// file name whose last dot is not its first char; the whole name for a
// folder, a dot-file or a name without a dot.
size_t tree_base_name_end(std::string_view name, bool is_file);

} // namespace zand::app
