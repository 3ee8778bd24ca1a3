// Settings another window changed, until the settings page applies what
// changed in full: the records are taken and the window redraws.

#include "zand-app/app/app.h"
#include "zand-app/preview/preview_panes.h"
#include "zand-app/terminal/terminal_ops.h"

namespace zand::app {

void App::apply_changed_settings(const config::Settings& changed, const config::Settings& baseline) {
    bool wrap_changed = settings.editor.word_wrap.value_or(false) != changed.editor.word_wrap.value_or(false);
    bool terminals_off = settings.terminal.enabled.value_or(false) && !changed.terminal.enabled.value_or(false);
    bool remote_images_changed =
        settings.markdown.remote_images.value_or(true) != changed.markdown.remote_images.value_or(true);
    settings = changed;
    // Switching terminals off ends them all.
    if (terminals_off) reset_terminal_panel(*this);
    // The preview's images load again under the new setting.
    if (remote_images_changed) previews->markdown_preview.clear_image_cache();
    settings_baseline = baseline;
    needs_redraw = true;
    if (wrap_changed) report_word_wrap();
}

} // namespace zand::app
