// Writing a document to its file: the refusals, the .editorconfig pass, the
// write itself (now, or for a large document on the worker pool) and what a
// successful save tells the rest of the window.

#include "zand-app/app/app.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/workspace/internal.h"
#include "zand-config/app_state.h"
#include "zand-config/json.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/document_list.h"
#include "zand-editor/document_paths.h"
#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/background_pool.h"
#include "zand-platform/path_components.h"
#include "zand-platform/path_display.h"
#include "zand-workspace/file_index.h"
#include "zand-workspace/file_tree.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace zand::app {

namespace {

// The pointer leads into the list itself, so callers look the document up again after calls that
// may close or move tabs.
editor::Document* document_by_id(editor::DocumentList& list, uint64_t id) {
    auto it = std::ranges::find(list.documents, id, &editor::Document::id);
    return it == list.documents.end() ? nullptr : &*it;
}

} // namespace

// The message goes to the diagnostics first, because the notice then takes the string over.
void report_save_failure(App& app, std::string_view name, std::string_view error) {
    std::string text = i18n::format_message_current(
        "workspace-save-failed",
        i18n::MessageArgs().set("name", std::string(name)).set("error", std::string(error)));
    *app.diagnostics << "zand: " << text << '\n';
    app.diagnostics->flush();
    app.show_error_notice(std::move(text));
}

// False means the save was refused or failed at once. True means the file was written, or that a
// background save was started or queued, whose failure is reported later by on_save_finished. An
// automatic save shows no success notice and leaves the lines with a caret untrimmed.
bool App::save_document(uint64_t id, std::optional<std::filesystem::path> target, bool automatic,
                        bool background) {
    // 1. One background save per document: a plain request waits its turn
    // as one re-save; anything else must see the file written first.
    if (saves_in_flight.contains(id)) {
        if (!target && background) {
            // Further requests overwrite this entry, so however many arrive, one re-save follows,
            // with the automatic flag of the last.
            resave_requests[id] = automatic;
            return true;
        }
        // Results of other documents may arrive first and are handled too. Finishing this
        // document's save can start its queued re-save, which puts the id back, hence the test on
        // every turn.
        while (saves_in_flight.contains(id)) {
            std::optional<SaveJobResult> next = results.saves.receiver.recv();
            if (!next) break;
            on_save_finished(std::move(*next));
        }
    }
    editor::Document* doc = document_by_id(documents, id);
    if (!doc) return false;

    // 3. Save As onto a file open in another tab: that tab's unsaved text
    // would be lost; an unmodified one closes once the save is done.
    std::optional<std::filesystem::path> canonical_target;
    std::optional<uint64_t> replaced_tab;
    if (target) {
        // Canonical, so that another spelling of the same file is still recognized in the other
        // tabs.
        canonical_target = editor::canonicalize_lenient(*target);
        for (const editor::Document& other : documents.documents) {
            if (other.id == id || !other.path ||
                !platform::paths_equal(other.path->native(), canonical_target->native()))
                continue;
            if (other.history().is_modified()) {
                std::string text = i18n::format_message_current(
                    "workspace-save-as-dirty-elsewhere",
                    i18n::MessageArgs().set("name", platform::path_file_name_lossy(*canonical_target)));
                show_error_notice(std::move(text));
                return false;
            }
            // Only remembered here: the tab is closed after the write has succeeded, so a failed
            // Save As leaves it open.
            replaced_tab = other.id;
            break;
        }
    } else if (doc->check_disk_change()) {
        // 4. Another program's version is not overwritten unasked.
        auto it = std::ranges::find(documents.documents, id, &editor::Document::id);
        activate_tab(size_t(it - documents.documents.begin()));
        // Switching tabs may have changed the list, so the old pointer is not used further.
        doc = document_by_id(documents, id);
        if (!doc) return false;
        show_error_notice(i18n::format_message_current("workspace-save-conflict",
                                                       i18n::MessageArgs().set("name", doc->display_name())));
        return false;
    }

    // 5.
    if (canonical_target)
        apply_editorconfig_on_save(*this, *doc, *canonical_target, automatic, false);
    else if (doc->path)
        apply_editorconfig_on_save(*this, *doc, *doc->path, automatic, true);

    // 6. A large text is streamed from its file by a job.
    if (!target && background && doc->text().is_large()) {
        // Checked before the job starts, so that a refused document never enters saves_in_flight.
        if (std::optional<std::string> refusal = doc->save_refusal()) {
            report_save_failure(*this, doc->display_name(), *refusal);
            return false;
        }
        return start_background_save(*this, *doc, automatic);
    }

    // 7. Written now. A failed Save As keeps the document where it was.
    platform::ErrorOr<void> written;
    if (canonical_target) {
        // apply_path_settings replaces these along with the path, so they are kept for putting
        // back if the write fails.
        std::optional<std::filesystem::path> old_path = doc->path;
        editor::EditorConfigSettings old_config = doc->editorconfig;
        const syntax::Language* old_language = doc->lex.language;
        // write_to_disk takes no target and uses the document's own path, so the new path must be
        // in place first.
        doc->apply_path_settings(*canonical_target);
        written = doc->write_to_disk();
        if (!written) {
            doc->path = std::move(old_path);
            doc->editorconfig = std::move(old_config);
            if (doc->lex.language != old_language) doc->set_language(*old_language);
        }
    } else {
        written = doc->write_to_disk();
    }
    // 8.
    if (!written) {
        report_save_failure(*this, doc->display_name(), written.error().text());
        return false;
    }
    // 9.
    note_document_saved(*this, id);
    doc = document_by_id(documents, id);
    // The file is written, so the save counts as done even when its document is no longer in the
    // list.
    if (!doc) return true;
    if (!automatic)
        show_notice_owned(i18n::format_message_current("workspace-saved",
                                                       i18n::MessageArgs().set("name", doc->display_name())));
    after_file_written(id);
    if (canonical_target) {
        if (replaced_tab) {
            const uint64_t ids[] = {*replaced_tab};
            close_tabs_by_id(ids);
        }
        // Save As may have created a file, so the tree and the file index learn of it here.
        const std::string created = canonical_target->native();
        if (file_tree) (void)workspace::tree_refresh_path(*file_tree, std::span(&created, 1));
        refresh_file_index_entry({created});
    }
    needs_redraw = true;
    return true;
}

// The document must hold a large text and have a path, as both are used unchecked. Everything that
// can fail comes before the id enters saves_in_flight; a later return would leave the id there
// with no result to remove it.
bool start_background_save(App& app, editor::Document& doc, bool automatic) {
    const editor::LargeText* large = doc.text().large();
    const std::string name = doc.display_name();
    // The job still reads unedited parts from the original file, so a changed original would mix
    // two versions in the output.
    if (large->original_changed()) {
        report_save_failure(app, name, ZAND_CACHED_MESSAGE("editor-original-changed"));
        return false;
    }
    std::error_code ec;
    // Resolves symbolic links, so the write goes to the file behind a link. requested_path keeps
    // the document's own spelling, which on_save_finished compares with the path the document has
    // by then.
    std::filesystem::path canonical = std::filesystem::canonical(*doc.path, ec);
    if (ec) canonical = *doc.path;
    // The job gets its own copy, so the document can be edited while it is written.
    platform::ErrorOr<std::unique_ptr<editor::LargeText>> copy = large->try_clone();
    if (!copy) {
        report_save_failure(app, name, copy.error().text());
        return false;
    }
    app.saves_in_flight.insert(doc.id);
    auto request = std::make_shared<editor::SaveJobRequest>();
    request->results = app.results.saves.sender;
    request->requested_path = *doc.path;
    request->target = std::move(canonical);
    request->text = std::move(*copy);
    // Two versions travel with the job: document_version tells whether the document was edited
    // meanwhile, and history_version marks the state that was written.
    request->history_version = doc.history().current_version();
    request->document_version = doc.version();
    request->write_bom = doc.encoding.tag == editor::TextEncodingTag::Utf8Bom;
    request->document_id = doc.id;
    request->quiet = automatic;
    if (app.proxy) {
        // Captures copies of the proxy and window id, not the App, so the job does not depend on
        // the window still being there.
        platform::submit_background_job([request, proxy = *app.proxy, window = app.window_id] {
            editor::save_document_job(std::move(*request));
            (void)post(proxy, EventTarget::of(window), UserEvent::SavesFinished{});
        });
    } else {
        // Without an event proxy the job runs right here, and its result is handled before this
        // function returns.
        editor::save_document_job(std::move(*request));
        UserEvent finished(EventTarget::of(app.window_id), UserEvent::SavesFinished{});
        app.on_job_result(finished);
    }
    return true;
}

// Also waits for re-saves that on_save_finished starts, as they enter the same set. It ends early
// when the channel yields nothing more.
void App::wait_for_saves_in_flight() {
    while (!saves_in_flight.empty()) {
        std::optional<SaveJobResult> next = results.saves.receiver.recv();
        if (!next) return;
        on_save_finished(std::move(*next));
    }
}

void App::on_save_finished(SaveJobResult result) {
    const uint64_t id = result.document_id;
    // Removed first: otherwise the re-save at the end would find the id still in flight and only
    // queue itself again.
    saves_in_flight.erase(id);
    editor::Document* doc = document_by_id(documents, id);
    // Written to the file the document still has.
    const bool written = result.outcome && (!doc || (doc->path && platform::paths_equal(
                                                                  doc->path->native(), result.requested_path.native())));
    // A closed document counts as written if the job succeeded; an open one must also still have
    // the path the save was started for.
    after_background_save(id, written);
    doc = document_by_id(documents, id);
    if (!doc) return;
    const std::string name = doc->display_name();
    const bool same_path =
        doc->path && platform::paths_equal(doc->path->native(), result.requested_path.native());
    if (result.outcome && same_path) {
        editor::DiskStamp stamp{result.modified, result.size};
        // Started at version 7 and still at 7, the document takes over the text the job returned.
        // At version 9 that text would discard the edits, so only the saved state is noted.
        if (doc->version() == result.document_version) {
            doc->finish_background_save(doc->history().current_version(), stamp, std::move(*result.outcome));
        } else {
            // Edited meanwhile: the file holds the text of the save's start,
            // so the document stays modified and keeps its own text.
            doc->finish_background_save(result.history_version, stamp, nullptr);
        }
        // A backup holding text newer than the file still has a use.
        if (!doc->history().is_modified()) note_document_saved(*this, id);
        doc = document_by_id(documents, id);
        if (!doc) return;
        if (!result.quiet)
            show_notice_owned(
                i18n::format_message_current("workspace-saved", i18n::MessageArgs().set("name", name)));
        after_file_written(id);
    } else if (result.outcome) {
        // The bytes went to the old path, so the document at its new path is not marked as saved.
        report_save_failure(*this, name, ZAND_CACHED_MESSAGE("editor-moved-while-saving"));
    } else {
        report_save_failure(*this, name, result.outcome.error().text());
    }
    needs_redraw = true;

    // Every tab of the file looks at it again.
    if (doc->path) {
        // A copy, so the span does not point into a document while check_documents_at works on the
        // list.
        const std::filesystem::path path = *doc->path;
        check_documents_at(std::span(&path, 1));
    }
    // A save asked for meanwhile, when there is something new to write.
    if (auto it = resave_requests.find(id); it != resave_requests.end()) {
        // The flag is read and the entry erased before saving, so a request made during the new
        // save is not lost with the old one.
        const bool automatic = it->second;
        resave_requests.erase(it);
        doc = document_by_id(documents, id);
        if (doc && doc->history().is_modified()) (void)save_document(id, std::nullopt, automatic, true);
    }
}

} // namespace zand::app
