/*
 * Builds one settings row for a language and task by asking for the formatter choice up to twice:
 * once as if no custom command existed, and again with the project's or the user's command when
 * there is one. The first result supplies the automatic option and, without a custom command, the
 * tool and source texts. The result in force is then checked for problems, such as a program that
 * cannot be found. A choice that is still open is a state of its own, shown as searching and not
 * as a failure.
 */
#include "zand-tools/formatter_row.h"

#include "zand-i18n/format_message.h"
#include "zand-tools/format_run.h"
#include "zand-tools/install_hints.h"

#include <algorithm>

namespace zand::tools {

using i18n::format_message_current;
using i18n::MessageArgs;

namespace {

// The automatic choice: a choice, a failure, or still open (none).
using Automatic = std::optional<FormatResult<FormatterChoice>>;

// Searches just the presets of this task and language, so a name that belongs to another language
// or task gives null.
const FormatterPreset* preset_named(FormatTask task, std::string_view language_id, std::string_view name) {
    for (const FormatterPreset* preset : presets_for(task, language_id))
        if (preset->name == name) return preset;
    return nullptr;
}

// An open choice and a successful one both give false, so error() is reached only when the inner
// result holds an error.
bool failed_with(const Automatic& automatic, FormatErrorKind kind) {
    return automatic && !*automatic && automatic->error().kind == kind;
}

// The presets of the task and language whose program is among `missing`.
std::vector<const FormatterPreset*> presets_using(FormatTask task, std::string_view language_id,
                                                  const std::vector<std::string>& missing) {
    // Matching is by program word, so two presets that run the same program both come back, in the
    // order of presets_for.
    std::vector<const FormatterPreset*> out;
    for (const FormatterPreset* preset : presets_for(task, language_id))
        if (std::ranges::find(missing, preset_program(*preset)) != missing.end()) out.push_back(preset);
    return out;
}

// Fills row.problem and row.missing_tools for the choice in force. It compares against row.tool,
// so the caller must have set that before.
void describe_problem(FormatterRowInfo& row, FormatTask task, const DocumentLanguage& language,
                      const Automatic& in_force, const std::optional<std::string>& custom,
                      ToolEnvironment& tools) {
    // While the choice is open there is nothing to report yet.
    if (!in_force) return;
    if (!*in_force) {
        const FormatError& error = in_force->error();
        if (error.kind == FormatErrorKind::NoneInstalled) {
            // The error lists program names; they are turned back into presets here because the
            // message shows display names.
            auto presets = presets_using(task, language.id, error.candidates);
            // The short message leaves the tool unnamed, so it is used only when the row already
            // shows that one preset. With two candidates, or a row that shows some other text, the
            // names are spelled out.
            if (presets.size() == 1 && presets[0]->name == row.tool)
                row.problem = format_message_current("format-tool-not-installed");
            else
                row.problem = format_message_current("format-tool-not-installed-names",
                                                     MessageArgs().set("names", join_preset_names(presets)));
            // Program names, not display names: the install hints are looked up by program.
            row.missing_tools = error.candidates;
        } else if (error.kind == FormatErrorKind::Failed) {
            row.problem = error.message;
        }
        // Other kinds, such as NotConfigured, leave the problem empty; the row's source text
        // covers that case.
        return;
    }
    // Tested before the lookup, so a custom command with the file placeholder gets this message
    // even when its program cannot be found either.
    if (custom && command_uses_file_placeholder(*custom)) {
        row.problem = format_message_current("format-tool-reads-disk");
        return;
    }
    const ToolSpec& program = (*in_force)->command.program;
    // Pending passes here just like Found, so a missing program is reported only once the lookup
    // has a definite answer.
    if (find_tool(tools, program) != ToolPresence::NotFound) return;
    // The install link needs a bare name that the hint table knows. A program given as a path, or
    // an unlisted name, gets the plain not-found message below.
    if (program.kind == ToolSpec::Kind::Name && has_install_hint(program.text)) {
        row.problem = format_message_current("format-tool-not-installed");
        row.missing_tools = {program.text};
        return;
    }
    row.problem = format_message_current("format-tool-not-found",
                                         MessageArgs().set("tool", tool_display_name((*in_force)->command)));
}

} // namespace

FormatterRowInfo describe_formatter_choice(FormatTask task, std::string_view language_name,
                                           const DocumentLanguage& language,
                                           const FormatterRowContext& context) {
    FormatterRowInfo row;
    row.row_kind = task;
    row.language = std::string(language_name);
    row.project_command = context.project_command;
    // The project file's command outranks the user's; the branches that set row.tool below follow
    // the same order.
    std::optional<std::string> custom =
        context.project_command ? context.project_command : context.user_command;
    std::string custom_name = format_message_current("format-tool-custom");
    // A custom command that equals a preset's template character for character is shown under the
    // preset's name; one extra space is enough to make it "custom" again.
    if (custom)
        for (const FormatterPreset* preset : presets_for(task, language.id))
            if (preset->command == *custom) custom_name = std::string(preset->name);

    // No custom command is passed, even if one exists, because the row also has to say what the
    // automatic choice would be.
    Automatic automatic = choose_formatter(task, language, context.path, context.folder, std::nullopt,
                                           context.read_package_json);
    // A preset is only a proposal until its program is looked up; this step may replace it, fail,
    // or leave the choice open while the environment is pending.
    if (*automatic && (*automatic)->command.source.kind == CommandSource::Kind::Preset)
        automatic = pick_installed_formatter(context.tools, **automatic);
    // Points into `automatic`, which therefore must not be reassigned after this line.
    const CommandSource* reason_record =
        automatic && *automatic && (*automatic)->command.source.kind == CommandSource::Kind::Preset
            ? &(*automatic)->command.source
            : nullptr;
    const std::string unset = format_message_current("format-tool-unset");
    const std::string auto_text = format_message_current("format-tool-auto");

    if (context.project_command) {
        row.tool = custom_name;
        row.source = format_message_current("format-tool-from-project");
    } else if (context.user_command) {
        row.tool = custom_name;
        row.source = *context.user_command;
    } else if (reason_record && reason_record->reason) {
        row.tool = reason_record->preset_name;
        row.source = format_message_current("format-tool-auto-reason",
                                            MessageArgs().set("reason", *reason_record->reason));
    } else if (reason_record) {
        // Without a reason the tier decides the wording: a Standard preset reads as plain
        // automatic, another tier as picked because it is installed.
        const FormatterPreset* preset = preset_named(task, language.id, reason_record->preset_name);
        row.tool = reason_record->preset_name;
        row.source = preset && preset->tier == PresetTier::Standard
                         ? auto_text
                         : format_message_current("format-tool-auto-installed");
    } else if (failed_with(automatic, FormatErrorKind::NotConfigured)) {
        row.tool = unset;
        // Separates a fixer that has presets but none in use, a formatter whose presets are not
        // picked automatically, and a language with no preset at all.
        auto presets = presets_for(task, language.id);
        if (task == FormatTask::Fix && !presets.empty())
            row.source = format_message_current("format-tool-fix-unset");
        else if (!presets.empty())
            row.source = format_message_current("format-tool-no-auto");
        else
            row.source = format_message_current("format-tool-no-preset");
    } else if (failed_with(automatic, FormatErrorKind::NoneInstalled) &&
               presets_using(task, language.id, automatic->error().candidates).size() == 1) {
        // With exactly one missing candidate the row can name it, which lets describe_problem use
        // its short message.
        row.tool = std::string(presets_using(task, language.id, automatic->error().candidates)[0]->name);
        row.source = auto_text;
    } else if (!automatic) {
        row.tool = auto_text;
        row.source = format_message_current("format-tool-searching");
    } else {
        row.tool = auto_text;
        row.source = auto_text;
    }

    if (reason_record)
        row.automatic = reason_record->reason
                            ? format_message_current("format-tool-auto-with-reason",
                                                     MessageArgs()
                                                         .set("name", reason_record->preset_name)
                                                         .set("reason", *reason_record->reason))
                            : reason_record->preset_name;

    // A copy, so replacing it for a custom command leaves `automatic` and the pointer into it
    // intact.
    Automatic in_force = automatic;
    if (custom)
        in_force =
            choose_formatter(task, language, context.path, context.folder, custom, context.read_package_json);
    describe_problem(row, task, language, in_force, custom, context.tools);

    bool automatic_failed = !automatic || !*automatic;
    // An open search or a missing program does not ask the user to choose; only NotConfigured
    // without a custom command does.
    row.needs_choice = !custom && !reason_record && failed_with(automatic, FormatErrorKind::NotConfigured);
    // A project command clears this flag, while a user command does not.
    row.no_automatic_tool = !context.project_command && automatic_failed;
    return row;
}

} // namespace zand::tools
