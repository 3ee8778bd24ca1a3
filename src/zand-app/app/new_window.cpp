// Another window of the process: the window that shows the folder already
// is raised, a hidden one is reused, else a new one takes the focused
// window's settings, fonts and place.

#include "zand-app/app/app.h"
#include "zand-app/app/app_host.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/git/state/commit_panel.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/format_message.h"
#include "zand-render/window_renderer.h"

#include <algorithm>

namespace zand::app {

namespace {

// Beside the window it was opened from, so that it does not hide it exactly.
constexpr int32_t NEW_WINDOW_OFFSET = 28;

} // namespace

void open_new_window(AppHost& host, shell::ActiveLoop& loop, std::optional<std::filesystem::path> folder) {
    if (folder) {
        std::error_code ec;
        std::filesystem::path canonical = std::filesystem::canonical(*folder, ec);
        if (!ec) folder = std::move(canonical);
        if (auto shown = find_window_with_folder(*host.shared, *folder, std::nullopt)) {
            // Recorded as focused as well: a hand-off opens its files in the
            // window this leaves focused.
            if (App* app = host.find_window(*shown)) {
                app->first_frame();
                host.focused_known = true;
                host.focused_id = *shown;
            }
            return;
        }
    }

    if (host.persistence.one_off) {
        if (App* key = host.key_window())
            key->show_notice(i18n::format_message_current("cmd-one-off-no-new-window"));
        return;
    }

    auto hidden =
        std::find_if(host.windows.begin(), host.windows.end(), [](const App& app) { return app.hidden; });
    if (hidden != host.windows.end()) {
        App& app = *hidden;
        if (folder) app.load_folder(*folder);
        // A window whose creation failed has nothing to show yet; failing
        // again, it stays hidden and goes with the next pass.
        if (!app.native_window) host.create_window(app, loop);
        if (app.native_window) app.first_frame();
        host.focused_known = true;
        host.focused_id = app.window_id;
        sync_window_list(host);
        return;
    }

    const App* source = host.key_window();
    config::Settings settings = source ? source->settings : config::Settings{};
    config::Settings baseline = source ? source->settings_baseline : config::Settings{};
    std::optional<std::pair<int32_t, int32_t>> position;
    if (source && source->native_window && source->scale_factor > 0)
        if (auto outer = source->native_window->outer_position())
            position = std::pair{int32_t(outer->first / source->scale_factor) + NEW_WINDOW_OFFSET,
                                 int32_t(outer->second / source->scale_factor) + NEW_WINDOW_OFFSET};
    std::optional<render::FontSetRef> fonts;
    if (source && source->renderer) fonts = source->renderer->fonts;

    uint32_t id = host.next_window_id++;
    App app = App::create(host.proxy, BenchRun{}, std::move(settings));
    app.settings_baseline = std::move(baseline);
    app.window_position = position;
    app.font_state = std::move(fonts);
    app.settings_path = host.persistence.settings_path;
    app.state_path = host.persistence.state_path;
    app.backups_dir = host.persistence.backups_dir;
    if (app.state_path) {
        app.state = config::AppState::read(*app.state_path);
        app.documents.default_preview_mode = preview_mode_named(app.state.previewMode);
        app.commit_tree = app.state.commitTree;
        app.commit_panel.flat = !app.commit_tree;
    }
    register_window(host, id, std::move(app));
    host.focused_known = true;
    host.focused_id = id;

    App& added = host.windows.back();
    if (folder) added.load_folder(*folder);
    host.create_window(added, loop);
    sync_window_list(host);
}

} // namespace zand::app
