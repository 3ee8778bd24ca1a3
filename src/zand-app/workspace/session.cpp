// The session of a window's folder in the state file: its tabs (files, and
// untitled documents by their backup file), the active tab and the
// bookmarks, so that opening the folder again brings them back.

#include "zand-app/app/app.h"
#include "zand-config/state_file.h"
#include "zand-editor/backup_restore.h"
#include "zand-platform/fd_io.h"

namespace zand::app {

void App::save_window_state() {
    if (!folder) return;
    config::SessionRecord record;
    record.folder = *folder;
    for (size_t tab = 0; tab < documents.documents.size(); ++tab) {
        const editor::Document& doc = documents.documents[tab];
        bool backed_up = window_backups.backups.contains(doc.id);
        bool recorded = false;
        if (doc.path) {
            if (backed_up || platform::names_regular_file(*doc.path)) {
                record.files.push_back(config::SessionFileEntry::file(*doc.path));
                recorded = true;
            }
        } else if (auto name = window_backups.untitled_backup_names.find(doc.id);
                   backed_up && name != window_backups.untitled_backup_names.end()) {
            record.files.push_back(config::SessionFileEntry::untitled_entry(name->second));
            recorded = true;
        }
        if (recorded && documents.active == tab) record.active = record.files.size() - 1;
    }

    // Bookmarks of closed files stay; an open file's own list replaces its
    // entry once its text is there.
    std::map<std::filesystem::path, std::vector<uint64_t>> bookmarks = documents.bookmarks_by_path;
    for (const editor::Document& doc : documents.documents) {
        if (!doc.path || doc.text().is_large() || doc.pending) continue;
        if (doc.bookmarks.empty())
            bookmarks.erase(*doc.path);
        else
            bookmarks[*doc.path] = doc.bookmarks;
    }
    for (auto& [file, lines] : bookmarks)
        record.bookmarks.push_back({file, lines});

    config::update_state_file(state_path, state,
                              [&](config::AppState& s) { s.remember_session(record); });
}

} // namespace zand::app
