// The questions before a project's command, tool or on-save setting runs,
// and the recording of their answers.

#include "zand-app/app/app.h"
#include "zand-app/format/format_save_step.h"
#include "zand-app/format/internal.h"
#include "zand-app/format/state/tool_answer.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/dialog_answers.h"
#include "zand-config/app_state.h"
#include "zand-config/state_file.h"
#include "zand-i18n/format_message.h"
#include "zand-tools/format_approval.h"

namespace zand::app {

// Success here means only that the question is open, not that a tool has run. The work goes on in
// remember_tool_choice, which calls prepare_format again from its first step. Without a window, or
// with another dialog open, the caller gets an error naming what needs approval and nothing is
// kept for later.
tools::FormatResult<void> ask_format_approval(App& app, tools::FormatTask task, uint64_t id, bool on_save,
                                              std::optional<tools::FormatRange> range,
                                              const tools::ApprovalRequest& request,
                                              std::optional<uint64_t> fingerprint) {
    // One question at a time: a second one is not queued.
    if (!app.native_window || app.dialog)
        return std::unexpected(tools::FormatError::with_message(
            tools::FormatErrorKind::Failed,
            i18n::format_message_current("format-approval-needed", i18n::MessageArgs().set("what", request.what))));
    // The answer comes after this call has returned, so the question carries all that
    // prepare_format needs to start over, plus the key and fingerprint to record.
    ToolApprovalQuestion question;
    question.range = range;
    question.key = request.key;
    question.document = id;
    question.task = task;
    question.on_save = on_save;
    question.fingerprint = fingerprint;

    ConfirmDialog box;
    box.title = i18n::format_message_current(
        request.allow_question ? "format-approval-allow-question" : "format-approval-run-question",
        i18n::MessageArgs().set("what", request.what));
    box.detail = request.detail;
    if (request.allow_question) {
        // This form notes no cancel button: Escape is bound to the deny button.
        box.buttons = {
            {i18n::format_message_current("format-approval-allow"), DIALOG_KEY_ENTER, false},
            {i18n::format_message_current("format-approval-deny"), DIALOG_KEY_ESCAPE, false},
        };
    } else {
        box.buttons.push_back({i18n::format_message_current("format-approval-run"), DIALOG_KEY_ENTER, false});
        if (request.offer_installed)
            box.buttons.push_back({i18n::format_message_current("format-approval-use-system"), 0, false});
        box.buttons.push_back({i18n::format_message_current("common-cancel"), DIALOG_KEY_ESCAPE, false});
        // The index depends on the optional button before it: 1 without the installed tool's
        // button, 2 with it. It has to be set before the question is moved into the answer
        // handler.
        question.cancel_button = box.buttons.size() - 1;
    }
    box.on_answer = tool_choice_answer(std::move(question));
    (void)app.open_dialog(std::move(box));
    app.needs_redraw = true;
    return {};
}

void App::remember_tool_choice(ToolApprovalQuestion question, ToolAnswer answer) {
    if (answer == ToolAnswer::Cancel) {
        // Cancelled: nothing is recorded, and a save goes on without the step.
        if (question.on_save)
            continue_save_after_format(*this, question.task, question.document, std::nullopt);
        return;
    }
    // Cancel has returned above, so whatever is left besides Allow is recorded as a refusal.
    const config::ToolRun run =
        answer == ToolAnswer::Allow ? config::ToolRun::Allow : config::ToolRun::Refuse;
    // This must come before prepare_format, which looks the answer up in the state by the same key
    // and would otherwise ask again.
    config::update_state_file(
        state_path, state,
        [&](config::AppState& fresh) { fresh.set_tool_choice(question.key, run, question.fingerprint); },
        config::StateWriteFailure::ToolChoice);
    // The whole preparation runs again, since the document may have been closed or edited while
    // the dialog was open. It may also open the next question, for example about the command once
    // the on-save setting is allowed.
    tools::FormatResult<void> started =
        prepare_format(*this, question.task, question.document, question.on_save, question.range);
    if (started) return;
    // A save must not be lost because its format step failed: it goes on with a message, while a
    // plain command only reports the failure.
    if (question.on_save)
        continue_save_after_format(*this, question.task, question.document,
                                   format_save_step_message(question.task, started.error()));
    else
        report_format_failure(question.task, question.document, started.error());
}

} // namespace zand::app
