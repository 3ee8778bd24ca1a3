// The occurrence search of "select all occurrences": a literal byte search
// over the rope's chunks with a carry-over between them.
#include "zand-app/editor/occurrences.h"
#include "zand-core/text_tests.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

namespace zand::app {

namespace {

// Bytes gathered from the rope before each scan.
constexpr size_t SCAN_BLOCK = 65536;

bool is_word_char(char32_t c) {
    return core::word_char_class(c) == core::WordCharClass::Word;
}

} // namespace

std::vector<std::pair<uint64_t, uint64_t>>
find_occurrences(const platform::Rope& rope, std::string_view needle, bool whole_word, size_t limit) {
    std::vector<std::pair<uint64_t, uint64_t>> found;
    if (needle.empty() || limit == 0) return found;
    const uint64_t needle_chars = platform::utf8_count_char_starts(needle);
    const size_t total = rope.len_bytes();
    // A buffer of whole chunks, keeping the bytes that a match may still
    // start in and four more before them, so that matches across chunk
    // edges are found and the char before a match is at hand.
    std::string buffer;
    buffer.reserve(SCAN_BLOCK + needle.size() + 8);
    size_t buffer_start = 0; // text offset of buffer[0]
    size_t search_from = 0;  // in the buffer
    size_t counted_byte = 0; // text offset up to which chars are counted
    uint64_t counted_chars = 0;
    auto chunks = rope.chunks();
    // Made once: a search restarts after every rejected candidate.
    const std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end());
    bool at_end = false;

    auto count_to = [&](size_t byte) {
        counted_chars += platform::utf8_count_char_starts(
            std::string_view(buffer).substr(counted_byte - buffer_start, byte - counted_byte));
        counted_byte = byte;
    };
    auto word_before = [&](size_t at) {
        if (buffer_start + at == 0) return false;
        unsigned char b = uint8_t(buffer[at - 1]);
        if (b < 0x80) return is_word_char(b);
        auto* begin = reinterpret_cast<const unsigned char*>(buffer.data());
        size_t len = platform::utf8_prev_len(begin, begin + at);
        return is_word_char(platform::utf8_decode(buffer, at - len).cp);
    };
    auto word_after = [&](size_t end) {
        if (buffer_start + end >= total) return false;
        // A char that the buffer does not hold whole yet is read from the
        // rope.
        if (end >= buffer.size() || (!at_end && buffer.size() - end < 4 && uint8_t(buffer[end]) >= 0x80))
            return is_word_char(rope.char_at(rope.byte_to_char(buffer_start + end)));
        unsigned char b = uint8_t(buffer[end]);
        if (b < 0x80) return is_word_char(b);
        return is_word_char(platform::utf8_decode(buffer, end).cp);
    };

    while (true) {
        while (!at_end && buffer.size() < SCAN_BLOCK) {
            std::optional<std::string_view> chunk = chunks.next();
            if (!chunk)
                at_end = true;
            else
                buffer.append(*chunk);
        }
        while (search_from + needle.size() <= buffer.size()) {
            auto hit = std::search(buffer.cbegin() + ptrdiff_t(search_from), buffer.cend(), searcher);
            if (hit == buffer.cend()) break;
            size_t at = size_t(hit - buffer.cbegin());
            if (whole_word && (word_before(at) || word_after(at + needle.size()))) {
                search_from = at + 1;
                continue;
            }
            count_to(buffer_start + at);
            found.push_back({counted_chars, counted_chars + needle_chars});
            if (found.size() >= limit) return found;
            search_from = at + needle.size();
        }
        if (at_end) break;
        // Keep what a match may still start in, and four bytes before it.
        size_t keep_from = std::max(search_from, buffer.size() - std::min(buffer.size(), needle.size() - 1));
        size_t drop = keep_from >= 4 ? keep_from - 4 : 0;
        if (counted_byte < buffer_start + drop) count_to(buffer_start + drop);
        buffer.erase(0, drop);
        buffer_start += drop;
        search_from = keep_from - drop;
    }
    return found;
}

} // namespace zand::app
