#pragma once
// Telling same-named tabs apart: the folders above a file as display
// strings, and the shortest run of them, counted from the file's end, that
// no other open file of that name shares.

#include "zand-editor/document.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zand::app {

// The components of the folder holding `path` (bytes, taken lexically: no
// file system access), outermost first: the root as "/", "." and ".." as
// they stand, names with invalid UTF-8 replaced by U+FFFD. Empty when the
// path has no parent: empty, the root alone, or a bare file name.
std::vector<std::string> parent_folder_components(std::string_view path);

// For the tab at `index` whose display name other tabs with a path share:
// the last components of its parent folder that differ from those of every
// such tab, joined with "/" and without a leading "/". None when the index
// is out of range, the tab has no path, no other tab shares its name, or
// the tab's file lies in the root folder.
std::optional<std::string> tab_distinguishing_suffix(std::span<const editor::Document> documents,
                                                     size_t index);

} // namespace zand::app
