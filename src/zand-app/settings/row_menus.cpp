// Where the keyboard focus shows on the settings page and the menus its
// choice rows open; both need the rows as this frame lays them out.

#include "zand-app/app/app.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-app/app/update/updater.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/input/state/menu_kind.h"
#include "zand-app/settings/internal.h"
#include "zand-app/settings/state/layout.h"
#include "zand-config/app_state.h"

#include <algorithm>

namespace zand::app {

namespace {

using Row = SettingsRowId;

// Margin kept above a row scrolled into view, logical pixels.
constexpr float ROW_REVEAL_MARGIN = 16;
// A choice menu opens below its control; an add-language menu below its row.
constexpr float CONTROL_MENU_GAP = 9;
constexpr float ADD_MENU_INSET_X = 4;
constexpr float ADD_MENU_GAP = 5;

// Checking again makes no sense while a check or download runs, an update
// waits for the restart, or updates are off.
bool update_check_allowed(const App& app) {
    const uint8_t state = app.shared->update_status.borrow()->state;
    return state != UpdateStatus::Off && state != UpdateStatus::Checking &&
           state != UpdateStatus::Downloading && state != UpdateStatus::Ready;
}

} // namespace

void scroll_settings_row_into_view(App& app) {
    SettingsPageState& page = app.settings_page;
    const SettingsLayout page_layout = app.settings_layout();
    const SettingsLayoutRow* row = page_layout.find(page.focused_row);
    if (!row) return;
    const float viewport = page_layout.body.height;
    const float top = row->rect.y - page_layout.body.y + page.scroll;
    const float bottom = top + row->rect.height;
    float scroll = page.scroll;
    if (top - ROW_REVEAL_MARGIN < scroll)
        scroll = top - ROW_REVEAL_MARGIN;
    else if (bottom > scroll + viewport)
        scroll = bottom - viewport;
    page.scroll = std::clamp(scroll, 0.0f, std::max(page_layout.content_height - viewport, 0.0f));
    app.needs_redraw = true;
}

void App::open_settings_row_menu(const SettingsRow& row) {
    const SettingsLayout page_layout = settings_layout();
    settings_page.focused_row = row;
    const SettingsLayoutRow* laid = page_layout.find(row);
    const float below_control_x = laid ? laid->control.x : 0;
    const float below_control_y = laid ? laid->control.y + laid->control.height + CONTROL_MENU_GAP : 0;
    switch (row.id) {
    case Row::InterfaceLanguage:
        if (laid)
            build_context_menu(MenuKind::of(MenuKindTag::UiLanguageMenu), below_control_x, below_control_y);
        break;
    case Row::SkipOnSave:
        if (laid)
            build_context_menu(MenuKind::of(MenuKindTag::ToolLanguagesMenu), below_control_x,
                               below_control_y);
        break;
    case Row::Formatter:
    case Row::Fixer:
        if (laid) {
            MenuKind kind = MenuKind::of(MenuKindTag::ToolChoiceMenu);
            kind.row_kind = row.id == Row::Fixer ? 1 : 0;
            kind.text = row.language;
            build_context_menu(std::move(kind), below_control_x, below_control_y);
        }
        break;
    case Row::AddFormatterLanguage:
    case Row::AddFixerLanguage:
        if (laid) {
            MenuKind kind = MenuKind::of(MenuKindTag::AddToolLanguageMenu);
            kind.row_kind = row.id == Row::AddFixerLanguage ? 1 : 0;
            build_context_menu(std::move(kind), laid->rect.x + ADD_MENU_INSET_X,
                               laid->rect.y + laid->rect.height + ADD_MENU_GAP);
        }
        break;
    case Row::Updates:
        if (update_check_allowed(*this)) start_update_check();
        break;
    default:
        break;
    }
    needs_redraw = true;
}

} // namespace zand::app
