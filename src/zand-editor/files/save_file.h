#pragma once
// Writing a document's text to its file: through a temporary sibling that is
// synced and renamed over the target, so a crash leaves the old or the new
// content; in place only where a replacement would break hard links or
// change the owner, or where the folder refuses the temporary file. A large
// document is streamed from its file and never rewritten in place.
//
// Threads: any thread, on a text it has to itself (a large document's
// background save works on a clone).

#include "zand-editor/document_text.h"
#include "zand-editor/files/original_file.h"
#include "zand-editor/files/text_encoding.h"
#include "zand-platform/fd_io.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace zand::editor {

// Every save writes through one buffer of this size; bytes of at least this
// size go to the file directly.
inline constexpr size_t SAVE_BUFFER_BYTES = 1048576;

using platform::BufferedWriter;

enum class Utf8Mark : uint8_t { Without, With };

// Every chunk of the rope in order; the first write error.
ErrorOr<void> write_rope_chunks(const Rope& rope, BufferedWriter& writer);

// Rewrites an existing file (never creates one): emptied when opened, so a
// failure leaves it incomplete.
ErrorOr<void> rewrite_file_in_place(const std::filesystem::path& path, Utf8Mark mark, const Rope& rope);
ErrorOr<void> rewrite_file_in_place_bytes(const std::filesystem::path& path, std::string_view bytes);

// What a successful save leaves on disk.
struct DiskStamp {
    std::optional<FileTime> mtime;
    uint64_t size = 0;
    bool operator==(const DiskStamp&) const = default;
};

// The file's stamp as it is now; none when its metadata can't be read.
std::optional<DiskStamp> read_disk_stamp(const std::filesystem::path& path);

// Writes `text` in `encoding` to `path` (resolved through symbolic links; a
// dangling link's target is created and the link kept; a loop is ELOOP),
// refusing what can't be written with a message: a char the encoding lacks,
// a FIFO, socket or device, a target without write permission, a large text
// that would break links or whose file changed. The stamp of the file
// written.
ErrorOr<DiskStamp> save_text_to_path(const std::filesystem::path& path, const DocumentText& text,
                                     const TextEncoding& encoding);

// The same without first asking whether a large text's file changed (its
// caller did): a read that finds the file shorter than the pieces fails the
// save, naming the truncation.
ErrorOr<DiskStamp> save_large_text_to_path(const std::filesystem::path& path, const DocumentText& text,
                                           const TextEncoding& encoding);

// The bytes of a rope in an encoding other than UTF-8 (with or without the
// mark), or the message naming the first char it can't encode.
ErrorOr<std::string> encode_for_save(const Rope& rope, const TextEncoding& encoding);

// For tests: the next save on this thread fails at this step, after the
// temporary file was created.
enum class SaveFault : uint8_t { None, Write, Sync, Rename };
void fail_next_save_at(SaveFault step);
// For tests: the next save on this thread that replaces the file calls
// `watcher` with the temporary file once it is written and synced, before
// it takes the target's mode.
void watch_next_save_temp(std::function<void(const std::filesystem::path& temp)> watcher);

} // namespace zand::editor
