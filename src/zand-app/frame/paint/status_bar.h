#pragma once
// What the window does with the records of zand-app/frame/state/status_bar.h.

#include "zand-app/frame/state/status_bar.h"
#include "zand-app/kit/hit_rect.h"
#include "zand-app/frame/paint/status_items.h"
#include "zand-editor/files/text_encoding.h"
#include "zand-git/repository.h"
#include "zand-i18n/ui_language.h"
#include "zand-render/geometry.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace zand::app {

struct App;

// What the status bar asks of the navigation (editor/navigation/key_path.cpp).
// The breadcrumb and key path at the caret of a JSON or YAML document.
std::span<const KeyPathSegment> key_path_segments(App& app, const editor::Document& doc);

// The key path at the caret of a TOML document; none outside a table or key.
std::optional<std::string_view> toml_key_path_at(App& app, const editor::Document& doc);

// The breadcrumb segment whose menu is open.
std::optional<size_t> open_key_path_menu(const App& app);

// None without a repository, a status, or a branch or detached HEAD
// (git/branch_status.cpp).
std::optional<GitBranchStatus> git_branch_status(const App& app);

// The status item whose menu is open (its hit id), from the menu's opener.
std::optional<uint8_t> open_status_item_menu(const App& app);

} // namespace zand::app
