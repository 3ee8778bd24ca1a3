// Fixing and formatting before a save: fix, then format, then the write.
// No step ever stops the save; a failed step leaves a note.

#include "zand-app/app/app.h"
#include "zand-app/app/state/close_request.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/format/format_save_step.h"
#include "zand-app/format/state/format_state.h"
#include "zand-app/format/internal.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/format_message.h"

#include <algorithm>

namespace zand::app {

using tools::FormatErrorKind;
using tools::FormatTask;

std::optional<std::string> format_save_step_message(FormatTask task, const tools::FormatError& error) {
    switch (error.kind) {
    case FormatErrorKind::ToolNotFound:
    case FormatErrorKind::Failed:
    case FormatErrorKind::ToolFailed:
        return i18n::format_message_current(
            "format-save-step-failed",
            i18n::MessageArgs().set("task", tools::task_word(task)).set("error", error.message));
    default:
        return std::nullopt;
    }
}

// Loads the project's settings once and asks about both tasks, so it is true when at least one of
// the two steps would be tried on a save.
bool App::save_action_applies(uint64_t id) {
    const std::optional<tools::ProjectConfig> project = tools::load_project_config(folder);
    return save_action_applies(project, FormatTask::Fix, id) || save_action_applies(project, FormatTask::Format, id);
}

bool App::save_action_applies(const std::optional<tools::ProjectConfig>& project, FormatTask task, uint64_t id) {
    const editor::Document* doc = documents.find_by_id(id);
    if (!doc) return false;
    auto flag_of = [task](const config::FormatSettings& format) {
        return task == FormatTask::Fix ? format.fix_on_save : format.on_save;
    };
    // A flag the project sets wins over the user's, even when it is false: project false with user
    // true gives false, while a project without the flag leaves the user's true standing. With
    // neither set the step is off.
    std::optional<bool> flag = project ? flag_of(project->format) : std::nullopt;
    if (!flag) flag = flag_of(settings.format);
    if (!flag.value_or(false)) return false;
    // The two exclusion lists add up.
    const std::string_view language = doc->language().id;
    if (std::ranges::find(settings.format.on_save_exclude, language) != settings.format.on_save_exclude.end())
        return false;
    if (project && std::ranges::find(project->format.on_save_exclude, language) !=
                       project->format.on_save_exclude.end())
        return false;
    return true;
}

// Opens the chain with the fix step. If that run starts, the save waits for on_format_result to
// carry on; if the step is off or cannot start, the chain goes on at once in this same call.
void App::start_format_on_save(uint64_t id) {
    const std::optional<tools::ProjectConfig> project = tools::load_project_config(folder);
    std::optional<std::string> note;
    if (save_action_applies(project, FormatTask::Fix, id)) {
        tools::FormatResult<void> started = prepare_format(*this, FormatTask::Fix, id, true, std::nullopt);
        // Its result goes on with the chain.
        if (started) return;
        note = format_save_step_message(FormatTask::Fix, started.error());
    }
    continue_save_after_format(*this, FormatTask::Fix, id, std::move(note));
}

// Entered once for each step that ended. After Fix it tries Format and returns if that run starts,
// to be entered again with Format when the result arrives; otherwise it falls through to the
// write. After Format it goes straight to the write.
void continue_save_after_format(App& app, FormatTask task, uint64_t id, std::optional<std::string> note) {
    // Parked in the window's state because the chain may leave this function and come back between
    // the two steps.
    if (note) app.formatting.save_notes.emplace_back(id, std::move(*note));
    if (task == FormatTask::Fix) {
        const std::optional<tools::ProjectConfig> project = tools::load_project_config(app.folder);
        if (app.save_action_applies(project, FormatTask::Format, id)) {
            tools::FormatResult<void> started =
                prepare_format(app, FormatTask::Format, id, true, std::nullopt);
            if (started) return;
            if (std::optional<std::string> failed = format_save_step_message(FormatTask::Format, started.error()))
                app.formatting.save_notes.emplace_back(id, std::move(*failed));
        }
    }
    // Emptied before the write, so the returns below do not go on with the close: a document that
    // is gone or was not saved stops it here.
    std::optional<CloseStep> close_step =
        std::exchange(app.pending_close.saves_after_formatting, std::nullopt);
    std::vector<std::string> notes;
    // Takes out this document's notes and leaves those of other saves in place. It comes before
    // the document is looked up, so the notes of a closed tab do not pile up.
    std::erase_if(app.formatting.save_notes, [&](std::pair<uint64_t, std::string>& entry) {
        if (entry.first != id) return false;
        notes.push_back(std::move(entry.second));
        return true;
    });
    const editor::Document* doc = app.documents.find_by_id(id);
    if (!doc) return;
    const std::string name = doc->display_name();
    // When the save does not succeed the collected notes are dropped with it, since the notice
    // below says that the document was saved.
    if (!app.save_document(id, std::nullopt, false, false)) return;
    if (!notes.empty()) {
        std::string joined;
        const std::string separator = i18n::format_message_current("format-note-separator");
        for (size_t k = 0; k < notes.size(); ++k) {
            if (k > 0) joined += separator;
            joined += notes[k];
        }
        app.show_notice_owned(i18n::format_message_current(
            "format-saved-with-notes", i18n::MessageArgs().set("name", name).set("notes", joined)));
        app.needs_redraw = true;
    }
    // Last, so that the close goes on only once the document is written and its notice is set.
    if (close_step) app.save_before_close(std::move(*close_step));
}

} // namespace zand::app
