#pragma once
// Text access that needs no document: whole lines of a rope as text, and the
// order in which find usages searches candidate files.

#include "zand-platform/rope.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace zand::editor {

// Appends lines [first, end) of the rope, line breaks included; an empty or
// reversed range appends nothing, lines past the end are clamped.
void rope_lines_text(const platform::Rope& rope, uint64_t first, uint64_t end, std::string& out);

// How a candidate file of find usages sorts: files of related languages in
// the origin's folder first (false sorts first).
struct UsageFileOrderKey {
    bool other_language = false;
    bool other_folder = false;
    auto operator<=>(const UsageFileOrderKey&) const = default;
};
UsageFileOrderKey usage_file_order_key(const std::filesystem::path& candidate,
                                       std::string_view origin_language_id,
                                       const std::filesystem::path& origin_folder);

} // namespace zand::editor
