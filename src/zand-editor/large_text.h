#pragma once
// LargeText: the text of a document opened from a file above 16 MiB. A piece
// table whose unchanged text stays in the file (OriginalFile) and whose
// inserted text is appended to an in-memory add buffer. Prefix sums of chars
// and LF bytes over the pieces find the piece of an offset or a line by binary
// search; the file's checkpoints bound any walk inside a file piece.
//
// Offsets are chars of the lossily decoded UTF-8 text; lines are separated by
// LF alone (a CR before it is the last char of its line and is dropped only
// when a line's text is read).

#include "zand-editor/original_file.h"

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

enum class PieceKind : uint8_t { File = 0, Add = 1 };

// Seven words, as the prefix sums and splits expect.
struct LargePiece {
    uint64_t start = 0; // byte offset in its source (file text or add buffer)
    uint64_t len = 0;
    uint64_t chars = 0;
    uint64_t line_breaks = 0;
    uint64_t file_char_start = 0;    // file piece: chars of the file text before `start`
    uint64_t file_breaks_before = 0; // file piece: LFs of the file text before `start`
    PieceKind kind = PieceKind::File;
    bool operator==(const LargePiece&) const = default;
};

// Where a line starts: its piece, the byte in that piece, and its char offset.
struct LargeLinePosition {
    size_t piece = 0;
    uint64_t byte = 0;
    uint64_t char_offset = 0;
    bool operator==(const LargeLinePosition&) const = default;
};

// One edit of a batch: chars [start, end) of the unchanged text become `text`.
struct LargeEdit {
    uint64_t start = 0;
    uint64_t end = 0;
    std::string_view text;
};

// Longest line that line reads return whole.
inline constexpr uint64_t LARGE_LINE_LIMIT = 16777216;
// Largest range taken as text for one replacement.
inline constexpr uint64_t LARGE_REPLACE_LIMIT = 67108864;

class LargeText {
  public:
    // A fresh text over the whole file: one file piece (none when empty).
    explicit LargeText(OriginalFile file);
    LargeText(const LargeText&) = delete;
    LargeText& operator=(const LargeText&) = delete;

    OriginalFile file;
    std::string add;
    std::vector<LargePiece> pieces;
    std::vector<uint64_t> char_starts;  // pieces + 1 entries, from 0
    std::vector<uint64_t> break_starts; // pieces + 1 entries, from 0
    uint64_t line_limit = LARGE_LINE_LIMIT;

    uint64_t len_chars() const { return char_starts.back(); }
    uint64_t len_line_breaks() const { return break_starts.back(); }
    uint64_t len_lines() const { return break_starts.back() + 1; }

    // Position mapping (reads the file, never the line cache).
    std::pair<size_t, uint64_t> char_to_piece(uint64_t c) const;
    uint64_t char_to_line(uint64_t c) const;
    LargeLinePosition line_to_char(uint64_t line) const;
    // (byte offset, LF bytes before it) of the point n chars into the piece.
    std::pair<uint64_t, uint64_t> piece_char_to_byte(const LargePiece& piece, uint64_t n) const;

    // Edits; each that changes the text empties the line cache.
    size_t split_at(uint64_t c);
    void rebuild_sums_from(size_t piece_index);
    void replace(uint64_t c, uint64_t removed, std::string_view text);
    // Edits sorted by start, not overlapping, offsets of the unchanged text.
    void apply_sorted_edits(std::span<const LargeEdit> edits);

    // A copy for background work with its own close-on-exec descriptor; the
    // duplication's error when it fails.
    ErrorOr<std::unique_ptr<LargeText>> try_clone() const;
    // Whether the file behind the descriptor no longer holds the text the file
    // pieces refer to. A pure append is not a change; a same-size file is
    // judged by its modification time alone.
    bool original_changed() const;
    bool tail_unchanged() const;
    std::string_view add_slice(uint64_t start, uint64_t length) const;
    void reset_prefix_sums();
    void drop_checkpoints_from(uint64_t byte_offset);
    // Takes in what was appended to the file of an unedited text: indexes the
    // new bytes from the old last line on, up to the last whole char, and makes
    // the text one file piece again. False, with nothing changed, when the
    // text was edited, the file did not only grow, or the new bytes are not
    // valid UTF-8 or cannot be read.
    bool extend_grown_file();

    // Line reads. The raw bytes of a line up to its LF, at most `limit`; the
    // flag tells whether the LF was found.
    std::pair<std::string, bool> fetch_line(uint64_t line, uint64_t limit) const;
    // Through the one-line cache: the line's text without LF (and without a CR
    // before it), cut to the line limit when the file has longer lines, lossy.
    std::string read_line(uint64_t line) const;
    uint64_t line_len_chars(uint64_t line) const;
    std::string range_to_string(uint64_t s, uint64_t e) const;
    uint64_t range_byte_len(uint64_t s, uint64_t e) const;
    // Bytes per line read: the limit when the file has lines past it.
    uint64_t line_byte_limit() const { return file.longest_line > line_limit ? line_limit : UINT64_MAX; }

  private:
    struct CachedLine {
        uint64_t line;
        std::string text;
        uint64_t chars;
    };
    size_t piece_of_char(uint64_t c) const;
    template <class R> R cached_line(uint64_t line, R (*take)(const CachedLine&)) const;
    void clear_line_cache();

    mutable std::mutex m_cache_lock;
    mutable std::optional<CachedLine> m_line_cache;
};

// A line, or the part of one that a scan holds, as text: cut at the limit on a
// char boundary (keeping a CR), else a trailing CR dropped when the segment
// ends its line. Borrowed from the bytes when valid, else decoded into scratch.
std::string_view large_line_segment_text(std::string_view bytes, bool ends_line, uint64_t limit,
                                         std::string& scratch);

// The length of the first `limit` bytes (at most) cut back to a char boundary.
size_t cut_at_char_boundary(std::string_view bytes, size_t limit);

} // namespace zand::editor
