/*
 * Builds an `App` from its opening documents and its settings, before it has a native window or a
 * place in the host. Pure helpers derive the font sizes and the recent files, and `App::create`
 * reads what it needs from its arguments before moving them into the window. The host gives the
 * result its id and shared state in `register_window`.
 */
#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/window_documents.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-config/settings.h"
#include "zand-render/theme.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

FontSizes font_sizes_for(float editor_font_size, float ui_font_size) {
    FontSizes sizes;
    sizes.editor_font_size = editor_font_size;
    // A size of 12 gives 18.46, rounded to 18. The floor holds for tiny fonts: 4 gives 6, raised
    // to 8.
    sizes.editor_line_height = std::max(std::round(sizes.editor_font_size * 1.5384616f), 8.0f);
    sizes.ui_font_size = ui_font_size;
    // A size of 13 gives 12 and 10; at 8 the floors take over and give 8 and 7.
    sizes.ui_font_size_small = std::max(sizes.ui_font_size - 1, 8.0f);
    sizes.ui_font_size_smaller = std::max(sizes.ui_font_size - 3, 7.0f);
    return sizes;
}

FontSizes derive_font_sizes(const config::Settings& settings) {
    return font_sizes_for(settings.editor.size.value_or(12.0f), settings.ui.size.value_or(13.0f));
}

// Tabs a, b, c with b active give b, c, a. Tabs without a path are left out, and without an active
// path the plain reverse order stays.
std::vector<std::filesystem::path>
derive_recent_paths(std::span<const std::optional<std::filesystem::path>> tab_paths,
                    std::optional<size_t> active) {
    std::vector<std::filesystem::path> paths;
    for (size_t i = tab_paths.size(); i-- > 0;)
        if (tab_paths[i]) paths.push_back(*tab_paths[i]);
    std::optional<std::filesystem::path> first;
    if (active && *active < tab_paths.size()) first = tab_paths[*active];
    if (!first) return paths;
    // Path equality compares by components.
    std::erase(paths, *first);
    paths.insert(paths.begin(), *first);
    return paths;
}

App App::create(std::optional<shell::LoopProxy> proxy, BenchRun bench, config::Settings settings) {
    return create(WindowDocuments{}, std::move(proxy), std::move(bench), std::move(settings));
}

App App::create(WindowDocuments documents, std::optional<shell::LoopProxy> proxy, BenchRun bench,
                config::Settings settings) {
    App app;
    std::vector<std::optional<std::filesystem::path>> tab_paths;
    for (const editor::Document& doc : documents.list.documents)
        tab_paths.push_back(doc.path);
    app.recent_paths = derive_recent_paths(tab_paths, documents.list.active);
    app.fonts = derive_font_sizes(settings);
    // A copy, because `settings` is moved into the window further down; code that reads it must
    // stay above that move.
    app.settings_baseline = settings;
    app.caret_blink_start = shell::monotonic_now();
    if (settings.theme) app.theme_mode = *settings.theme;
    // A setting of 0 acts as 1 and one of 40 as 16; the stored setting keeps its value.
    app.tab_width_in_effect = std::clamp<uint64_t>(settings.editor.tab_width.value_or(4), 1, 16);
    app.sidebar_visible = documents.folder.has_value();
    // The root is read before the next line moves the tree away.
    if (documents.folder) app.folder = std::filesystem::path(documents.folder->root);
    app.file_tree = std::move(documents.folder);
    app.documents = std::move(documents.list);
    app.proxy = std::move(proxy);
    app.bench = std::move(bench);
    app.settings = std::move(settings);
    app.previews = std::make_shared<PreviewPanes>();
    return app;
}

} // namespace zand::app
