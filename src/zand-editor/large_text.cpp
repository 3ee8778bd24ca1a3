#include "zand-editor/large_text.h"

#include "zand-editor/line_index.h"
#include "zand-platform/invariant.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace zand::editor {

using namespace zand::platform;

namespace {

// The part of a piece after its first k chars (b bytes, l LFs).
LargePiece piece_after(const LargePiece& p, uint64_t b, uint64_t k, uint64_t l) {
    return {p.start + b,
            p.len - b,
            p.chars - k,
            p.line_breaks - l,
            p.file_char_start + k,
            p.file_breaks_before + l,
            p.kind};
}

LargePiece piece_before(const LargePiece& p, uint64_t b, uint64_t k, uint64_t l) {
    return {p.start, b, k, l, p.file_char_start, p.file_breaks_before, p.kind};
}

uint64_t floored_sub(uint64_t a, uint64_t b) {
    return a > b ? a - b : 0;
}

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

// Appends inserted text to the add buffer as valid UTF-8 (the lossy decoding
// when it is not), so a piece boundary can never join bytes into a char that
// neither piece counted; returns the piece of what was appended.
LargePiece append_to_add_buffer(std::string& add, std::string_view text) {
    size_t start = add.size();
    if (utf8_is_valid(text))
        add.append(text);
    else
        utf8_lossy_append(add, text);
    std::string_view added = std::string_view(add).substr(start);
    return {start, added.size(),  utf8_count_char_starts(added), count_line_feeds(added), 0,
            0,     PieceKind::Add};
}

} // namespace

LargeText::LargeText(OriginalFile original) : file(std::move(original)) {
    if (file.len > 0) pieces.push_back({0, file.len, file.chars, file.line_breaks, 0, 0, PieceKind::File});
    char_starts.assign(1, 0);
    break_starts.assign(1, 0);
    rebuild_sums_from(0);
}

// ---- position mapping ----

size_t LargeText::piece_of_char(uint64_t c) const {
    auto it = std::upper_bound(char_starts.begin(), char_starts.end(), c);
    return size_t(it - char_starts.begin()) - 1;
}

std::pair<uint64_t, uint64_t> LargeText::piece_char_to_byte(const LargePiece& piece, uint64_t n) const {
    if (n == 0) return {0, 0};
    if (n >= piece.chars) return {piece.len, piece.line_breaks};
    if (piece.kind == PieceKind::Add) {
        std::string_view bytes = add_slice(piece.start, piece.len);
        size_t b = utf8_char_to_byte(bytes, size_t(n));
        return {b, count_line_feeds(bytes.substr(0, b))};
    }
    uint64_t t = std::min(n + piece.file_char_start, file.chars);
    auto [byte, breaks] = file.walk_to_char(t);
    uint64_t b = std::min(floored_sub(byte, piece.start), piece.len);
    return {b, floored_sub(breaks, piece.file_breaks_before)};
}

std::pair<size_t, uint64_t> LargeText::char_to_piece(uint64_t c) const {
    if (c >= len_chars()) return {pieces.size(), 0};
    size_t i = piece_of_char(c);
    return {i, piece_char_to_byte(pieces[i], c - char_starts[i]).first};
}

uint64_t LargeText::char_to_line(uint64_t c) const {
    if (c >= len_chars()) return len_line_breaks();
    size_t i = piece_of_char(c);
    return break_starts[i] + piece_char_to_byte(pieces[i], c - char_starts[i]).second;
}

LargeLinePosition LargeText::line_to_char(uint64_t line) const {
    line = std::min(line, len_line_breaks());
    if (line == 0) return {0, 0, 0};
    // The piece holding the line's preceding LF: the first p with
    // break_starts[p + 1] >= line.
    auto it = std::lower_bound(break_starts.begin() + 1, break_starts.end(), line);
    size_t p = size_t(it - break_starts.begin()) - 1;
    const LargePiece& piece = pieces[p];
    uint64_t k = line - break_starts[p];
    uint64_t after = 0, chars = 0;
    if (piece.kind == PieceKind::Add) {
        std::string_view bytes = add_slice(piece.start, piece.len);
        size_t pos = 0;
        for (uint64_t found = 0; found < k; ++found) {
            auto* lf = static_cast<const char*>(std::memchr(bytes.data() + pos, '\n', bytes.size() - pos));
            ZAND_INVARIANT(lf != nullptr, "add piece lacks the line break its sums promise");
            pos = size_t(lf - bytes.data()) + 1;
        }
        after = pos;
        chars = utf8_count_char_starts(bytes.substr(0, pos)); // the add buffer is valid
    } else {
        auto [byte, ch] = file.line_start(k + piece.file_breaks_before);
        after = floored_sub(byte, piece.start);
        chars = floored_sub(ch, piece.file_char_start);
    }
    if (after >= piece.len) return {p + 1, 0, chars + char_starts[p]};
    return {p, after, chars + char_starts[p]};
}

// ---- edits ----

void LargeText::clear_line_cache() {
    std::lock_guard lock(m_cache_lock);
    m_line_cache.reset();
}

void LargeText::rebuild_sums_from(size_t i) {
    clear_line_cache();
    ZAND_INVARIANT(i <= pieces.size() && i < char_starts.size(), "prefix sums rebuilt past the pieces");
    char_starts.resize(i + 1);
    break_starts.resize(i + 1);
    for (size_t j = i; j < pieces.size(); ++j) {
        char_starts.push_back(char_starts.back() + pieces[j].chars);
        break_starts.push_back(break_starts.back() + pieces[j].line_breaks);
    }
}

void LargeText::reset_prefix_sums() {
    char_starts.assign(1, 0);
    break_starts.assign(1, 0);
    rebuild_sums_from(0);
}

size_t LargeText::split_at(uint64_t c) {
    if (c >= len_chars()) return pieces.size();
    size_t i = piece_of_char(c);
    if (c == char_starts[i]) return i;
    uint64_t k = c - char_starts[i];
    auto [b, l] = piece_char_to_byte(pieces[i], k);
    LargePiece right = piece_after(pieces[i], b, k, l);
    pieces[i] = piece_before(pieces[i], b, k, l);
    pieces.insert(pieces.begin() + ptrdiff_t(i) + 1, right);
    char_starts.insert(char_starts.begin() + ptrdiff_t(i) + 1, char_starts[i] + k);
    break_starts.insert(break_starts.begin() + ptrdiff_t(i) + 1, break_starts[i] + l);
    clear_line_cache();
    return i + 1;
}

void LargeText::replace(uint64_t c, uint64_t removed, std::string_view text) {
    ZAND_INVARIANT(c <= len_chars(), "large-text edit past the end");
    removed = std::min(removed, len_chars() - c);
    if (removed > 0) {
        size_t m = split_at(c);
        size_t o = split_at(c + removed);
        pieces.erase(pieces.begin() + ptrdiff_t(m), pieces.begin() + ptrdiff_t(o));
        rebuild_sums_from(m);
    }
    if (text.empty()) return;
    LargePiece added = append_to_add_buffer(add, text);
    if (c > 0) {
        size_t j = piece_of_char(c - 1);
        LargePiece& prev = pieces[j];
        if (char_starts[j] + prev.chars == c && prev.kind == PieceKind::Add &&
            prev.start + prev.len == added.start) {
            prev.len += added.len;
            prev.chars += added.chars;
            prev.line_breaks += added.line_breaks;
            rebuild_sums_from(j);
            return;
        }
    }
    size_t p = split_at(c);
    pieces.insert(pieces.begin() + ptrdiff_t(p), added);
    rebuild_sums_from(p);
}

void LargeText::apply_sorted_edits(std::span<const LargeEdit> edits) {
    // New pieces first: every inserted text goes to the add buffer.
    std::vector<std::optional<LargePiece>> inserted;
    inserted.reserve(edits.size());
    uint64_t previous_end = 0;
    for (const LargeEdit& edit : edits) {
        ZAND_INVARIANT(edit.start <= edit.end && edit.end <= len_chars(), "batched edit outside the text");
        ZAND_INVARIANT(edit.start >= previous_end, "batched edits unsorted or overlapping");
        previous_end = edit.end;
        if (edit.text.empty()) {
            inserted.emplace_back();
            continue;
        }
        inserted.emplace_back(append_to_add_buffer(add, edit.text));
    }

    std::vector<LargePiece> old = std::move(pieces);
    pieces.clear();
    pieces.reserve(old.size() + 2 * edits.size());
    // A cursor over the old pieces: the current one (possibly trimmed at its
    // front) and the char offset where it starts.
    size_t index = 0;
    LargePiece current = old.empty() ? LargePiece{} : old[0];
    uint64_t current_start = 0;
    auto done = [&] { return index >= old.size(); };
    auto advance = [&] {
        current_start += current.chars;
        if (++index < old.size()) current = old[index];
    };
    auto trim_front = [&](uint64_t to) {
        uint64_t k = to - current_start;
        auto [b, l] = piece_char_to_byte(current, k);
        LargePiece left = piece_before(current, b, k, l);
        current = piece_after(current, b, k, l);
        current_start = to;
        return left;
    };
    auto copy_until = [&](uint64_t to) {
        while (!done() && current_start + current.chars <= to) {
            pieces.push_back(current);
            advance();
        }
        if (!done() && current_start < to) pieces.push_back(trim_front(to));
    };
    for (size_t e = 0; e < edits.size(); ++e) {
        copy_until(edits[e].start);
        while (!done() && current_start + current.chars <= edits[e].end)
            advance();
        if (!done() && current_start < edits[e].end) trim_front(edits[e].end);
        if (inserted[e]) pieces.push_back(*inserted[e]);
    }
    copy_until(UINT64_MAX);
    reset_prefix_sums();
}

// ---- the file behind the text ----

ErrorOr<std::unique_ptr<LargeText>> LargeText::try_clone() const {
    UniqueFd fd = TRY(file.fd.duplicate());
    OriginalFile copy;
    static_cast<OriginalFileFacts&>(copy) = file;
    copy.fd = std::move(fd);
    auto clone = std::make_unique<LargeText>(std::move(copy));
    clone->add = add;
    clone->pieces = pieces;
    clone->char_starts = char_starts;
    clone->break_starts = break_starts;
    clone->line_limit = line_limit;
    return clone;
}

bool LargeText::tail_unchanged() const {
    auto now = read_text_tail(file.fd.get(), file.text_start, file.len);
    return now && *now == file.tail;
}

bool LargeText::original_changed() const {
    struct stat st {};
    if (::fstat(file.fd.get(), &st) != 0) return true;
    uint64_t size = uint64_t(st.st_size);
    if (size < file.size) return true;
    if (size > file.size) return !tail_unchanged();
    return FileTime::modified_of(st) != file.modified;
}

std::string_view LargeText::add_slice(uint64_t start, uint64_t length) const {
    ZAND_INVARIANT(start <= add.size() && length <= add.size() - start, "slice past the add buffer");
    return std::string_view(add).substr(size_t(start), size_t(length));
}

void LargeText::drop_checkpoints_from(uint64_t byte_offset) {
    std::erase_if(file.checkpoints, [&](const LineCheckpoint& c) { return c.byte_offset >= byte_offset; });
}

bool LargeText::extend_grown_file() {
    uint64_t piece_bytes = 0;
    for (const LargePiece& p : pieces)
        piece_bytes += p.kind == PieceKind::File ? p.len : 0;
    if (!add.empty() || piece_bytes != file.len) return false;
    struct stat st {};
    if (::fstat(file.fd.get(), &st) != 0 || uint64_t(st.st_size) <= file.size || !tail_unchanged())
        return false;

    // The new end, held back before a char that is still being written.
    uint64_t new_end = uint64_t(st.st_size) - file.text_start;
    char last[4];
    size_t k = size_t(std::min<uint64_t>(4, new_end - file.len));
    auto got = pread_full(file.fd.get(), file.text_start + new_end - k, last, k);
    if (!got || *got != k) return false;
    new_end -= k - zand::platform::utf8_complete_len({last, k});
    if (new_end <= file.len) return false;

    // Rescan from the start of the old last line: its length and the line
    // ending may change with the appended bytes.
    auto [line_byte, line_char] = file.line_start(file.line_breaks);
    auto part = scan_original_part(file.fd.get(), file.text_start, line_byte, new_end);
    if (!part || !part->valid || part->end != new_end) return false;
    auto tail = read_text_tail(file.fd.get(), file.text_start, new_end);
    if (!tail) return false;

    drop_checkpoints_from(line_byte);
    append_part_checkpoints(file.checkpoints, *part, file.line_breaks, line_char);
    if (file.line_breaks == 0 && part->line_ending != PartLineEnding::None)
        file.line_ending =
            part->line_ending == PartLineEnding::CrLf ? LargeLineEnding::CrLf : LargeLineEnding::Lf;
    file.len = new_end;
    file.chars = line_char + part->chars;
    file.line_breaks += part->newlines;
    file.longest_line = std::max(file.longest_line, part->longest_line);
    file.size = file.text_start + new_end;
    file.modified = FileTime::modified_of(st);
    file.tail = std::move(*tail);
    pieces.assign(1, {0, file.len, file.chars, file.line_breaks, 0, 0, PieceKind::File});
    reset_prefix_sums();
    return true;
}

// ---- line reads ----

size_t cut_at_char_boundary(std::string_view bytes, size_t limit) {
    // Bytes that reach the limit may go on past it: hold back a char that the
    // bytes after the limit could complete.
    return utf8_complete_len(bytes.substr(0, std::min(bytes.size(), limit)));
}

std::pair<std::string, bool> LargeText::fetch_line(uint64_t line, uint64_t limit) const {
    std::string out;
    LargeLinePosition pos = line_to_char(line);
    size_t block = 4096;
    size_t piece_from = 0; // where the current piece's bytes begin in `out`
    for (size_t p = pos.piece; p < pieces.size(); ++p) {
        const LargePiece& piece = pieces[p];
        uint64_t from = p == pos.piece ? pos.byte : 0;
        if (p != pos.piece) {
            end_piece_bytes(out, piece_from);
            if (out.size() >= limit) return {std::move(out), false};
            piece_from = out.size();
        }
        if (piece.kind == PieceKind::Add) {
            std::string_view bytes = add_slice(piece.start + from, piece.len - from);
            size_t lf = bytes.find('\n');
            size_t room = size_t(std::min<uint64_t>(limit - out.size(), SIZE_MAX));
            if (lf != std::string_view::npos) {
                out.append(bytes.substr(0, std::min(lf, room)));
                return {std::move(out), true};
            }
            out.append(bytes.substr(0, std::min(bytes.size(), room)));
            if (out.size() >= limit) return {std::move(out), false};
            continue;
        }
        uint64_t offset = piece.start + from;
        uint64_t piece_end = piece.start + piece.len;
        while (offset < piece_end) {
            size_t n = size_t(std::min<uint64_t>(block, piece_end - offset));
            size_t old = out.size();
            // Read straight into the output; keep only what the line owns.
            out.resize(old + n);
            std::string_view got = file.read_at(offset, out.data() + old, n);
            if (got.empty()) {
                out.resize(old);
                break;
            }
            size_t room = size_t(std::min<uint64_t>(limit - old, SIZE_MAX));
            size_t lf = got.find('\n');
            if (lf != std::string_view::npos) {
                out.resize(old + std::min(lf, room));
                return {std::move(out), true};
            }
            out.resize(old + std::min(got.size(), room));
            if (out.size() >= limit) return {std::move(out), false};
            offset += got.size();
            block = std::min<size_t>(block * 2, 131072);
        }
    }
    return {std::move(out), false};
}

template <class R> R LargeText::cached_line(uint64_t line, R (*take)(const CachedLine&)) const {
    std::lock_guard lock(m_cache_lock);
    if (m_line_cache && m_line_cache->line == line) return take(*m_line_cache);
    uint64_t limit = line_byte_limit();
    auto [bytes, ended] = fetch_line(line, limit);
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

std::string LargeText::read_line(uint64_t line) const {
    return cached_line<std::string>(line, [](const CachedLine& c) { return c.text; });
}

uint64_t LargeText::line_len_chars(uint64_t line) const {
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

std::string LargeText::range_to_string(uint64_t s, uint64_t e) const {
    std::string out;
    size_t piece_from = 0;
    auto [i, bi] = char_to_piece(std::min(s, e));
    auto [j, bj] = char_to_piece(e);
    for (size_t k = i; k <= j && k < pieces.size(); ++k) {
        const LargePiece& piece = pieces[k];
        uint64_t h = k == i ? bi : 0;
        uint64_t g = k == j ? bj : piece.len;
        if (h >= g) continue;
        end_piece_bytes(out, piece_from);
        piece_from = out.size();
        if (piece.kind == PieceKind::Add) {
            out.append(add_slice(piece.start + h, g - h));
            continue;
        }
        uint64_t from = piece.start + h;
        uint64_t n = std::min(g - h, floored_sub(file.len, from));
        size_t old = out.size();
        out.resize(old + size_t(n));
        auto got = pread_full(file.fd.get(), file.text_start + from, out.data() + old, size_t(n));
        out.resize(old + (got ? *got : 0));
    }
    if (utf8_is_valid(out)) return out;
    return utf8_lossy(out);
}

uint64_t LargeText::range_byte_len(uint64_t s, uint64_t e) const {
    if (s >= e) return 0;
    auto [i, bi] = char_to_piece(s);
    auto [j, bj] = char_to_piece(e);
    uint64_t total = 0;
    for (size_t k = i; k <= j && k < pieces.size(); ++k) {
        uint64_t g = k == j ? bj : pieces[k].len;
        total += k == i ? floored_sub(g, bi) : g;
    }
    return total;
}

} // namespace zand::editor
