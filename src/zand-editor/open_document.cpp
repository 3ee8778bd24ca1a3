/*
 * Loads a file into a standalone document, refusing binary content, and decodes raw bytes to text;
 * a failed load returns its error before any document is made.
 */
#include "zand-editor/open_document.h"

namespace zand::editor {

std::expected<Document, OpenError> open_document_now(const std::filesystem::path& path) {
    auto loaded = load_file(path, AllowBinary::No);
    if (!loaded) return std::unexpected(std::move(loaded).error());
    Document doc = Document::new_document(FREE_DOCUMENT_ID, Rope());
    doc.apply_path_settings(path);
    doc.install_loaded_text(std::move(*loaded));
    return doc;
}

DetectedText decode_bytes_to_string(std::string_view bytes) {
    return detect_and_decode(bytes);
}

} // namespace zand::editor
