#include "zand-editor/original_file.h"

#include "zand-platform/invariant.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace zand::editor {

using namespace zand::platform;

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

FileDescriptor::~FileDescriptor()
{
    if (m_fd >= 0) ::close(m_fd);
}

ErrorOr<FileDescriptor> FileDescriptor::duplicate() const
{
    int fd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) return std::unexpected(Error::from_last_errno());
    return FileDescriptor(fd);
}

ErrorOr<size_t> pread_full(int fd, uint64_t offset, char* buf, size_t n)
{
    size_t done = 0;
    while (done < n) {
        ssize_t got = ::pread(fd, buf + done, n - done, off_t(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(Error::from_last_errno());
        }
        if (got == 0) break;
        done += size_t(got);
    }
    return done;
}

namespace {

// A shift-based DFA: each state is a shift amount, and table[byte] holds the
// next state of every state in 6-bit fields, so a step is one load and one
// shift. ERROR sits at shift 0 and maps to itself.
enum Utf8State : uint64_t {
    ERROR = 0,
    ACCEPT = 6,
    CONT1 = 12, // one continuation byte to come
    CONT2 = 18,
    CONT3 = 24,
    AFTER_E0 = 30, // A0-BF next (no overlongs)
    AFTER_ED = 36, // 80-9F next (no surrogates)
    AFTER_F0 = 42, // 90-BF next (no overlongs)
    AFTER_F4 = 48, // 80-8F next (nothing past U+10FFFF)
};

struct Utf8Table {
    uint64_t next[256] = {};
    constexpr void set(unsigned lo, unsigned hi, Utf8State from, Utf8State to)
    {
        for (unsigned b = lo; b <= hi; ++b) next[b] |= uint64_t(to) << from;
    }
};

constexpr Utf8Table make_utf8_table()
{
    Utf8Table t;
    t.set(0x00, 0x7F, ACCEPT, ACCEPT);
    t.set(0xC2, 0xDF, ACCEPT, CONT1);
    t.set(0xE0, 0xE0, ACCEPT, AFTER_E0);
    t.set(0xE1, 0xEC, ACCEPT, CONT2);
    t.set(0xED, 0xED, ACCEPT, AFTER_ED);
    t.set(0xEE, 0xEF, ACCEPT, CONT2);
    t.set(0xF0, 0xF0, ACCEPT, AFTER_F0);
    t.set(0xF1, 0xF3, ACCEPT, CONT3);
    t.set(0xF4, 0xF4, ACCEPT, AFTER_F4);
    t.set(0x80, 0xBF, CONT1, ACCEPT);
    t.set(0x80, 0xBF, CONT2, CONT1);
    t.set(0x80, 0xBF, CONT3, CONT2);
    t.set(0xA0, 0xBF, AFTER_E0, CONT1);
    t.set(0x80, 0x9F, AFTER_ED, CONT1);
    t.set(0x90, 0xBF, AFTER_F0, CONT2);
    t.set(0x80, 0x8F, AFTER_F4, CONT2);
    return t;
}

constexpr Utf8Table UTF8_TABLE = make_utf8_table();

constexpr uint64_t HIGH_BITS = 0x8080808080808080ull;

} // namespace

bool utf8_block_valid(std::string_view bytes)
{
    auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size();
    // All ASCII: one OR over the words decides.
    uint64_t any_high = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        any_high |= w;
    }
    for (; i < n; ++i) any_high |= p[i];
    if ((any_high & HIGH_BITS) == 0) return true;

    // Otherwise four DFAs run side by side over four quarters, each starting
    // at a char start, so the steps of one do not wait for another.
    constexpr size_t K = 4;
    size_t bounds[K + 1];
    bounds[0] = 0;
    bounds[K] = n;
    for (size_t k = 1; k < K; ++k) {
        size_t b = std::max(k * n / K, bounds[k - 1]);
        size_t limit = std::min(n, b + 4);
        while (b < limit && (p[b] & 0xC0) == 0x80) ++b;
        if (b < n && (p[b] & 0xC0) == 0x80) return false; // four continuation bytes in a row
        bounds[k] = b;
    }
    uint64_t state[K];
    size_t shortest = n;
    for (size_t k = 0; k < K; ++k) {
        state[k] = ACCEPT;
        shortest = std::min(shortest, bounds[k + 1] - bounds[k]);
    }
    for (size_t j = 0; j < shortest; ++j)
        for (size_t k = 0; k < K; ++k) state[k] = UTF8_TABLE.next[p[bounds[k] + j]] >> (state[k] & 63);
    for (size_t k = 0; k < K; ++k) {
        for (size_t j = bounds[k] + shortest; j < bounds[k + 1]; ++j)
            state[k] = UTF8_TABLE.next[p[j]] >> (state[k] & 63);
        if ((state[k] & 63) != ACCEPT) return false;
    }
    return true;
}

uint64_t count_char_starts(std::string_view bytes)
{
    auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size(), i = 0;
    uint64_t continuation = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        // Bit 7 set and bit 6 clear (10xxxxxx) gives a 1 in that byte; the
        // multiplication sums the eight bytes into the top one.
        uint64_t ones = (w & ~(w << 1) & HIGH_BITS) >> 7;
        continuation += (ones * 0x0101010101010101ull) >> 56;
    }
    for (; i < n; ++i) continuation += (p[i] & 0xC0) == 0x80;
    return n - continuation;
}

uint64_t count_chars_lossy(std::string_view bytes)
{
    // Valid text: every byte but a continuation byte starts a char; the
    // decoder only runs for text that is not valid.
    if (utf8_block_valid(bytes)) return count_char_starts(bytes);
    return utf8_char_count(bytes);
}

uint64_t count_line_feeds(std::string_view bytes)
{
    uint64_t count = 0;
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while ((p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)))) != nullptr) {
        ++count;
        ++p;
    }
    return count;
}

bool looks_binary(std::string_view first_bytes)
{
    if (first_bytes.size() >= 2) {
        auto b0 = static_cast<unsigned char>(first_bytes[0]);
        auto b1 = static_cast<unsigned char>(first_bytes[1]);
        if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)) return false;
    }
    return first_bytes.substr(0, 8192).find('\0') != std::string_view::npos;
}

std::string_view OriginalFile::read_at(uint64_t offset, char* buf, size_t n) const
{
    ZAND_INVARIANT(n > 0, "read_at with no room");
    uint64_t remaining = offset < len ? len - offset : 0;
    size_t want = size_t(std::min<uint64_t>(n, remaining));
    size_t got = 0;
    if (want > 0) {
        auto read = pread_full(fd.get(), text_start + offset, buf, want);
        got = read ? *read : 0;
    }
    if (got < n) return {buf, got};
    // A full block: more may follow, so hold back a char that the next bytes
    // could complete (the same cut as every block reader, so char counts of
    // consecutive blocks add up to the count of the whole text).
    size_t keep = utf8_complete_len({buf, n});
    return {buf, keep == 0 ? 1 : keep};
}

const LineCheckpoint& OriginalFile::checkpoint_by_char(uint64_t char_offset) const
{
    auto it = std::upper_bound(checkpoints.begin(), checkpoints.end(), char_offset,
                               [](uint64_t key, const LineCheckpoint& c) { return key < c.char_offset; });
    ZAND_INVARIANT(it != checkpoints.begin(), "line index without its first checkpoint");
    return *(it - 1);
}

const LineCheckpoint& OriginalFile::checkpoint_by_line(uint64_t lines) const
{
    auto it = std::upper_bound(checkpoints.begin(), checkpoints.end(), lines,
                               [](uint64_t key, const LineCheckpoint& c) { return key < c.lines_before; });
    ZAND_INVARIANT(it != checkpoints.begin(), "line index without its first checkpoint");
    return *(it - 1);
}

std::pair<uint64_t, uint64_t> OriginalFile::walk_to_char(uint64_t t) const
{
    const LineCheckpoint& from = checkpoint_by_char(t);
    uint64_t lines = from.lines_before, b = from.byte_offset, c = from.char_offset;
    char buf[WALK_BLOCK];
    while (c < t) {
        std::string_view block = read_at(b, buf, sizeof buf);
        if (block.empty()) break;
        uint64_t g = count_chars_lossy(block);
        if (g <= t - c) {
            lines += count_line_feeds(block);
            c += g;
            b += block.size();
            continue;
        }
        size_t prefix = utf8_char_to_byte(block, size_t(t - c));
        lines += count_line_feeds(block.substr(0, prefix));
        b += prefix;
        c = t;
    }
    return {b, lines};
}

std::pair<uint64_t, uint64_t> OriginalFile::line_start(uint64_t target) const
{
    target = std::min(target, line_breaks);
    const LineCheckpoint& from = checkpoint_by_line(target);
    uint64_t f = from.lines_before, b = from.byte_offset, c = from.char_offset;
    char buf[WALK_BLOCK];
    while (f < target) {
        std::string_view block = read_at(b, buf, sizeof buf);
        if (block.empty()) break;
        const char* p = block.data();
        const char* end = p + block.size();
        while (f < target && (p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)))) != nullptr) {
            ++f;
            ++p;
        }
        if (f == target) {
            size_t q = size_t(p - block.data());
            return {b + q, c + count_chars_lossy(block.substr(0, q))};
        }
        c += count_chars_lossy(block);
        b += block.size();
    }
    return {b, c};
}

} // namespace zand::editor
