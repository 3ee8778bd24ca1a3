#pragma once
// The system's font matcher, asked through the `fc-match` program (no font
// library of the system is linked): the file and PostScript name that best
// match a pattern such as "monospace" or "sans-serif:lang=zh-cn".

#include "zand-render/font_file.h"
#include "zand-render/font_set.h"

#include <chrono>
#include <optional>
#include <string_view>

namespace zand::render {

// The format asked of `fc-match`: the file, a line feed, the PostScript name.
inline constexpr std::string_view FC_MATCH_FORMAT = "%{file}\n%{postscriptname}";

// Runs `fc-match --format FC_MATCH_FORMAT pattern` (found through PATH) with
// standard input from the null device, standard error discarded and at most
// `limit` to finish; on expiry its process group is killed. None when it
// cannot start, fails, runs out of time, prints something that is not UTF-8,
// or names no regular file. Blocks the calling thread.
std::optional<FontCandidate> fc_match(std::string_view pattern,
                                      std::chrono::milliseconds limit = FC_MATCH_TIME_LIMIT);

// The candidate of an `fc-match` output: the path before the first line
// feed, the rest (untrimmed) as the PostScript name, no name when empty.
// None for output that is not UTF-8 or a path that is not a regular file.
std::optional<FontCandidate> parse_fc_match_output(std::string_view output);

} // namespace zand::render
