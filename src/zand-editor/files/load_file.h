#pragma once
// Reading a file into the text of a document: the 4 GiB limit, the binary
// test, the 16 MiB switch from a rope to a LargeText over the file, UTF-8
// with or without a byte-order mark, other encodings through detection or a
// forced legacy encoding, the line-ending vote, and the disk stamp.
//
// Threads: any thread; blocking.

#include "zand-core/line_ending.h"
#include "zand-editor/document_text.h"
#include "zand-editor/files/editorconfig.h"
#include "zand-editor/files/original_file.h"
#include "zand-editor/files/text_encoding.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace zand::editor {

// Largest file read: exactly this many bytes are read, one more is refused.
inline constexpr uint64_t MAX_FILE_BYTES = 4294967296;
// Bytes of the head that the binary test looks at.
inline constexpr size_t BINARY_TEST_BYTES = 8192;
// Largest file read into a rope; larger files become a LargeText.
inline constexpr uint64_t MAX_ROPE_FILE_BYTES = 16777216;
// Read buffer of the UTF-8 read.
inline constexpr size_t LOAD_BUFFER_BYTES = 65536;

// A file read for a document.
struct LoadedFile {
    DocumentText text;
    TextEncoding encoding;
    std::optional<FileTime> disk_mtime;
    uint64_t disk_size = 0;
    core::LineEnding line_ending = core::LineEnding::Lf;
};

// Why a file can't be read as text.
struct OpenError {
    enum class Kind : uint8_t { Io, Binary, TooLarge };
    Kind kind = Kind::Io;
    Error io;          // Io
    uint64_t size = 0; // Binary and TooLarge: the file's size in bytes

    static OpenError from_io(Error error) { return {Kind::Io, std::move(error), 0}; }
    static OpenError binary(uint64_t size) { return {Kind::Binary, {}, size}; }
    static OpenError too_large(uint64_t size) { return {Kind::TooLarge, {}, size}; }

    // The message: the system error's text ("preview-image-not-regular-file"
    // for a FIFO, socket or device); "editor-open-binary"; or
    // "editor-open-too-large" with the size in whole MiB and the limit in GiB.
    std::string fmt() const;
};

enum class AllowBinary : uint8_t { No, Yes };

// Reads `path`. Only a TextEncoding::Legacy `forced` encoding forces
// anything, and only for bytes that are not valid UTF-8.
std::expected<LoadedFile, OpenError> load_file(const std::filesystem::path& path, AllowBinary allow_binary,
                                               std::optional<TextEncoding> forced = std::nullopt);

// What reading a pending document's file gives.
struct ImageRead {
    std::optional<FileTime> disk_mtime;
};
struct WorkbookRead {
    std::optional<FileTime> disk_mtime;
};
using ReadOutcome = std::variant<LoadedFile, OpenError, ImageRead, WorkbookRead>;

struct DocumentFileRead {
    EditorConfigSettings editorconfig;
    ReadOutcome outcome;
    std::filesystem::path path; // set by the caller
    uint64_t id = 0;            // set by the caller
};

enum class OpenAsText : uint8_t { No, Yes };

// Reads a file for a tab: an image or workbook (by extension) is not read
// unless opened as text; the .editorconfig properties of the path come with
// the read. Path and id are left for the caller.
DocumentFileRead read_document_file(const std::filesystem::path& path, OpenAsText open_as_text);

} // namespace zand::editor
