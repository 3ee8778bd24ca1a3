// AppHost::create_window: a window made hidden with its theme, fonts and
// renderer, laid out and painted once, and only then shown.

#include "zand-app/app/app.h"
#include "zand-app/app/app_host.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/internal.h"
#include "zand-app/app/update/updater.h"
#include "zand-app/desktop/appearance.h"
#include "zand-app/frame/fonts.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/kit/themes.h"
#include "zand-config/white_space.h"
#include "zand-editor/document.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/background_pool.h"
#include "zand-platform/path_display.h"
#include "zand-render/font_discovery.h"
#include "zand-render/font_file.h"
#include "zand-render/window_renderer.h"
#include "zand-tools/login_environment.h"
#include "zand-workspace/file_tree.h"

#include <cstdlib>
#include <thread>

namespace zand::app {

using namespace platform;
using namespace shell;

// Returns one ready-made text for each configured font that does not load, the editor's before the
// interface's. An unset or blank setting is not reported, since it names no font that could be
// missing.
std::vector<std::string> font_missing_items(const config::Settings& settings) {
    std::vector<std::string> items;
    auto check = [&](std::string_view key, const std::optional<std::string>& value) {
        if (!value || key.empty()) return;
        if (config::trim_white_space(*value).empty()) return;
        // Any result other than `Loads` counts as missing.
        if (render::font_setting_loads(config::FontSetting::parse(*value)) == render::FontSettingLoad::Loads) return;
        items.push_back(i18n::format_message_current(
            "workspace-font-missing-item", i18n::MessageArgs().set("key", std::string(key)).set("name", *value)));
    };
    check("editor.font", settings.editor.font);
    check("ui.font", settings.ui.font);
    return items;
}

// The static is created by the first call, and the language makes that safe across threads. Later
// calls share the same environment, so a login capture done for one window serves the others.
std::shared_ptr<tools::ToolEnvironment> process_tool_environment() {
    static std::shared_ptr<tools::ToolEnvironment> tools = tools::ToolEnvironment::create();
    return tools;
}

// With a window count of one or less there is nothing left to keep running, so the loop ends with
// exit status 1. With two or more, only this window gives up its native window and renderer and is
// marked hidden; the others go on.
void AppHost::window_failed(App& app, ActiveLoop& loop, std::string_view prefix, std::string_view error) {
    *diagnostics << prefix << error << '\n';
    diagnostics->flush();
    if (shared->window_count <= 1) {
        exit_status = 1;
        loop.exit();
    } else {
        app.native_window.reset();
        app.renderer.reset();
        app.hidden = true;
    }
}

// GCC 12 under TSan takes the font set, moved in or discovered, for uninitialized when it is released.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
void AppHost::create_window(App& app, ActiveLoop& loop) {
    // 1.
    if (app.native_window) return;
    // 2, 3.
    WindowAttributes attributes;
    attributes.title = app.folder ? platform::path_for_display(*app.folder) : "zand";
    attributes.inner_size = {1280, 820};
    attributes.min_inner_size = LogicalSize{640, 420};
    // The position serves one window only and is cleared once it has been copied.
    if (app.window_position) {
        attributes.position = app.window_position;
        app.window_position.reset();
    }
    // Exactly one side draws the title bar: with any style but `Native` the program does, and the
    // system's decorations are turned off.
    app.client_decorations = app.settings.ui.title_bar_style != config::TitleBarStyle::Native;
    attributes.decorations = !app.client_decorations;
    ThemePreference preference = theme_preference(app.theme_mode);
    // Without a preference `dark_theme` stays unset here; the program's own choice is made further
    // down.
    if (preference != ThemePreference::None) attributes.dark_theme = preference == ThemePreference::Dark;

    // 4. Case A.
    auto created = loop.create_window(attributes);
    // The new window is held in `created` until the renderer exists, so a failure on the way
    // leaves `app.native_window` empty.
    if (!created) {
        window_failed(app, loop, "zand: 无法创建窗口：", created.error().text());
        return;
    }

    // 5. The theme: the preference, else the desktop's appearance as the
    // portal reported it, else the current theme's kind.
    bool dark = preference == ThemePreference::None ? app.shared->system_dark.value_or(app.theme->dark != 0)
                                                    : preference == ThemePreference::Dark;
    const std::optional<std::string>& name = dark ? app.settings.dark_theme : app.settings.light_theme;
    app.theme = &find_theme(dark, name ? std::optional<std::string_view>(*name) : std::nullopt).theme;

    // 6, 7.
    FontSettings font_settings = font_settings_from_config(app.settings);
    std::vector<std::string> missing = font_missing_items(app.settings);
    // Moving out of an optional leaves it holding a moved-from value, so each one is reset to show
    // that nothing is left to take.
    std::optional<render::FontSetRef> fonts = std::move(app.font_state);
    app.font_state.reset();
    std::optional<render::PendingFontDiscovery> pending = std::move(app.pending_fonts);
    app.pending_fonts.reset();
    // The sources are tried in order: a font set handed over ready, a discovery already under way,
    // and last a discovery started here.
    if (!fonts) {
        auto discovered =
            pending ? pending->take() : render::discover_fonts(font_settings.editor, font_settings.ui);
        if (!discovered) {
            window_failed(app, loop, "zand: 无法初始化渲染：", discovered.error());
            return;
        }
        fonts.emplace(std::move(*discovered));
    }

    // 8. Case B.
    auto renderer = render::WindowRenderer::create(*created, app.theme->color(ThemeSlot::Background), *fonts);
    if (!renderer) {
        window_failed(app, loop, "zand: 无法初始化渲染：", renderer.error().text());
        return;
    }

    // 9, 10.
    app.renderer.emplace(std::move(*renderer));
    // From here on a second call returns at its first test.
    app.native_window = *created;
    app.native_window->set_ime_allowed(true);
    // By id: the window's App moves when the list of windows grows.
    app.native_window->set_hit_test([this, id = app.window_id](double x, double y) {
        // The lookup is made at each press and may find nothing once the window has left the list;
        // the answer is then an empty hit.
        const App* owner = find_window(id);
        return owner ? window_hit_at(*owner, x, y) : WindowHit{};
    });
    // The hit test divides by this factor: at scale 2, a press at x 300 is looked up at 150.
    app.scale_factor = float(app.native_window->scale_factor());
    app.renderer->scale = app.scale_factor;
    app.apply_theme(dark);
    app.apply_font_metrics(app.fonts.editor_font_size, app.fonts.ui_font_size);

    // 11. The update timer runs only for an AppImage. The desktop's
    // appearance is followed from the first window on.
    if (app.proxy) {
        // This runs for each window created with a proxy, but the updater is set up at most once.
        Updater::init(*app.proxy);
        start_appearance_watch(*app.proxy);
    }

    // 12.
    app.start_folder_watch();

    // 13. The first save with formatting should not wait for the login
    // shell.
    if (app.settings.format.on_save.value_or(false) && app.bench.mode == BenchMode::None) {
        auto tools = process_tool_environment();
        if (!tools->login_captured()) {
            app.login_capture_submitted = true;
            // The job holds its own shared reference to the environment, so it does not depend on
            // this window staying open.
            submit_background_job([tools] { tools::capture_login_environment(*tools); });
        }
    }

    // 14.
    if (editor::Document* doc = app.active_document()) {
        bool ordinary = !doc->image_preview && !doc->diff_tab && !doc->log_tab && !doc->pending;
        // Image, diff, log and still pending tabs get no read-only notice.
        if (ordinary)
            if (auto reason = doc->readonly_reason()) app.show_notice(std::move(*reason));
    } else if (app.folder) {
        app.focus = Focus::FileTree;
    }

    // 15.
    if (!missing.empty()) {
        std::string joined;
        std::string separator = i18n::format_message_current("workspace-list-separator");
        // The separator goes before each item but the first, so a single missing font stands
        // alone.
        for (size_t i = 0; i < missing.size(); ++i)
            joined += (i ? separator : std::string()) + missing[i];
        std::string text =
            i18n::format_message_current("workspace-font-missing", i18n::MessageArgs().set("fonts", joined));
        *diagnostics << "zand: " << text << '\n';
        diagnostics->flush();
        app.show_error_notice(text);
    }

    // 16.
    app.relayout();
    if (editor::Document* doc = app.active_document()) {
        // The scroll position is read before `reveal_caret`, which may move the view, and is
        // handed back afterwards so that the document opens where it was left.
        float row = doc->scroll_y;
        app.reveal_caret();
        app.animated_scroll_y(row);
    } else {
        app.reveal_caret();
    }

    // 17, 18.
    app.redraw();
    // The paint above was made while the window was hidden; the request below asks for another
    // frame now that it is visible.
    app.native_window->set_visible(true);
    app.native_window->request_redraw();
}
#pragma GCC diagnostic pop

} // namespace zand::app
