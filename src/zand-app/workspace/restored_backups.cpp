// Taking over what a restore put back: the set's lock, the backup file of
// every restored document, and the notice about files that changed on disk
// meanwhile.

#include "zand-app/app/app.h"
#include "zand-app/workspace/state/backups.h"
#include "zand-app/workspace/internal.h"
#include "zand-editor/backup_restore.h"
#include "zand-i18n/format_message.h"

namespace zand::app {

void App::apply_restored_backups(editor::RestoredBackups restored) {
    // A set another window holds shows its notice here.
    if (restored.set)
        take_backup_lock(*this, {std::move(restored.set->folder), std::move(restored.set->lock)});

    for (auto& [id, file] : restored.restored) {
        const editor::Document* doc = documents.find_by_id(id);
        if (!doc) continue; // closed since
        // An untitled document keeps its file, so its next backups rewrite it.
        if (!doc->path) window_backups.untitled_backup_names[id] = file.filename().string();
        record_backup_entry(*this, id, std::move(file), doc->version(), std::nullopt);
    }

    if (restored.conflicts.empty()) return;
    std::string names;
    std::string separator = i18n::format_message_current("workspace-list-separator");
    for (size_t i = 0; i < restored.conflicts.size(); ++i) {
        if (i) names += separator;
        names += i18n::format_message_current("workspace-quoted-name",
                                              i18n::MessageArgs().set("name", restored.conflicts[i]));
    }
    show_error_notice(
        i18n::format_message_current("workspace-disk-conflicts", i18n::MessageArgs().set("names", names)));
}

} // namespace zand::app
