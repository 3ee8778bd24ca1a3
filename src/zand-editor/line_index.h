#pragma once
// The line index of a large file: one pass over the file in 128 KiB reads,
// split into up to 16 line-aligned parts (one a core) scanned in parallel, giving the
// checkpoints and the facts that decide how the document is shown (UTF-8
// validity, longest line, line ending, byte-order mark).

#include "zand-editor/files/original_file.h"
#include "zand-editor/large_text.h"

#include "zand-platform/part_slots.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zand::editor {

enum class PartLineEnding : uint8_t { Lf = 0, CrLf = 1, None = 2 };

// One scanned part. Checkpoint lines and chars count from the part's start;
// their bytes are offsets into the whole text. The first is (0, start, 0).
struct LineIndexPart {
    std::vector<LineCheckpoint> checkpoints;
    std::vector<LineCheckpoint> mid_line_checkpoints;
    uint64_t newlines = 0; // LF bytes
    uint64_t chars = 0;
    uint64_t end = 0;          // byte where reading stopped: the part's end, or less when the file ended
    uint64_t longest_line = 0; // bytes, without its LF
    bool valid = true;
    PartLineEnding line_ending = PartLineEnding::None;
};

// Read block of the scan.
inline constexpr size_t INDEX_BLOCK = 131072;
// A file below this is scanned in one part.
inline constexpr uint64_t INDEX_PART_SIZE = 33554432;
inline constexpr size_t INDEX_MAX_PARTS = 16;

// Scans text bytes [start, end): start must be a line start, end just after
// an LF or the end of the text. A line checkpoint follows the first LF once
// 64 line breaks, or more than 65,535 bytes, have passed since the last one;
// a mid-line checkpoint is put on the char boundary at or before the point
// CHECKPOINT_GAP bytes after the last checkpoint of either kind when no line
// checkpoint came first.
ErrorOr<LineIndexPart> scan_original_part(int fd, uint64_t text_start, uint64_t start, uint64_t end);

// The totals of parts joined in order.
struct JoinedLineIndex {
    std::vector<LineCheckpoint> checkpoints;
    std::vector<LineCheckpoint> mid_line_checkpoints;
    uint64_t len = 0; // bytes
    uint64_t chars = 0;
    uint64_t line_breaks = 0;  // LF bytes
    uint64_t longest_line = 0; // bytes, without its LF
    bool valid_utf8 = true;
    LargeLineEnding line_ending = LargeLineEnding::Lf;
};
JoinedLineIndex join_line_index_parts(std::span<const LineIndexPart> parts);

// Appends a part's checkpoints of both kinds with the lines and chars before
// the part added.
void append_part_checkpoints(std::vector<LineCheckpoint>& index, std::vector<LineCheckpoint>& mid_line,
                             const LineIndexPart& part, uint64_t lines_before, uint64_t chars_before);

// Number of parts for a file of this size with this many threads available.
size_t line_index_part_count(uint64_t size, size_t threads);
// Part boundaries: 0, then just after the first LF at or past each even share
// of the text (fewer when LFs are missing), then `len`.
ErrorOr<std::vector<uint64_t>> line_index_cut_points(int fd, uint64_t text_start, uint64_t len, size_t parts);

// Shared by the caller and the helper threads of one build: the part counter
// and one result slot per part.
struct LineIndexJob {
    LineIndexJob(UniqueFd scan_fd, std::vector<uint64_t> part_boundaries, uint64_t start)
        : fd(std::move(scan_fd)), boundaries(std::move(part_boundaries)), text_start(start),
          results(boundaries.size() - 1) {}
    UniqueFd fd;
    std::vector<uint64_t> boundaries; // one more than the parts
    uint64_t text_start = 0;
    platform::PartSlots<ErrorOr<LineIndexPart>> results;
};

// Scans parts handed out one at a time by the job's counter until none is left.
void run_line_index_job(LineIndexJob& job);

// Scans the parts between the boundaries (one more than the parts) with
// `fd`, taken over: the calling thread and parts - 1 helpers of the index's
// own worker pool (a thread a core) share them; one part is scanned by the caller alone. The first failed
// part's error, in part order.
ErrorOr<std::vector<LineIndexPart>> scan_line_index_parts(UniqueFd fd, uint64_t text_start,
                                                          std::vector<uint64_t> boundaries);

// Reads the whole file and returns its LargeText; the descriptor becomes the
// text's file (closed on failure). The path names the file in errors.
ErrorOr<std::unique_ptr<LargeText>> build_original_line_index(UniqueFd fd, std::string path = {});

} // namespace zand::editor
