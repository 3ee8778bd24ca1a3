// The settings page's commands that change a setting: switches, the theme
// mode and the two themes, the interface language, the steppers and zoom.
// Each takes effect in the window at once and is written at once.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/kit/themes.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-app/settings/commands.h"
#include "zand-app/settings/internal.h"
#include "zand-app/settings/state/state.h"
#include "zand-app/terminal/state/terminal_ops.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-config/config_file.h"
#include "zand-i18n/format_message.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/invariant.h"
#include "zand-render/font_discovery.h"

#include <algorithm>
#include <fmt/format.h>

namespace zand::app {

namespace {

using Row = SettingsRowId;

// One line per switch: its row, its key in config.json and what an unset key reads as. HotExit
// with no stored value reads true, AutoSave false. For SystemTitleBar the false means the custom
// title bar, although its key holds a style. A new boolean switch needs a line here and a case in
// flag_field.
constexpr FlagSetting FLAG_SETTINGS[] = {
    {Row::AutoSave, {"editor", "autoSave"}, false},
    {Row::HotExit, {"editor", "hotExit"}, true},
    {Row::RestoreFolder, {"editor", "restoreFolder"}, true},
    {Row::StickyScroll, {"editor", "stickyScroll"}, true},
    {Row::WordWrap, {"editor", "wordWrap"}, false},
    {Row::RemoteImages, {"markdown", "remoteImages"}, true},
    {Row::CheckUpdates, {"update", "autoCheck"}, true},
    {Row::SystemTitleBar, {"ui", "titleBarStyle"}, false},
    {Row::FormatOnSave, {"format", "onSave"}, false},
    {Row::FixOnSave, {"format", "fixOnSave"}, false},
    {Row::GitModule, {"git", "enabled"}, false},
    {Row::TerminalModule, {"terminal", "enabled"}, false},
};

// The boolean field of a switch, const or not as the record; none for the
// title bar, whose key holds a style, and for rows that are no switch.
template <class S> auto flag_field(S& s, Row row) -> decltype(&s.editor.auto_save) {
    // The return type is taken from editor.auto_save, so each field returned here must have that
    // same type. A switch listed in FLAG_SETTINGS but absent here would get null: store_flag would
    // then store nothing and stored_flag would report it as unset.
    switch (row) {
    case Row::AutoSave:
        return &s.editor.auto_save;
    case Row::HotExit:
        return &s.editor.hot_exit;
    case Row::RestoreFolder:
        return &s.editor.restore_folder;
    case Row::StickyScroll:
        return &s.editor.sticky_scroll;
    case Row::WordWrap:
        return &s.editor.word_wrap;
    case Row::RemoteImages:
        return &s.markdown.remote_images;
    case Row::CheckUpdates:
        return &s.update.auto_check;
    case Row::FormatOnSave:
        return &s.format.on_save;
    case Row::FixOnSave:
        return &s.format.fix_on_save;
    case Row::GitModule:
        return &s.git.enabled;
    case Row::TerminalModule:
        return &s.terminal.enabled;
    default:
        return nullptr;
    }
}

// Stores an explicit value even when it equals the default, so the key no longer counts as unset
// afterwards. Rows that are neither a boolean field nor the title bar are left alone.
void store_flag(config::Settings& settings, Row row, bool value) {
    if (auto* field = flag_field(settings, row))
        *field = value;
    else if (row == Row::SystemTitleBar)
        settings.ui.title_bar_style = value ? config::TitleBarStyle::Native : config::TitleBarStyle::Custom;
}

// The float's shortest decimal text: 12, not 12.0.
std::string size_text(float size) {
    return fmt::format("{}", size);
}

void show_size_notice(App& app, std::string_view id, float size) {
    i18n::MessageArgs args;
    args.set("size", size_text(size));
    app.show_notice(i18n::format_message_current(id, args));
}

// The steppers: their key, what an unset key reads as, and their range.
struct NumericSetting {
    SettingsKeyName key;
    float minimum = 0, maximum = 0;
};

// Both bounds are inclusive, since the caller clamps to them. The editor range 8 to 32 is written
// a second time in set_zoom, so the two must change together.
std::optional<NumericSetting> numeric_setting(Row row) {
    switch (row) {
    case Row::EditorFontSize:
        return NumericSetting{{"editor", "size"}, 8, 32};
    case Row::UiFontSize:
        return NumericSetting{{"ui", "size"}, 8, 24};
    case Row::TabWidth:
        return NumericSetting{{"editor", "tabWidth"}, 1, 16};
    default:
        return std::nullopt;
    }
}

} // namespace

// Returns a copy of the table line. The key's views point at string literals, so they stay valid
// for as long as the program runs.
std::optional<FlagSetting> flag_setting(SettingsRowId row) {
    for (const FlagSetting& flag : FLAG_SETTINGS)
        if (flag.row == row) return flag;
    return std::nullopt;
}

std::optional<bool> stored_flag(const config::Settings& settings, SettingsRowId row) {
    // Tests the pointer, not the value: a boolean switch that is unset returns its empty optional
    // from here and doesn't go on to the title bar check.
    if (const std::optional<bool>* field = flag_field(settings, row)) return *field;
    if (row == Row::SystemTitleBar && settings.ui.title_bar_style)
        return *settings.ui.title_bar_style == config::TitleBarStyle::Native;
    return std::nullopt;
}

// The writer compares the whole record with the file's, so the keys named
// here are only what the caller changed; one write covers them all.
void save_changed_keys(App& app, std::initializer_list<SettingsKeyName> keys) {
    if (keys.size() > 0) app.save_settings();
}

// The stored value wins and the table's default fills in for an unset key; a row that is no switch
// reads false.
bool App::setting_flag(SettingsRowId row) const {
    std::optional<FlagSetting> flag = flag_setting(row);
    return flag && stored_flag(settings, row).value_or(flag->unset_value);
}

void App::set_setting_flag(const SettingsRow& row, bool value) {
    std::optional<FlagSetting> flag = flag_setting(row.id);
    // Compares with the value in effect, not the stored one: turning HotExit on while its key is
    // unset changes nothing, and the key stays unset.
    if (!flag || setting_flag(row.id) == value) return;
    store_flag(settings, row.id, value);
    Animation animation = start_animation(*this, SETTINGS_CONTROL_DURATION);
    if (frame.settings_page_open)
        settings_page.toggle_animation = SettingsPageState::ToggleAnimation{row, animation};
    else
        settings_page.toggle_animation.reset();
    // The new value is already stored here, so a follow-up that reads the settings sees it.
    // Switches without a case need only the store, the save and the redraw.
    switch (row.id) {
    case Row::WordWrap:
        report_word_wrap();
        break;
    case Row::RemoteImages:
        previews->markdown_preview.clear_image_cache();
        break;
    case Row::SystemTitleBar:
        // The style is applied first so that the relayout works with the new title bar.
        apply_title_bar_style(*this);
        relayout();
        break;
    case Row::GitModule:
        discover_repository();
        break;
    case Row::TerminalModule:
        // Only switching off resets the panel; switching on needs no step here.
        if (!value) reset_terminal_panel();
        break;
    default:
        break;
    }
    save_changed_keys(*this, {flag->key});
    needs_redraw = true;
}

void App::toggle_setting(const SettingsRow& row) {
    // Dropped before the flag flips. As the value passed below is the negation of the current one,
    // a switch always changes here.
    if (row.id == Row::StickyScroll) drop_editor_row_layout(*this);
    set_setting_flag(row, !setting_flag(row.id));
}

void App::set_theme_mode(config::ThemeMode mode) {
    // The mode shown so far is captured before apply_system_theme runs, since the selector slides
    // from it. Choosing the current mode again starts no slide but is still applied and saved.
    if (mode != theme_mode)
        settings_page.mode_animation =
            SettingsPageState::ModeAnimation{theme_mode, start_animation(*this, SETTINGS_CONTROL_DURATION)};
    settings.theme = mode;
    apply_system_theme(mode);
    save_changed_keys(*this, {{"", "theme"}});
    needs_redraw = true;
}

void App::set_theme_for_mode(bool dark, size_t index) {
    std::span<const ThemeEntry> list = dark ? dark_themes() : light_themes();
    // Must come before list[index], as a span does not check its index.
    ZAND_INVARIANT(index < list.size(), "a theme card past the list");
    (dark ? settings.dark_theme : settings.light_theme) = std::string(list[index].name);
    config::ThemeMode mode = theme_mode;
    bool mode_changed = false;
    // A fixed mode follows the card: in Light mode, picking a dark card stores the dark theme,
    // switches the mode to Dark and saves both keys. Auto stays Auto, and only the theme's name is
    // saved.
    if (mode != config::ThemeMode::Auto) {
        config::ThemeMode wanted = dark ? config::ThemeMode::Dark : config::ThemeMode::Light;
        if (wanted != mode) {
            mode = wanted;
            settings.theme = mode;
            mode_changed = true;
        }
    }
    apply_system_theme(mode);
    // In auto mode the system decides which of the two themes shows.
    if (bool(theme->dark) != dark)
        show_notice(i18n::format_message_current(dark ? "settings-theme-used-when-dark"
                                                      : "settings-theme-used-when-light"));
    SettingsKeyName theme_key{"", dark ? "darkTheme" : "lightTheme"};
    if (mode_changed)
        save_changed_keys(*this, {theme_key, {"", "theme"}});
    else
        save_changed_keys(*this, {theme_key});
    needs_redraw = true;
}

void App::set_language(config::LanguageSetting value) {
    settings.language = value;
    // Turns the setting, which may be Auto, into an actual language before the messages and fonts
    // are switched to it.
    const i18n::UiLanguage language = config::ui_language_for_setting(value);
    i18n::set_current_ui_language(language);
    const bool font_language_changed = render::set_font_language(
        language == i18n::UiLanguage::ZhCN ? std::optional<std::string_view>("zh-cn") : std::nullopt);
    // Fonts are reloaded only if the font language really changed.
    if (font_language_changed) (void)reload_fonts();
    save_changed_keys(*this, {{"", "language"}});
    needs_redraw = true;
}

void App::step_numeric_setting(SettingsRowId row, bool up) {
    std::optional<NumericSetting> numeric = numeric_setting(row);
    if (!numeric) return;
    const float step = up ? 1.0f : -1.0f;
    // Clamping after the step also pulls in a value from outside the range: a stored 40 with a
    // maximum of 32 becomes 32 in either direction.
    auto next = [&](float current) { return std::clamp(current + step, numeric->minimum, numeric->maximum); };
    switch (row) {
    case Row::EditorFontSize:
        settings.editor.size = next(settings.editor.size.value_or(12.0f));
        (void)reload_fonts();
        break;
    case Row::UiFontSize:
        settings.ui.size = next(settings.ui.size.value_or(13.0f));
        (void)reload_fonts();
        break;
    // Only TabWidth gets here, as numeric_setting has turned away the other rows. An unset width
    // steps from the one in effect, so 4 becomes 5. The minimum of 1 keeps the conversion to
    // unsigned from seeing a negative number.
    default: {
        const float current = float(settings.editor.tab_width.value_or(uint32_t(tab_width_in_effect)));
        const uint32_t width = uint32_t(next(current));
        settings.editor.tab_width = width;
        take_tab_width(*this, width);
        break;
    }
    }
    save_changed_keys(*this, {numeric->key});
    needs_redraw = true;
}

void App::set_zoom(ZoomKind kind) {
    // Reset keeps this 12, the same size an unset key reads as, while the key itself is cleared
    // rather than set to 12.
    float size = 12.0f;
    if (kind == ZoomKind::Reset) {
        settings.editor.size.reset();
    } else {
        const float current = settings.editor.size.value_or(12.0f);
        size = std::clamp(current + (kind == ZoomKind::In ? 1.0f : -1.0f), 8.0f, 32.0f);
        // At the limit, such as zooming in at 32, the clamp gives back the current size: the
        // notice tells so, and nothing is stored or saved.
        if (size == current) {
            show_size_notice(*this, "settings-zoom-limit", current);
            return;
        }
        settings.editor.size = size;
    }
    apply_font_metrics(size, settings.ui.size.value_or(13.0f));
    save_changed_keys(*this, {{"editor", "size"}});
    show_size_notice(*this, "settings-zoom", size);
}

} // namespace zand::app
