// The Save command: a file changed by another program is asked about before
// it is overwritten; otherwise the document is saved with the format steps
// that apply.

#include "zand-app/app/app.h"
#include "zand-app/desktop/state/file_dialog.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/dialog_answers.h"
#include "zand-app/workspace/internal.h"
#include "zand-editor/document.h"
#include "zand-i18n/format_message.h"

namespace zand::app {

void App::save_command() {
    editor::Document* doc = active_document();
    if (!doc) return;
    const uint64_t id = doc->id;
    if (!doc->path) {
        show_file_dialog(FileDialogKind::SaveAs, id);
        return;
    }
    // A placeholder or read-only tab gives its own reason, whatever happened
    // to its file.
    if (std::optional<std::string> refusal = doc->save_refusal()) {
        report_save_failure(*this, doc->display_name(), *refusal);
        return;
    }
    if (doc->changed_on_disk() || doc->check_disk_change()) {
        needs_redraw = true;
        const std::string name = doc->display_name();
        // The conflict notice is the only place to choose until the window
        // can show a question.
        if (!native_window) {
            show_error_notice(i18n::format_message_current("git-disk-conflict-choose-first",
                                                           i18n::MessageArgs().set("name", name)));
            return;
        }
        ConfirmDialog question;
        question.title =
            i18n::format_message_current("git-disk-conflict-modified", i18n::MessageArgs().set("name", name));
        question.detail = i18n::format_message_current("git-disk-conflict-modified-detail", {});
        // The answer relies on this order: compare, cancel, overwrite.
        question.buttons = {
            {i18n::format_message_current("git-disk-conflict-compare", {}), DIALOG_KEY_ENTER, false},
            {i18n::format_message_current("common-cancel", {}), DIALOG_KEY_ESCAPE, false},
            {i18n::format_message_current("git-disk-conflict-overwrite", {}), 0, true},
        };
        question.on_answer = save_conflict_answer(id);
        // Another dialog open: open_dialog says to close it first.
        (void)open_dialog(std::move(question));
        return;
    }
    (void)save_with_format_steps(id);
}

bool App::save_with_format_steps(uint64_t id) {
    // Format and fix on save start their own steps, which end in a save.
    if (save_action_applies(id)) {
        start_format_on_save(id);
        return true;
    }
    return save_document(id, std::nullopt, false, true);
}

} // namespace zand::app
