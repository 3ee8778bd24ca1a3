#pragma once
// One place a definition, usage or bookmark list offers: a row of the places
// popup and the target opened when it is chosen.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zand::navigation {

enum class PlaceKind : uint8_t {
    Definitions = 0,
    Usages = 1,
    Bookmarks = 2,
};

// Chars of a place's preview, end exclusive.
struct PreviewRange {
    uint64_t start = 0;
    uint64_t end = 0;
    bool operator==(const PreviewRange&) const = default;
};

struct Place {
    // Chars before the name on its line; absent when only the line is known
    // (a folder-wide definition: its column is found once the file is open).
    std::optional<uint64_t> column;
    std::string path;                     // as the program opens it; empty for a document without one
    std::string shown_path{};             // relative to the folder when inside it, else as shown to the user
    std::string preview{};                // the line, without its break and leading white space
    std::vector<PreviewRange> highlights{}; // ascending
    uint64_t line = 0;
    bool operator==(const Place&) const = default;
};

} // namespace zand::navigation
