#pragma once
// Where a remote image of a Markdown preview is kept once downloaded. Pure
// functions of the URL and the environment, so that the layout can name the
// file it asks for without reaching into the cache's upkeep.

#include <filesystem>
#include <string_view>

namespace zand::app {

inline constexpr std::string_view IMAGE_CACHE_FOLDER_PREFIX = "zand-markdown-images-";

// TMPDIR (else /tmp) / "zand-markdown-images-<effective uid>".
std::filesystem::path markdown_image_cache_folder();
// The cache file of a remote image: the folder above / the URL's FNV-1a 64
// in 16 lower-case hex digits + ".png", whatever the image's format.
std::filesystem::path markdown_image_cache_path(std::string_view url);

} // namespace zand::app
