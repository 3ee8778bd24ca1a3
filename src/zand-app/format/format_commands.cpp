// The format commands and the preparation of a run: everything that can
// fail early fails here, on the main thread, before any tool starts.

#include "zand-app/app/app.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/editor/paint/area.h"
#include "zand-app/format/format_job.h"
#include "zand-app/format/format_range.h"
#include "zand-app/format/state/format_state.h"
#include "zand-app/format/internal.h"
#include "zand-config/app_state.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/format_message.h"
#include "zand-tools/private_temp_folder.h"

#include <algorithm>

namespace zand::app {

namespace {

using tools::FormatError;
using tools::FormatErrorKind;
using tools::FormatTask;

// The result converts to a FormatResult of whatever value type the caller returns. Cancelled
// endings pass an empty message.
std::unexpected<FormatError> fail(FormatErrorKind kind, std::string message) {
    return std::unexpected(FormatError::with_message(kind, std::move(message)));
}

// The map is returned by reference, so the settings passed in must outlive its use.
const std::map<std::string, std::string>& commands_of(const config::FormatSettings& format, FormatTask task) {
    return task == FormatTask::Fix ? format.fix_commands : format.commands;
}

std::optional<bool> on_save_flag(const config::FormatSettings& format, FormatTask task) {
    return task == FormatTask::Fix ? format.fix_on_save : format.on_save;
}

// None means the user was never asked about this key, which differs from a recorded refusal.
std::optional<tools::RecordedAnswer> recorded_answer(const config::AppState& state,
                                                     const std::filesystem::path& key) {
    std::optional<config::ToolChoice> choice = state.tool_choice(key);
    if (!choice) return std::nullopt;
    return tools::RecordedAnswer{choice->run, choice->fingerprint};
}

// The made-up file name of an untitled document: what its tool would see
// if it were saved.
std::string untitled_file_name(const syntax::Language& language) {
    // The dot is added here, so a language whose first extension is "py" gives "untitled.py". A
    // language known only by whole file names uses the first of those as it stands.
    if (!language.extensions.empty()) return "untitled." + std::string(language.extensions.front());
    if (!language.file_names.empty()) return std::string(language.file_names.front());
    return "untitled";
}

// The text of a preset's command, for its fingerprint.
std::string preset_template(const tools::ResolvedCommand& command) {
    // Presets are matched by name; a command that names no known preset gives an empty text.
    for (const tools::FormatterPreset& preset : tools::FORMATTER_PRESETS)
        if (preset.name == command.source.preset_name) return std::string(preset.command);
    return {};
}

// Diff and history tabs are documents in the list too, but the format commands leave them alone.
bool is_document_tab(const editor::Document& doc) {
    return !doc.diff_tab && !doc.log_tab;
}

} // namespace

// The environment is fetched on first use and then shared: each job holds its own reference to it.
std::shared_ptr<tools::ToolEnvironment> App::format_tools() {
    if (!formatting.tool_environment) formatting.tool_environment = process_tool_environment();
    return formatting.tool_environment;
}

// A name comes back only for a tab in the background. None stands for both a closed document and
// the active one.
std::optional<std::string> tab_display_name(const App& app, uint64_t id) {
    const editor::Document* doc = app.documents.find_by_id(id);
    if (!doc) return std::nullopt;
    const editor::Document* active = app.active_document();
    if (active && active->id == id) return std::nullopt;
    return doc->display_name();
}

namespace {

// Format Document and Fix Problems: a run of `task` over the active
// document tab's whole text.
void run_on_active_document(App& app, FormatTask task) {
    const editor::Document* doc = app.active_document();
    if (!doc || !is_document_tab(*doc)) return;
    // The id is passed on rather than the pointer, because prepare_format looks the document up
    // itself, also when it runs again after an answer.
    const uint64_t id = doc->id;
    if (auto started = prepare_format(app, task, id, false, std::nullopt); !started)
        app.report_format_failure(task, id, started.error());
}

} // namespace

void App::format_document() {
    run_on_active_document(*this, FormatTask::Format);
}

void App::fix_document() {
    run_on_active_document(*this, FormatTask::Fix);
}

void App::format_selection() {
    const editor::Document* doc = active_document();
    if (!doc || !is_document_tab(*doc)) return;
    const uint64_t id = doc->id;
    tools::FormatResult<void> started;
    // The range is computed from the rope, so a text without one is refused here, before
    // prepare_format makes the same test. Only the primary selection is formatted.
    if (const platform::Rope* rope = doc->text().rope())
        started =
            prepare_format(*this, FormatTask::Format, id, false, format_range_of(*rope, doc->primary()));
    else
        started = fail(FormatErrorKind::Message, i18n::format_message_current("format-file-too-large"));
    if (!started) report_format_failure(FormatTask::Format, id, started.error());
}

// Runs the steps in order and returns at the first that fails or has to ask. It keeps nothing
// between calls, so after an answer it is simply called again and passes the answered check by its
// recorded answer. Success has three meanings: a job was started, one was already in flight for
// the document, or a question was opened.
tools::FormatResult<void> prepare_format(App& app, FormatTask task, uint64_t id, bool save_step,
                                         std::optional<tools::FormatRange> range) {
    // 1. One run per document: a save waits for the one in flight.
    if (FormatJobEntry* entry = app.formatting.entry_of(id)) {
        // The save is only noted on the running job. A plain command that meets a running job does
        // nothing and reports no error.
        if (save_step) entry->continue_save = true;
        return {};
    }
    // What the answer recorded for a check decides: none to go on (with
    // `installed` set when the installed tool replaces the project's), else
    // how the preparation ends.
    auto settle = [&](const tools::ApprovalCheck& check,
                      bool& installed) -> std::optional<tools::FormatResult<void>> {
        // The verdict weighs the check against the answer stored under the same key, including the
        // fingerprint the answer was given for.
        tools::ApprovalVerdict verdict =
            tools::approval_verdict(check, recorded_answer(app.state, check.request.key));
        switch (verdict.outcome) {
        case tools::ApprovalOutcome::Run:
            return std::nullopt;
        case tools::ApprovalOutcome::RunInstalled:
            installed = true;
            return std::nullopt;
        case tools::ApprovalOutcome::Skip:
            return fail(FormatErrorKind::Cancelled, {});
        case tools::ApprovalOutcome::Declined:
            return std::unexpected(
                verdict.error.value_or(FormatError::with_message(FormatErrorKind::Cancelled, {})));
        case tools::ApprovalOutcome::Ask:
            // An opened question yields a successful result inside the optional, so the caller
            // returns at once without an error and without starting a tool.
            return ask_format_approval(app, task, id, save_step, range, check.request, check.fingerprint);
        }
        return std::nullopt;
    };
    // 2. The project's on-save setting is approved before anything else.
    const std::optional<tools::ProjectConfig> project = tools::load_project_config(app.folder);
    // A named default keeps project_format a plain reference in both cases; it must live as long
    // as the lookups below.
    const config::FormatSettings no_project;
    const config::FormatSettings& project_format = project ? project->format : no_project;
    if (app.folder) {
        if (std::optional<tools::ApprovalCheck> check =
                tools::on_save_approval(task, save_step, on_save_flag(project_format, task),
                                        on_save_flag(app.settings.format, task), *app.folder)) {
            // settle needs the flag, but no tool has been chosen yet, so its value is not used
            // here.
            bool installed = false;
            if (auto end = settle(*check, installed)) return *end;
        }
    }
    // 3-5. The document as it is now.
    const editor::Document* doc = app.documents.find_by_id(id);
    // The tab may have been closed while a question was open; that ends the run without a message.
    if (!doc) return fail(FormatErrorKind::Cancelled, {});
    if (std::optional<std::string> reason = doc->readonly_reason())
        return fail(FormatErrorKind::Message, std::move(*reason));
    const platform::Rope* rope = doc->text().rope();
    if (!rope) return fail(FormatErrorKind::Message, i18n::format_message_current("format-file-too-large"));
    const syntax::Language& language = doc->language();
    const std::string language_id(language.id);
    // 6. The project's command wins over the user's.
    std::optional<std::string> custom;
    bool from_project_file = false;
    // The choice is made per language: a project that sets a command only for one language leaves
    // the user's commands in force for the others.
    if (auto at = commands_of(project_format, task).find(language_id); at != commands_of(project_format, task).end()) {
        custom = at->second;
        // Remembered for the approval in step 10, which is told whether the command came from the
        // project.
        from_project_file = true;
    } else if (auto mine = commands_of(app.settings.format, task).find(language_id);
               mine != commands_of(app.settings.format, task).end()) {
        custom = mine->second;
    }
    // 7. The path the tool is told about.
    std::string file_path;
    if (doc->path) {
        file_path = doc->path->string();
    } else {
        const std::string task_text(tools::task_word(task));
        // Plain text without a path gives nothing to pick a tool by, so it is refused even when a
        // command is set for it.
        if (language_id == "text")
            return fail(FormatErrorKind::Message, i18n::format_message_current("format-unsaved-no-language"));
        // Such a command would read the file by its path, and an untitled document has no file
        // there.
        if (custom && tools::command_uses_file_placeholder(*custom))
            return fail(FormatErrorKind::Message,
                        i18n::format_message_current(
                            "format-unsaved-reads-disk",
                            i18n::MessageArgs().set("language", language.name).set("task", task_text)));
        // Without a folder, a folder of our own: another user could plant a
        // tool or its configuration in the shared temporary folder.
        std::filesystem::path base;
        if (app.folder) {
            base = *app.folder;
        } else {
            platform::ErrorOr<std::filesystem::path> own = tools::private_temp_folder();
            if (!own) return fail(FormatErrorKind::Failed, own.error().text());
            base = *own;
        }
        // With the folder /work and the extension "py" this is /work/untitled.py. The path is only
        // a name for the tool; nothing is written to it here.
        file_path = (base / untitled_file_name(language)).string();
    }
    // 8. The tool.
    std::optional<std::string> project_folder;
    if (app.folder) project_folder = app.folder->string();
    tools::FormatResult<tools::FormatterChoice> chosen = tools::choose_formatter(
        task, tools::DocumentLanguage{language_id, std::string(language.name)}, file_path, project_folder, custom);
    if (!chosen) return std::unexpected(std::move(chosen.error()));
    tools::FormatterChoice choice = std::move(*chosen);
    // 9. A selection needs a tool that takes one.
    if (range) {
        // Only a preset is tested for range support here; any other command is given the range
        // without this test.
        if (choice.command.source.kind == tools::CommandSource::Kind::Preset) {
            if (auto args = tools::range_format_args(choice.command); !args) return std::unexpected(args.error());
        }
        choice.range = range;
    }
    // 10. A command of the project and a tool inside a folder are allowed
    // first; so is a preset that would load the project's code.
    std::shared_ptr<tools::ToolEnvironment> tool_env = app.format_tools();
    tools::CommandOrigin origin;
    // The text as configured, not the resolved command line. The preset's template is used only
    // when neither the project nor the user set a command.
    origin.text = custom ? *custom : preset_template(choice.command);
    origin.from_project_file = from_project_file;
    origin.folder = app.folder;
    // Two layers: an error ends the preparation, while an empty optional means that there is
    // nothing to ask about the command.
    tools::FormatResult<std::optional<tools::ApprovalCheck>> command_check =
        tools::command_approval(*tool_env, choice, origin);
    if (!command_check) return std::unexpected(std::move(command_check.error()));
    // Taken from the choice before the loop below may swap in the installed tool.
    std::optional<tools::ApprovalCheck> config_check = tools::executable_config_approval(choice, app.folder);
    // The command is settled before the configuration. If the first check opens a question the
    // second is not reached; it gets its turn when the preparation runs again after the answer.
    for (const std::optional<tools::ApprovalCheck>* check : {&*command_check, &config_check}) {
        if (!*check) continue;
        bool installed = false;
        if (auto end = settle(**check, installed)) return *end;
        // The swap has to happen before the choice is moved into the job.
        if (installed) tools::use_installed_tool(choice.command);
    }
    // 11. Start.
    auto cancel = std::make_shared<platform::ProcessCancel>();
    // The entry must be listed before the job starts, since entry_of finds it to keep a second run
    // off the same document. It keeps the text as it was at the start, and shares the cancel
    // handle with the job, so the handle is copied here and moved only below.
    app.formatting.jobs.push_back(
        FormatJobEntry{id, shell::monotonic_now(), *rope, cancel, task, save_step, range.has_value(), false});
    FormatJob job;
    job.choice = std::move(choice);
    // A run within a save has its own time limit, apart from that of a command the user gave.
    job.timeout = save_step ? app.formatting.save_step_timeout : app.formatting.command_timeout;
    // The same text as in the entry above, so edits made while the tool runs do not change its
    // input.
    job.text = *rope;
    job.line_ending = std::string(core::line_ending_text(doc->line_ending));
    job.sender = app.results.format.sender;
    job.proxy = app.proxy;
    job.target = EventTarget::of(app.window_id);
    job.tools = std::move(tool_env);
    job.cancel = std::move(cancel);
    job.document = id;
    start_format_job(std::move(job));
    app.needs_redraw = true;
    return {};
}

} // namespace zand::app
