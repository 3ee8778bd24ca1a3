// Applying a theme to a window: its colours, its clear colour, its text
// coverage curve and the terminals' palette.

#include "zand-app/app/app.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/kit/themes.h"
#include "zand-app/terminal/state/terminal_ops.h"
#include "zand-render/color.h"
#include "zand-render/window_renderer.h"

namespace zand::app {

void App::apply_system_theme(config::ThemeMode mode) {
    theme_mode = mode;
    ThemePreference preference = theme_preference(mode);
    if (native_window)
        native_window->set_theme(preference == ThemePreference::None
                                     ? std::nullopt
                                     : std::optional<bool>(preference == ThemePreference::Dark));
    // Automatic: the desktop's appearance when the portal reported one, else
    // the current theme's kind.
    bool dark = preference == ThemePreference::None ? shared->system_dark.value_or(theme->dark != 0)
                                                    : preference == ThemePreference::Dark;
    apply_theme(dark);
}

void App::apply_theme(bool dark) {
    const std::optional<std::string>& name = dark ? settings.dark_theme : settings.light_theme;
    theme = &find_theme(dark, name ? std::optional<std::string_view>(*name) : std::nullopt).theme;
    send_terminal_palette();
    if (renderer) {
        const render::Color& background = theme->color(ThemeSlot::Background);
        renderer->background = render::pack_color(background);
        renderer->coverage_curve = render::coverage_curve_for(background);
    }
    needs_redraw = true;
}

} // namespace zand::app
