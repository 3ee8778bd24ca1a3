// Disk conflicts: a document with unsaved changes whose file another program
// changed, compared, taken from disk or kept.

#include "zand-app/app/app.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/kit/pointer_target.h"
#include "zand-app/workspace/files/file_job_start.h"
#include "zand-app/workspace/internal.h"
#include "zand-app/workspace/state/disk_conflict_action.h"
#include "zand-config/app_state.h"
#include "zand-config/json.h"
#include "zand-core/diff_apply.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/document_list.h"
#include "zand-editor/files/load_file.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/error.h"
#include "zand-platform/path_components.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <expected>
#include <string>
#include <vector>

namespace zand::app {

namespace {

// The comparison reads the file on the main thread: past this it would stall
// the window.
constexpr uint64_t MAX_COMPARED_FILE_BYTES = uint64_t(16) << 20;
// An unsaved text past this is not compared either: taken as empty it would
// look identical to an empty file, and the file would replace it.
constexpr uint64_t MAX_COMPARED_UNSAVED_BYTES = uint64_t(64) << 20;

void show_read_failure(App& app, const std::string& name, const std::string& error) {
    app.show_error_notice(i18n::format_message_current(
        "git-read-file-failed", i18n::MessageArgs().set("name", name).set("error", error)));
    app.needs_redraw = true;
}

std::string too_large_to_compare() {
    return i18n::format_message_current("editor-large-cannot-compare");
}

// The file's text as the document's encoding reads it, or why it can't be
// compared.
std::expected<std::string, std::string> read_disk_side(const editor::Document& doc) {
    if (!doc.path) return std::unexpected(i18n::format_message_current("editor-file-no-path"));
    struct stat info {};
    if (::stat(doc.path->c_str(), &info) != 0)
        return std::unexpected(platform::Error::from_errno(errno).text());
    if (uint64_t(info.st_size) > MAX_COMPARED_FILE_BYTES) return std::unexpected(too_large_to_compare());
    const bool binary = doc.encoding.tag == editor::TextEncodingTag::Binary;
    std::expected<editor::LoadedFile, editor::OpenError> loaded = editor::load_file(
        *doc.path, binary ? editor::AllowBinary::Yes : editor::AllowBinary::No, doc.encoding);
    if (!loaded) return std::unexpected(loaded.error().fmt());
    const platform::Rope* rope = loaded->text.rope();
    // The file grew past the limit since the look at its size.
    if (!rope) return std::unexpected(too_large_to_compare());
    return rope->to_string();
}

std::expected<std::string, std::string> read_unsaved_side(const editor::Document& doc) {
    const editor::DocumentText& text = doc.text();
    if (const platform::Rope* rope = text.rope()) {
        if (rope->len_bytes() > MAX_COMPARED_UNSAVED_BYTES) return std::unexpected(too_large_to_compare());
        return rope->to_string();
    }
    platform::ErrorOr<uint64_t> bytes = text.range_byte_len(0, text.len_chars());
    if (!bytes) return std::unexpected(bytes.error().text());
    if (*bytes > MAX_COMPARED_UNSAVED_BYTES) return std::unexpected(too_large_to_compare());
    platform::ErrorOr<std::string> read = text.read_range(0, text.len_chars());
    if (!read) return std::unexpected(read.error().text());
    return std::move(*read);
}

} // namespace

void App::resolve_disk_conflict(DiskConflictAction action) {
    editor::Document* doc = active_document();
    if (!doc) return;
    switch (action) {
    case DiskConflictAction::Compare:
        compare_conflict_sides(*this, doc->id);
        break;
    case DiskConflictAction::TakeDiskVersion:
        take_disk_version(*this, doc->id);
        break;
    case DiskConflictAction::KeepMine:
        // The next save overwrites the file without asking.
        doc->refresh_disk_stamp();
        show_notice(i18n::format_message_current("git-disk-conflict-kept-mine"));
        break;
    default:
        break;
    }
    // The bar and its buttons are gone: nothing stays under the pointer.
    set_pointer_target({});
    needs_redraw = true;
}

void compare_conflict_sides(App& app, uint64_t id) {
    const editor::Document* doc = app.documents.find_by_id(id);
    if (!doc) return;
    const std::string name = doc->display_name();
    std::expected<std::string, std::string> disk = read_disk_side(*doc);
    if (!disk) return show_read_failure(app, name, disk.error());
    std::expected<std::string, std::string> unsaved = read_unsaved_side(*doc);
    if (!unsaved) return show_read_failure(app, name, unsaved.error());

    editor::DiffTabState tab{editor::DiffView::new_view(
        editor::TextSnapshot::new_snapshot(i18n::format_message_current("git-disk-conflict-side-disk"), *disk,
                                           doc->path, doc->language()),
        editor::TextSnapshot::new_snapshot(i18n::format_message_current("git-disk-conflict-side-unsaved"),
                                           *unsaved, std::nullopt, doc->language()))};
    if (tab.view.hunks.empty()) {
        take_disk_version(app, id);
        app.show_notice_owned(i18n::format_message_current("git-disk-conflict-identical",
                                                           i18n::MessageArgs().set("name", name)));
        app.needs_redraw = true;
        return;
    }
    const std::string title = i18n::format_message_current("git-disk-conflict-compare-title",
                                                           i18n::MessageArgs().set("name", name));
    // The same document compared again replaces its tab.
    app.documents.put_named_document(title, std::move(tab));
    app.focus = Focus::Editor;
    app.relayout();
    app.clamp_active_editor_scroll();
    app.needs_redraw = true;
}

void take_disk_version(App& app, uint64_t id) {
    const editor::Document* doc = app.documents.find_by_id(id);
    if (!doc || !doc->path) return;
    editor::DiskTextRequest request;
    request.sender = app.results.file_results.sender;
    request.document_id = id;
    // An earlier read or reopen of the document still running is outdated.
    request.generation = app.file_reads.raise(id);
    request.encoding = doc->encoding;
    request.path = *doc->path;
    // Only a text that may still be edited is changed by an edit; any other
    // takes the file whole.
    if (const platform::Rope* rope = doc->text().rope(); rope && doc->source_editable()) request.mine = *rope;
    request.version = doc->version();
    start_file_result_job(
        app, [request = std::move(request)]() mutable { editor::read_disk_text_job(std::move(request)); });
}

void apply_disk_version(App& app, uint64_t id, editor::FileJobResult::DiskVersion result) {
    auto& docs = app.documents.documents;
    auto it = std::ranges::find(docs, id, &editor::Document::id);
    if (it == docs.end()) return;
    editor::Document& doc = *it;
    // Edited or given another path since the read started: the changes are
    // about a text the tab no longer shows.
    if (doc.version() != result.version || !doc.path ||
        !platform::paths_equal(doc.path->native(), result.path.native()))
        return;
    const std::string name = doc.display_name();
    if (!result.outcome) return show_read_failure(app, name, result.outcome.error().fmt());
    editor::LoadedFile& loaded = *result.outcome;
    const bool active = app.active_document() == &doc;
    const float previous_scroll = doc.scroll_y;
    if (result.changes && doc.source_editable()) {
        if (!result.changes->empty()) {
            // One undoable edit: undo brings the unsaved text back.
            const uint64_t length = loaded.text.len_chars();
            const std::array<uint64_t, 2> positions{doc.primary_anchor, doc.primary_head};
            std::vector<uint64_t> mapped = core::remap_selections_through_diff(*result.changes, positions);
            core::EditStep step;
            step.primary_before = doc.primary();
            step.primary_after = {std::min(mapped[0], length), std::min(mapped[1], length)};
            step.changes = std::move(*result.changes);
            step.time = core::MonotonicInstant::now();
            step.no_merge = true;
            // The other selections were placed in the text that goes.
            (void)doc.keep_only_primary_selection();
            if (platform::ErrorOr<void> applied = doc.apply_edit(std::move(step)); !applied)
                return show_read_failure(app, name, applied.error().text());
        }
        doc.adopt_disk_version(loaded);
        app.show_notice_owned(i18n::format_message_current("git-disk-conflict-took-disk",
                                                           i18n::MessageArgs().set("name", name)));
    } else {
        doc.install_discarding_history(std::move(loaded));
        app.show_notice_owned(i18n::format_message_current("git-disk-conflict-reloaded",
                                                           i18n::MessageArgs().set("name", name)));
    }
    app.relayout();
    if (active) {
        app.clamp_active_editor_scroll();
        app.reveal_caret();
        app.animated_scroll_y(previous_scroll);
    }
    app.needs_redraw = true;
}

void App::on_save_conflict_answer(uint64_t id, uint32_t answer) {
    auto& docs = documents.documents;
    auto it = std::ranges::find(docs, id, &editor::Document::id);
    switch (answer) {
    case 0:
        if (it != docs.end()) documents.active = size_t(it - docs.begin());
        compare_conflict_sides(*this, id);
        break;
    case 1:
        if (it == docs.end()) break;
        // The stamp is the file's now, so the save writes without asking again.
        it->refresh_disk_stamp();
        (void)save_with_format_steps(id);
        break;
    default:
        break;
    }
    needs_redraw = true;
}

} // namespace zand::app
