#pragma once
// File lists as file managers exchange them on the clipboard
// (`text/uri-list`): one "file://" URI per line, the path percent-encoded so
// that blanks, "%" and line breaks in names survive the trip.
//
// Threads: any; touches the disk only to make paths canonical.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zand::workspace {

// "file://" + each path made canonical (links resolved) and percent-encoded
// (every byte but unreserved ones and "/" as %XX), joined by LF with none
// after the last. Paths that cannot be made canonical are left out; empty
// when none could.
std::string write_uri_list(std::span<const std::string> paths);

// The absolute paths of a received list, in order: a trailing CR dropped,
// empty and "#" lines skipped, and only file URIs whose host is empty or
// "localhost" taken. Relative, other-scheme and badly encoded entries, and
// paths holding NUL, are skipped.
std::vector<std::string> read_uri_list(std::string_view text);

} // namespace zand::workspace
