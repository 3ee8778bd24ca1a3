#pragma once
// The project search's result for one file, as find usages filters it: the
// path, the label shown for it and its hits. Only the fields that filtering
// reads are here; the project search fills them.

#include <cstdint>
#include <string>
#include <vector>

namespace zand::editor {

// One hit of the project search: its line and its chars [column, end_column).
struct SearchMatch {
    uint64_t line = 0;
    uint64_t column = 0;
    uint64_t end_column = 0;
    bool operator==(const SearchMatch&) const = default;
};

struct FileMatches {
    std::string path;
    std::string label;
    std::vector<SearchMatch> matches;
};

// Releases one file's result (path, label and matches).
inline void drop_file_matches(FileMatches&& result) {
    FileMatches dropped = std::move(result);
}

} // namespace zand::editor
