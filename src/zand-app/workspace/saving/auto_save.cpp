// Automatic saving when the user leaves a document: only a file that is
// still the one the document was read from, and writable, is written.

#include "zand-app/app/app.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/input/state/commands.h"
#include "zand-app/input/state/key_bindings.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/format_message.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace zand::app {

void App::on_deleted_on_disk(std::span<const uint64_t> tabs) {
    if (settings.editor.auto_save != true) return;
    for (uint64_t id : tabs) {
        auto it = std::ranges::find(documents.documents, id, &editor::Document::id);
        if (it == documents.documents.end()) continue;
        editor::Document& doc = *it;
        if (!doc.history().is_modified() || doc.readonly_reason()) {
            deleted_notices_shown.erase(id);
            continue;
        }
        struct stat st {};
        int stat_error = 0;
        if (doc.path && ::stat(doc.path->c_str(), &st) != 0) stat_error = errno;
        const bool stamped = doc.disk_mtime.has_value();
        if (doc.path && stamped && stat_error == ENOENT) {
            // Deleted: writing it back unasked could undo a deliberate
            // removal, so the user is told once and saves it if wanted.
            if (!deleted_notices_shown.insert(id).second) continue;
            const KeyBinding* save = first_binding(Command::Save);
            std::string text =
                save
                    ? i18n::format_message_current(
                          "workspace-deleted-on-disk-key",
                          i18n::MessageArgs().set("name", doc.display_name()).set("key", binding_text(*save)))
                    : i18n::format_message_current("workspace-deleted-on-disk",
                                                   i18n::MessageArgs().set("name", doc.display_name()));
            show_error_notice(std::move(text));
            continue;
        }
        deleted_notices_shown.erase(id);
        if (doc.changed_on_disk() || !doc.path) continue;
        if (stat_error == ENOENT) continue;
        if (stat_error == 0) {
            if ((st.st_mode & 0222) == 0) continue;
            // Changed behind the program: the conflict is the user's to settle.
            editor::DiskStamp now{editor::FileTime::valid_modified_of(st), uint64_t(st.st_size)};
            if (now != editor::DiskStamp{doc.disk_mtime, doc.disk_size}) continue;
        }
        (void)save_document(id, std::nullopt, true, true);
    }
}

} // namespace zand::app
