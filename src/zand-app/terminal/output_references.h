#pragma once
// Files and links named in one row of terminal output: compiler-style
// references («src/main.c:12:5», «Program.cs(12,5)»), Python traceback
// lines, plain relative paths, URLs and `file://` links. Pure functions of
// the row's text; every scan is linear in the row's length, so a hostile
// program's huge rows cost no more than reading them once.

#include "zand-app/terminal/row_text.h"
#include "zand-app/terminal/state/terminal_panel.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zand::app {

struct OutputReference {
    std::optional<uint64_t> line;   // 1-based as written
    std::optional<uint64_t> column; // 1-based as written; only with a line
    std::string path;               // as it stands in the row
    uint64_t start_column = 0, end_column = 0;
    bool operator==(const OutputReference&) const = default;
};

struct ReferenceNumber {
    uint64_t value = 0;
    size_t next = 0; // the index after the digits
};
// The 1 to 9 ASCII digits at `start` (below `end`) as a non-zero number; a
// longer run fails rather than being cut down.
std::optional<ReferenceNumber> parse_reference_number(std::span<const char32_t> chars, size_t end, size_t start);

// Every reference of the row, sorted by start column; with `include_plain`
// false only those that carry a line number.
std::vector<OutputReference> find_row_references(std::string_view text, bool include_plain);
std::vector<OutputReference> find_row_references(const RowChars& row, bool include_plain);

// The path of a `file://` URL: the host part dropped, percent escapes
// decoded, invalid UTF-8 replaced.
std::optional<std::string> file_url_to_path(std::string_view text);

// A URL found in a row: [start, end) character indices of the RowChars.
struct RowUrl {
    size_t start = 0, end = 0;
    bool operator==(const RowUrl&) const = default;
};
// The https://, http:// and file:// URLs of a row in order, trailing
// punctuation cut (a closing bracket stays while it closes one of the URL's
// own), those shorter than 9 bytes dropped.
std::vector<RowUrl> find_row_urls(const RowChars& row);
// The characters [start, end) as UTF-8.
std::string row_chars_text(const RowChars& row, size_t start, size_t end);

// Two hovered targets are one when they cover the same span of the same row
// and name the same thing: URLs by text, files by path components, kind,
// line and column.
bool same_link_target(const std::optional<TerminalLinkTarget>& a, const std::optional<TerminalLinkTarget>& b);

} // namespace zand::app
