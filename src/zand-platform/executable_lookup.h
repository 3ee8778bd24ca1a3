#pragma once
// Finding a program the way the editor starts it: on a PATH value, by name.

#include <optional>
#include <string>
#include <string_view>

namespace zand::platform {

// Whether `path`, links followed, is a regular file with at least one execute
// bit (owner, group or other). Permission to execute it is not asked.
bool is_executable_file(const std::string& path);

// The first "entry/name" on a colon-separated PATH value that is an
// executable file; empty entries and entries that are not absolute paths are
// skipped (a relative entry would depend on the working folder).
std::optional<std::string> find_executable_in_path(std::string_view path_value, std::string_view name);

} // namespace zand::platform
