// Where the desktop has no file chooser, Open, Open Folder and Save As ask
// for the path in the window's own prompt; the answer then goes where the
// chooser's would, so a Save As ends as it does with the chooser (the tab's
// path, language and tree, and a close waiting for it).

#include "zand-app/desktop/path_prompt.h"

#include "zand-app/app/app.h"
#include "zand-app/app/state/close_request.h"
#include "zand-app/desktop/state/file_dialog.h"
#include "zand-app/desktop/internal.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/git/state/git_form.h"
#include "zand-app/workspace/state/prompt.h"
#include "zand-app/workspace/state/tree_commands.h"
#include "zand-config/app_state.h"
#include "zand-editor/document_list.h"
#include "zand-editor/document_paths.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/open_folder.h"
#include "zand-platform/path_components.h"
#include "zand-platform/path_display.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <utility>

namespace zand::app {

namespace fs = std::filesystem;

std::optional<fs::path> home_folder() {
    const char* home = std::getenv("HOME");
    if (!home || !*home) return std::nullopt;
    return fs::path(home);
}

std::optional<fs::path> resolve_typed_path(std::string_view typed, const fs::path& base,
                                           const std::optional<fs::path>& home) {
    const std::string_view text = trim_unicode_space(typed);
    if (text.empty()) return std::nullopt;
    if (home && text == "~") return *home;
    if (home && text.starts_with("~/")) return *home / fs::path(std::string(text.substr(2)));
    const fs::path path{std::string(text)};
    if (path.is_absolute()) return path;
    return base / path;
}

namespace {

// The answer to the replace question: Replace saves there, anything else is
// a cancelled Save As.
DialogAnswer replace_answer(uint64_t document, fs::path path) {
    return [document, path = std::move(path)](uint64_t button, uint8_t) -> std::optional<UserEvent> {
        std::optional<fs::path> chosen;
        if (button == 0) chosen = path;
        return UserEvent(UserEvent::FileDialogResult{uint64_t(FileDialogKind::SaveAs), document, std::move(chosen)});
    };
}

// The name part of a proposed path selected without its extension, as a
// rename in the tree selects it.
void select_base_name(TextField& field) {
    const size_t slash = field.text.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    field.anchor = start;
    field.caret = start + tree_base_name_end(std::string_view(field.text).substr(start), true);
}

} // namespace

void open_path_prompt(App& app, FileDialogKind kind, uint64_t document) {
    PromptKind prompt;
    prompt.tag = kind == FileDialogKind::SaveAs     ? PromptKind::Tag::SavePath
                 : kind == FileDialogKind::OpenFile ? PromptKind::Tag::OpenFile
                                                    : PromptKind::Tag::OpenFolder;
    prompt.document = document;
    prompt.base = app.folder ? *app.folder : home_folder().value_or(fs::path("/"));
    TextField field;
    if (kind == FileDialogKind::SaveAs) {
        const editor::Document* doc = app.documents.find_by_id(document);
        if (doc && doc->path)
            field.text = platform::path_for_display(*doc->path, app.folder);
        else
            field.text = doc ? doc->display_name() : "untitled.txt";
        select_base_name(field);
    }
    // A path prompt shown before gives way without an answer of its own: a
    // close waiting for a Save As now waits for this one.
    app.prompt_kind = PromptKind{};
    app.open_prompt_overlay(std::move(prompt), std::move(field));
}

void App::drop_unanswered_path_prompt() {
    if (prompt_kind.tag == PromptKind::Tag::SavePath) pending_close.save_as_dialog.reset();
    if (prompt_kind.asks_path()) prompt_kind = PromptKind{};
}

void App::submit_path_prompt(PromptKind kind, std::string_view typed) {
    const std::optional<fs::path> path = resolve_typed_path(typed, kind.base, home_folder());
    switch (kind.tag) {
    case PromptKind::Tag::OpenFile:
        if (path) on_file_dialog_result(uint64_t(FileDialogKind::OpenFile), 0, *path);
        return;
    case PromptKind::Tag::OpenFolder: {
        if (!path) return;
        struct stat st {};
        const int error = ::stat(path->c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
        if (error) {
            show_error_notice(i18n::format_message_current(
                "workspace-open-folder-failed", i18n::MessageArgs()
                                                    .set("name", platform::path_file_name_lossy(*path))
                                                    .set("error", std::string(std::strerror(error)))));
            return;
        }
        on_file_dialog_result(uint64_t(FileDialogKind::OpenFolder), 0, *path);
        return;
    }
    case PromptKind::Tag::SavePath:
        break;
    default:
        return;
    }

    // Nothing typed cancels, as closing the chooser does.
    if (!path) {
        on_file_dialog_result(uint64_t(FileDialogKind::SaveAs), kind.document, std::nullopt);
        return;
    }
    // Another file of that name is replaced only when the user says so; a
    // folder or a place that can't be written is refused by the save itself.
    const editor::Document* doc = documents.find_by_id(kind.document);
    struct stat st {};
    const bool other_file =
        doc && ::stat(path->c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        !(doc->path && platform::paths_equal(editor::canonicalize_lenient(*doc->path).native(),
                                             editor::canonicalize_lenient(*path).native()));
    if (!other_file) {
        on_file_dialog_result(uint64_t(FileDialogKind::SaveAs), kind.document, *path);
        return;
    }
    // Nobody could answer the question: the file is left alone.
    if (!native_window) {
        on_file_dialog_result(uint64_t(FileDialogKind::SaveAs), kind.document, std::nullopt);
        return;
    }
    ConfirmDialog question;
    question.title = i18n::format_message_current(
        "workspace-save-as-replace", i18n::MessageArgs().set("name", platform::path_file_name_lossy(*path)));
    question.detail = i18n::format_message_current("workspace-save-as-replace-detail");
    question.buttons = {{i18n::format_message_current("workspace-save-as-replace-button"), DIALOG_KEY_ENTER, true},
                        {i18n::format_message_current("common-cancel"), DIALOG_KEY_ESCAPE}};
    question.on_answer = replace_answer(kind.document, *path);
    // With another question open nothing is saved, and a close waiting for
    // this answer is abandoned as a cancelled one would be.
    if (!open_dialog(std::move(question)))
        on_file_dialog_result(uint64_t(FileDialogKind::SaveAs), kind.document, std::nullopt);
}

} // namespace zand::app
