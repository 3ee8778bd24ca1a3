#pragma once
// The breadcrumb's drop-down: a folder's entries as popup items.

#include "zand-app/frame/state/popup_menu.h"

#include <cstddef>
#include <filesystem>
#include <vector>

namespace zand::app {

// More entries than this are counted, not listed.
inline constexpr size_t BREADCRUMB_MENU_LIMIT = 300;

// The entries of `folder`, folders first, a separator before the first
// file, each marked when `on_the_way` lies at or below it; a disabled line
// when the folder cannot be read or is empty, and a count of the entries
// left out past the limit.
std::vector<MenuItem> show_breadcrumb_menu(const std::filesystem::path& folder,
                                           const std::filesystem::path& on_the_way);

// Whether `path` is `base` or lies below it, compared component by
// component.
bool path_starts_with(const std::filesystem::path& path, const std::filesystem::path& base);

} // namespace zand::app
