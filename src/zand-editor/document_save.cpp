/*
 * Decides whether a document may be saved, writes it, and records the saved version and disk stamp
 * for both direct and background saves.
 */
#include "zand-editor/document.h"
#include "zand-editor/files/save_file.h"
#include "zand-i18n/cached_message.h"

namespace zand::editor {

std::optional<std::string> Document::save_refusal() const {
    if (!path) return std::string(ZAND_CACHED_MESSAGE("editor-file-no-path"));
    if (unsupported) {
        switch (unsupported->kind) {
        case UnsupportedKind::Unreadable:
            return unsupported->reason;
        case UnsupportedKind::Binary:
        case UnsupportedKind::TooLarge:
            return unsupported->fmt();
        // These kinds have no refusal of their own here, so the read-only check below decides.
        case UnsupportedKind::Image:
        case UnsupportedKind::Workbook:
            break;
        }
    }
    return readonly_reason();
}

ErrorOr<void> Document::write_to_disk() {
    if (auto reason = save_refusal()) return std::unexpected(Error::from_string(std::move(*reason)));
    DiskStamp stamp = TRY(save_text_to_path(*path, m_text, encoding));
    // Reached only after a successful write; a failure returns above with the saved version and
    // stamp unchanged.
    m_history.set_saved_version(m_history.current_version());
    disk_mtime = stamp.mtime;
    disk_size = stamp.size;
    m_changed_on_disk = false;
    return {};
}

void Document::finish_background_save(uint64_t saved_version, DiskStamp stamp,
                                      std::unique_ptr<LargeText> text) {
    // The version comes from the caller, so edits made since that version are not marked as saved.
    m_history.set_saved_version(saved_version);
    disk_mtime = stamp.mtime;
    disk_size = stamp.size;
    m_changed_on_disk = false;
    if (!text || !m_text.is_large()) return;
    // The limit is read from the old text, so it is copied before that text is replaced.
    text->set_line_limit(m_text.large()->line_limit());
    m_text = DocumentText(std::move(text));
}

} // namespace zand::editor
