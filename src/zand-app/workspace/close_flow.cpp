// Closing a window or quitting: unsaved text goes into backups first, and
// the documents no backup keeps are asked about in the save question, whose
// answer saves them, discards them or keeps the window open.

#include "zand-app/app/app.h"
#include "zand-app/frame/dialog_answers.h"
#include "zand-i18n/format_message.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zand::app {

namespace {

// Names listed in the question's detail; the rest are counted.
constexpr size_t LISTED_NAMES = 10;

editor::Document* document_with_id(editor::DocumentList& documents, uint64_t id) {
    auto it = std::ranges::find(documents.documents, id, &editor::Document::id);
    return it == documents.documents.end() ? nullptr : &*it;
}

ConfirmDialog save_question(const std::vector<const editor::Document*>& unsaved) {
    std::string detail = i18n::format_message_current("workspace-close-save-detail", {});
    ConfirmDialog question;
    if (unsaved.size() == 1) {
        question.title = i18n::format_message_current(
            "workspace-close-save-one", i18n::MessageArgs().set("name", unsaved[0]->display_name()));
        question.detail = std::move(detail);
    } else {
        question.title = i18n::format_message_current(
            "workspace-close-save-many", i18n::MessageArgs().set("count", int64_t(unsaved.size())));
        for (size_t i = 0; i < std::min(unsaved.size(), LISTED_NAMES); ++i)
            question.detail += unsaved[i]->display_name() + "\n";
        if (unsaved.size() > LISTED_NAMES)
            question.detail += i18n::format_message_current(
                                   "workspace-close-more-files",
                                   i18n::MessageArgs().set("count", int64_t(unsaved.size() - LISTED_NAMES))) +
                               "\n";
        question.detail += "\n" + detail;
    }
    // The answer relies on this order: save, cancel, don't save.
    question.buttons = {
        {i18n::format_message_current(
             unsaved.size() == 1 ? "workspace-close-save" : "workspace-close-save-all", {}),
         DIALOG_KEY_ENTER, false},
        {i18n::format_message_current("common-cancel", {}), DIALOG_KEY_ESCAPE, false},
        {i18n::format_message_current("workspace-close-dont-save", {}), 'd', false},
    };
    question.on_answer = close_save_answer();
    return question;
}

} // namespace

void App::confirm_close_unsaved(CloseRequest request) {
    // A close already asking or saving wins; this one is dropped.
    if (pending_close.unsaved_answer || pending_close.saves_after_formatting) return;
    std::vector<const editor::Document*> unsaved;
    if (request.kind == CloseKind::Tabs) {
        // A closed tab's text is gone for good: backups keep only what stays
        // open, so each modified one is asked about.
        for (const editor::Document& doc : documents.documents)
            if (doc.history().is_modified() && std::ranges::find(request.ids, doc.id) != request.ids.end())
                unsaved.push_back(&doc);
    } else {
        // So that nothing typed is lost, the backups of the window's
        // documents are written first; the next start restores them. What
        // they cannot keep (no backups folder in a one-off process, hot exit
        // off, a failed write, a large text) is asked about.
        std::set<uint64_t> kept = backup_all_now();
        for (const editor::Document& doc : documents.documents)
            if (doc.history().is_modified() && !kept.contains(doc.id)) unsaved.push_back(&doc);
    }
    if (unsaved.empty()) {
        run_close(request);
        return;
    }
    std::vector<uint64_t> ids;
    for (const editor::Document* doc : unsaved)
        ids.push_back(doc->id);
    // The question waits in the dialog slot even before the window shows,
    // so that it is asked once there is a window rather than lost.
    if (open_dialog(save_question(unsaved)))
        pending_close.unsaved_answer = UnsavedQuestion{std::move(request), std::move(ids)};
}

void App::continue_close(uint8_t answer) {
    if (!pending_close.unsaved_answer) return;
    UnsavedQuestion question = std::move(*pending_close.unsaved_answer);
    pending_close.unsaved_answer.reset();
    needs_redraw = true;
    if (answer == 0) {
        for (uint64_t id : question.unsaved) {
            editor::Document* doc = document_with_id(documents, id);
            // Saved or closed since the question.
            if (!doc || !doc->history().is_modified()) continue;
            // The save has said why; the window stays with what it could not
            // write.
            if (!save_document(*doc)) return;
        }
        run_close(question.request);
    } else if (answer == 1) {
        run_close(question.request);
    }
}

void App::run_close(const CloseRequest& request) {
    if (request.kind == CloseKind::Tabs) {
        // The other tabs' backups stay as they are.
        close_tabs_by_id(request.ids);
        return;
    }
    // Backups the close did not keep (all of them with hot exit off) would
    // bring discarded or saved text back at the next start.
    drop_unkept_backups();
    if (request.kind == CloseKind::LastWindow) {
        quit_confirmed = true;
    } else if (request.kind == CloseKind::WindowWhileOthersStay) {
        // Exit records only the windows still open: this one's tabs are
        // recorded now, for the next time its folder opens.
        save_window_state();
        hidden = true;
        if (native_window) native_window->set_visible(false);
    } else if (request.kind == CloseKind::SwitchFolder) {
        if (request.folder) switch_folder(*request.folder);
    } else if (request.kind == CloseKind::CloseFolder) {
        close_folder();
        // The question asked about these tabs; those it kept have their
        // backups in the folder's session.
        drop_folder_tabs();
        relayout();
    }
    needs_redraw = true;
}

} // namespace zand::app
