// Reopening a document's file in another encoding: the question when its
// unsaved changes would be lost, and the reread, which runs off the main
// thread; its result comes back through workspace/files/file_results.cpp.

#include "zand-app/app/app.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/dialog_answers.h"
#include "zand-app/workspace/files/file_job_start.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/format_message.h"

namespace zand::app {

void App::confirm_reopen_with_encoding(uint64_t document, editor::TextEncoding encoding) {
    const editor::Document* doc = documents.find_by_id(document);
    if (!doc) return;
    if (!doc->history().is_modified()) {
        reopen_with_encoding(document, encoding);
        return;
    }
    // Nobody could answer the question: the changes are kept.
    if (!native_window) {
        show_notice(i18n::format_message_current("workspace-reopen-dirty"));
        return;
    }
    ConfirmDialog question;
    question.title = i18n::format_message_current("workspace-reopen-confirm");
    question.detail = i18n::format_message_current("workspace-reopen-confirm-detail");
    question.buttons = {{i18n::format_message_current("workspace-reopen-discard"), DIALOG_KEY_ENTER},
                        {i18n::format_message_current("common-cancel"), DIALOG_KEY_ESCAPE}};
    question.on_answer = reopen_encoding_answer(document, encoding);
    // With another question open this says so and asks nothing.
    (void)open_dialog(std::move(question));
}

void App::reopen_with_encoding(uint64_t document, editor::TextEncoding encoding) {
    const editor::Document* doc = documents.find_by_id(document);
    if (!doc) return;
    const char* refusal = nullptr;
    if (!doc->path)
        refusal = "editor-file-no-path";
    else if (doc->text().is_large())
        refusal = "editor-large-utf8-only";
    else if (doc->encoding.tag == editor::TextEncodingTag::Binary)
        refusal = "editor-file-is-binary";
    if (refusal) {
        show_error_notice(i18n::format_message_current(
            "workspace-reopen-failed",
            i18n::MessageArgs().set("error", i18n::format_message_current(refusal))));
        needs_redraw = true;
        return;
    }
    editor::ReopenRequest request;
    request.sender = results.file_results.sender;
    request.document_id = document;
    // An earlier reopen or reload of the document still running is
    // outdated now: only this one's result will be taken.
    request.generation = file_reads.raise(document);
    request.encoding = encoding;
    request.path = *doc->path;
    request.version = doc->version();
    start_file_result_job(*this, [request = std::move(request)]() mutable {
        editor::reopen_with_encoding_job(std::move(request));
    });
}

} // namespace zand::app
