#pragma once
// A quick-open query's trailing ":line" or ":line:column", split off the
// path it follows.

#include <optional>
#include <string_view>
#include <utility>

namespace zand::workspace {

// The text before the suffix and the suffix without its leading colon
// ("12" or "12:4"), both slices of `text`; the whole text and no suffix when
// it does not end in a colon and ASCII digits.
std::pair<std::string_view, std::optional<std::string_view>> split_line_column_suffix(std::string_view text);

} // namespace zand::workspace
