// File choosers: what each kind asks the desktop for, and what the window
// does with the answer. The chooser itself runs on a thread of its own so
// that the window stays live while the user chooses.

#include "zand-app/app/app.h"
#include "zand-app/app/state/close_request.h"
#include "zand-app/desktop/desktop_bridge.h"
#include "zand-app/desktop/state/file_dialog.h"
#include "zand-app/desktop/internal.h"
#include "zand-app/git/state/git_form.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/open_folder.h"
#include "zand-platform/thread.h"

#include <algorithm>
#include <utility>

namespace zand::app {

namespace {

constexpr std::string_view ELLIPSIS = "\u2026";

std::string_view title_id(FileDialogKind kind) {
    switch (kind) {
    case FileDialogKind::OpenFile:
        return "cmd-open-file";
    case FileDialogKind::SaveAs:
        return "cmd-save-as";
    case FileDialogKind::OpenFolder:
    case FileDialogKind::GitFolder:
        break;
    }
    return "cmd-open-folder";
}

std::vector<uint8_t> folder_bytes(const std::filesystem::path& folder) {
    const std::string& native = folder.native();
    std::vector<uint8_t> bytes(native.begin(), native.end());
    bytes.push_back(0);
    return bytes;
}

} // namespace

std::string file_dialog_title(FileDialogKind kind) {
    std::string title = i18n::format_message_current(title_id(kind));
    while (title.ends_with(ELLIPSIS))
        title.resize(title.size() - ELLIPSIS.size());
    return title;
}

FileDialogRequest App::file_dialog_request(FileDialogKind kind, uint64_t document) const {
    FileDialogRequest request;
    request.title = file_dialog_title(kind);
    request.method = kind == FileDialogKind::SaveAs ? "SaveFile" : "OpenFile";
    request.directory = kind == FileDialogKind::OpenFolder || kind == FileDialogKind::GitFolder;
    if (kind != FileDialogKind::SaveAs) return request;

    if (const editor::Document* doc = documents.find_by_id(document)) {
        request.current_name = doc->display_name();
        if (doc->path && doc->path->has_parent_path())
            request.current_folder = folder_bytes(doc->path->parent_path());
    } else {
        request.current_name = "untitled.txt";
    }
    if (!request.current_folder && folder) request.current_folder = folder_bytes(*folder);
    return request;
}

void App::show_file_dialog(FileDialogKind kind, std::optional<uint64_t> document) {
    // Without a loop no answer could come back.
    if (!proxy) return;
    const uint64_t id = document.value_or(0);
    auto started = platform::spawn_detached_thread(
        "zand-chooser", 0,
        [proxy = *proxy, window = window_id, request = file_dialog_request(kind, id), kind, id]() mutable {
            file_dialog_thread(std::move(proxy), window, std::move(request), kind, id);
        });
    if (!started) on_file_dialog_failed(uint64_t(kind), id, started.error().text());
}

void App::on_file_dialog_result(uint64_t purpose, uint64_t document,
                                std::optional<std::filesystem::path> path) {
    switch (FileDialogKind(purpose)) {
    case FileDialogKind::OpenFile:
    case FileDialogKind::OpenFolder:
        if (!path) return;
        open_path(*path);
        needs_redraw = true;
        return;
    case FileDialogKind::GitFolder:
        if (!path) return;
        // The form may have closed while the user chose.
        if (git_form) git_form->location = path->string();
        needs_redraw = true;
        return;
    case FileDialogKind::SaveAs: {
        // Whatever the answer, the close that waited for it no longer does:
        // it goes on only after a successful save.
        std::optional<CloseStep> step = std::exchange(pending_close.save_as_dialog, std::nullopt);
        if (!path) return;
        const bool saved = save_document(document, std::move(*path), false, false);
        if (saved && step) save_before_close(std::move(*step));
        needs_redraw = true;
        return;
    }
    }
}

void App::on_file_dialog_failed(uint64_t purpose, uint64_t document, std::optional<std::string> error) {
    // No chooser on this desktop: the window asks for the path itself, and a
    // close waiting for a Save As waits for that answer instead.
    const FileDialogKind kind = FileDialogKind(purpose);
    if (!error && kind != FileDialogKind::GitFolder) {
        open_path_prompt(*this, kind, document);
        return;
    }
    on_file_dialog_result(purpose, document, std::nullopt);
    if (error)
        show_error_notice(i18n::format_message_current("workspace-picker-failed",
                                                       i18n::MessageArgs().set("error", *error)));
    else
        show_error_notice(i18n::format_message_current("workspace-picker-unavailable"));
}

} // namespace zand::app
