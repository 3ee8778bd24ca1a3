#pragma once
// LargeText: the text of a document opened from a file above 16 MiB. A piece
// table whose unchanged text stays in the file (OriginalFile) and whose
// inserted text is appended to an in-memory add buffer. The pieces sit in a
// balanced tree that carries their char and LF sums (large_piece_tree.h,
// private), so the piece of an offset or a line is found, and an edit is
// made, in O(log pieces) however often the text was edited; the file's
// checkpoints bound any walk inside a file piece to one stretch of at most
// CHECKPOINT_GAP bytes.
//
// Offsets are chars of the lossily decoded UTF-8 text; lines are separated by
// LF alone (a CR before it is the last char of its line and is dropped only
// when a line's text is read).
//
// Reads of the file can fail (a file truncated underneath, a failing disk):
// every method that reads returns the error instead of a shorter answer, and
// an edit that fails leaves the text as it was.
//
// Threads: the const methods may run on several threads at once while no
// edit runs; they read the file by position and share only the one-line
// cache, under its lock. Edits (the methods that are not const) need the text
// to themselves. Background work uses a copy made by try_clone.

#include "zand-core/removed_text.h"
#include "zand-editor/files/original_file.h"
#include "zand-platform/fd_io.h"
#include "zand-platform/function_ref.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zand::editor {

namespace large_detail {
struct LargeStore;
class PieceTree;
struct Cut;
} // namespace large_detail

enum class PieceKind : uint8_t { File = 0, Add = 1 };

// Seven words, as the tree's nodes hold them.
struct LargePiece {
    uint64_t start = 0; // byte offset in its source (file text or add buffer)
    uint64_t len = 0;   // bytes
    uint64_t chars = 0;
    uint64_t line_breaks = 0;        // LF bytes
    uint64_t file_char_start = 0;    // file piece: chars of the file text before `start`
    uint64_t file_breaks_before = 0; // file piece: LFs of the file text before `start`
    PieceKind kind = PieceKind::File;
    bool operator==(const LargePiece&) const = default;
};

// Where a line starts: its piece, the byte in that piece, and its char offset.
struct LargeLinePosition {
    size_t piece = 0;         // index of the piece
    uint64_t byte = 0;        // byte offset in that piece
    uint64_t char_offset = 0; // of the text
    bool operator==(const LargeLinePosition&) const = default;
};

// One edit of a batch: chars [start, end) of the unchanged text become `text`,
// or, when `pieces` is not empty, those pieces of this same text (removed
// text put back by an undo).
struct LargeEdit {
    uint64_t start = 0;
    uint64_t end = 0;
    std::string_view text;
    std::span<const LargePiece> pieces = {};
};

// Longest line that line reads return whole, in bytes.
inline constexpr uint64_t LARGE_LINE_LIMIT = 16777216;
// Block sizes of scan_chunks, in bytes.
inline constexpr size_t SCAN_FIRST_BLOCK = 4096;
inline constexpr size_t SCAN_MAX_BLOCK = 131072;
// Largest range taken as text for one replacement, in bytes.
inline constexpr uint64_t LARGE_REPLACE_LIMIT = 67108864;

class LargeRemovedPieces;
using platform::BufferedWriter;

class LargeText {
  public:
    // A fresh text over the whole file: one file piece (none when empty).
    explicit LargeText(OriginalFile file);
    ~LargeText();
    LargeText(const LargeText&) = delete;
    LargeText& operator=(const LargeText&) = delete;

    uint64_t len_chars() const;
    uint64_t len_bytes() const;
    uint64_t len_line_breaks() const;
    uint64_t len_lines() const { return len_line_breaks() + 1; }
    const OriginalFile& file() const;
    size_t piece_count() const;
    // A copy of the pieces in order, for inspection.
    std::vector<LargePiece> pieces() const;
    // Bytes held by the add buffer and the piece tree.
    uint64_t memory_held() const;
    // Checks the tree's sums and balance, for tests.
    bool check_invariants() const;

    // Longest line that line reads return whole (LARGE_LINE_LIMIT unless
    // changed), and the bytes per line read: the limit when the file has
    // lines past it.
    uint64_t line_limit() const { return m_line_limit; }
    void set_line_limit(uint64_t limit);
    uint64_t line_byte_limit() const;

    // ---- position mapping (reads the file, never the line cache)
    // (piece index, byte offset in it); at or past the end (pieces, 0).
    ErrorOr<std::pair<size_t, uint64_t>> char_to_piece(uint64_t c) const;
    ErrorOr<uint64_t> char_to_line(uint64_t c) const;
    ErrorOr<LargeLinePosition> line_to_char(uint64_t line) const;
    // (byte offset, LF bytes before it) of the point n chars into the piece.
    ErrorOr<std::pair<uint64_t, uint64_t>> piece_char_to_byte(const LargePiece& piece, uint64_t n) const;
    // Without reading: the char offset and line where the piece holding char
    // c starts, and the char offset where the piece holding the LF before a
    // line starts. For views that must show something when a read fails.
    std::pair<uint64_t, uint64_t> piece_start_of_char(uint64_t c) const;
    uint64_t piece_start_of_line(uint64_t line) const;

    // ---- edits; each that changes the text empties the line cache
    // The index of the piece that starts at char c, splitting one if needed
    // (the number of pieces at or past the end).
    ErrorOr<size_t> split_at(uint64_t c);
    // `removed` chars at c (clamped to the text; c must be within it) become
    // `text`.
    ErrorOr<void> replace(uint64_t c, uint64_t removed, std::string_view text);
    // Edits sorted by start, not overlapping, offsets of the unchanged text.
    ErrorOr<void> apply_sorted_edits(std::span<const LargeEdit> edits);
    // Edits one after the other, each offset counting the ones before (and
    // within the text they left); all or nothing, at the cost of a copy of
    // the piece tree.
    ErrorOr<void> apply_edits_in_order(std::span<const LargeEdit> edits);

    // ---- removed text without a copy
    // The pieces of chars [s, e), the ones at the ends cut to the range.
    ErrorOr<std::vector<LargePiece>> range_pieces(uint64_t s, uint64_t e) const;
    // The range held as its pieces, for undo (see LargeRemovedPieces).
    ErrorOr<std::shared_ptr<const LargeRemovedPieces>> hold_range(uint64_t s, uint64_t e) const;
    // Whether held pieces point into this text's file and add buffer.
    bool holds(const LargeRemovedPieces& pieces) const;

    // ---- the file behind the text
    // A copy for background work with its own close-on-exec descriptor; the
    // duplication's error when it fails.
    ErrorOr<std::unique_ptr<LargeText>> try_clone() const;
    // Whether the file behind the descriptor no longer holds the text the file
    // pieces refer to. A pure append is not a change; a same-size file is
    // judged by its modification time alone.
    bool original_changed() const;
    bool tail_unchanged() const;
    // Writes the whole text (file pieces read back in blocks growing to
    // SCAN_MAX_BLOCK), then checks that every byte was read and that the file
    // did not change meanwhile: "editor-large-original-truncated" or
    // "editor-original-changed" otherwise.
    ErrorOr<void> write_to(BufferedWriter& writer) const;
    // Takes in what was appended to the file of an unedited text: indexes the
    // new bytes from the old last line on, up to the last whole char, and makes
    // the text one file piece again. False, with nothing changed, when the
    // text was edited, the file did not only grow, or the new bytes are not
    // valid UTF-8 or cannot be read.
    bool extend_grown_file();

    // ---- line reads
    // The raw bytes of a line up to its LF, at most `limit`; the flag tells
    // whether the LF was found.
    ErrorOr<std::pair<std::string, bool>> fetch_line(uint64_t line, uint64_t limit) const;
    // Through the one-line cache: the line's text without LF (and without a CR
    // before it), cut to the line limit when the file has longer lines, lossy.
    ErrorOr<std::string> read_line(uint64_t line) const;
    ErrorOr<uint64_t> line_len_chars(uint64_t line) const;
    ErrorOr<std::string> range_to_string(uint64_t s, uint64_t e) const;
    // UTF-8 bytes of chars [s, e); 0 when empty or reversed.
    ErrorOr<uint64_t> range_byte_len(uint64_t s, uint64_t e) const;
    // Walks the text from the start of `line` to its end in order, in chunks
    // that `chunk` may stop (by returning false): add-buffer pieces as slices
    // of the buffer, file pieces in reads that start at SCAN_FIRST_BLOCK bytes
    // and double up to SCAN_MAX_BLOCK (the size carries from piece to piece).
    // A file block never ends inside a char that the next one completes. A
    // read that fails ends the walk: views show what they have.
    void scan_chunks(uint64_t line, platform::FunctionRef<bool(std::string_view)> chunk) const;
    // The same from a line start line_to_char found, which saves a walk that
    // may read up to a checkpoint gap of the file. A walk that expects to
    // stop after about `expected_bytes` starts at SCAN_MAX_BLOCK when that is
    // as far, reads no block past that point (but at least SCAN_FIRST_BLOCK
    // bytes) and starts over at the first block size after it, so a walk
    // that stops there wastes little of its reads.
    void scan_chunks(const LargeLinePosition& from, platform::FunctionRef<bool(std::string_view)> chunk,
                     uint64_t expected_bytes = UINT64_MAX) const;

  private:
    struct CachedLine {
        uint64_t line;
        std::string text;
        uint64_t chars;
    };
    ErrorOr<large_detail::Cut> locate(uint64_t c) const;
    size_t cut(const large_detail::Cut& at);
    bool extends_last_insertion(uint64_t c, std::string_view text);
    void insert_at(size_t index, const LargeEdit& edit);
    template <class R> ErrorOr<R> cached_line(uint64_t line, R (*take)(const CachedLine&)) const;
    void clear_line_cache();

    std::shared_ptr<large_detail::LargeStore> m_store;
    std::unique_ptr<large_detail::PieceTree> m_pieces;
    uint64_t m_line_limit = LARGE_LINE_LIMIT;
    mutable std::mutex m_cache_lock;
    mutable std::optional<CachedLine> m_line_cache;
};

// Text removed from a large text, held as its pieces (which point into the
// file or the add buffer, so nothing is copied) together with what they point
// into. Immutable; read on the thread of its document.
class LargeRemovedPieces final : public core::HeldText {
  public:
    LargeRemovedPieces(std::shared_ptr<const large_detail::LargeStore> store, std::vector<LargePiece> pieces);
    uint64_t len_chars() const override { return m_chars; }
    uint64_t len_bytes() const override { return m_bytes; }
    uint64_t memory_estimate() const override;
    ErrorOr<std::string> to_string() const override;
    const std::vector<LargePiece>& pieces() const { return m_pieces; }
    const large_detail::LargeStore* store() const { return m_store.get(); }

  private:
    std::shared_ptr<const large_detail::LargeStore> m_store;
    std::vector<LargePiece> m_pieces;
    uint64_t m_chars = 0, m_bytes = 0;
};

// A line, or the part of one that a scan holds, as text: cut at the limit on a
// char boundary (keeping a CR), else a trailing CR dropped when the segment
// ends its line. Borrowed from the bytes when valid, else decoded into scratch.
std::string_view large_line_segment_text(std::string_view bytes, bool ends_line, uint64_t limit,
                                         std::string& scratch);

// The length of the first `limit` bytes (at most) cut back to a char boundary.
size_t cut_at_char_boundary(std::string_view bytes, size_t limit);

} // namespace zand::editor
