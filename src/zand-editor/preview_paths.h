#pragma once
// Which preview a path gets, decided by its file name's extension alone (no
// file access): SVG, Markdown, a delimited table, or a raster image format.
//
// The file name is the last component of the path once trailing '/' and "."
// components are dropped; ".." and the root have none. Its extension is the
// text after its last '.', none when there is no '.' or the only one starts
// the name (.md is a hidden file, not Markdown), and empty for a name ending
// in '.'. Paths are bytes; an extension that is not valid UTF-8 matches
// nothing.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zand::editor {

// The extension with ASCII letters lowered (nothing else changes).
std::optional<std::string> path_extension_lowercase(const std::filesystem::path& path);

bool is_svg_path(const std::filesystem::path& path);
// md, markdown, mdown, mkd, mkdn.
bool is_markdown_path(const std::filesystem::path& path);
// csv, tsv, tab.
bool is_table_path(const std::filesystem::path& path);

// The raster format label ("PNG", "JPEG", "GIF", "BMP", "ICO", "CUR",
// "WebP") that the extension names; none for any other (svg included).
std::optional<std::string_view> image_format_from_extension(const std::filesystem::path& path);

} // namespace zand::editor
