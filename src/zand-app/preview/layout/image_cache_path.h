#pragma once
// Where a remote image of a Markdown preview is kept once downloaded. Pure
// functions of the URL and the environment, so that the layout can name the
// file it asks for without reaching into the cache's upkeep.

#include <filesystem>
#include <string_view>

namespace zand::app {

// Under the user's own cache folder, not the shared temporary one, where
// another user could take the name first: $XDG_CACHE_HOME when absolute,
// else $HOME/.cache when HOME is absolute, else the account's home folder's
// .cache, then /zand/markdown-images. Empty when there is no home folder
// (a fetch then reports the cache folder as invalid).
std::filesystem::path markdown_image_cache_folder();
// The cache file of a remote image: the folder above / the URL's FNV-1a 64
// in 16 lower-case hex digits + ".png", whatever the image's format.
std::filesystem::path markdown_image_cache_path(std::string_view url);

} // namespace zand::app
