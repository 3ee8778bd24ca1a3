// The window's settings page laid out from its state as it stands, what the
// pointer hits on it, and the wheel's scroll of its content.

#include "zand-app/app/app.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/keys_page.h"
#include "zand-app/settings/state/layout.h"

#include <algorithm>

namespace zand::app {

SettingsLayout App::settings_layout() const {
    const SettingsPageState& page = settings_page;
    SettingsLayoutInput input;
    input.window = layout.window;
    input.page = settings_row_page(page.focused_row.id);
    input.scroll = page.scroll;
    input.editing = page.field_edit ? &page.field_edit->row : nullptr;
    input.lists = page.formatter_rows.lists();
    return settings_layout_of(input);
}

std::optional<SettingsHit> App::settings_hit_test(float x, float y) const {
    return settings_hit_at(settings_layout(), settings_page.link_rects, x, y);
}

void App::settings_scroll(float delta_y) {
    SettingsLayout l = settings_layout();
    float limit;
    if (l.page == SettingsPage::Keys) {
        KeysPageLayout keys = shortcut_groups();
        limit = keys.content_height - keys.viewport.height;
    } else {
        limit = l.content_height - l.body.height;
    }
    float& scroll = settings_page.scroll;
    scroll = std::min(std::max(scroll - delta_y, 0.0f), std::max(limit, 0.0f));
    needs_redraw = true;
}

} // namespace zand::app
