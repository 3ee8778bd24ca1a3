/*
 * Turns a char number or a line number into a byte offset in a file whose text stays on disk. A
 * lookup takes the nearest stored checkpoint at or before the target by binary search, then walks
 * forward in blocks of WALK_BLOCK bytes, counting chars and line feeds until it arrives. Both
 * walks get their blocks from read_at, which goes through read_text, where text_start is added and
 * a shortened file becomes an error. The searches need checkpoints sorted by the searched field,
 * with a line start at zero first.
 */
#include "zand-editor/files/original_file.h"

#include "zand-platform/byte_count.h"
#include "zand-platform/fd_io.h"
#include "zand-platform/invariant.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace zand::editor {

using namespace zand::platform;

FileTime FileTime::modified_of(const struct stat& st) {
    return {int64_t(st.st_mtim.tv_sec), uint32_t(st.st_mtim.tv_nsec)};
}

std::optional<FileTime> FileTime::valid_modified_of(const struct stat& st) {
    // The range is tested before modified_of narrows the value to 32 unsigned bits, where -1 would
    // turn into 4294967295.
    if (st.st_mtim.tv_nsec < 0 || st.st_mtim.tv_nsec >= 1000000000) return std::nullopt;
    return modified_of(st);
}

std::optional<std::vector<unsigned char>> read_text_tail(int fd, uint64_t text_start, uint64_t len) {
    size_t n = size_t(std::min<uint64_t>(len, TAIL_BYTES));
    std::vector<unsigned char> tail(n);
    // A text of 10000 bytes gives n = 4096 and a read from text offset 5904. The path stays empty
    // because the error is dropped.
    auto got = pread_exact(fd, text_start + len - n, {reinterpret_cast<char*>(tail.data()), n}, {});
    if (!got || *got != n) return std::nullopt;
    return tail;
}

uint64_t count_chars_lossy(std::string_view bytes) {
    // Valid text: every byte but a continuation byte starts a char; the
    // decoder only runs for text that is not valid.
    if (platform::utf8_is_valid(bytes)) return platform::utf8_count_char_starts(bytes);
    return platform::utf8_char_count(bytes);
}

uint64_t count_line_feeds(std::string_view bytes) {
    return platform::count_byte(bytes, '\n');
}

bool looks_binary(std::string_view first_bytes) {
    if (first_bytes.size() >= 2) {
        auto b0 = static_cast<unsigned char>(first_bytes[0]);
        auto b1 = static_cast<unsigned char>(first_bytes[1]);
        if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)) return false;
    }
    return first_bytes.substr(0, 8192).find('\0') != std::string_view::npos;
}

namespace {
thread_local uint64_t t_bytes_read = 0;
} // namespace

uint64_t original_file_bytes_read() {
    return t_bytes_read;
}

ErrorOr<void> OriginalFile::read_text(uint64_t offset, char* buf, size_t n) const {
    // Counted before the read, so a read that fails or comes up short still adds its full n.
    t_bytes_read += n;
    auto got = pread_exact(fd.get(), text_start + offset, {buf, n}, path);
    if (!got) return std::unexpected(std::move(got).error());
    if (*got < n)
        return std::unexpected(
            Error::from_string("the file is shorter than its text").with_context("pread", path));
    return {};
}

ErrorOr<std::string_view> OriginalFile::read_at(uint64_t offset, char* buf, size_t n) const {
    ZAND_INVARIANT(n > 0, "read_at with no room");
    uint64_t remaining = offset < len ? len - offset : 0;
    size_t want = size_t(std::min<uint64_t>(n, remaining));
    if (want > 0) TRY(read_text(offset, buf, want));
    // Fewer than n bytes means the text ends here, so a char cut short is returned as it is:
    // nothing follows to complete it.
    if (want < n) return std::string_view(buf, want);
    // A full block: more may follow, so hold back a char that the next bytes
    // could complete (the same cut as every block reader, so char counts of
    // consecutive blocks add up to the count of the whole text).
    size_t keep = utf8_complete_len({buf, n});
    // The walks take an empty block for the end of the text, so one byte is handed out even when
    // no whole char fits.
    return std::string_view(buf, keep == 0 ? 1 : keep);
}

namespace {

// The last checkpoint whose field is at most the key, or null.
template <uint64_t LineCheckpoint::*Field>
const LineCheckpoint* last_checkpoint_at(const std::vector<LineCheckpoint>& checkpoints, uint64_t key) {
    // With fields 0, 64, 128 and key 100 the search stops at 128 and the result is 64. Points
    // inside one long line share lines_before; the last of them is found.
    auto it = std::upper_bound(checkpoints.begin(), checkpoints.end(), key,
                               [](uint64_t k, const LineCheckpoint& c) { return k < c.*Field; });
    return it == checkpoints.begin() ? nullptr : &*(it - 1);
}

const LineCheckpoint& later(const LineCheckpoint* line_start, const LineCheckpoint* mid_line) {
    ZAND_INVARIANT(line_start != nullptr, "line index without its first checkpoint");
    return mid_line && mid_line->byte_offset > line_start->byte_offset ? *mid_line : *line_start;
}

} // namespace

const LineCheckpoint& OriginalFile::checkpoint_by_char(uint64_t char_offset) const {
    return later(last_checkpoint_at<&LineCheckpoint::char_offset>(checkpoints, char_offset),
                 last_checkpoint_at<&LineCheckpoint::char_offset>(mid_line_checkpoints, char_offset));
}

const LineCheckpoint& OriginalFile::checkpoint_by_line(uint64_t lines) const {
    const LineCheckpoint* start = last_checkpoint_at<&LineCheckpoint::lines_before>(checkpoints, lines);
    if (start && start->lines_before == lines) return *start;
    // A point inside an earlier line lies before the line's start.
    const LineCheckpoint* mid =
        lines == 0 ? nullptr
                   : last_checkpoint_at<&LineCheckpoint::lines_before>(mid_line_checkpoints, lines - 1);
    // For lines = 130 with a line start at 128 and a point inside a line at 129, the walk begins
    // at the latter and has one line feed to find.
    return later(start, mid);
}

ErrorOr<std::pair<uint64_t, uint64_t>> OriginalFile::walk_to_char(uint64_t t) const {
    const LineCheckpoint& from = checkpoint_by_char(t);
    uint64_t lines = from.lines_before, b = from.byte_offset, c = from.char_offset;
    char buf[WALK_BLOCK];
    while (c < t) {
        std::string_view block = TRY(read_at(b, buf, sizeof buf));
        if (block.empty()) break;
        bool valid = utf8_is_valid(block);
        uint64_t g = valid ? utf8_count_char_starts(block) : utf8_char_count(block);
        // With 6 chars to go, a block of 6 is taken whole and ends the loop, while a block of 20
        // is cut after its sixth char below.
        if (g <= t - c) {
            lines += count_line_feeds(block);
            c += g;
            b += block.size();
            continue;
        }
        size_t prefix =
            valid ? utf8_valid_char_to_byte(block, size_t(t - c)) : utf8_char_to_byte(block, size_t(t - c));
        lines += count_line_feeds(block.substr(0, prefix));
        b += prefix;
        c = t;
    }
    return std::pair{b, lines};
}

ErrorOr<std::pair<uint64_t, uint64_t>> OriginalFile::line_start(uint64_t target) const {
    target = std::min(target, line_breaks);
    const LineCheckpoint& from = checkpoint_by_line(target);
    uint64_t f = from.lines_before, b = from.byte_offset, c = from.char_offset;
    char buf[WALK_BLOCK];
    while (f < target) {
        std::string_view block = TRY(read_at(b, buf, sizeof buf));
        if (block.empty()) break;
        const char* p = block.data();
        const char* end = p + block.size();
        while (f < target &&
               (p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)))) != nullptr) {
            ++f;
            ++p;
        }
        // Here p is not null: f reaches target only right after a line feed was found, and p then
        // points just past it, at the line's first byte.
        if (f == target) {
            size_t q = size_t(p - block.data());
            return std::pair{b + q, c + count_chars_lossy(block.substr(0, q))};
        }
        c += count_chars_lossy(block);
        b += block.size();
    }
    return std::pair{b, c};
}

} // namespace zand::editor
