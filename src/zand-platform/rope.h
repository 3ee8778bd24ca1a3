#pragma once
// Rope: the text container of documents.
//
// A persistent B-tree of UTF-8 leaves (about 1 KiB each) whose nodes are shared
// and reference-counted. Every node carries the byte, char and line-break sums
// of its subtree, so conversions between char, byte and line positions cost
// O(log n). Copying a Rope is O(1) and gives an immutable snapshot: edits copy
// the nodes on their path and leave shared nodes untouched, so other threads
// may read a copy while the original is edited.
//
// Threads: the const methods of one Rope (and its iterators) may run on
// several threads at once; an edit needs its Rope to itself, but never
// disturbs a copy, so the usual way to share a text is to hand a copy to the
// other thread (the nodes' reference counts are atomic).
//
// Positions are char offsets (Unicode scalar values) unless a name says bytes.
// Line breaks are LF, CR LF (one break) or a lone CR; a CR LF pair never
// straddles two leaves. The text is always valid UTF-8: invalid input is
// decoded lossily (each maximal invalid subpart becomes U+FFFD).

#include "zand-platform/error.h"
#include "zand-platform/function_ref.h"
#include "zand-platform/utf8.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zand::platform {

namespace rope_detail {
struct Node;
using NodePtr = std::shared_ptr<const Node>;
} // namespace rope_detail

class RopeChunks;
class RopeChars;
class RopeLines;

// Whether a line is taken with its line break or without it.
enum class LineBreak : uint8_t { Dropped, Kept };

class Rope {
  public:
    Rope();
    // Lossy: invalid UTF-8 becomes U+FFFD. Use RopeBuilder to learn about it.
    explicit Rope(std::string_view utf8);
    static Rope from_str(std::string_view utf8) { return Rope(utf8); }
    // Reads up to into.size() bytes at `offset`, all of them unless the
    // source ends; nothing on an error. Called on several threads at once.
    using ReadAt = FunctionRef<std::optional<size_t>(uint64_t offset, std::span<char> into)>;
    // The rope of `size` bytes read in parts by the caller and up to
    // `threads` - 1 pool threads at once, a large text's leaves in one
    // pre-faulted slab; nothing when the bytes are not valid UTF-8, a read
    // fails or the source ends early (the caller then takes the slow path).
    static std::optional<Rope> from_parts(uint64_t size, ReadAt read, size_t threads);
    // The same for a text in memory.
    static std::optional<Rope> from_whole_text(std::string_view utf8, size_t threads);

    size_t len_bytes() const;
    size_t len_chars() const;
    // Number of line breaks.
    size_t len_line_breaks() const;
    // Line count: line breaks + 1 (an empty rope has one line).
    size_t len_lines() const { return len_line_breaks() + 1; }
    bool empty() const { return len_bytes() == 0; }

    // Conversions. Arguments past the end are clamped to the end.
    size_t char_to_byte(size_t char_idx) const;
    size_t byte_to_char(size_t byte_idx) const; // a byte inside a char maps to that char
    // The line holding the char; the end of the text is on the last line. The
    // LF of a CR LF is on the same line as its CR.
    size_t char_to_line(size_t char_idx) const;
    size_t byte_to_line(size_t byte_idx) const;
    // The first char of a line; line == len_lines() gives len_chars().
    size_t line_to_char(size_t line) const;
    size_t line_to_byte(size_t line) const;
    // Chars of a line without its break / with its break.
    size_t line_len_chars(size_t line) const;
    size_t line_len_chars_with_break(size_t line) const;

    // The char at an offset (< len_chars()).
    char32_t char_at(size_t char_idx) const;

    // Edits. Offsets past the end are clamped to the end (an insertion there
    // appends); a range with start >= end removes nothing.
    void insert(size_t char_idx, std::string_view utf8);
    // Puts another rope's text in, sharing its nodes.
    void insert(size_t char_idx, const Rope& text);
    void remove(size_t char_start, size_t char_end);
    void replace(size_t char_start, size_t char_end, std::string_view utf8);
    void append(std::string_view utf8);
    void append(const Rope& other);

    // One change of a bulk edit: the chars [start, end) of the text *before*
    // the bulk edit are replaced by `text`, or by the rope `rope` when set
    // (shared, not copied).
    struct Edit {
        size_t start;
        size_t end;
        std::string_view text;
        const Rope* rope = nullptr;
    };
    // Applies changes sorted by start, non-overlapping, in one pass over the
    // text (a replace-all of thousands of matches costs one rebuild). A list
    // out of order or past the end is a caller's bug (invariant).
    void apply_edits(std::span<const Edit> edits);

    // A rope of the chars [start, end); shares nodes with this one.
    Rope slice(size_t char_start, size_t char_end) const;
    std::string slice_string(size_t char_start, size_t char_end) const;
    std::string slice_bytes(size_t byte_start, size_t byte_end) const;
    std::string to_string() const;
    // The text of a line, with or without its line break.
    std::string line_string(size_t line, LineBreak line_break = LineBreak::Dropped) const;

    // Iteration, starting anywhere.
    RopeChunks chunks() const;
    RopeChunks chunks_at_byte(size_t byte_idx) const;
    RopeChars chars() const;
    RopeChars chars_at(size_t char_idx) const;
    RopeLines lines() const;
    RopeLines lines_at(size_t line) const;

    // Equal text, whatever the chunking.
    bool operator==(const Rope& other) const;
    bool operator==(std::string_view text) const;

    // For tests: checks every node's sums and the leaf rules; false when broken.
    bool check_invariants() const;
    const rope_detail::NodePtr& root() const { return m_root; }

  private:
    explicit Rope(rope_detail::NodePtr root) : m_root(std::move(root)) {}
    friend class RopeBuilder;
    friend class RopeChunks;
    friend class RopeChars;
    friend class RopeLines;
    rope_detail::NodePtr m_root;
};

// Builds a rope from blocks of UTF-8 (for example a file read in pieces). A
// char cut between two blocks is joined; invalid data is replaced by U+FFFD and
// reported.
class RopeBuilder {
  public:
    RopeBuilder();
    ~RopeBuilder();
    RopeBuilder(RopeBuilder&&) noexcept;
    RopeBuilder& operator=(RopeBuilder&&) noexcept;
    void append(std::string_view block);
    Rope finish();
    // Whether any invalid data was seen, and the byte offset (in the input) of
    // the first invalid sequence.
    bool had_invalid() const;
    std::optional<size_t> first_invalid_byte() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Iterates the leaves' text. next() returns the chunk at the position and
// moves past it; prev() returns the chunk before the position and moves back.
class RopeChunks {
  public:
    std::optional<std::string_view> next();
    std::optional<std::string_view> prev();
    // Byte offset of the iterator's position (a chunk boundary, or the start
    // position given).
    size_t byte_pos() const { return m_byte; }

  private:
    friend class Rope;
    friend class RopeChars;
    friend class RopeLines;
    Rope m_rope; // holds the snapshot alive
    size_t m_byte = 0;
    // Cached leaf lookup.
    const rope_detail::Node* m_leaf = nullptr;
    size_t m_leaf_start = 0;
};

// Iterates chars in both directions from a char offset. Steps inside the
// current leaf are inline (forwards any char, backwards ASCII); moving to
// another leaf goes out of line.
class RopeChars {
  public:
    std::optional<char32_t> next() {
        if (m_pos < m_leaf_text.size()) {
            Utf8Step st = utf8_decode(m_leaf_text, m_pos);
            m_pos += st.len;
            ++m_char;
            return st.cp;
        }
        return next_slow();
    }
    std::optional<char32_t> prev() {
        if (m_pos > 0 && m_pos <= m_leaf_text.size()) {
            auto b = static_cast<unsigned char>(m_leaf_text[m_pos - 1]);
            if (b < 0x80) {
                --m_pos;
                --m_char;
                return char32_t(b);
            }
        }
        return prev_slow();
    }
    size_t char_pos() const { return m_char; }

  private:
    friend class Rope;
    std::optional<char32_t> next_slow();
    std::optional<char32_t> prev_slow();
    Rope m_rope;
    size_t m_char = 0;
    // The current leaf's text and where it starts; the position is
    // m_leaf_byte_start + m_pos. Before the first step the leaf is unset
    // (empty) and m_leaf_byte_start holds the position.
    std::string_view m_leaf_text;
    size_t m_leaf_byte_start = 0;
    size_t m_pos = 0;
};

// Iterates lines from a line index; each line is returned with its break
// (LF, CR LF or CR). The last line has none and is returned even when empty.
class RopeLines {
  public:
    std::optional<std::string> next();
    std::optional<std::string> prev();
    size_t line_pos() const { return m_line; }

  private:
    friend class Rope;
    Rope m_rope;
    size_t m_line = 0;
    // Forward steps scan on from the end of the last line; the cursor is set
    // from the line index after a start or a step back.
    RopeChunks m_cursor;
    bool m_cursor_set = false;
};

} // namespace zand::platform
