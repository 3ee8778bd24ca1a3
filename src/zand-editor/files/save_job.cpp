#include "zand-editor/files/save_job.h"

#include "zand-editor/files/save_file.h"
#include "zand-editor/line_index.h"

#include <fcntl.h>
#include <utility>

namespace zand::editor {

void save_document_job(SaveJobRequest request) {
    SaveJobResult result;
    result.document_id = request.document_id;
    result.quiet = request.quiet;
    result.requested_path = std::move(request.requested_path);
    result.history_version = request.history_version;
    result.document_version = request.document_version;
    {
        // The snapshot (and its descriptor of the old file) goes before the
        // result is sent.
        DocumentText text(std::move(request.text));
        ErrorOr<DiskStamp> written = save_large_text_to_path(
            request.target, text,
            request.write_bom ? TextEncoding::of(TextEncodingTag::Utf8Bom) : TextEncoding::utf8());
        if (!written) {
            result.outcome = std::unexpected(std::move(written).error());
        } else {
            // Reading the new file is what frees the document from the old
            // one; failing to, the save still stands.
            std::unique_ptr<LargeText> reopened;
            if (auto fd = platform::open_regular_file(request.target, platform::FileAccess::Read))
                if (auto built = build_original_line_index(std::move(*fd), request.target.string()))
                    reopened = std::move(*built);
            result.outcome = std::move(reopened);
            result.modified = written->mtime;
            result.size = written->size;
        }
    }
    (void)request.results.send(std::move(result));
}

} // namespace zand::editor
