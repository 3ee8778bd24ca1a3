#pragma once
// How long ago a commit was made, as the blame column shows it.

#include <cstdint>
#include <string>

namespace zand::app {

// The age of `time` (seconds since 1970, written at `tz_offset` seconds east
// of UTC) seen at `now`, in the current interface language. Until the
// history tabs bring the full wording every age reads "just now".
std::string format_git_time(int64_t time, int64_t tz_offset, int64_t now);

} // namespace zand::app
