#pragma once
// Ordering a batch's paths as compare_paths does, fast for the plain paths a
// watcher reports.

#include <string>
#include <string_view>
#include <vector>

namespace zand::app {

// Whether `path` is absolute with no empty, "." or trailing components and
// no NUL byte: for such paths component order is byte order with '/' lowest.
bool plain_absolute_path(std::string_view path);

// Orders paths as compare_paths does.
void sort_paths(std::vector<std::string>& paths);

} // namespace zand::app
