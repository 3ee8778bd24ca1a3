// Settings that reach a window from elsewhere (another window wrote them,
// or config.json read back differently): the new record is installed and
// only what changed is brought in line.

#include "zand-app/app/app.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/editor/paint/paint_caches.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-app/settings/commands.h"
#include "zand-app/settings/internal.h"
#include "zand-app/terminal/state/terminal_ops.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-config/config_file.h"
#include "zand-editor/document.h"
#include "zand-i18n/ui_language.h"
#include "zand-render/font_discovery.h"
#include "zand-render/theme.h"

#include <algorithm>

namespace zand::app {

void drop_editor_row_layout(App& app) {
    app.pane.sticky_rows.clear();
    if (app.editor_paint) app.editor_paint->sticky = StickyRowCache{};
    app.needs_redraw = true;
}

void take_tab_width(App& app, uint64_t width) {
    app.tab_width_in_effect = std::clamp<uint64_t>(width, 1, 16);
    editor::Document* doc = app.active_document();
    const float scroll_y = doc ? doc->scroll_y : 0;
    // Rows wrap again at the new width; the view stays where it was.
    app.relayout();
    if (doc) {
        doc->scroll_y = scroll_y;
        app.reveal_caret();
    }
    app.needs_redraw = true;
}

void apply_title_bar_style(App& app) {
    app.client_decorations = app.settings.ui.title_bar_style != config::TitleBarStyle::Native;
    if (app.native_window) app.native_window->set_decorations(!app.client_decorations);
    app.needs_redraw = true;
}

void App::apply_changed_settings(const config::Settings& changed, const config::Settings& baseline) {
    const config::Settings old = std::move(settings);
    settings = changed;
    settings_baseline = baseline;
    const config::Settings& now = settings;

    bool fonts_changed = old.editor.font != now.editor.font || old.ui.font != now.ui.font ||
                         old.editor.size != now.editor.size || old.ui.size != now.ui.size;
    // Unset and auto are told apart here: either may follow the system,
    // but a change between them still sets the language again.
    if (old.language != now.language) {
        const i18n::UiLanguage language = config::ui_language_for_setting(now.language);
        i18n::set_current_ui_language(language);
        if (render::set_font_language(
                language == i18n::UiLanguage::ZhCN ? std::optional<std::string_view>("zh-cn") : std::nullopt))
            fonts_changed = true;
    }
    // A font that fails to load was reported where it was chosen.
    if (fonts_changed) (void)reload_fonts();

    // A removed key keeps the width in effect: the window does not know
    // what the user meant instead.
    if (now.editor.tab_width && now.editor.tab_width != old.editor.tab_width)
        take_tab_width(*this, *now.editor.tab_width);

    if (old.theme != now.theme || old.dark_theme != now.dark_theme || old.light_theme != now.light_theme)
        apply_system_theme(now.theme.value_or(config::ThemeMode::Auto)); // sends the palette too
    else if (old.terminal.minimum_contrast != now.terminal.minimum_contrast ||
             old.terminal.bold_is_bright != now.terminal.bold_is_bright)
        send_terminal_palette();

    if (old.editor.sticky_scroll != now.editor.sticky_scroll) drop_editor_row_layout(*this);
    if (old.editor.word_wrap != now.editor.word_wrap) report_word_wrap();
    if (old.markdown.remote_images != now.markdown.remote_images)
        previews->markdown_preview.clear_image_cache();
    if (old.git.enabled != now.git.enabled) discover_repository();
    // Unset reads as off, so losing the key ends the terminals as well.
    if (old.terminal.enabled != now.terminal.enabled && old.terminal.enabled != false &&
        !now.terminal.enabled.value_or(false))
        reset_terminal_panel();
    if (old.ui.title_bar_style != now.ui.title_bar_style) apply_title_bar_style(*this);

    relayout();
    needs_redraw = true;
}

} // namespace zand::app
