#pragma once
// Finding the conflict regions git leaves in a file: in a document's text
// (every region, for the editor's decorations and picks) and in a file on
// disk (whether any complete region is left, for status and commit).
//
// No shared state: any thread may call these.

#include "zand-git/conflict_region.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zand::git {

// Start, base, separator and end marker, each exactly seven chars.
inline constexpr std::array<std::string_view, 4> CONFLICT_MARKERS = {"<<<<<<<", "|||||||", "=======", ">>>>>>>"};
inline constexpr size_t CONFLICT_MARKER_LEN = 7;
// A label keeps at most this many chars of its marker line.
inline constexpr size_t CONFLICT_LABEL_MAX_CHARS = 192;
// read_conflict_regions holds one block of this size.
inline constexpr size_t CONFLICT_READ_BLOCK = 65536;

enum class ConflictMarker : uint8_t { Start = 0, Base = 1, Separator = 2, End = 3 };

struct MarkerLine {
    ConflictMarker kind;
    // What follows the marker and its one space: the label's source.
    std::string_view rest;
};

// Whether a line (its text without the line break) is a marker line: its
// first seven chars are one marker, and the rest is empty or, except for the
// separator, starts with one space.
std::optional<MarkerLine> conflict_marker_line(std::string_view line);
// The label: at most CONFLICT_LABEL_MAX_CHARS chars of `rest`, trimmed of
// white space.
std::string conflict_label(std::string_view rest);

// The text's complete regions in order. A text without "<<<<<<<" costs one
// search of its bytes; only lines that begin with a marker are read.
std::vector<ConflictRegion> parse_conflict_regions(const platform::Rope& text);

// Whether the file holds at least one complete region by the same rules
// (invalid UTF-8 counting as U+FFFD); false when it cannot be read. Holds
// one CONFLICT_READ_BLOCK buffer whatever the file's size, and stops reading
// a file without "<<<<<<<" at its end.
bool read_conflict_regions(const std::string& path);

} // namespace zand::git
