/*
 * Brings a document's text in line with its file on disk and tracks when the two drift apart. A
 * full load swaps the text and resets what was derived from it, a reload may instead take text
 * with lines appended, and replacing as an edit goes through the undo history. They share the disk
 * stamp (time and size) and the changed-on-disk flag, while the history's modified state decides
 * whether a reload may apply or a replacement ends in conflict.
 */
#include "zand-core/diff_apply.h"
#include "zand-editor/document.h"
#include "zand-editor/files/save_file.h"
#include "zand-platform/path_components.h"
#include "zand-platform/utf8.h"

namespace zand::editor {

namespace {

bool text_has_line_break(const DocumentText& text) {
    return text.len_lines() > 1;
}

} // namespace

// In preview mode read_only may be true just for the preview, so the answer comes from the value
// parked in read_only_saved.
bool Document::source_editable() const {
    if (preview_mode() == PreviewMode::Preview) return !read_only_saved;
    return !read_only;
}

void Document::install_loaded_text(LoadedFile loaded) {
    // The rule of readonly_reason: a file with lines past the line limit.
    bool long_lines = false;
    if (const LargeText* large = loaded.text.large()) long_lines = large->line_byte_limit() != UINT64_MAX;
    bool decided = loaded.encoding.makes_read_only() || long_lines;
    // With no source on show the document stays read-only, and the file's own verdict waits in
    // read_only_saved. A split table preview takes the other branch.
    if (image_preview || markdown_preview_only || (table_preview && !preview_split)) {
        read_only_saved = decided;
        read_only = true;
    } else {
        read_only = decided;
    }
    m_text = std::move(loaded.text);
    // Folds and filtered lines belong to the old text, so they go before the hidden rows are
    // rebuilt.
    m_rows.folds.clear();
    m_rows.filter_hidden.clear();
    if (m_rows.has_wrap_table()) m_rows.drop_wrap_table();
    m_rows.rebuild_hidden();
    encoding = loaded.encoding;
    line_ending = loaded.line_ending;
    disk_mtime = loaded.disk_mtime;
    disk_size = loaded.disk_size;
    m_changed_on_disk = false;
    indent_detected = detect_indentation(m_text);
    // Text without a break gives no evidence of its line ending, so the editorconfig value wins
    // only there.
    if (editorconfig.end_of_line && !text_has_line_break(m_text)) line_ending = *editorconfig.end_of_line;
}

// A reload made for another version or path, or meeting unsaved edits, is dropped. This is checked
// before the outcome, so an outdated failure is not reported either.
ErrorOr<ReloadResult> Document::install_reload(DiskReload reload) {
    if (reload.version != m_version || !path || *path != reload.path || m_history.is_modified())
        return ReloadResult::NotApplied;
    if (Error* error = std::get_if<Error>(&reload.outcome)) return std::unexpected(std::move(*error));
    if (LoadedFile* loaded = std::get_if<LoadedFile>(&reload.outcome)) {
        install_discarding_history(std::move(*loaded));
        return ReloadResult::Reloaded;
    }
    auto& appended = std::get<DiskReloadAppended>(reload.outcome);
    uint64_t old_breaks = m_text.len_lines() - 1;
    m_text = std::move(appended.text);
    disk_size = appended.disk_size;
    disk_mtime = appended.disk_mtime;
    // The states up to the start of the old last line still hold.
    if (lex.states.size() > old_breaks + 1) lex.states.resize(size_t(old_breaks + 1));
    if (old_breaks < lex.window_start)
        lex.window.clear();
    else if (lex.window.size() > old_breaks - lex.window_start + 1)
        lex.window.resize(size_t(old_breaks - lex.window_start + 1));
    m_version += 1;
    if (m_text.rope()) extend_rows(old_breaks);
    m_history.mark_saved();
    // The text is the file's again, as after a full reload.
    m_changed_on_disk = false;
    return ReloadResult::Appended;
}

// The caret is held as line and column, read before the swap, because its old offset may fall
// elsewhere in the new text. A selection collapses to the caret.
void Document::install_discarding_history(LoadedFile loaded) {
    uint64_t head = std::min(primary_head, m_text.len_chars());
    uint64_t line = m_text.char_to_line(head);
    uint64_t column = head - m_text.line_to_char(line);
    install_loaded_text(std::move(loaded));
    m_history.reset();
    (void)keep_only_primary_selection();
    primary_anchor = primary_head = m_text.offset_of(line, column);
    primary_goal_column = {};
    clamp_to_line_count(0);
}

// Takes the file's metadata but leaves the text alone, which counts as saved from here on.
void Document::adopt_disk_version(const LoadedFile& loaded) {
    encoding = loaded.encoding;
    line_ending = loaded.line_ending;
    disk_mtime = loaded.disk_mtime;
    disk_size = loaded.disk_size;
    m_history.mark_saved();
    m_changed_on_disk = false;
}

ReplaceOutcome Document::replace_text_as_edit(std::string_view new_text, std::optional<FileTime> mtime,
                                              uint64_t anchor, uint64_t head, ForceConflict force) {
    const Rope* rope = m_text.rope();
    if (!rope || read_only) return ReplaceOutcome::Refused;
    std::string old_text = rope->to_string();
    if (old_text != new_text) {
        EditStep step;
        step.changes = core::diff_to_changes(old_text, new_text);
        // The step leaves the selection as it was; the caller's anchor and head are set below,
        // clamped to the new length.
        step.primary_before = step.primary_after = primary();
        step.time = core::MonotonicInstant::now();
        if (!step.changes.empty() && !apply_edit(std::move(step))) return ReplaceOutcome::Refused;
    }
    uint64_t len = m_text.len_chars();
    primary_anchor = std::min(anchor, len);
    primary_head = std::min(head, len);
    // A missing mtime counts as different once a disk time is known. Conflict also needs unsaved
    // changes, and is returned with the new text already in place.
    bool stamp_differs = disk_mtime.has_value() && (!mtime || *mtime != *disk_mtime);
    if ((force == ForceConflict::Yes || stamp_differs) && m_history.is_modified()) {
        mark_changed_on_disk();
        return ReplaceOutcome::Conflict;
    }
    return ReplaceOutcome::Replaced;
}

bool Document::check_disk_change() {
    // Once set, the flag answers without touching the disk until a reload or refresh clears it.
    if (m_changed_on_disk) return true;
    if (!path) return false;
    auto stamp = read_disk_stamp(*path);
    if (!stamp) return false;
    if (stamp->size == disk_size && stamp->mtime == disk_mtime) return false;
    disk_mtime = stamp->mtime;
    disk_size = stamp->size;
    mark_changed_on_disk();
    return true;
}

void Document::refresh_disk_stamp() {
    if (path) {
        if (auto stamp = read_disk_stamp(*path)) {
            disk_mtime = stamp->mtime;
            disk_size = stamp->size;
        }
    }
    m_changed_on_disk = false;
}

void Document::mark_changed_on_disk() {
    m_changed_on_disk = true;
}

void Document::apply_path_settings(std::filesystem::path new_path) {
    editorconfig = editorconfig_for_path(new_path);
    std::string_view file_name = platform::path_file_name(new_path.native());
    if (!file_name.empty() && platform::utf8_is_valid(file_name)) detect_language(file_name);
    // Moved last, since the lines above still read new_path.
    path = std::move(new_path);
}

} // namespace zand::editor
