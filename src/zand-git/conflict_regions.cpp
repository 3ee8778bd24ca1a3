#include "zand-git/conflict_regions.h"

#include "zand-config/white_space.h"
#include "zand-platform/unique_fd.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace zand::git {

std::optional<MarkerLine> conflict_marker_line(std::string_view line) {
    if (line.size() < CONFLICT_MARKER_LEN) return std::nullopt;
    for (size_t k = 0; k < CONFLICT_MARKERS.size(); ++k) {
        if (!line.starts_with(CONFLICT_MARKERS[k])) continue;
        auto kind = static_cast<ConflictMarker>(k);
        std::string_view rest = line.substr(CONFLICT_MARKER_LEN);
        if (rest.empty()) return MarkerLine{kind, rest};
        if (kind == ConflictMarker::Separator || rest.front() != ' ') return std::nullopt;
        return MarkerLine{kind, rest.substr(1)};
    }
    return std::nullopt;
}

std::string conflict_label(std::string_view rest) {
    size_t end = platform::utf8_char_to_byte(rest, CONFLICT_LABEL_MAX_CHARS);
    return std::string(config::trim_white_space(rest.substr(0, end)));
}

namespace {

// The walk over marker lines in order: regions restart at every start
// marker, never nest, and complete at an end marker after a separator.
class ConflictWalk {
  public:
    // A region this line completes, with its lines and labels.
    std::optional<ConflictRegion> feed(ConflictMarker kind, uint64_t line, std::string_view rest, bool labels) {
        switch (kind) {
        case ConflictMarker::Start:
            m_open = Open{line, std::nullopt, std::nullopt, labels ? conflict_label(rest) : std::string()};
            return std::nullopt;
        case ConflictMarker::Base:
            if (m_open && !m_open->separator && !m_open->base) m_open->base = line;
            return std::nullopt;
        case ConflictMarker::Separator:
            if (m_open && !m_open->separator) m_open->separator = line;
            return std::nullopt;
        case ConflictMarker::End: {
            if (!m_open) return std::nullopt;
            std::optional<Open> open = std::move(m_open);
            m_open.reset();
            if (!open->separator) return std::nullopt;
            ConflictRegion region;
            region.start_line = open->start;
            region.base_line = open->base;
            region.separator_line = *open->separator;
            region.end_line = line;
            region.current_label = std::move(open->label);
            if (labels) region.incoming_label = conflict_label(rest);
            return region;
        }
        }
        return std::nullopt;
    }

  private:
    struct Open {
        uint64_t start;
        std::optional<uint64_t> base;
        std::optional<uint64_t> separator;
        std::string label;
    };
    std::optional<Open> m_open;
};

constexpr std::string_view START_MARKER = CONFLICT_MARKERS[0];

// Calls on_hit(byte) for each non-overlapping occurrence of a marker in the
// rope from byte `from`, chunk by chunk; the last bytes of each chunk are
// carried over so that an occurrence across two chunks is found. Stops when
// on_hit returns false.
template <class F> void find_marker(const platform::Rope& text, std::string_view marker, size_t from, F&& on_hit) {
    char carry[CONFLICT_MARKER_LEN * 2];
    size_t carried = 0;
    size_t next_allowed = from;
    platform::RopeChunks chunks = text.chunks_at_byte(from);
    size_t chunk_start = from;
    while (auto chunk = chunks.next()) {
        std::string_view c = *chunk;
        // Occurrences that start in the carried bytes and end in this chunk.
        if (carried > 0) {
            size_t take = std::min(c.size(), CONFLICT_MARKER_LEN - 1);
            std::memcpy(carry + carried, c.data(), take);
            std::string_view joined(carry, carried + take);
            for (size_t at = joined.find(marker); at != std::string_view::npos && at < carried;
                 at = joined.find(marker, at + 1)) {
                size_t byte = chunk_start - carried + at;
                if (byte < next_allowed) continue;
                next_allowed = byte + CONFLICT_MARKER_LEN;
                if (!on_hit(byte)) return;
            }
        }
        for (size_t at = c.find(marker); at != std::string_view::npos; at = c.find(marker, at + 1)) {
            size_t byte = chunk_start + at;
            if (byte < next_allowed) continue;
            next_allowed = byte + CONFLICT_MARKER_LEN;
            if (!on_hit(byte)) return;
        }
        // Keep the last bytes (up to six), joining those of short chunks.
        std::string_view tail = c.substr(c.size() - std::min(c.size(), CONFLICT_MARKER_LEN - 1));
        size_t keep = std::min(carried, CONFLICT_MARKER_LEN - 1 - tail.size());
        std::memmove(carry, carry + carried - keep, keep);
        std::memcpy(carry + keep, tail.data(), tail.size());
        carried = keep + tail.size();
        chunk_start += c.size();
    }
}

// Up to `max_chars` chars of a line, without its break.
std::string line_head(const platform::Rope& text, size_t line, size_t max_chars) {
    size_t length = std::min(text.line_len_chars(line), max_chars);
    std::string out;
    platform::RopeChars chars = text.chars_at(text.line_to_char(line));
    for (size_t i = 0; i < length; ++i) {
        auto c = chars.next();
        if (!c) break;
        platform::utf8_append(out, *c);
    }
    return out;
}

} // namespace

std::vector<ConflictRegion> parse_conflict_regions(const platform::Rope& text) {
    std::vector<ConflictRegion> regions;
    std::optional<size_t> first;
    find_marker(text, START_MARKER, 0, [&](size_t byte) {
        first = byte;
        return false;
    });
    if (!first) return regions;
    size_t first_line = text.byte_to_line(*first);

    std::vector<size_t> candidates;
    for (std::string_view marker : CONFLICT_MARKERS) {
        find_marker(text, marker, *first, [&](size_t byte) {
            size_t line = text.byte_to_line(byte);
            if (text.line_to_byte(line) == byte) candidates.push_back(line);
            return true;
        });
    }
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

    ConflictWalk walk;
    for (size_t line : candidates) {
        if (line < first_line) continue;
        std::string head = line_head(text, line, CONFLICT_MARKER_LEN + 1 + CONFLICT_LABEL_MAX_CHARS);
        // A line longer than its head has a rest, which the head shows.
        auto marker = conflict_marker_line(head);
        if (!marker) continue;
        auto region = walk.feed(marker->kind, line, marker->rest, true);
        if (!region) continue;
        auto line_char = [&](uint64_t l) { return uint64_t(text.line_to_char(l)); };
        region->whole = {line_char(region->start_line), line_char(region->end_line + 1)};
        uint64_t current_end = region->base_line.value_or(region->separator_line);
        region->current = {line_char(region->start_line + 1), line_char(current_end)};
        if (region->base_line)
            region->base = CharRange{line_char(*region->base_line + 1), line_char(region->separator_line)};
        region->incoming = {line_char(region->separator_line + 1), line_char(region->end_line)};
        regions.push_back(std::move(*region));
    }
    return regions;
}

namespace {

// Reads into `buffer`, repeating interrupted reads: bytes read, 0 at the
// end, -1 on an error.
ssize_t read_block(int fd, char* buffer, size_t size) {
    for (;;) {
        ssize_t n = ::read(fd, buffer, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

// Whether the file holds "<<<<<<<": blocks searched with the last six bytes
// of each carried to the front of the next.
bool holds_start_marker(int fd, char* buffer) {
    size_t kept = 0;
    for (;;) {
        ssize_t n = read_block(fd, buffer + kept, CONFLICT_READ_BLOCK - kept);
        if (n <= 0) return false;
        size_t filled = kept + static_cast<size_t>(n);
        if (::memmem(buffer, filled, START_MARKER.data(), START_MARKER.size())) return true;
        kept = std::min(filled, CONFLICT_MARKER_LEN - 1);
        std::memmove(buffer, buffer + filled - kept, kept);
    }
}

// The marker walk over the file's lines as they are read: of each line only
// its first eight bytes and its length matter for the answer (labels are
// not kept), so no line is ever held whole.
bool holds_complete_region(int fd, char* buffer) {
    ConflictWalk walk;
    char head[CONFLICT_MARKER_LEN + 1];
    size_t head_len = 0;
    bool after_cr = false;
    uint64_t line = 0;
    auto end_line = [&]() {
        bool done = false;
        if (head_len >= CONFLICT_MARKER_LEN) {
            // A longer line has a rest; its first byte is in the head.
            auto marker = conflict_marker_line(std::string_view(head, head_len));
            if (marker) done = walk.feed(marker->kind, line, {}, false).has_value();
        }
        head_len = 0;
        ++line;
        return done;
    };
    for (;;) {
        ssize_t n = read_block(fd, buffer, CONFLICT_READ_BLOCK);
        if (n < 0) return false;
        if (n == 0) return head_len > 0 && end_line();
        for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
            char c = buffer[i];
            if (c == '\n' && after_cr) {
                after_cr = false;
                continue;
            }
            after_cr = c == '\r';
            if (c == '\n' || c == '\r') {
                if (end_line()) return true;
                continue;
            }
            if (head_len < sizeof head) head[head_len++] = c;
        }
    }
}

} // namespace

bool read_conflict_regions(const std::string& path) {
    auto fd = platform::UniqueFd::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    struct stat st;
    if (!fd || ::fstat(fd->get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::unique_ptr<char[]> buffer(new char[CONFLICT_READ_BLOCK]);
    if (!holds_start_marker(fd->get(), buffer.get())) return false;
    if (::lseek(fd->get(), 0, SEEK_SET) != 0) return false;
    return holds_complete_region(fd->get(), buffer.get());
}

} // namespace zand::git
