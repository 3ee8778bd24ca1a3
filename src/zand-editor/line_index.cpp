#include "zand-editor/line_index.h"

#include "zand-platform/background_pool.h"
#include "zand-platform/byte_count.h"
#include "zand-platform/fd_io.h"
#include "zand-platform/invariant.h"
#include "zand-platform/thread.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace zand::editor {

using namespace zand::platform;

namespace {

// Chars of a stretch of a block whose validity is known.
uint64_t count_stretch(std::string_view bytes, bool valid) {
    return valid ? uint64_t(utf8_count_char_starts(bytes)) : uint64_t(utf8_char_count(bytes));
}

ErrorOr<struct stat> file_status(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::unexpected(Error::from_last_errno("fstat"));
    return st;
}

} // namespace

// Cut points after the first LF at or past each even share of the text.
ErrorOr<std::vector<uint64_t>> line_index_cut_points(int fd, uint64_t text_start, uint64_t len,
                                                     size_t parts) {
    std::vector<uint64_t> bounds{0};
    char buf[WALK_BLOCK];
    for (size_t i = 1; i < parts; ++i) {
        uint64_t pos = std::max<uint64_t>(i * len / parts, bounds.back());
        while (pos < len) {
            size_t want = size_t(std::min<uint64_t>(len - pos, sizeof buf));
            size_t got = TRY(platform::pread_exact(fd, text_start + pos, {buf, want}, {}));
            if (got == 0) {
                // The file ended early: no line start to cut at.
                pos = len;
                break;
            }
            if (auto* lf = static_cast<const char*>(std::memchr(buf, '\n', got))) {
                pos += uint64_t(lf - buf) + 1;
                break;
            }
            pos += got;
        }
        if (pos < len && pos > bounds.back()) bounds.push_back(pos);
    }
    bounds.push_back(len);
    return bounds;
}

namespace {

// The last char boundary at or before `at` in a block, not before `from`
// (itself a boundary): by the bytes in valid text, by decoding otherwise.
size_t boundary_at_or_before(std::string_view block, size_t from, size_t at, bool valid) {
    if (valid) {
        while (at > from && utf8_is_continuation(block[at]))
            --at;
        return at;
    }
    size_t pos = from;
    while (pos < block.size()) {
        size_t next = pos + utf8_decode(block, pos).len;
        if (next > at) break;
        pos = next;
    }
    return pos;
}

} // namespace

ErrorOr<LineIndexPart> scan_original_part(int fd, uint64_t text_start, uint64_t start, uint64_t end) {
    LineIndexPart part;
    part.checkpoints.reserve(size_t((end - start) / 4096) + 1);
    part.checkpoints.push_back({0, start, 0});
    std::vector<char> buffer(INDEX_BLOCK, 0);
    char* buf = buffer.data();
    std::vector<uint32_t> lf_offsets(byte_offset_room(INDEX_BLOCK));
    // A CR read last in one block before an LF read first in the next.
    bool cr_ends_last_block = false;
    uint64_t b = start, line_start = start;
    uint64_t since_checkpoint = 0, checkpoint_byte = start;
    // Where a mid-line checkpoint is due: CHECKPOINT_GAP after the last
    // checkpoint of either kind.
    uint64_t next_mid = start + CHECKPOINT_GAP;
    while (b < end) {
        size_t want = size_t(std::min<uint64_t>(end - b, INDEX_BLOCK));
        size_t got = TRY(platform::pread_exact(fd, text_start + b, {buf, want}, {}));
        if (got == 0) break;
        if (got == INDEX_BLOCK) got = std::max<size_t>(utf8_complete_len({buf, got}), 1);
        std::string_view block(buf, got);
        bool valid = utf8_is_valid(block);
        if (!valid) part.valid = false;
        // Chars are counted lazily, up to each checkpoint and then to the end.
        size_t counted = 0;
        // Where the next mid-line checkpoint is due, in the block (next_mid is
        // at or past the block's start). The checkpoints due up to (not past)
        // block offset `upto` are put by mid_line_until, which takes and gives
        // back that point by value, so that the check on every LF reads a
        // register.
        size_t mid_k = size_t(next_mid - b);
        // Lines before the point, passed in: the loop below keeps its counts
        // in locals, off the part that push_back could change.
        auto mid_line_until = [&](size_t upto, size_t due, uint64_t lines) {
            while (due <= upto) {
                size_t at = boundary_at_or_before(block, counted, due, valid);
                part.chars += count_stretch(block.substr(counted, at - counted), valid);
                counted = at;
                part.mid_line_checkpoints.push_back({lines, b + at, part.chars});
                due = at + CHECKPOINT_GAP;
            }
            return due;
        };
        // The LFs are listed first rather than found by a memchr call each:
        // lines average a few dozen bytes.
        size_t lfs = byte_offsets(block, '\n', lf_offsets.data());
        const uint64_t base = b;
        uint64_t newlines = part.newlines, longest = part.longest_line;
        PartLineEnding ending = part.line_ending;
        for (size_t i = 0; i < lfs; ++i) {
            size_t k = lf_offsets[i];
            if (mid_k <= k) [[unlikely]]
                mid_k = mid_line_until(k, mid_k, newlines);
            if (ending == PartLineEnding::None) [[unlikely]] {
                bool cr = k > 0 ? buf[k - 1] == '\r' : cr_ends_last_block;
                ending = cr ? PartLineEnding::CrLf : PartLineEnding::Lf;
            }
            ++newlines;
            ++since_checkpoint;
            longest = std::max(longest, base + k - line_start);
            line_start = base + k + 1;
            if (since_checkpoint > 63 || line_start - checkpoint_byte > 65535) [[unlikely]] {
                part.chars += count_stretch(block.substr(counted, k + 1 - counted), valid);
                counted = k + 1;
                part.checkpoints.push_back({newlines, line_start, part.chars});
                since_checkpoint = 0;
                checkpoint_byte = line_start;
                mid_k = k + 1 + CHECKPOINT_GAP;
            }
        }
        part.newlines = newlines;
        part.longest_line = longest;
        part.line_ending = ending;
        // A checkpoint at the block's very end would sit where the next block
        // starts: left to that block, which may find an LF first.
        if (got > 0) mid_k = mid_line_until(got - 1, mid_k, part.newlines);
        part.chars += count_stretch(block.substr(counted), valid);
        next_mid = b + mid_k;
        cr_ends_last_block = buf[got - 1] == '\r';
        b += got;
    }
    part.longest_line = std::max(part.longest_line, b - line_start);
    part.end = b;
    return part;
}

void append_part_checkpoints(std::vector<LineCheckpoint>& index, std::vector<LineCheckpoint>& mid_line,
                             const LineIndexPart& part, uint64_t lines_before, uint64_t chars_before) {
    for (const LineCheckpoint& c : part.checkpoints)
        index.push_back({c.lines_before + lines_before, c.byte_offset, c.char_offset + chars_before});
    for (const LineCheckpoint& c : part.mid_line_checkpoints)
        mid_line.push_back({c.lines_before + lines_before, c.byte_offset, c.char_offset + chars_before});
}

JoinedLineIndex join_line_index_parts(std::span<const LineIndexPart> parts) {
    JoinedLineIndex joined;
    size_t total = 0;
    for (const LineIndexPart& part : parts)
        total += part.checkpoints.size();
    joined.checkpoints.reserve(total);
    bool ending_found = false;
    for (const LineIndexPart& part : parts) {
        append_part_checkpoints(joined.checkpoints, joined.mid_line_checkpoints, part, joined.line_breaks,
                                joined.chars);
        joined.line_breaks += part.newlines;
        joined.chars += part.chars;
        joined.valid_utf8 = joined.valid_utf8 && part.valid;
        joined.longest_line = std::max(joined.longest_line, part.longest_line);
        if (!ending_found && part.line_ending != PartLineEnding::None) {
            joined.line_ending =
                part.line_ending == PartLineEnding::CrLf ? LargeLineEnding::CrLf : LargeLineEnding::Lf;
            ending_found = true;
        }
        joined.len = part.end;
    }
    if (joined.checkpoints.empty()) joined.checkpoints.push_back({0, 0, 0});
    return joined;
}

size_t line_index_part_count(uint64_t size, size_t threads) {
    if (size < INDEX_PART_SIZE) return 1;
    return size_t(
        std::min<uint64_t>({std::max<uint64_t>(threads, 1), size / INDEX_PART_SIZE, INDEX_MAX_PARTS}));
}

namespace {

// The shared pool stops at 8 threads; a build of the index may use every
// core the process has (the caller and one helper a core less one), so it
// keeps threads of its own, which end when idle like the shared pool's.
BackgroundPool& line_index_pool() {
    static BackgroundPool* pool = new BackgroundPool(BackgroundPoolOptions{
        .thread_name = "zand-line-index",
        .max_threads = std::max<size_t>(available_parallelism().value_or(1), 2) - 1,
        .start_thread = {},
    });
    return *pool;
}

} // namespace

void run_line_index_job(LineIndexJob& job) {
    job.results.run([&](size_t i) -> ErrorOr<LineIndexPart> {
        return scan_original_part(job.fd.get(), job.text_start, job.boundaries[i], job.boundaries[i + 1]);
    });
}

ErrorOr<std::vector<LineIndexPart>> scan_line_index_parts(UniqueFd fd, uint64_t text_start,
                                                          std::vector<uint64_t> boundaries) {
    ZAND_INVARIANT(!boundaries.empty(), "line index parts without boundaries");
    size_t parts = boundaries.size() - 1;
    std::vector<LineIndexPart> scanned;
    scanned.reserve(parts);
    if (parts <= 1) {
        if (parts == 1)
            scanned.push_back(TRY(scan_original_part(fd.get(), text_start, boundaries[0], boundaries[1])));
        return scanned;
    }
    auto job = std::make_shared<LineIndexJob>(std::move(fd), std::move(boundaries), text_start);
    auto body = std::make_shared<const std::function<void()>>([job] { run_line_index_job(*job); });
    auto latch = start_helper_threads(parts - 1, std::move(body), line_index_pool());
    run_line_index_job(*job);
    wait_helper_threads(std::move(latch));
    for (ErrorOr<LineIndexPart>& part : job->results.take_all()) {
        if (!part) return std::unexpected(std::move(part).error());
        scanned.push_back(std::move(*part));
    }
    return scanned;
}

ErrorOr<std::unique_ptr<LargeText>> build_original_line_index(UniqueFd fd, std::string path) {
    struct stat st = TRY(file_status(fd.get()));
    size_t parts = line_index_part_count(uint64_t(st.st_size), available_parallelism().value_or(1));

    OriginalFile file;
    file.path = std::move(path);
    file.size = uint64_t(st.st_size);
    file.modified = FileTime::modified_of(st);

    char mark[3];
    size_t got = TRY(platform::pread_exact(fd.get(), 0, mark, file.path));
    if (got == 3 && std::memcmp(mark, "\xEF\xBB\xBF", 3) == 0) {
        file.text_start = 3;
        file.has_bom = true;
    }
    uint64_t len = file.size > file.text_start ? file.size - file.text_start : 0;
    std::vector<uint64_t> bounds = TRY(line_index_cut_points(fd.get(), file.text_start, len, parts));
    UniqueFd scan_fd = TRY(fd.duplicate());
    std::vector<LineIndexPart> scanned =
        TRY(scan_line_index_parts(std::move(scan_fd), file.text_start, std::move(bounds)));

    JoinedLineIndex joined = join_line_index_parts(scanned);
    scanned.clear();
    file.len = joined.len;
    file.chars = joined.chars;
    file.line_breaks = joined.line_breaks;
    file.longest_line = joined.longest_line;
    file.valid_utf8 = joined.valid_utf8;
    file.line_ending = joined.line_ending;
    file.checkpoints = std::move(joined.checkpoints);
    file.mid_line_checkpoints = std::move(joined.mid_line_checkpoints);

    if (auto tail = read_text_tail(fd.get(), file.text_start, file.len)) file.tail = std::move(*tail);
    file.fd = std::move(fd);
    return std::make_unique<LargeText>(std::move(file));
}

} // namespace zand::editor
