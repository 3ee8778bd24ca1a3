#pragma once
// What a new window starts with (App::create), apart from the window's own
// records so that the sources that make a window need not include them all.

#include "zand-editor/backup_restore.h"
#include "zand-editor/document_list.h"
#include "zand-workspace/file_tree.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace zand::app {

// A new window's documents: its document list and, beside it, the folder
// slot holding the folder's file tree.
struct WindowDocuments {
    editor::DocumentList list;
    std::optional<workspace::FileTree> folder;
    // What a normal start restored, for the window to take over; none for a
    // one-off process.
    std::optional<editor::RestoredBackups> restored;
    // The last session's other windows, reopened once the loop runs.
    std::vector<std::filesystem::path> other_windows;
};


} // namespace zand::app
