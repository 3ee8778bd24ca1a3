#pragma once
// The unchanged text of a large document stays in its file, kept open by
// descriptor and read by position only, so any number of readers (the main
// thread, a background copy with its own descriptor) can interleave.

#include "zand-platform/error.h"
#include "zand-platform/unique_fd.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace zand::editor {

using zand::platform::Error;
using zand::platform::ErrorOr;

using platform::UniqueFd;

// A known point of the file's text: a line start, or a char boundary inside
// a long line. The first is (0, 0, 0); all three fields increase together.
// 24 bytes each: one per 64 lines or 64 KiB.
struct LineCheckpoint {
    uint64_t lines_before = 0; // LF bytes before this point
    uint64_t byte_offset = 0;  // text offset of the point
    uint64_t char_offset = 0;  // chars before it
    bool operator==(const LineCheckpoint&) const = default;
};
static_assert(sizeof(LineCheckpoint) == 24);

// Longest stretch of text between two checkpoints: a line longer than this
// gets checkpoints inside it, so no lookup reads more than this much.
inline constexpr uint64_t CHECKPOINT_GAP = 65536;

struct FileTime {
    int64_t seconds = 0;
    uint32_t nanoseconds = 0;
    // The modification time of a file status.
    static FileTime modified_of(const struct stat& st);
    // The same, none when the file system's nanoseconds are out of range.
    static std::optional<FileTime> valid_modified_of(const struct stat& st);
    bool operator==(const FileTime&) const = default;
};

enum class LargeLineEnding : uint8_t { Lf = 0, CrLf = 1 };

// Bytes of the text's end kept to tell an append from a rewrite.
inline constexpr size_t TAIL_BYTES = 4096;

// Block size of the checkpoint walks.
inline constexpr size_t WALK_BLOCK = 16384;

// What is known of the file's text at open: everything but the descriptor,
// so a copy for background work takes it whole.
struct OriginalFileFacts {
    std::string path;        // as opened, for error messages; may be empty
    uint64_t text_start = 0; // 3 after a UTF-8 byte-order mark, else 0
    bool has_bom = false;
    uint64_t size = 0;
    std::optional<FileTime> modified;
    uint64_t len = 0;          // bytes of text: size - text_start
    uint64_t chars = 0;        // chars of the text, lossy
    uint64_t line_breaks = 0;  // LF bytes of the text
    uint64_t longest_line = 0; // bytes, without its LF
    bool valid_utf8 = true;
    LargeLineEnding line_ending = LargeLineEnding::Lf;
    std::vector<LineCheckpoint> checkpoints;          // line starts
    std::vector<LineCheckpoint> mid_line_checkpoints; // inside lines, where a line start is too far
    std::vector<unsigned char> tail;                  // the last min(len, TAIL_BYTES) bytes at open
};

// The file and its index; built once when the file is opened, immutable after.
// Every method reads by position, so any number of threads may call them at
// once on one OriginalFile.
struct OriginalFile : OriginalFileFacts {
    UniqueFd fd;

    // Exactly n bytes of the text at `offset` (which the caller keeps within
    // `len`): a file that ends sooner, as a file truncated underneath does, is
    // an error like a failed read.
    ErrorOr<void> read_text(uint64_t offset, char* buf, size_t n) const;
    // The filled prefix of buf (capacity n > 0) with the text at `offset`;
    // empty at or past the end of the text. A full block never ends in a char
    // that more bytes could complete, but keeps at least one byte.
    ErrorOr<std::string_view> read_at(uint64_t offset, char* buf, size_t n) const;
    // (text byte offset, LF bytes before it) of char t of the text.
    ErrorOr<std::pair<uint64_t, uint64_t>> walk_to_char(uint64_t t) const;
    // (text byte offset, char offset) of the start of the line after `lines`
    // LFs, clamped to the last line.
    ErrorOr<std::pair<uint64_t, uint64_t>> line_start(uint64_t lines) const;
    // The last checkpoint of either kind at or before a char.
    const LineCheckpoint& checkpoint_by_char(uint64_t char_offset) const;
    // The last point from which a walk finds the start of the line after
    // `lines_before` LFs: that line start itself when it is a checkpoint.
    const LineCheckpoint& checkpoint_by_line(uint64_t lines_before) const;
};

// Bytes the walks and block reads of OriginalFile have read on this thread,
// for tests that guard their cost.
uint64_t original_file_bytes_read();

// The last min(len, TAIL_BYTES) bytes of the text [text_start, text_start +
// len) of the file; none when they cannot all be read.
std::optional<std::vector<unsigned char>> read_text_tail(int fd, uint64_t text_start, uint64_t len);

// Chars of the lossy decoding of the bytes (each maximal invalid subpart one).
uint64_t count_chars_lossy(std::string_view bytes);
// LF bytes in the block.
uint64_t count_line_feeds(std::string_view bytes);

// Whether a file whose first bytes these are is to be treated as binary: a
// NUL among the first 8,192 bytes, unless they start with a UTF-16 mark.
bool looks_binary(std::string_view first_bytes);

} // namespace zand::editor
