// The settings page's own commands: opening and closing it, choosing a
// page, the keyboard focus and what the arrow keys, Enter and Space do to
// the focused row.

#include "zand-app/app/app.h"
#include "zand-app/app/jobs.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/editor/paint/area.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/git/state/git_form.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/kit/themes.h"
#include "zand-app/settings/commands.h"
#include "zand-app/settings/fields.h"
#include "zand-app/settings/internal.h"
#include "zand-app/settings/state/keys_page_state.h"
#include "zand-app/settings/state/state.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/workspace/state/tree_commands.h"
#include "zand-platform/background_pool.h"
#include "zand-tools/login_environment.h"

#include <algorithm>

namespace zand::app {

namespace {

using Row = SettingsRowId;

// The notice a page shows as it comes up: a configured font that cannot
// be used.
std::optional<SettingsFieldNotice> page_notice(App& app, SettingsPage page) {
    return font_setting_warning(app, page);
}

// A field being edited is committed before the focus leaves it; the notice
// the commit left stays.
void commit_open_field(App& app) {
    if (!app.settings_page.field_edit) return;
    app.commit_settings_field();
    std::optional<SettingsFieldNotice> notice = app.settings_page.field_notice;
    app.end_settings_field_edit();
    app.settings_page.field_notice = std::move(notice);
}

SettingsRow first_row_of(const App& app, SettingsPage page) {
    const SettingsPage pages[] = {page};
    std::vector<SettingsRow> rows = all_settings_rows(pages, app.settings_page.formatter_rows.lists());
    return rows.empty() ? SettingsRow{} : rows.front();
}

Focus focus_for_row(const SettingsRow& row) {
    return row.id == Row::KeySearch ? Focus::ShortcutsSearch : Focus::SettingsPage;
}

// A file-tree name edit cannot stay open under the page: it is committed,
// and dropped when its name was refused.
void settle_tree_name_edit(App& app) {
    if (!app.tree_view.name_edit) return;
    app.commit_tree_edit();
    if (!app.tree_view.name_edit) return;
    const bool box_had_focus = app.focus == Focus::Prompt && !app.prompt_field;
    app.tree_view.name_edit.reset();
    app.tree_view.new_entry_row.reset();
    app.tree_view.name_error.clear();
    app.tree_commands.edit.reset();
    if (box_had_focus) app.focus = Focus::FileTree;
    app.relayout();
}

// The formatter rows can only say which tools exist once the login shell's
// environment is known; the page hears of it by an event.
void capture_login_environment_for_rows(App& app) {
    if (!app.proxy) return;
    std::shared_ptr<tools::ToolEnvironment> tools = process_tool_environment();
    if (tools->login_captured()) return;
    platform::submit_background_job([tools, proxy = *app.proxy, target = EventTarget::of(app.window_id)] {
        tools::capture_login_environment(*tools);
        (void)post(proxy, target, UserEvent::FormatterToolsFound{});
    });
}

} // namespace

void App::open_settings_page() {
    if (frame.settings_page_open) return;
    if (quick_open.visible) close_quick_open();
    // An open question is dropped unanswered; the page is modal too.
    if (dialog) dialog.reset();
    if (git_form) close_git_form();
    input_state.preedit_field.clear();
    apply_cursor_icon();
    settle_tree_name_edit(*this);

    SettingsPageState& page = settings_page;
    frame.settings_page_open = true;
    page.opening = true;
    page.transition = start_animation(*this, SETTINGS_OPEN_DURATION);
    page.background_snapshot.reset();
    page.panel_snapshot.reset();
    page.focused_row = SettingsRow{};
    page.scroll = 0;
    page.field_notice = page_notice(*this, SettingsPage::Appearance);
    page.focus_ring = false;
    page.hovered.reset();
    page.formatter_rows.format_languages.clear();
    page.formatter_rows.fix_languages.clear();
    refresh_formatter_rows(true);
    capture_login_environment_for_rows(*this);

    focus = Focus::SettingsPage;
    // The page covers everything the pointer was over.
    set_pointer_target({});
    needs_redraw = true;
}

void App::close_settings_page() {
    SettingsPageState& page = settings_page;
    if (frame.settings_page_open) {
        end_settings_field_edit();
        frame.settings_page_open = false;
        page.opening = false;
        page.transition = start_animation(*this, SETTINGS_CLOSE_DURATION);
        page.background_snapshot.reset();
        page.panel_snapshot.reset();
        page.mode_animation.reset();
        page.toggle_animation.reset();
        page.field_notice.reset();
        page.hovered.reset();
        keys_page.key_recording = false;
        input_state.preedit_field.clear();
        if (focus == Focus::SettingsField || focus == Focus::SettingsPage || focus == Focus::ShortcutsSearch)
            focus = Focus::Editor;
    }
    needs_redraw = true;
}

void App::select_settings_page(SettingsPage page) {
    SettingsPageState& page_state = settings_page;
    commit_open_field(*this);
    if (page != settings_row_page(page_state.focused_row.id)) {
        page_state.focused_row = first_row_of(*this, page);
        page_state.scroll = 0;
        page_state.field_notice = page_notice(*this, page);
    }
    keys_page.key_recording = false;
    focus = page == SettingsPage::Keys ? Focus::ShortcutsSearch : Focus::SettingsPage;
    restart_caret_blink();
    needs_redraw = true;
}

void App::move_settings_focus(bool forward) {
    SettingsPageState& page = settings_page;
    commit_open_field(*this);
    std::vector<SettingsRow> rows = all_settings_rows(ALL_SETTINGS_PAGES, page.formatter_rows.lists());
    if (rows.empty()) return;
    auto found = std::ranges::find(rows, page.focused_row);
    const size_t index = found == rows.end() ? 0 : size_t(found - rows.begin());
    // The ends hold: the focus never wraps around.
    const size_t next = forward ? std::min(index + 1, rows.size() - 1) : (index == 0 ? 0 : index - 1);
    const SettingsRow& row = rows[next];
    page.focus_ring = true;
    const SettingsPage next_page = settings_row_page(row.id);
    if (next_page != settings_row_page(page.focused_row.id)) {
        page.scroll = 0;
        page.field_notice = page_notice(*this, next_page);
    }
    page.focused_row = row;
    keys_page.key_recording = false;
    focus = focus_for_row(row);
    scroll_settings_row_into_view(*this);
    needs_redraw = true;
}

void App::adjust_settings_row(bool right) {
    SettingsPageState& page = settings_page;
    page.focus_ring = true;
    const SettingsRow row = page.focused_row;
    switch (row.id) {
    case Row::ThemeMode: {
        // Left towards auto, right towards dark, as the segments stand.
        auto at = std::ranges::find(THEME_MODE_SEGMENTS, theme_mode);
        size_t index = at == THEME_MODE_SEGMENTS.end() ? 0 : size_t(at - THEME_MODE_SEGMENTS.begin());
        index = right ? std::min(index + 1, THEME_MODE_SEGMENTS.size() - 1) : (index == 0 ? 0 : index - 1);
        set_theme_mode(THEME_MODE_SEGMENTS[index]);
        break;
    }
    case Row::LightTheme:
    case Row::DarkTheme: {
        const bool dark = row.id == Row::DarkTheme;
        std::span<const ThemeEntry> list = dark ? dark_themes() : light_themes();
        const std::optional<std::string>& name = dark ? settings.dark_theme : settings.light_theme;
        size_t index = 0;
        if (!name) {
            // Unset shows the first card: right goes to the second.
            index = right ? 1 : 0;
        } else {
            auto at = std::ranges::find_if(list, [&](const ThemeEntry& e) { return e.name == *name; });
            index = at == list.end() ? 0 : size_t(at - list.begin());
            index = right ? std::min(index + 1, list.size() - 1) : (index == 0 ? 0 : index - 1);
        }
        set_theme_for_mode(dark, index);
        break;
    }
    case Row::EditorFontSize:
    case Row::TabWidth:
    case Row::UiFontSize:
        step_numeric_setting(row.id, right);
        break;
    default:
        // A switch goes on with Right and off with Left, never back.
        if (flag_setting(row.id)) set_setting_flag(row, right);
        break;
    }
    needs_redraw = true;
}

void App::settings_activate_row() {
    SettingsPageState& page = settings_page;
    page.focus_ring = true;
    const SettingsRow row = page.focused_row;
    switch (row.id) {
    case Row::ThemeMode:
    case Row::LightTheme:
    case Row::DarkTheme:
    case Row::EditorFontSize:
    case Row::TabWidth:
    case Row::UiFontSize:
        adjust_settings_row(true);
        break;
    case Row::InterfaceLanguage:
    case Row::Updates:
    case Row::SkipOnSave:
    case Row::Formatter:
    case Row::Fixer:
    case Row::AddFormatterLanguage:
    case Row::AddFixerLanguage:
        open_settings_row_menu(row);
        break;
    case Row::EditorFont:
    case Row::UiFont:
        begin_settings_field_edit(row);
        break;
    case Row::KeySearch:
        focus = Focus::ShortcutsSearch;
        break;
    case Row::Version:
        break;
    default:
        if (flag_setting(row.id)) toggle_setting(row);
        break;
    }
    needs_redraw = true;
}

} // namespace zand::app
