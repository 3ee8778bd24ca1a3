#pragma once
// What the files of the workspace share of the window, and no other room
// calls.

#include "zand-app/app/app.h"
#include "zand-app/workspace/state/backups.h"
#include "zand-app/workspace/state/replace_jobs.h"
#include "zand-app/workspace/state/tree_jobs.h"
#include "zand-editor/files/file_jobs.h"

namespace zand::app {

std::optional<std::string> workspace_relative_path(const App& app, const std::filesystem::path& path);
void forget_missing_recent(App& app, const std::filesystem::path& path);
// Asks the process to close the folder of every window that showed a
// linked worktree now gone (workspace/folder_lifecycle.cpp).
void close_windows_of_removed_worktrees(App& app);
void drop_folder_tabs(App& app);
// Lists the scan's folders again on the pool (inline without a loop),
// each under the number drawn for it.
void start_tree_listing(App& app, std::vector<uint64_t> generations, workspace::TreeListingRequest scan);
// The window's backup set: the root joined with its folder's name.
std::optional<std::filesystem::path> backup_set(const App& app);
BackupCollection collect_backup_records(App& app, BackupScope scope);
void record_backup_entry(App& app, uint64_t document_id, std::filesystem::path file, uint64_t version,
                         std::optional<std::string> header);
void report_backup_failure(App& app, std::span<const BackupFailure> failures);
void take_backup_lock(App& app, BackupLock lock);
// What the session record depends on, as one number.
uint64_t session_key(const App& app);
// A document was written to its file: every backup file it may have in
// the set goes (its path's, its untitled name's, a failed pass's), and
// so does its entry (workspace/files/saved_backups.cpp).
void note_document_saved(App& app, uint64_t document);
void apply_file_job_result(App& app, editor::FileJobResult result, FileDrain& drain);
// Runs a disk check: on the pool with a loop, else at once followed by
// a drain of its results.
void start_stat_job(App& app, std::vector<editor::StatEntry> entries);
void compare_conflict_sides(App& app, uint64_t document);
void take_disk_version(App& app, uint64_t document);
void apply_disk_version(App& app, uint64_t document, editor::FileJobResult::DiskVersion result);
void apply_reopen_result(App& app, uint64_t document, editor::FileJobResult::Reopen result);
// One message of a result channel each. A file result counts only from
// the document's newest job; a tree listing answers whether it changed
// the tree.
bool apply_tree_listing(App& app, TreeListingJobResult result);
void apply_replace_result(App& app, ReplaceJobResult result);
// Replace in files (workspace/replace_in_files.cpp): the confirmation of
// a Replace All, its one report, and what the replace jobs sent.
void confirm_replace_all(App& app);
// The .editorconfig rules for `path` applied to the text as one undoable
// edit; lines holding a caret are spared trimming in an automatic save.
void apply_editorconfig_on_save(App& app, editor::Document& doc, const std::filesystem::path& path,
                                bool automatic, bool store);
// The large document's save job, started; false when refused (said).
bool start_background_save(App& app, editor::Document& doc, bool automatic);
// `workspace-save-failed` for the document, shown and printed.
void report_save_failure(App& app, std::string_view name, std::string_view error);
// Closes every tab, in tab order, asking nothing.
void close_all_tabs(App& app);
void restart_file_index_if_root_changed(App& app);
// The row list's height; the scroll moved so that the selected row
// shows.
float quick_open_list_geometry(App& app);
// The rows of each mode (workspace/quick_open_filter.cpp).
void filter_quick_open_files(App& app);
void filter_quick_open_symbols(App& app);
void filter_quick_open_commands(App& app);
// Scrolls the editor to the selected symbol; the undo puts the scroll
// of before the outline back and drops the outline.
void preview_quick_open_symbol(App& app);
void undo_quick_open_symbol_preview(App& app);

} // namespace zand::app
