/*
 * Turns the font settings into loaded fonts and the measurements that drawing relies on. Reloading
 * finds the fonts, swaps them into the renderer's font set and then applies the sizes; the metrics
 * are read from that set, so the swap has to come first. Without a renderer only the sizes are
 * set.
 */
#include "zand-app/frame/fonts.h"

#include "zand-app/app/app.h"
#include "zand-config/settings.h"
#include "zand-config/white_space.h"
#include "zand-i18n/format_message.h"
#include "zand-render/font_discovery.h"
#include "zand-render/font_set.h"
#include "zand-render/window_renderer.h"

namespace zand::app {

namespace {
std::optional<config::FontSetting> font_setting(const std::optional<std::string>& value) {
    if (!value || config::trim_white_space(*value).empty()) return std::nullopt;
    return config::FontSetting::parse(*value);
}
} // namespace

FontSettings font_settings_from_config(const config::Settings& settings) {
    return {font_setting(settings.editor.font), font_setting(settings.ui.font)};
}

std::optional<std::string> App::reload_fonts() { return reload_fonts(render::FontSources::system()); }

std::optional<std::string> App::reload_fonts(const render::FontSources& sources) {
    FontSettings fonts_wanted = font_settings_from_config(settings);
    if (renderer) {
        auto discovered = render::discover_fonts(fonts_wanted.editor, fonts_wanted.ui, sources);
        // Leaves before replace_fonts and apply_font_metrics, so after a failure the fonts, sizes
        // and metrics in use stay as they were.
        if (!discovered) return i18n::format_message_current("workspace-font-unusable");
        // Every window sharing the font set sees the new fonts.
        renderer->fonts->replace_fonts(**discovered);
    }
    apply_font_metrics(settings.editor.size.value_or(12.0f), settings.ui.size.value_or(13.0f));
    return std::nullopt;
}

void App::apply_font_metrics(float editor_font_size, float ui_font_size) {
    fonts = font_sizes_for(editor_font_size, ui_font_size);
    if (renderer) {
        ui_font_metrics = renderer->fonts->metrics(render::SLOT_INTERFACE, fonts.ui_font_size);
        editor_font_metrics = renderer->fonts->metrics(render::SLOT_MONOSPACE, fonts.editor_font_size);
        editor_char_width = editor_font_metrics.zero_width;
    }
    // Runs after the new metrics are stored, since a scroll offset that fitted the old text size
    // may not fit the new one.
    clamp_active_editor_scroll();
    reveal_caret();
    needs_redraw = true;
}

} // namespace zand::app
