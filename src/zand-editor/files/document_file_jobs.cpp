// The small jobs that read an open document's file for the window: a
// pending tab's first read, a disk check of several files, and the version
// on disk of a conflicting document.

#include "zand-core/diff_apply.h"
#include "zand-editor/files/file_jobs.h"

namespace zand::editor {

void stat_paths_job(platform::Sender<FileJobResult> sender, std::vector<StatEntry> entries) {
    for (StatEntry& entry : entries) {
        FileJobResult result{entry.document_id, entry.generation,
                             FileJobResult::Stat{read_disk_stamp(entry.path)}};
        // A window that is gone drops it; the others are still sent.
        (void)sender.send(std::move(result));
    }
}

void read_disk_text_job(DiskTextRequest request) {
    const bool binary = request.encoding.tag == TextEncodingTag::Binary;
    std::expected<LoadedFile, OpenError> loaded =
        load_file(request.path, binary ? AllowBinary::Yes : AllowBinary::No, request.encoding);
    std::optional<std::vector<core::TextChange>> changes;
    if (loaded && request.mine) {
        const Rope* disk = loaded->text.rope();
        const TextEncodingTag tag = loaded->encoding.tag;
        if (disk && tag != TextEncodingTag::Lossy && tag != TextEncodingTag::Binary) {
            std::string mine = request.mine->to_string();
            std::string theirs = disk->to_string();
            changes = mine == theirs ? std::vector<core::TextChange>{} : core::diff_to_changes(mine, theirs);
        }
    }
    FileJobResult result{request.document_id, request.generation,
                         FileJobResult::DiskVersion{std::move(loaded), std::move(request.path),
                                                    std::move(changes), request.version}};
    request.mine.reset();
    (void)request.sender.send(std::move(result));
}

void open_document_job(platform::Sender<LoadJobResult> sender, std::filesystem::path path, OpenAsText as_text,
                       uint64_t document_id, uint64_t generation) {
    DocumentFileRead read = read_document_file(path, as_text);
    read.path = std::move(path);
    read.id = document_id;
    (void)sender.send(LoadJobResult{document_id, generation, std::move(read)});
}

} // namespace zand::editor
