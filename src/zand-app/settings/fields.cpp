// Editing a text row of the settings page: the typed font is tried in the
// settings at once and checked before it is kept; Escape and a refused font
// bring the old one back.

#include "zand-app/settings/fields.h"

#include "zand-app/app/app.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/settings/internal.h"
#include "zand-app/settings/state/state.h"
#include "zand-config/font_setting.h"
#include "zand-config/white_space.h"
#include "zand-i18n/format_message.h"
#include "zand-render/font_file.h"

namespace zand::app {

namespace {

// Runs the settings page's single text edit, whose state sits in settings_page: field_edit holds
// the row and the typed text, value_to_restore what the setting held before, field_notice the
// reason for a refusal. begin_settings_field_edit fills these, preview_font_field writes a typed
// font into the settings, and the edit closes either through commit_settings_field, which keeps
// the value, or through end_settings_field_edit, which puts the old font back. A font has to pass
// font_problem_message and then reload_fonts before it is saved. A formatter or fixer command goes
// unchecked to set_formatter_choice.
bool is_font_row(const SettingsRow& row) {
    return row.id == SettingsRowId::EditorFont || row.id == SettingsRowId::UiFont;
}

bool is_command_row(const SettingsRow& row) {
    return row.id == SettingsRowId::Formatter || row.id == SettingsRowId::Fixer;
}

std::optional<std::string>& font_setting_of(config::Settings& settings, const SettingsRow& row) {
    // Every row but EditorFont lands on the interface font, so a caller must already know that it
    // has a font row. The result refers into `settings`, and assigning to it changes the setting.
    return row.id == SettingsRowId::EditorFont ? settings.editor.font : settings.ui.font;
}

// The trimmed text; none when nothing is left.
std::optional<std::string> typed_value(std::string_view text) {
    std::string_view trimmed = config::trim_white_space(text);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

} // namespace

std::optional<std::string> font_problem_message(const std::optional<std::string>& setting) {
    if (!setting) return std::nullopt;
    std::string_view name = config::trim_white_space(*setting);
    if (name.empty()) return std::nullopt;
    config::FontSetting font = config::FontSetting::parse(name);
    const char* id = nullptr;
    switch (render::font_setting_loads(font)) {
    case render::FontSettingLoad::Loads:
        return std::nullopt;
    case render::FontSettingLoad::Unusable:
        id = "settings-font-unsupported";
        break;
    case render::FontSettingLoad::NotFound:
        // A setting that names a file and one that names an installed font get different messages
        // when nothing is found.
        id = font.kind == config::FontSetting::Kind::FontFile ? "settings-font-file-not-found"
                                                              : "settings-font-not-installed";
        break;
    }
    return i18n::format_message_current(id, i18n::MessageArgs().set("name", std::string(name)));
}

std::optional<SettingsFieldNotice> font_setting_warning(const App& app, SettingsPage page) {
    // Reads the setting as it stands, so once preview_font_field has run, the check is on the text
    // typed so far.
    if (page == SettingsPage::Editor) {
        if (std::optional<std::string> problem = font_problem_message(app.settings.editor.font))
            return SettingsFieldNotice{{SettingsRowId::EditorFont, {}}, std::move(*problem)};
    } else if (page == SettingsPage::Appearance) {
        if (std::optional<std::string> problem = font_problem_message(app.settings.ui.font))
            return SettingsFieldNotice{{SettingsRowId::UiFont, {}}, std::move(*problem)};
    }
    return std::nullopt;
}

void App::begin_settings_field_edit(const SettingsRow& row) {
    if (!is_font_row(row) && !is_command_row(row)) return;
    SettingsPageState& page = settings_page;
    // A second press on the field only gives it the keys; the typed text stays.
    if (page.field_edit && page.field_edit->row == row) {
        focus = Focus::SettingsField;
        return;
    }
    if (page.field_edit) {
        // If the old edit's font is refused, the edit is still open after this, and
        // end_settings_field_edit closes it and puts the old font back. If the value was kept,
        // that second call finds no edit and returns.
        commit_settings_field();
        std::optional<SettingsFieldNotice> notice = std::move(page.field_notice);
        end_settings_field_edit();
        page.field_notice = std::move(notice);
    }
    std::optional<std::string> initial;
    if (is_command_row(row)) {
        const auto& commands =
            row.id == SettingsRowId::Fixer ? settings.format.fix_commands : settings.format.commands;
        if (auto found = commands.find(row.language); found != commands.end()) initial = found->second;
    } else {
        initial = font_setting_of(settings, row);
    }
    TextField field;
    field.text = initial.value_or("");
    // All of it selected, so that typing replaces it.
    field.anchor = 0;
    // With "Mono" in the field the anchor is 0 and the caret 4, an offset in bytes.
    field.caret = field.text.size();
    page.focused_row = row;
    page.field_edit = SettingsFieldEdit{row, std::move(field)};
    // Stored for command rows too, but only font rows get it back: a typed command does not reach
    // the settings before it is committed.
    page.value_to_restore = std::move(initial);
    page.field_notice.reset();
    focus = Focus::SettingsField;
    restart_caret_blink();
    needs_redraw = true;
}

void App::preview_font_field() {
    SettingsPageState& page = settings_page;
    if (!page.field_edit || !is_font_row(page.field_edit->row)) return;
    // Only the setting: the fonts load once the edit is committed.
    font_setting_of(settings, page.field_edit->row) = typed_value(page.field_edit->field.text);
    page.field_notice.reset();
}

void App::commit_settings_field() {
    SettingsPageState& page = settings_page;
    if (!page.field_edit) return;
    const SettingsRow row = page.field_edit->row;
    std::optional<std::string> value = typed_value(page.field_edit->field.text);
    if (is_command_row(row)) {
        set_formatter_choice(*this, row.id == SettingsRowId::Fixer, row.language, std::move(value));
        return;
    }
    // A cleared field gives no value, and no value has no problem, so it passes and unsets the
    // font.
    if (std::optional<std::string> problem = font_problem_message(value)) {
        // The edit stays open for a correction; nothing is saved.
        page.field_notice = SettingsFieldNotice{row, std::move(*problem)};
        needs_redraw = true;
        return;
    }
    // Copied, not moved: if reload_fonts refuses the font, the edit stays open and a later
    // end_settings_field_edit still needs the old value.
    std::optional<std::string> previous = page.value_to_restore;
    // Has to be in place before reload_fonts, which is handed no font and works from the settings.
    font_setting_of(settings, row) = std::move(value);
    if (std::optional<std::string> unusable = reload_fonts()) {
        font_setting_of(settings, row) = std::move(previous);
        page.field_notice = SettingsFieldNotice{row, std::move(*unusable)};
        needs_redraw = true;
        return;
    }
    page.field_edit.reset();
    page.value_to_restore.reset();
    page.field_notice.reset();
    focus = Focus::SettingsPage;
    save_settings();
    needs_redraw = true;
}

void App::end_settings_field_edit() {
    SettingsPageState& page = settings_page;
    if (!page.field_edit) return;
    SettingsFieldEdit edit = std::move(*page.field_edit);
    page.field_edit.reset();
    std::optional<std::string> restore = std::move(page.value_to_restore);
    page.value_to_restore.reset();
    // Undoes what the preview put into the setting.
    if (is_font_row(edit.row)) font_setting_of(settings, edit.row) = std::move(restore);
    page.field_notice.reset();
    // Focus that has already gone elsewhere is left there.
    if (focus == Focus::SettingsField) focus = Focus::SettingsPage;
    needs_redraw = true;
}

} // namespace zand::app
