// Reading a large text: lines through the one-line cache, ranges, and the
// bytes of pieces.
#include "zand-editor/large_piece_tree.h"
#include "zand-editor/large_text.h"
#include "zand-platform/utf8.h"

#include <algorithm>

namespace zand::editor {

using namespace zand::platform;

namespace {

// Ends the bytes one piece added to `out` (from `from` on) before the next
// piece's bytes follow. Pieces count their chars alone, so a cut sequence at a
// piece's end is one char of its own, whatever follows: it becomes U+FFFD
// here, which keeps an edit between invalid bytes of the file from joining
// them into a char that neither piece counted. Valid text never has one.
void end_piece_bytes(std::string& out, size_t from) {
    size_t keep = utf8_complete_len(std::string_view(out).substr(from));
    if (from + keep == out.size()) return;
    out.resize(from + keep);
    utf8_append(out, REPLACEMENT_CHAR);
}

} // namespace

namespace large_detail {

ErrorOr<std::string> pieces_text(const LargeStore& store, std::span<const LargePiece> pieces) {
    uint64_t total = 0;
    for (const LargePiece& p : pieces)
        total += p.len;
    std::string out;
    out.reserve(size_t(total));
    for (const LargePiece& piece : pieces) {
        size_t from = out.size();
        if (piece.kind == PieceKind::Add) {
            out.append(std::string_view(store.add).substr(size_t(piece.start), size_t(piece.len)));
        } else {
            out.resize(from + size_t(piece.len));
            TRY(store.file.read_text(piece.start, out.data() + from, size_t(piece.len)));
        }
        end_piece_bytes(out, from);
    }
    if (utf8_is_valid(out)) return out;
    return utf8_lossy(out);
}

} // namespace large_detail

size_t cut_at_char_boundary(std::string_view bytes, size_t limit) {
    // Bytes that reach the limit may go on past it: hold back a char that the
    // bytes after the limit could complete.
    return utf8_complete_len(bytes.substr(0, std::min(bytes.size(), limit)));
}

ErrorOr<std::pair<std::string, bool>> LargeText::fetch_line(uint64_t line, uint64_t limit) const {
    using Result = std::pair<std::string, bool>;
    LargeLinePosition pos = TRY(line_to_char(line));
    std::string out;
    size_t block = 4096;
    size_t piece_from = 0; // where the current piece's bytes begin in `out`
    std::optional<Error> error;
    std::optional<bool> ended; // set once the walk is over
    size_t index = pos.piece;
    m_pieces->for_each_from(pos.piece, [&](const LargePiece& piece) {
        uint64_t from = index == pos.piece ? pos.byte : 0;
        if (index++ != pos.piece) {
            end_piece_bytes(out, piece_from);
            if (out.size() >= limit) {
                ended = false;
                return false;
            }
            piece_from = out.size();
        }
        size_t room = size_t(std::min<uint64_t>(limit - out.size(), SIZE_MAX));
        if (piece.kind == PieceKind::Add) {
            std::string_view bytes =
                std::string_view(m_store->add).substr(size_t(piece.start + from), size_t(piece.len - from));
            size_t lf = bytes.find('\n');
            if (lf != std::string_view::npos) {
                out.append(bytes.substr(0, std::min(lf, room)));
                ended = true;
                return false;
            }
            out.append(bytes.substr(0, std::min(bytes.size(), room)));
            if (out.size() >= limit) {
                ended = false;
                return false;
            }
            return true;
        }
        uint64_t offset = piece.start + from;
        uint64_t piece_end = piece.start + piece.len;
        while (offset < piece_end) {
            size_t n = size_t(std::min<uint64_t>(block, piece_end - offset));
            size_t old = out.size();
            // Read straight into the output; keep only what the line owns.
            out.resize(old + n);
            auto got = m_store->file.read_at(offset, out.data() + old, n);
            if (!got) {
                error = std::move(got).error();
                return false;
            }
            if (got->empty()) {
                out.resize(old);
                break;
            }
            room = size_t(std::min<uint64_t>(limit - old, SIZE_MAX));
            size_t lf = got->find('\n');
            if (lf != std::string_view::npos) {
                out.resize(old + std::min(lf, room));
                ended = true;
                return false;
            }
            out.resize(old + std::min(got->size(), room));
            if (out.size() >= limit) {
                ended = false;
                return false;
            }
            offset += got->size();
            block = std::min<size_t>(block * 2, 131072);
        }
        return true;
    });
    if (error) return std::unexpected(std::move(*error));
    return Result{std::move(out), ended.value_or(false)};
}

template <class R> ErrorOr<R> LargeText::cached_line(uint64_t line, R (*take)(const CachedLine&)) const {
    std::lock_guard lock(m_cache_lock);
    if (m_line_cache && m_line_cache->line == line) return take(*m_line_cache);
    uint64_t limit = line_byte_limit();
    auto [bytes, ended] = TRY(fetch_line(line, limit));
    std::string scratch;
    std::string_view segment = large_line_segment_text(bytes, ended, limit, scratch);
    // The segment is a prefix of the bytes or their lossy copy: valid either way.
    std::string text;
    if (segment.data() == scratch.data()) {
        text = std::move(scratch);
    } else {
        bytes.resize(segment.size());
        text = std::move(bytes);
    }
    uint64_t chars = utf8_count_char_starts(text);
    m_line_cache = CachedLine{line, std::move(text), chars};
    return take(*m_line_cache);
}

ErrorOr<std::string> LargeText::read_line(uint64_t line) const {
    return cached_line<std::string>(line, [](const CachedLine& c) { return c.text; });
}

ErrorOr<uint64_t> LargeText::line_len_chars(uint64_t line) const {
    return cached_line<uint64_t>(line, [](const CachedLine& c) { return c.chars; });
}

std::string_view large_line_segment_text(std::string_view bytes, bool ends_line, uint64_t limit,
                                         std::string& scratch) {
    if (bytes.size() < limit) {
        if (ends_line && !bytes.empty() && bytes.back() == '\r') bytes.remove_suffix(1);
    } else {
        bytes = limit == 0 ? std::string_view{} : bytes.substr(0, cut_at_char_boundary(bytes, size_t(limit)));
    }
    if (utf8_is_valid(bytes)) return bytes;
    scratch.clear();
    utf8_lossy_append(scratch, bytes);
    return scratch;
}

ErrorOr<std::string> LargeText::range_to_string(uint64_t s, uint64_t e) const {
    std::vector<LargePiece> pieces = TRY(range_pieces(s, e));
    return large_detail::pieces_text(*m_store, pieces);
}

ErrorOr<uint64_t> LargeText::range_byte_len(uint64_t s, uint64_t e) const {
    if (s >= e) return uint64_t(0);
    large_detail::Cut first = TRY(locate(s));
    large_detail::Cut last = TRY(locate(e));
    return (last.before.bytes + last.b) - (first.before.bytes + first.b);
}

} // namespace zand::editor
