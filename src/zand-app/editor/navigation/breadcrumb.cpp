// The breadcrumb: the active tab's file as the folder, the folders below it
// and the file; and the drop-down listing a segment's folder.

#include "zand-app/app/app.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/editor/navigation/breadcrumb.h"
#include "zand-app/editor/state/navigation_state.h"
#include "zand-app/frame/state/status_bar.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-config/app_state.h"
#include "zand-config/json.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/document.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/path_display.h"
#include "zand-workspace/directory_listing.h"

#include <algorithm>

namespace zand::app {

namespace fs = std::filesystem;

namespace {

// The menu opens this far left of its segment, so that the entries' names
// line up with the segment's text past their icons.
constexpr float MENU_LEFT_OFFSET = 46;

// The first component of `path` past `base`, when `path` lies at or below
// it; a trailing separator's empty component counts as none.
std::optional<fs::path::const_iterator> past_base(const fs::path& path, const fs::path& base) {
    if (base.empty()) return std::nullopt;
    auto p = path.begin();
    for (const fs::path& b : base) {
        if (b.empty()) continue;
        if (p == path.end() || *p != b) return std::nullopt;
        ++p;
    }
    return p;
}

MenuItem disabled_line(std::string label) {
    MenuItem::Action line;
    line.label = std::move(label);
    line.enabled = false;
    return {std::move(line)};
}

// The file a tab stands for: a comparison's work-tree side, else its other
// side; any other tab's document path.
std::optional<fs::path> breadcrumb_file(const editor::Document& doc) {
    if (doc.diff_tab) {
        const editor::DiffView& view = doc.diff_tab->view;
        if (view.right.path) return view.right.path;
        if (view.left.path) return view.left.path;
    }
    return doc.path;
}

} // namespace

bool path_starts_with(const fs::path& path, const fs::path& base) {
    return past_base(path, base).has_value();
}

std::vector<MenuItem> show_breadcrumb_menu(const fs::path& folder, const fs::path& on_the_way) {
    platform::ErrorOr<workspace::TreeListing> listed = workspace::list_directory(folder.string());
    if (!listed)
        return {disabled_line(i18n::format_message_current(
            "workspace-breadcrumb-read-failed", i18n::MessageArgs().set("error", listed.error().text())))};
    const workspace::TreeListing& entries = *listed;
    if (entries.empty()) return {disabled_line(i18n::format_message_current("workspace-breadcrumb-empty"))};
    const size_t shown = std::min(entries.size(), BREADCRUMB_MENU_LIMIT);
    std::vector<MenuItem> items;
    items.reserve(shown + 3);
    for (size_t i = 0; i < shown; ++i) {
        const workspace::TreeEntry& entry = entries[i];
        if (i > 0 && entry.is_file && !entries[i - 1].is_file) items.push_back({MenuItem::Separator{}});
        items.push_back({MenuItem::FolderEntry{entry.path, !entry.is_file,
                                               path_starts_with(on_the_way, fs::path(entry.path))}});
    }
    if (entries.size() > shown) {
        items.push_back({MenuItem::Separator{}});
        items.push_back(disabled_line(i18n::format_message_current(
            "workspace-breadcrumb-more", i18n::MessageArgs().set("count", double(entries.size() - shown)))));
    }
    return items;
}

std::vector<BreadcrumbSegment> App::breadcrumb_segments() const {
    const editor::Document* doc = active_document();
    if (!doc) return {};
    const std::optional<fs::path> file = breadcrumb_file(*doc);
    if (!file) return {{doc->display_name(), std::nullopt}};
    if (folder) {
        if (std::optional<fs::path::const_iterator> below = past_base(*file, *folder)) {
            std::vector<BreadcrumbSegment> segments{{platform::path_file_name_lossy(*folder), *folder}};
            fs::path walked = *folder;
            for (auto it = *below; it != file->end(); ++it) {
                if (it->empty()) continue;
                walked /= *it;
                segments.push_back({platform::path_file_name_lossy(*it), walked});
            }
            return segments;
        }
    }
    return {{platform::path_for_display(*file), *file}};
}

void App::open_breadcrumb_menu(uint64_t index) {
    const editor::Document* doc = active_document();
    if (!doc || !doc->path) return;
    const fs::path file = *doc->path;
    std::vector<BreadcrumbSegment> segments = breadcrumb_segments();
    if (index >= segments.size() || !segments[index].path) return;
    fs::path listed = std::move(*segments[index].path);
    if (listed == file) {
        if (!listed.has_parent_path() || listed.parent_path() == listed) return;
        listed = listed.parent_path();
    }
    const auto hit = std::ranges::find(status_bar.breadcrumbs, size_t(index), &BreadcrumbHit::index);
    if (hit == status_bar.breadcrumbs.end()) return;
    const float x = hit->rect.x - MENU_LEFT_OFFSET;
    const float y = hit->rect.y + hit->rect.height / 2;
    std::vector<MenuItem> items = show_breadcrumb_menu(listed, file);
    sidebar.menu_opener = MENU_OPENER_BREADCRUMB;
    sidebar.menu_opener_index = index;
    build_context_menu(MenuKind::of(MenuKindTag::BreadcrumbMenu), x, y);
    if (!context_menu) {
        sidebar.menu_opener = MENU_OPENER_NONE;
        return;
    }
    Popup& popup = context_menu->popup;
    popup.levels.front().items = std::move(items);
    popup.align_checked = true;
    popup.base_folder = file;
}

} // namespace zand::app
