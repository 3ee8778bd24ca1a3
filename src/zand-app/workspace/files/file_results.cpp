// The drain of the window's file-result channel: disk checks, reloads, and
// the reopens and disk versions it hands on.
//
// A window may check thousands of open files at once, almost all unchanged:
// the path of an unchanged document copies nothing and allocates nothing.

#include "zand-app/app/app.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/workspace/files/file_drain.h"
#include "zand-app/workspace/files/file_job_start.h"
#include "zand-app/workspace/internal.h"
#include "zand-config/app_state.h"
#include "zand-editor/document_list.h"
#include "zand-editor/job_start.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/path_components.h"

#include <algorithm>

namespace zand::app {

namespace {

// The open document with that id; none once its tab closed. Results of one
// job come in tab order, so the tab after the previous one is tried first.
editor::Document* find_document(editor::DocumentList& list, uint64_t id, size_t& hint) {
    std::vector<editor::Document>& docs = list.documents;
    if (hint < docs.size() && docs[hint].id == id) {
        ++hint;
        return &docs[hint - 1];
    }
    auto it = std::ranges::find(docs, id, &editor::Document::id);
    if (it == docs.end()) return nullptr;
    hint = size_t(it - docs.begin()) + 1;
    return &*it;
}

// The time decides when the file system gives one; the size only when the
// time says nothing changed.
bool changed_on_disk(const editor::Document& doc, const editor::DiskStamp& now) {
    if (now.mtime) {
        if (!doc.disk_mtime || doc.disk_mtime->nanoseconds != now.mtime->nanoseconds ||
            doc.disk_mtime->seconds != now.mtime->seconds)
            return true;
    } else if (doc.disk_mtime) {
        return true;
    }
    return now.size != doc.disk_size;
}

// An image or a workbook is shown from its file, not from a text: a new time
// is all there is to compare.
void check_placeholder(editor::Document& doc, const editor::UnsupportedFile& placeholder,
                       const std::optional<editor::DiskStamp>& stamp, FileDrain& drain) {
    const bool image = placeholder.kind == editor::UnsupportedKind::Image;
    if (!image && placeholder.kind != editor::UnsupportedKind::Workbook) return;
    if (!stamp || !stamp->mtime || doc.disk_mtime == stamp->mtime) return;
    doc.disk_mtime = stamp->mtime;
    // A new version makes every cache of the old file stale.
    doc.clamp_to_line_count(0);
    if (image) doc.image_preview = editor::ImagePreviewPending{};
    drain.reloaded_names.push_back(doc.display_name());
}

// True when the clean document's file changed: it is to be reloaded, which
// stores the new stamp.
bool check_document(editor::Document& doc, const std::optional<editor::DiskStamp>& stamp, FileDrain& drain) {
    if (!doc.path || doc.pending) return false;
    if (doc.unsupported) {
        check_placeholder(doc, *doc.unsupported, stamp, drain);
        return false;
    }
    // A file that went away is not reported here.
    if (!stamp || !changed_on_disk(doc, *stamp)) return false;
    if (!doc.history().is_modified()) return true;
    // The stamp is taken now, so the same change raises the conflict once.
    doc.disk_mtime = stamp->mtime;
    doc.disk_size = stamp->size;
    doc.mark_changed_on_disk();
    drain.conflict_raised = true;
    // The active document shows the conflict bar instead.
    if (doc.id != drain.active_document) drain.conflict_names.push_back(doc.display_name());
    return false;
}

void apply_reload(editor::Document& doc, editor::DiskReload reload, FileDrain& drain) {
    const bool applies = doc.version() == reload.version && doc.path &&
                         platform::paths_equal(doc.path->native(), reload.path.native()) &&
                         !doc.history().is_modified();
    if (!applies) {
        // Edited or moved meanwhile: a fresh look decides between a reload
        // and a conflict.
        if (doc.path) drain.recheck_paths.push_back(*doc.path);
        return;
    }
    const bool caret = doc.primary_anchor == doc.primary_head;
    const uint64_t lines = doc.text().len_lines();
    const uint64_t caret_line =
        caret ? doc.text().char_to_line(std::min(doc.primary_head, doc.text().len_chars())) : 0;
    auto installed = doc.install_reload(std::move(reload));
    // A failed read leaves the text and the stamp as they were.
    if (!installed) return;
    switch (*installed) {
    case editor::ReloadResult::Reloaded:
        drain.reloaded_names.push_back(doc.display_name());
        break;
    case editor::ReloadResult::Appended:
        drain.tail_appended = true;
        // A caret on the last line follows the log as it grows.
        if (caret && caret_line + 1 == lines) {
            const uint64_t end = doc.text().len_chars();
            doc.set_selection(end, end);
            if (doc.id == drain.active_document) drain.caret_followed = true;
        }
        break;
    case editor::ReloadResult::NotApplied:
        break;
    }
}

std::string joined_names(const std::vector<std::string>& names, bool quoted) {
    const std::string separator = i18n::format_message_current("workspace-list-separator");
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i) out += separator;
        out += quoted ? i18n::format_message_current("workspace-quoted-name",
                                                     i18n::MessageArgs().set("name", names[i]))
                      : names[i];
    }
    return out;
}

} // namespace

void App::drain_file_results() {
    FileDrain drain;
    if (const editor::Document* active = active_document()) drain.active_document = active->id;
    drain_channel(results.file_results.receiver,
                  [&](editor::FileJobResult r) { apply_file_job_result(*this, std::move(r), drain); });

    for (editor::RefreshRequest& request : drain.reloads) {
        request.generation = file_checks.raise(request.document_id);
        start_file_result_job(*this, [request = std::move(request)]() mutable {
            editor::refresh_from_disk_job(std::move(request));
        });
    }
    for (auto& [id, reopen] : drain.reopens)
        apply_reopen_result(*this, id, std::move(reopen));
    for (auto& [id, version] : drain.disk_versions)
        apply_disk_version(*this, id, std::move(version));

    if (!drain.reloaded_names.empty() || drain.tail_appended || drain.conflict_raised || drain.caret_followed)
        needs_redraw = true;
    if (drain.caret_followed) {
        const editor::Document* active = active_document();
        const float before = active ? active->scroll_y : 0;
        relayout();
        reveal_caret();
        animated_scroll_y(before);
    }

    if (!drain.conflict_names.empty()) {
        show_error_notice(i18n::format_message_current(
            "workspace-disk-conflicts",
            i18n::MessageArgs().set("names", joined_names(drain.conflict_names, true))));
    } else if (!drain.reloaded_names.empty()) {
        show_notice_owned(i18n::format_message_current(
            "workspace-reloaded",
            i18n::MessageArgs().set("names", joined_names(drain.reloaded_names, false))));
    }

    if (!drain.recheck_paths.empty()) check_documents_at(drain.recheck_paths);
}

void apply_file_job_result(App& app, editor::FileJobResult result, FileDrain& drain) {
    const bool check = std::holds_alternative<editor::FileJobResult::Stat>(result.outcome) ||
                       std::holds_alternative<editor::FileJobResult::Reload>(result.outcome);
    // Only the newest job of the document counts, whatever order they end in.
    if (!(check ? app.file_checks : app.file_reads).accepts(result.document_id, result.generation)) return;
    // The save will leave its own stamp.
    if (app.saves_in_flight.contains(result.document_id)) return;
    editor::Document* doc = find_document(app.documents, result.document_id, drain.document_hint);
    if (!doc) return;

    if (auto* stat = std::get_if<editor::FileJobResult::Stat>(&result.outcome)) {
        // The document's inputs are taken now; its generation when the job starts.
        if (check_document(*doc, stat->stamp, drain))
            drain.reloads.push_back(editor::make_refresh_request(*doc, app.results.file_results.sender, 0));
    } else if (auto* reload = std::get_if<editor::FileJobResult::Reload>(&result.outcome)) {
        apply_reload(*doc, std::move(reload->reload), drain);
    } else if (auto* reopen = std::get_if<editor::FileJobResult::Reopen>(&result.outcome)) {
        drain.reopens.emplace_back(result.document_id, std::move(*reopen));
    } else if (auto* version = std::get_if<editor::FileJobResult::DiskVersion>(&result.outcome)) {
        drain.disk_versions.emplace_back(result.document_id, std::move(*version));
    }
}

void App::check_documents_at(std::span<const std::filesystem::path> paths) {
    if (paths.empty()) return;
    std::vector<editor::StatEntry> entries;
    for (const editor::Document& doc : documents.documents) {
        if (!doc.path || saves_in_flight.contains(doc.id)) continue;
        const bool named = std::ranges::any_of(paths, [&](const std::filesystem::path& p) {
            return platform::paths_equal(doc.path->native(), p.native());
        });
        if (named) entries.push_back({doc.id, file_checks.raise(doc.id), *doc.path});
    }
    if (!entries.empty()) start_stat_job(*this, std::move(entries));
}

void start_stat_job(App& app, std::vector<editor::StatEntry> entries) {
    start_file_result_job(app,
                          [sender = app.results.file_results.sender, entries = std::move(entries)]() mutable {
                              editor::stat_paths_job(std::move(sender), std::move(entries));
                          });
}

void start_file_result_job(App& app, platform::Job body) {
    std::optional<platform::MainWake> wake = app.main_wake();
    const bool inline_run = !wake;
    editor::start_job(std::move(body), std::move(wake));
    if (inline_run) {
        UserEvent ready(UserEvent::FileResultsReady{});
        app.on_job_result(ready);
    }
}

} // namespace zand::app
