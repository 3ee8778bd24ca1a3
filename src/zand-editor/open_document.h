#pragma once
// A file opened into a document that belongs to no window (replacing in
// files that are not open, reverting a hunk), and file bytes decoded for
// display. Both run on any thread.

#include "zand-editor/document.h"

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace zand::editor {

// The file read as a normal open does (binary refused, UTF-8 else
// detection), with the path's .editorconfig properties and language; the
// document's id is FREE_DOCUMENT_ID.
std::expected<Document, OpenError> open_document_now(const std::filesystem::path& path);

// The bytes as text, by detect_and_decode; malformed sequences are U+FFFD.
DetectedText decode_bytes_to_string(std::string_view bytes);

} // namespace zand::editor
