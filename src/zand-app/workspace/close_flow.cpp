// Everything that closes something in a window: tabs, the folder (switched
// or closed), the window while others stay, and the program. Saves in flight
// finish first; a quit (or a window with a folder) keeps unsaved text in
// backups; the documents left are asked about in one question, whose answer
// saves them one by one, discards them or keeps everything open.

#include "zand-app/app/app.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-app/app/state/close_request.h"
#include "zand-app/desktop/state/file_dialog.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/dialog_answers.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/workspace/state/backups.h"
#include "zand-app/workspace/close_flow.h"
#include "zand-app/workspace/internal.h"
#include "zand-app/workspace/state/close_answer.h"
#include "zand-editor/document_list.h"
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

// The user has answered for every unsaved document (saved or discarded):
// backups from the periodic pass would bring discarded text back with the
// folder's next opening.
void drop_answered_backups(App& app) {
    app.window_backups.kept_backups.clear();
    app.drop_unkept_backups();
}

} // namespace

// ---- Entry points

void App::request_close_tab(uint64_t document) {
    if (!documents.find_by_id(document)) return;
    confirm_close_unsaved(CloseRequest{CloseKind::Tabs, {document}, std::nullopt});
}

void App::request_close_window() {
    // The only window closing ends the program.
    CloseRequest request{shared->window_count < 2 ? CloseKind::LastWindow : CloseKind::WindowWhileOthersStay,
                         {},
                         std::nullopt};
    if (confirm_close_folder_terminals(*this, request)) return;
    confirm_close_unsaved(std::move(request));
}

void App::request_window_close() {
    CloseRequest request{CloseKind::LastWindow, {}, std::nullopt};
    if (confirm_close_folder_terminals(*this, request)) return;
    confirm_close_unsaved(std::move(request));
}

void App::request_close_folder() {
    if (!folder) return;
    // The session as it is now, so that the folder opens again as the user
    // left it, whatever the close then asks.
    save_window_state();
    CloseRequest request{CloseKind::CloseFolder, {}, std::nullopt};
    if (confirm_close_folder_terminals(*this, request)) return;
    confirm_close_unsaved(std::move(request));
}

void close_all_tabs(App& app) {
    std::vector<uint64_t> ids;
    for (const editor::Document& doc : app.documents.documents)
        ids.push_back(doc.id);
    if (!ids.empty()) app.close_tabs_by_id(ids);
}

// ---- The question

void App::confirm_close_unsaved(CloseRequest request) {
    // A close already saving or asking wins; this one is dropped. A Save As
    // chooser open for a close counts as asking: its answer goes on with
    // that close.
    if (pending_close.saves_after_formatting || pending_close.save_as_dialog) return;
    // A save still writing would leave its document modified, and asked
    // about, though its text is about to be on disk.
    wait_for_saves_in_flight();
    if (pending_close.unsaved_answer) return;

    // So that nothing typed is lost, a quit (or a window with a folder,
    // whose next opening restores them) writes the backups first; what they
    // cannot keep (hot exit off, no backups folder, a failed write) is asked
    // about.
    std::set<uint64_t> kept;
    if (request.kind == CloseKind::LastWindow || (request.kind == CloseKind::WindowWhileOthersStay && folder))
        kept = backup_all_now();

    std::vector<const editor::Document*> unsaved;
    for (const editor::Document& doc : documents.documents) {
        if (!doc.history().is_modified() || kept.contains(doc.id)) continue;
        if (request.kind == CloseKind::Tabs && std::ranges::find(request.ids, doc.id) == request.ids.end())
            continue;
        unsaved.push_back(&doc);
    }
    std::vector<uint64_t> ids;
    for (const editor::Document* doc : unsaved)
        ids.push_back(doc->id);

    if (request.kind == CloseKind::Tabs) {
        // The tabs with nothing to ask about close at once.
        std::vector<uint64_t> clean;
        for (uint64_t id : request.ids)
            if (documents.find_by_id(id) && std::ranges::find(ids, id) == ids.end()) clean.push_back(id);
        if (!clean.empty()) close_tabs_by_id(clean);
        request.ids = ids;
        // Closing tabs moved the documents; the question names them anew.
        unsaved.clear();
        for (uint64_t id : ids)
            unsaved.push_back(documents.find_by_id(id));
    }
    if (unsaved.empty()) {
        run_close(request);
        return;
    }
    // Without a window nobody can answer: a question parked without its
    // dialog would hold every later close, the quit and a waiting client,
    // so it counts as Cancel.
    if (!native_window) return;
    // Another question open: the open dialog says so, and the close is
    // dropped.
    if (!open_dialog(save_question(unsaved))) return;
    pending_close.unsaved_answer = UnsavedQuestion{std::move(request), std::move(ids)};
}

void App::continue_close(CloseAnswer answer) {
    if (!pending_close.unsaved_answer) return;
    UnsavedQuestion question = std::move(*pending_close.unsaved_answer);
    pending_close.unsaved_answer.reset();
    needs_redraw = true;
    if (answer == CloseAnswer::Save)
        save_before_close(CloseStep{std::move(question.request), std::move(question.unsaved)});
    else if (answer == CloseAnswer::DontSave)
        // What the unsaved documents held is lost, unless a backup keeps it.
        run_close(question.request);
}

void App::save_before_close(CloseStep step) {
    while (!step.ids.empty()) {
        uint64_t id = step.ids.front();
        editor::Document* doc = document_with_id(documents, id);
        // Closed, or saved by someone else, since the question.
        if (!doc || !doc->history().is_modified()) {
            step.ids.erase(step.ids.begin());
            continue;
        }
        if (!doc->path) {
            // The chooser's answer goes on with the step; its cancel or a
            // failed save ends the close.
            pending_close.save_as_dialog = std::move(step);
            show_file_dialog(FileDialogKind::SaveAs, id);
            return;
        }
        if (save_action_applies(id)) {
            // The format chain goes on with the step after its write.
            pending_close.saves_after_formatting = std::move(step);
            start_format_on_save(id);
            return;
        }
        // Refused or failed: the save has said why, and the close ends with
        // what is saved so far.
        if (!save_document(id, std::nullopt, false, false)) return;
        step.ids.erase(step.ids.begin());
    }
    run_close(step.request);
}

// ---- Carrying the close out

void App::run_close(const CloseRequest& request) {
    switch (request.kind) {
    case CloseKind::Tabs:
        close_tabs_by_id(request.ids);
        break;
    case CloseKind::LastWindow:
        // Backups the close did not keep (all of them with hot exit off)
        // would bring discarded or saved text back at the next start. The
        // exit writes the sessions.
        drop_unkept_backups();
        quit_confirmed = true;
        break;
    case CloseKind::WindowWhileOthersStay:
        drop_unkept_backups();
        // Exit records only the windows still open: this one's tabs are
        // recorded now, for the next time its folder opens.
        save_window_state();
        poll_backup_result(ReportWait::UntilEnded);
        // The folder goes before its tabs, so that the session it records
        // keeps them.
        close_folder();
        // Forgotten, not deleted: the session names them. Closing the lock
        // lets another window take the folder's backups.
        window_backups.backups.clear();
        window_backups.untitled_backup_names.clear();
        window_backups.kept_backups.clear();
        window_backups.backup_deadline.reset();
        window_backups.backup_lock.reset();
        close_all_tabs(*this);
        close_settings_page();
        if (native_window) native_window->set_visible(false);
        // The process removes the window after this event.
        hidden = true;
        break;
    case CloseKind::SwitchFolder:
        drop_answered_backups(*this);
        // A folder that cannot be read leaves the window as it was.
        if (request.folder) switch_folder(*request.folder);
        break;
    case CloseKind::CloseFolder:
        drop_answered_backups(*this);
        // A closing folder takes a shown terminal panel with it.
        if (terminal.visible) hide_terminal_panel();
        close_folder();
        drop_folder_tabs(*this);
        break;
    }
    relayout();
    needs_redraw = true;
}

} // namespace zand::app
