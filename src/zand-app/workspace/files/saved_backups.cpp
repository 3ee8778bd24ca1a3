// No backup outlives a save: whatever the window's bookkeeping lost track
// of (a failed pass drops its entry), every file the document may have in
// the set goes, or the next start would bring older text back.

#include "zand-app/app/app.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/workspace/state/backups.h"
#include "zand-app/workspace/internal.h"
#include "zand-config/app_state.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/document_list.h"
#include "zand-platform/path_components.h"

#include <algorithm>
#include <vector>

namespace zand::app {

void note_document_saved(App& app, uint64_t document) {
    // A pass still writing would put the file back after its removal.
    if (app.window_backups.pass_running()) app.poll_backup_result(ReportWait::UntilEnded);

    std::vector<std::filesystem::path> files;
    std::optional<std::filesystem::path> set = backup_set(app);
    const editor::Document* doc = app.documents.find_by_id(document);
    if (set && doc && doc->path) files.push_back(editor::backup_file_for_document(*set, *doc, {}));
    if (auto name = app.window_backups.untitled_backup_names.find(document);
        name != app.window_backups.untitled_backup_names.end()) {
        if (set) files.push_back(*set / name->second);
        // Saved under a path, it is no untitled document any more.
        if (doc && doc->path) app.window_backups.untitled_backup_names.erase(name);
    }
    if (auto failed = app.failed_backup_files.find(document); failed != app.failed_backup_files.end()) {
        files.push_back(failed->second);
        app.failed_backup_files.erase(failed);
    }
    if (auto entry = app.window_backups.backups.find(document); entry != app.window_backups.backups.end()) {
        files.push_back(entry->second.file);
        app.window_backups.backups.erase(entry);
    }
    app.window_backups.kept_backups.erase(document);

    std::vector<std::filesystem::path> removed;
    for (const std::filesystem::path& file : files) {
        if (std::ranges::any_of(removed, [&](const std::filesystem::path& r) {
                return platform::paths_equal(r.native(), file.native());
            }))
            continue;
        // A file that is not there is fine: there was nothing to lose.
        (void)editor::remove_file_and_empty_parent(file);
        removed.push_back(file);
    }
}

} // namespace zand::app
