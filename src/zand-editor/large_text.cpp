/*
 * Maps char offsets and lines onto pieces of a file and an add buffer, edits the sequence of
 * pieces, holds removed ranges as pieces and takes in bytes appended to the file. Offset lookups
 * go through locate, which finds the piece in the tree and reads text only for a point inside a
 * piece. Batched edits locate all their cuts first, then cut, erase and insert by index. The store
 * is shared with held ranges, so add-buffer bytes that a piece names must stay in place.
 */
#include "zand-editor/large_text.h"

#include "zand-editor/large_piece_tree.h"
#include "zand-editor/line_index.h"
#include "zand-platform/invariant.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace zand::editor {

using namespace zand::platform;
using large_detail::Cut;
using large_detail::FoundPiece;
using large_detail::LargeStore;
using large_detail::PieceTree;

namespace {

// The part of a piece after its first k chars (b bytes, l LFs).
LargePiece piece_after(const LargePiece& p, uint64_t b, uint64_t k, uint64_t l) {
    // The three amounts must describe one and the same point, as the rest is found by plain
    // subtraction. The file counts move with the start, so the right part can still turn its own
    // offsets into file offsets.
    return {p.start + b,
            p.len - b,
            p.chars - k,
            p.line_breaks - l,
            p.file_char_start + k,
            p.file_breaks_before + l,
            p.kind};
}

// Keeps the start and the file counts, which describe what lies before the first byte. With the
// same amounts, this part and piece_after add up to the whole piece.
LargePiece piece_before(const LargePiece& p, uint64_t b, uint64_t k, uint64_t l) {
    return {p.start, b, k, l, p.file_char_start, p.file_breaks_before, p.kind};
}

// Stops at 0 where a plain unsigned subtraction would wrap to a huge offset.
uint64_t floored_sub(uint64_t a, uint64_t b) {
    return a > b ? a - b : 0;
}

// Appends inserted text to the add buffer as valid UTF-8 (the lossy decoding
// when it is not), so a piece boundary can never join bytes into a char that
// neither piece counted; returns the piece of what was appended.
LargePiece append_to_add_buffer(std::string& add, std::string_view text) {
    // The piece is measured from what was appended, not from the argument, because lossy decoding
    // can change the length: "a" and a stray 0xFF are 2 bytes, but become 4 bytes and 2 chars.
    size_t start = add.size();
    if (utf8_is_valid(text))
        add.append(text);
    else
        utf8_lossy_append(add, text);
    // Taken after the append, which may have moved the buffer.
    std::string_view added = std::string_view(add).substr(start);
    return {start, added.size(),  utf8_count_char_starts(added), count_line_feeds(added), 0,
            0,     PieceKind::Add};
}

// Piece starts count from the file's text_start, so the whole text starts at 0 with no chars or
// LFs before it.
LargePiece whole_file_piece(const OriginalFile& file) {
    return {0, file.len, file.chars, file.line_breaks, 0, 0, PieceKind::File};
}

} // namespace

LargeText::LargeText(OriginalFile original)
    : m_store(std::make_shared<LargeStore>(LargeStore{std::move(original), {}})),
      m_pieces(std::make_unique<PieceTree>()) {
    // An empty file gets no piece, since the tree holds only non-empty ones.
    if (m_store->file.len > 0) {
        LargePiece whole = whole_file_piece(m_store->file);
        m_pieces->insert(0, {&whole, 1});
    }
}

// Defined here because the header only declares LargeStore and PieceTree, and unique_ptr needs the
// complete type to destroy it.
LargeText::~LargeText() = default;

uint64_t LargeText::len_chars() const {
    return m_pieces->total().chars;
}
uint64_t LargeText::len_bytes() const {
    return m_pieces->total().bytes;
}
uint64_t LargeText::len_line_breaks() const {
    return m_pieces->total().breaks;
}
const OriginalFile& LargeText::file() const {
    return m_store->file;
}
size_t LargeText::piece_count() const {
    return m_pieces->size();
}
std::vector<LargePiece> LargeText::pieces() const {
    return m_pieces->to_vector();
}
bool LargeText::check_invariants() const {
    return m_pieces->check_invariants();
}

uint64_t LargeText::memory_held() const {
    // A tree node holds a piece, its subtree's sums and three words more.
    constexpr uint64_t NODE_BYTES = sizeof(LargePiece) + sizeof(large_detail::PieceSums) + 16;
    return m_store->add.capacity() + m_pieces->size() * NODE_BYTES;
}

void LargeText::set_line_limit(uint64_t limit) {
    m_line_limit = limit;
    clear_line_cache();
}

// With a limit of 16777216, a file whose longest line is 20000000 bytes is read up to the limit
// per line, while one whose longest is 500 has no limit.
uint64_t LargeText::line_byte_limit() const {
    return m_store->file.longest_line > m_line_limit ? m_line_limit : UINT64_MAX;
}

// ---- position mapping ----

ErrorOr<std::pair<uint64_t, uint64_t>> LargeText::piece_char_to_byte(const LargePiece& piece,
                                                                     uint64_t n) const {
    // Both ends are answered from the piece's own sums, so only a point strictly inside a piece
    // costs a read.
    if (n == 0) return std::pair<uint64_t, uint64_t>{0, 0};
    if (n >= piece.chars) return std::pair{piece.len, piece.line_breaks};
    if (piece.kind == PieceKind::Add) {
        std::string_view bytes =
            std::string_view(m_store->add).substr(size_t(piece.start), size_t(piece.len));
        size_t b = utf8_valid_char_to_byte(bytes, size_t(n)); // the add buffer is valid
        return std::pair<uint64_t, uint64_t>{b, count_line_feeds(bytes.substr(0, b))};
    }
    const OriginalFile& file = m_store->file;
    // The walk counts from the start of the file's text, so the piece's position is added before
    // and taken off after. For a piece starting at char 1000 and byte 1010, n = 20 walks to char
    // 1020; if that is byte 1045, the result is 35.
    uint64_t t = std::min(n + piece.file_char_start, file.chars);
    auto [byte, breaks] = TRY(file.walk_to_char(t));
    uint64_t b = std::min(floored_sub(byte, piece.start), piece.len);
    return std::pair{b, floored_sub(breaks, piece.file_breaks_before)};
}

ErrorOr<Cut> LargeText::locate(uint64_t c) const {
    // The end is a cut at index size() with k = 0, which cut() returns unchanged as the place to
    // append.
    if (c >= len_chars()) return Cut{m_pieces->size(), 0, 0, 0, m_pieces->total()};
    FoundPiece f = m_pieces->find_char(c);
    Cut at{f.index, c - f.before.chars, 0, 0, f.before};
    if (at.k > 0) std::tie(at.b, at.l) = TRY(piece_char_to_byte(f.piece, at.k));
    return at;
}

ErrorOr<std::pair<size_t, uint64_t>> LargeText::char_to_piece(uint64_t c) const {
    Cut at = TRY(locate(c));
    return std::pair{at.index, at.b};
}

ErrorOr<uint64_t> LargeText::char_to_line(uint64_t c) const {
    Cut at = TRY(locate(c));
    return at.before.breaks + at.l;
}

ErrorOr<LargeLinePosition> LargeText::line_to_char(uint64_t line) const {
    line = std::min(line, len_line_breaks());
    if (line == 0) return LargeLinePosition{0, 0, 0};
    // The piece holding the line's preceding LF.
    FoundPiece f = m_pieces->find_break(line);
    const LargePiece& piece = f.piece;
    uint64_t k = line - f.before.breaks;
    uint64_t after = 0, chars = 0;
    if (piece.kind == PieceKind::Add) {
        std::string_view bytes =
            std::string_view(m_store->add).substr(size_t(piece.start), size_t(piece.len));
        size_t pos = 0;
        for (uint64_t found = 0; found < k; ++found) {
            auto* lf = static_cast<const char*>(std::memchr(bytes.data() + pos, '\n', bytes.size() - pos));
            ZAND_INVARIANT(lf != nullptr, "add piece lacks the line break its sums promise");
            pos = size_t(lf - bytes.data()) + 1;
        }
        after = pos;
        chars = utf8_count_char_starts(bytes.substr(0, pos)); // the add buffer is valid
    } else {
        // Adding the LFs of the file before this piece turns k into a line number of the file,
        // which the checkpoints are indexed by.
        auto [byte, ch] = TRY(m_store->file.line_start(k + piece.file_breaks_before));
        after = floored_sub(byte, piece.start);
        chars = floored_sub(ch, piece.file_char_start);
    }
    // When the LF is the piece's last byte, the line starts at byte 0 of the next piece, or at
    // index size() when the text ends there.
    if (after >= piece.len) return LargeLinePosition{f.index + 1, 0, chars + f.before.chars};
    return LargeLinePosition{f.index, after, chars + f.before.chars};
}

std::pair<uint64_t, uint64_t> LargeText::piece_start_of_char(uint64_t c) const {
    if (c >= len_chars()) return {len_chars(), len_line_breaks()};
    FoundPiece f = m_pieces->find_char(c);
    return {f.before.chars, f.before.breaks};
}

uint64_t LargeText::piece_start_of_line(uint64_t line) const {
    line = std::min(line, len_line_breaks());
    if (line == 0) return 0;
    return m_pieces->find_break(line).before.chars;
}

// ---- edits ----

void LargeText::clear_line_cache() {
    std::lock_guard lock(m_cache_lock);
    m_line_cache.reset();
}

// Splits the piece a cut falls inside; the cut was located before any change
// of this edit, and changes since then lay at or after it, which leaves its
// piece's index and start alone (that piece may since have been cut short at
// exactly this point, and then nothing is left to split).
size_t LargeText::cut(const Cut& at) {
    // Nothing to split. This also covers the cut at the end, whose index has no piece to look up.
    if (at.k == 0) return at.index;
    LargePiece piece = m_pieces->at(at.index).piece;
    // With edits [2, 5) and [5, 7) in one 10-char piece, the later edit leaves a left part of 5
    // chars; the earlier edit's end has k = 5 and simply lies behind that part.
    if (at.k >= piece.chars) return at.index + 1;
    LargePiece right = piece_after(piece, at.b, at.k, at.l);
    // The left part keeps the old index, so cuts located at or before this point remain usable.
    m_pieces->set(at.index, piece_before(piece, at.b, at.k, at.l));
    m_pieces->insert(at.index + 1, {&right, 1});
    return at.index + 1;
}

// Typing: text put right after the previous insertion, which ends the add
// buffer, extends that insertion's piece.
bool LargeText::extends_last_insertion(uint64_t c, std::string_view text) {
    if (c == 0 || text.empty()) return false;
    FoundPiece f = m_pieces->find_char(c - 1);
    const LargePiece& prev = f.piece;
    // The piece must end both at c and at the end of the buffer, or growing it would take in bytes
    // that belong elsewhere. Typing "ab" and then "c" right after it grows one piece from 2 to 3
    // bytes. The test must come before the append, which moves the buffer's end.
    if (f.before.chars + prev.chars != c || prev.kind != PieceKind::Add ||
        prev.start + prev.len != m_store->add.size())
        return false;
    LargePiece added = append_to_add_buffer(m_store->add, text);
    LargePiece grown = prev;
    grown.len += added.len;
    grown.chars += added.chars;
    grown.line_breaks += added.line_breaks;
    m_pieces->set(f.index, grown);
    return true;
}

// Given pieces go in as they are, without copying text, so they must point into this text's own
// store. An edit with neither pieces nor text inserts nothing.
void LargeText::insert_at(size_t index, const LargeEdit& edit) {
    if (!edit.pieces.empty()) {
        m_pieces->insert(index, edit.pieces);
    } else if (!edit.text.empty()) {
        LargePiece added = append_to_add_buffer(m_store->add, edit.text);
        m_pieces->insert(index, {&added, 1});
    }
}

ErrorOr<size_t> LargeText::split_at(uint64_t c) {
    // The only read of a split happens here, so an error returns before the tree is touched.
    Cut at = TRY(locate(c));
    size_t index = cut(at);
    if (at.k > 0) clear_line_cache();
    return index;
}

ErrorOr<void> LargeText::replace(uint64_t c, uint64_t removed, std::string_view text) {
    ZAND_INVARIANT(c <= len_chars(), "large-text edit past the end");
    // The check above keeps this subtraction from wrapping.
    removed = std::min(removed, len_chars() - c);
    const LargeEdit edit{c, c + removed, text, {}};
    return apply_sorted_edits({&edit, 1});
}

ErrorOr<void> LargeText::apply_sorted_edits(std::span<const LargeEdit> edits) {
    uint64_t previous_end = 0;
    for (const LargeEdit& edit : edits) {
        ZAND_INVARIANT(edit.start <= edit.end && edit.end <= len_chars(), "batched edit outside the text");
        // Equal points are allowed: of two insertions at one offset, the later is placed first and
        // the earlier then goes in front of it, so they end up in batch order.
        ZAND_INVARIANT(edit.start >= previous_end, "batched edits unsorted or overlapping");
        ZAND_INVARIANT(edit.text.empty() || edit.pieces.empty(), "batched edit with two texts");
        previous_end = edit.end;
    }
    // Every read first: a failure leaves the text as it was.
    std::vector<std::pair<Cut, Cut>> cuts;
    cuts.reserve(edits.size());
    for (const LargeEdit& edit : edits) {
        Cut start = TRY(locate(edit.start));
        // A pure insertion reuses its start cut, which spares a second walk.
        Cut end = edit.end > edit.start ? TRY(locate(edit.end)) : start;
        cuts.emplace_back(start, end);
    }
    // From the last edit to the first, so that the pieces before each edit,
    // and with them its cuts, stay as they were located.
    bool changed = false;
    for (size_t i = edits.size(); i-- > 0;) {
        const LargeEdit& edit = edits[i];
        const auto& [start, end] = cuts[i];
        bool removes = edit.end > edit.start;
        if (!removes && edit.text.empty() && edit.pieces.empty()) continue;
        // The end is cut before the start, since cutting the start first would shift the index
        // located for the end.
        size_t to = removes ? cut(end) : 0;
        size_t count = m_pieces->size();
        size_t from = cut(start);
        if (removes) {
            // To remove [3, 7) from one 10-char piece, the end cut leaves parts of 7 and 3 chars
            // and to = 1. The start cut splits the 7 into 3 and 4 and gives from = 1, so `to`
            // becomes 2 and only the middle part is erased.
            if (m_pieces->size() > count) ++to; // the start's piece was split in front of `to`
            m_pieces->erase(from, to);
            changed = true;
        }
        // Extending the piece before the edit is safe only when no earlier
        // edit reaches the same point: it would cut or remove around it.
        bool alone = i == 0 || edits[i - 1].end < edit.start;
        // Tried after the erase, so text that replaces a selection can also grow the insertion
        // just before it.
        if (alone && edit.pieces.empty() && extends_last_insertion(edit.start, edit.text)) {
            changed = true;
            continue;
        }
        if (!edit.text.empty() || !edit.pieces.empty()) {
            insert_at(from, edit);
            changed = true;
        }
    }
    if (changed) clear_line_cache();
    return {};
}

ErrorOr<void> LargeText::apply_edits_in_order(std::span<const LargeEdit> edits) {
    // Each edit is located only after the previous ones were applied, so a read can fail midway;
    // this copy is what the text then goes back to.
    PieceTree before = *m_pieces;
    size_t add_before = m_store->add.size();
    for (const LargeEdit& edit : edits) {
        auto done = apply_sorted_edits({&edit, 1});
        if (!done) {
            *m_pieces = std::move(before);
            // The restored pieces end within the old size, and the buffer only grew since, so
            // dropping its tail leaves their bytes intact.
            m_store->add.resize(add_before);
            clear_line_cache();
            return done;
        }
    }
    return {};
}

// ---- removed text held as pieces ----

ErrorOr<std::vector<LargePiece>> LargeText::range_pieces(uint64_t s, uint64_t e) const {
    std::vector<LargePiece> out;
    e = std::min(e, len_chars());
    if (s >= e) return out;
    Cut first = TRY(locate(s));
    Cut last = TRY(locate(e));
    size_t index = first.index;
    m_pieces->for_each_from(first.index, [&](const LargePiece& piece) {
        // With last.k == 0 the range ends before this piece. A range up to the end of the text has
        // last.index == size(), and the walk ends by itself.
        if (index > last.index || (index == last.index && last.k == 0)) return false;
        LargePiece p = piece;
        // The end is cut before the front because both cuts are measured from the original piece's
        // start: for [3, 7) of 10 chars, the first step leaves 7 chars and the second the last 4
        // of those.
        if (index == last.index) p = piece_before(p, last.b, last.k, last.l);
        if (index == first.index) p = piece_after(p, first.b, first.k, first.l);
        out.push_back(p);
        ++index;
        return true;
    });
    return out;
}

ErrorOr<std::shared_ptr<const LargeRemovedPieces>> LargeText::hold_range(uint64_t s, uint64_t e) const {
    std::vector<LargePiece> pieces = TRY(range_pieces(s, e));
    return std::make_shared<const LargeRemovedPieces>(m_store, std::move(pieces));
}

bool LargeText::holds(const LargeRemovedPieces& pieces) const {
    // Compares stores by identity, so pieces held from a text do not count as held by its clone,
    // which has a store of its own.
    return pieces.store() == m_store.get();
}

LargeRemovedPieces::LargeRemovedPieces(std::shared_ptr<const LargeStore> store,
                                       std::vector<LargePiece> pieces)
    : m_store(std::move(store)), m_pieces(std::move(pieces)) {
    for (const LargePiece& p : m_pieces) {
        m_chars += p.chars;
        m_bytes += p.len;
    }
}

uint64_t LargeRemovedPieces::memory_estimate() const {
    // Counts the piece list and the object alone, not the shared store they keep alive.
    return m_pieces.capacity() * sizeof(LargePiece) + sizeof(*this);
}

ErrorOr<std::string> LargeRemovedPieces::to_string() const {
    return large_detail::pieces_text(*m_store, m_pieces);
}

// ---- the file behind the text ----

ErrorOr<std::unique_ptr<LargeText>> LargeText::try_clone() const {
    UniqueFd fd = TRY(m_store->file.fd.duplicate());
    OriginalFile copy;
    // Copies only the facts about the file; the descriptor is set apart, so that the clone owns
    // the duplicate.
    static_cast<OriginalFileFacts&>(copy) = m_store->file;
    copy.fd = std::move(fd);
    auto clone = std::make_unique<LargeText>(std::move(copy));
    // The buffer must go along with the tree, whose add pieces name offsets in it.
    clone->m_store->add = m_store->add;
    *clone->m_pieces = *m_pieces;
    clone->m_line_limit = m_line_limit;
    return clone;
}

bool LargeText::tail_unchanged() const {
    const OriginalFile& file = m_store->file;
    auto now = read_text_tail(file.fd.get(), file.text_start, file.len);
    // A failed read counts as a changed tail.
    return now && *now == file.tail;
}

bool LargeText::original_changed() const {
    const OriginalFile& file = m_store->file;
    struct stat st {};
    if (::fstat(file.fd.get(), &st) != 0) return true;
    uint64_t size = uint64_t(st.st_size);
    if (size < file.size) return true;
    // Growth alone changes the modification time, so a larger file is judged by whether the old
    // tail is still in its place.
    if (size > file.size) return !tail_unchanged();
    return FileTime::modified_of(st) != file.modified;
}

bool LargeText::extend_grown_file() {
    OriginalFile& file = m_store->file;
    uint64_t piece_bytes = 0;
    m_pieces->for_each_from(0, [&](const LargePiece& p) {
        piece_bytes += p.kind == PieceKind::File ? p.len : 0;
        return true;
    });
    // Inserted text shows in the add buffer and removed text as missing file bytes; a text that
    // was merely split still passes.
    if (!m_store->add.empty() || piece_bytes != file.len) return false;
    struct stat st {};
    if (::fstat(file.fd.get(), &st) != 0 || uint64_t(st.st_size) <= file.size || !tail_unchanged())
        return false;

    // The new end, held back before a char that is still being written.
    uint64_t new_end = uint64_t(st.st_size) - file.text_start;
    char last[4];
    // A UTF-8 char has at most 4 bytes, so the last 4 appended bytes are enough to find one that
    // is cut short.
    size_t k = size_t(std::min<uint64_t>(4, new_end - file.len));
    auto got = platform::pread_exact(file.fd.get(), file.text_start + new_end - k, {last, k}, file.path);
    if (!got || *got != k) return false;
    new_end -= k - zand::platform::utf8_complete_len({last, k});
    // Nothing but the beginning of a char was appended.
    if (new_end <= file.len) return false;

    // Rescan from the start of the old last line: its length and the line
    // ending may change with the appended bytes.
    auto start = file.line_start(file.line_breaks);
    if (!start) return false;
    auto [line_byte, line_char] = *start;
    auto part = scan_original_part(file.fd.get(), file.text_start, line_byte, new_end);
    if (!part || !part->valid || part->end != new_end) return false;
    auto tail = read_text_tail(file.fd.get(), file.text_start, new_end);
    if (!tail) return false;

    // Every return of false lies above this point; from here on the file's facts are changed
    // together.
    auto from_line = [&](const LineCheckpoint& c) { return c.byte_offset >= line_byte; };
    std::erase_if(file.checkpoints, from_line);
    std::erase_if(file.mid_line_checkpoints, from_line);
    // Needs the old line_breaks, the number of the line the rescan began at, so it must run before
    // the count is raised below.
    append_part_checkpoints(file.checkpoints, file.mid_line_checkpoints, *part, file.line_breaks, line_char);
    // The appended part decides the line ending only when the file had no LF before.
    if (file.line_breaks == 0 && part->line_ending != PartLineEnding::None)
        file.line_ending =
            part->line_ending == PartLineEnding::CrLf ? LargeLineEnding::CrLf : LargeLineEnding::Lf;
    file.len = new_end;
    // The part includes the old last line, so its chars are added to that line's start, not to the
    // old total: a line starting at char 90 and a part of 30 chars give 120. The LFs can be added,
    // as the old last line had none.
    file.chars = line_char + part->chars;
    file.line_breaks += part->newlines;
    file.longest_line = std::max(file.longest_line, part->longest_line);
    // Leaves out the bytes held back, so they count as growth on the next call.
    file.size = file.text_start + new_end;
    file.modified = FileTime::modified_of(st);
    file.tail = std::move(*tail);
    *m_pieces = PieceTree();
    // Built from the totals updated above, so it must come after them.
    LargePiece whole = whole_file_piece(file);
    m_pieces->insert(0, {&whole, 1});
    clear_line_cache();
    return true;
}

} // namespace zand::editor
