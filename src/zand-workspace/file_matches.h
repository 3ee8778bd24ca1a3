#pragma once
// The project search's result for one file (SearchMatch and FileMatches of
// search_file.h), and its release once find usages has filtered it.

#include "zand-workspace/search_file.h"

#include <utility>

namespace zand::workspace {

// Releases one file's result (path, label and matches).
inline void drop_file_matches(FileMatches&& result) {
    FileMatches dropped = std::move(result);
}

} // namespace zand::workspace
