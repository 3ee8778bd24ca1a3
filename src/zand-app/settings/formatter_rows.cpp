// The Format page's tool rows: found languages, their descriptions, and the
// choices made through their menus and fields.

#include "zand-app/settings/formatter_rows.h"

#include "zand-app/app/app.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/input/state/menu_action.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/internal.h"
#include "zand-app/settings/state/layout.h"
#include "zand-editor/document.h"
#include "zand-syntax/language.h"
#include "zand-tools/format_run.h"
#include "zand-tools/formatter_choice.h"
#include "zand-tools/formatter_row.h"
#include "zand-tools/project_config.h"

#include <algorithm>

namespace zand::app {

namespace fs = std::filesystem;
using tools::FormatTask;

namespace {

// Keeps two lists of languages in settings_page.formatter_rows, one for formatting and one for
// fixing, and derives the described rows from them and from the commands in the settings.
// refresh_formatter_rows rebuilds those rows, after adding newly found languages if asked to, so a
// change to a list or a command has to be followed by a call to it. Adding, choosing and removing
// do this with discovery off, which spares a tool lookup for every known language.
// settings_row_command carries a menu choice to these operations. The automatic choice is stored
// as the absence of a command.
FormatTask task_of(bool fix) {
    return fix ? FormatTask::Fix : FormatTask::Format;
}

std::map<std::string, std::string>& commands_of(config::Settings& settings, FormatTask task) {
    return task == FormatTask::Fix ? settings.format.fix_commands : settings.format.commands;
}

// The read-only twin, which also serves the project file's format settings.
const std::map<std::string, std::string>& commands_of(const config::FormatSettings& format, FormatTask task) {
    return task == FormatTask::Fix ? format.fix_commands : format.commands;
}

std::optional<std::string> command_for(const config::FormatSettings& format, FormatTask task,
                                       std::string_view language) {
    const auto& commands = commands_of(format, task);
    // The map is keyed by std::string with the default ordering, which cannot look up a
    // string_view, hence the temporary string.
    auto found = commands.find(std::string(language));
    if (found == commands.end()) return std::nullopt;
    return found->second;
}

std::vector<std::string>& list_of(FormatterRows& rows, FormatTask task) {
    return task == FormatTask::Fix ? rows.fix_languages : rows.format_languages;
}

// A file of the language inside the folder, for the project triggers and
// the command's file placeholder.
std::string example_path(const fs::path& folder, const syntax::Language& language) {
    // Extensions are stored without their dot: "py" gives "untitled.py". A language known only by
    // file names uses the first of them, and one with neither gets a bare "untitled". Only the
    // string is built; no such file is created or needs to exist.
    std::string name = !language.extensions.empty()   ? "untitled." + std::string(language.extensions[0])
                       : !language.file_names.empty() ? std::string(language.file_names[0])
                                                      : "untitled";
    return (folder / name).string();
}

tools::DocumentLanguage document_language(const syntax::Language& language) {
    return {std::string(language.id), std::string(language.name)};
}

bool has_tool(App& app, FormatTask task, const syntax::Language& language,
              const tools::ProjectConfig& project, const fs::path& folder) {
    // A configured command counts at once, without a check that its program is installed, and
    // saves the lookups below.
    if (command_for(app.settings.format, task, language.id) || command_for(project.format, task, language.id))
        return true;
    tools::FormatResult<tools::FormatterChoice> chosen = tools::choose_formatter(
        task, document_language(language), example_path(folder, language), folder.string(), std::nullopt);
    if (!chosen) return false;
    tools::ToolEnvironment& environment = *app.format_tools();
    // A choice with several candidates counts if one of them is installed. Without candidates the
    // choice names one command, and its program is looked up instead.
    if (!chosen->candidates.empty()) {
        std::optional<tools::FormatResult<tools::FormatterChoice>> installed =
            tools::pick_installed_formatter(environment, *chosen);
        // Two layers have to hold: the outer optional is empty when there is no answer, and the
        // inner result can itself be a failure. Either way the language is not listed.
        return installed && *installed;
    }
    // Any presence other than Found, including one not yet known, counts as no tool.
    return tools::find_tool(environment, chosen->command.program) == tools::ToolPresence::Found;
}

SettingsRowId row_id_of(FormatTask task) {
    return task == FormatTask::Fix ? SettingsRowId::Fixer : SettingsRowId::Formatter;
}

// The pointer goes into rows.rows, which refresh_formatter_rows clears, so it must not be kept
// across a refresh. Null when the language has no described row for the task.
const tools::FormatterRowInfo* row_description(const FormatterRows& rows, FormatTask task,
                                               std::string_view language) {
    for (const tools::FormatterRowInfo& row : rows.rows)
        if (row.row_kind == task && row.language == language) return &row;
    return nullptr;
}

// Declared ahead because settings_row_command calls it before its definition. Both unnamed
// namespaces are the same one within a source file.
void remove_formatter_language(App& app, const SettingsRow& row);

} // namespace

fs::path formatter_project_folder(const App& app) {
    if (app.folder) return *app.folder;
    if (const editor::Document* doc = app.active_document())
        if (doc->path) return doc->path->parent_path();
    // Reached when no folder is open and the active document has no path yet, or there is no
    // active document.
    return "/";
}

bool preset_serves(FormatTask task, std::string_view language_id) {
    return !tools::presets_for(task, language_id).empty();
}

std::vector<std::string> formatter_languages_with_tool(App& app, FormatTask task,
                                                       const tools::ProjectConfig& project) {
    const fs::path folder = formatter_project_folder(app);
    std::vector<std::string> found;
    // Every language is tried and each may cost a tool lookup, which is why refresh_formatter_rows
    // does this only on request.
    for (const syntax::Language& language : syntax::LANGUAGES)
        if (has_tool(app, task, language, project, folder)) found.emplace_back(language.id);
    return found;
}

void App::refresh_formatter_rows(bool discover) {
    const fs::path project_folder = formatter_project_folder(*this);
    // A project file that cannot be loaded counts as one with no settings, so the rows still
    // appear.
    tools::ProjectConfig project = tools::load_project_config(project_folder).value_or(tools::ProjectConfig{});
    FormatterRows& rows = settings_page.formatter_rows;
    if (discover)
        for (FormatTask task : {FormatTask::Format, FormatTask::Fix}) {
            // Discovery only appends. With "go" listed and "c" and "go" found, the list becomes
            // "go", "c": rows already there keep their place, and a language whose tool has gone
            // stays listed.
            std::vector<std::string>& listed = list_of(rows, task);
            for (std::string& language : formatter_languages_with_tool(*this, task, project))
                if (std::ranges::find(listed, language) == listed.end())
                    listed.push_back(std::move(language));
        }
    // Held in a local for the whole loop, because every context below is built from the
    // environment it points to.
    std::shared_ptr<tools::ToolEnvironment> environment = format_tools();
    rows.rows.clear();
    for (FormatTask task : {FormatTask::Format, FormatTask::Fix})
        for (const std::string& id : list_of(rows, task)) {
            // An id the language table does not know stays in its list but gets no row, so the
            // rows can be fewer than the listed languages.
            const syntax::Language* language = syntax::Language::by_name(id);
            if (!language) continue;
            // The project's command and the user's are passed separately, leaving it to
            // describe_formatter_choice to weigh one against the other.
            tools::FormatterRowContext context{command_for(project.format, task, id),
                                               command_for(settings.format, task, id), project_folder.string(),
                                               example_path(project_folder, *language), *environment};
            rows.rows.push_back(
                tools::describe_formatter_choice(task, id, document_language(*language), context));
        }
}

void App::add_formatter_language(bool fix, std::string_view language) {
    const FormatTask task = task_of(fix);
    std::vector<std::string>& listed = list_of(settings_page.formatter_rows, task);
    // A language already listed is not added twice; the call then only focuses its row and opens
    // its menu or field.
    if (std::ranges::find(listed, language) == listed.end()) {
        listed.emplace_back(language);
        refresh_formatter_rows(false);
    }
    const SettingsRow row{row_id_of(task), std::string(language)};
    // Set before scrolling, since the scroll function is given the window and no row.
    settings_page.focused_row = row;
    scroll_settings_row_into_view(*this);
    // Only a custom command can serve a language no preset knows.
    if (preset_serves(task, language))
        open_settings_row_menu(row);
    else
        begin_settings_field_edit(row);
    needs_redraw = true;
}

// No command erases the stored one, which returns the language to the automatic choice. Also
// closes the field, so both the menu and commit_settings_field can end here.
void set_formatter_choice(App& app, bool fix, std::string_view language, std::optional<std::string> command) {
    auto& commands = commands_of(app.settings, task_of(fix));
    if (command)
        commands[std::string(language)] = std::move(*command);
    else
        commands.erase(std::string(language));
    // The field that typed the command is done; nothing to restore.
    app.settings_page.field_edit.reset();
    app.settings_page.value_to_restore.reset();
    app.settings_page.field_notice.reset();
    app.focus = Focus::SettingsPage;
    app.save_settings();
    // The row's description depends on the command just changed, while the list of languages does
    // not, so discovery stays off.
    app.refresh_formatter_rows(false);
    app.needs_redraw = true;
}

// Format on save skips the languages in this list. The rows need no refresh, because nothing in
// their context comes from it.
void App::toggle_format_exclusion(std::string_view language) {
    std::vector<std::string>& excluded = settings.format.on_save_exclude;
    if (auto found = std::ranges::find(excluded, language); found != excluded.end())
        excluded.erase(found);
    else
        excluded.emplace_back(language);
    save_settings();
    needs_redraw = true;
}

void App::settings_row_command(const SettingsRow& row, MenuActionTag action, size_t preset) {
    // The page's other rows carry no language and have no tool to choose.
    if (!row.has_language()) return;
    const bool fix = row.id == SettingsRowId::Fixer;
    const FormatTask task = task_of(fix);
    settings_page.focused_row = row;
    switch (action) {
    case MenuActionTag::ToolAuto:
        set_formatter_choice(*this, fix, row.language, std::nullopt);
        break;
    case MenuActionTag::ToolPreset:
        // `preset` indexes the whole preset table, not just the presets that serve this language;
        // an index past its end is ignored. What gets stored is the preset's command text, so in
        // the settings it looks like a typed command.
        if (preset < tools::FORMATTER_PRESETS.size())
            set_formatter_choice(*this, fix, row.language,
                                 std::string(tools::FORMATTER_PRESETS[preset].command));
        break;
    case MenuActionTag::ToolCustomCommand:
        // Nothing is saved yet; that happens when the field is committed.
        begin_settings_field_edit(row);
        break;
    case MenuActionTag::ToolInstallHelp: {
        // The tools and the folder are copied out before the page closes, so the hint does not
        // depend on the page's rows. A row without a description gives an empty list, and the hint
        // is shown all the same.
        std::vector<std::string> missing;
        if (const tools::FormatterRowInfo* described =
                row_description(settings_page.formatter_rows, task, row.language))
            missing = described->missing_tools;
        const std::string project_folder = formatter_project_folder(*this).string();
        close_settings_page();
        show_format_install_hint(missing, project_folder);
        break;
    }
    case MenuActionTag::ToolRemove:
        remove_formatter_language(*this, row);
        break;
    default:
        break;
    }
}

namespace {

// Removes the row's language from its box (a remove chosen in its menu).
void remove_formatter_language(App& app, const SettingsRow& row) {
    SettingsPageState& page = app.settings_page;
    const FormatTask task = task_of(row.id == SettingsRowId::Fixer);
    std::vector<std::string>& listed = list_of(page.formatter_rows, task);
    auto found = std::ranges::find(listed, row.language);
    // A language that is not listed changes nothing, not even a stored command.
    if (found == listed.end()) return;
    // Taken before the erase, which invalidates the iterator. With "c", "go", "rust" listed,
    // removing "go" leaves index 1 on "rust"; removing "rust" leaves index 2 past the end, so "go"
    // gets the focus.
    const size_t index = size_t(found - listed.begin());
    listed.erase(found);
    // The row that takes its place, else the new last one, else the box's
    // add row.
    if (index < listed.size())
        page.focused_row = {row.id, listed[index]};
    else if (!listed.empty())
        page.focused_row = {row.id, listed.back()};
    else
        page.focused_row = {task == FormatTask::Fix ? SettingsRowId::AddFixerLanguage
                                                    : SettingsRowId::AddFormatterLanguage,
                            {}};
    // An edit left open on the removed row could otherwise still commit a command for it.
    if (page.field_edit && page.field_edit->row == row) app.end_settings_field_edit();
    if (page.field_notice && page.field_notice->row == row) page.field_notice.reset();
    // erase returns how many entries it removed, so the file is written only if a command was
    // stored.
    if (commands_of(app.settings, task).erase(row.language) > 0) app.save_settings();
    app.focus = Focus::SettingsPage;
    app.refresh_formatter_rows(false);
    // The page got shorter.
    SettingsLayoutInput input;
    input.window = app.layout.window;
    input.page = settings_row_page(page.focused_row.id);
    input.scroll = page.scroll;
    input.lists = page.formatter_rows.lists();
    SettingsLayout layout = settings_layout_of(input);
    // With content 900 high in a body of 600 the scroll may reach 300, so 340 becomes 300. Content
    // shorter than the body would make the limit negative, and std::clamp requires an upper bound
    // no lower than the lower one, hence the inner max.
    page.scroll = std::clamp(page.scroll, 0.0f, std::max(layout.content_height - layout.body.height, 0.0f));
    app.needs_redraw = true;
}

} // namespace

} // namespace zand::app
