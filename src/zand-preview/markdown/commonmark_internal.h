#pragma once
// Shared state of the Markdown parser's two phases: the block tree that the
// line-by-line block phase builds, and the scanners both phases use.

#include "zand-preview/markdown/commonmark.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zand::preview::commonmark::detail {

// Working lists kept between parses on one thread. The preview re-parses
// the caret's paragraph at every keystroke, and a 4 KB paragraph needs some
// 300 KB of nodes and events: growing those afresh each time makes the
// allocator extend and trim its heap on every call. A parser borrows the
// thread's lists (one made while another lives on the same thread starts
// with empty ones) and gives them back emptied; a list grown past this is
// freed instead, so one huge leaf does not stay resident.
inline constexpr size_t SCRATCH_KEEP_BYTES = size_t(1) << 20;

template <class T> void borrow_scratch(std::vector<T>& into, std::vector<T>& scratch) {
    into = std::move(scratch);
    scratch = {};
    into.clear();
}
template <class T> void return_scratch(std::vector<T>& from, std::vector<T>& scratch) {
    from.clear();
    if (from.capacity() * sizeof(T) <= SCRATCH_KEEP_BYTES && from.capacity() > scratch.capacity())
        scratch = std::move(from);
}

// Room for `extra` more items in one step, at least doubling, so that a
// list's first fill does not grow it through every size up to its need
// (each step copying it and leaving the old block for the allocator to trim).
template <class T> void reserve_more(std::vector<T>& list, size_t extra) {
    if (list.capacity() - list.size() < extra)
        list.reserve(std::max(list.size() + extra, 2 * list.capacity()));
}

inline constexpr uint32_t NONE = UINT32_MAX;
inline constexpr size_t MAX_LABEL = 999; // link and footnote labels, in bytes

enum class BlockKind : uint8_t {
    Document,
    BlockQuote,
    List,
    Item,
    FootnoteDefinition,
    Paragraph,
    Heading,
    FencedCode,
    IndentedCode,
    HtmlBlock,
    ThematicBreak,
    Table,
    MetadataBlock,
};

// One line of a leaf block: the content's source range (line ending
// excluded) and the virtual spaces of a partly consumed tab before it.
struct Line {
    size_t start = 0;
    size_t end = 0;
    uint8_t pad = 0;
    uint8_t eol = 0; // length of the line ending after `end` (0 at the end of the source)
};

struct Block {
    BlockKind kind = BlockKind::Document;
    bool open = true;
    bool ordered = false; // List
    bool setext = false;  // Heading
    char marker = 0;      // List: the bullet char or the ordered delimiter
    char fence_char = 0;  // FencedCode
    bool closed_fence = false;
    uint8_t level = 0;     // Heading
    uint8_t html_type = 0; // HtmlBlock: 1 to 7
    int8_t alert = -1;     // BlockQuote: an AlertKind, or -1
    int8_t task = -1;      // Item: -1 none, 0 unchecked, 1 checked
    uint32_t parent = NONE, first_child = NONE, last_child = NONE, next = NONE, prev = NONE;
    size_t start = 0, end = 0;             // source range
    uint32_t line_begin = 0, line_end = 0; // content lines (leaves)
    uint64_t number = 0;                   // List: the start number
    size_t fence_len = 0, fence_offset = 0;
    size_t marker_offset = 0, padding = 0; // Item, in columns
    size_t task_pos = 0;                   // Item: the "[" of a task marker
    size_t info_start = 0, info_end = 0;   // FencedCode: the raw info string
    size_t label_start = 0, label_end = 0; // FootnoteDefinition
    uint32_t align_begin = 0, align_count = 0;
};

struct LinkDefinition {
    std::string destination;
    std::string title;
};

struct Tree {
    std::string_view src;
    std::vector<Block> blocks; // blocks[0] is the document
    std::vector<Line> lines;
    std::vector<Alignment> alignments;
    std::unordered_map<std::string, LinkDefinition> definitions; // by normalised label
    uint64_t steps = 0;
};

// Builds the block tree of the whole source (the first phase).
void parse_blocks(Tree& tree);

inline bool is_space_or_tab(char c) {
    return c == ' ' || c == '\t';
}
inline bool is_line_end(char c) {
    return c == '\n' || c == '\r';
}
inline bool is_ascii_punctuation(char c) {
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
           (c >= '{' && c <= '~');
}
inline bool is_ascii_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}
inline bool is_ascii_alnum(char c) {
    return is_ascii_alpha(c) || is_ascii_digit(c);
}
// CommonMark's white space inside inline constructs: space, tab, line ending,
// form feed, vertical tab.
inline bool is_md_white(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// ---- scanners over a text (a leaf's joined content, or one line) ----
// Each returns the end offset of what it matched, or 0 when nothing matched
// (every construct is at least one byte long). `steps` counts bytes examined.

// A link label "[...]" at `pos` (at most 999 bytes inside, no unescaped
// brackets, not blank). On success `inner` is the text between the brackets.
size_t scan_link_label(std::string_view s, size_t pos, std::string_view& inner, uint64_t& steps);
// A link destination at `pos`: "<...>" or a raw run with balanced
// parentheses. `raw` is the destination's text with escapes still in it.
// An empty raw destination gives `pos` itself with empty_ok.
struct Destination {
    size_t end = 0;
    std::string_view raw;
    bool ok = false;
};
Destination scan_link_destination(std::string_view s, size_t pos, uint64_t& steps);
// A link title ('...', "..." or (...)) at `pos`; `raw` is the text between
// its delimiters, escapes still in it.
size_t scan_link_title(std::string_view s, size_t pos, std::string_view& raw, uint64_t& steps);

// The normalised form of a label for matching: Unicode case folding, runs of
// white space collapsed to one space, trimmed.
std::string normalize_label(std::string_view label);

// Resolves backslash escapes and character references into `out`.
void unescape_into(std::string& out, std::string_view s);
// Resolves character references only (autolinks keep their backslashes).
void decode_entities_into(std::string& out, std::string_view s);

// A character reference at `pos` ("&...;"): its length, and the decoded text
// in `out`. 0 when there is none.
size_t scan_entity(std::string_view s, size_t pos, std::string& out);

// HTML pieces as CommonMark defines them, starting at `pos` (which holds "<").
// Open tag, closing tag, comment, processing instruction, declaration or
// CDATA; 0 when none. The memo keeps the searches for "-->", "?>", ">" and
// "]]>" from rescanning the same text for every "<" of a hostile input.
struct HtmlScanMemo {
    size_t no_comment_end_from = SIZE_MAX;
    size_t no_pi_end_from = SIZE_MAX;
    size_t no_decl_end_from = SIZE_MAX;
    size_t no_cdata_end_from = SIZE_MAX;
};
size_t scan_html_tag(std::string_view s, size_t pos, HtmlScanMemo& memo, uint64_t& steps);
// Just an open tag or a closing tag (HTML block start condition 7).
size_t scan_open_or_closing_tag(std::string_view s, size_t pos, uint64_t& steps);

// One cell of a table row: its content (trimmed) and the range between its
// pipes.
struct CellRange {
    size_t start = 0, end = 0;
    size_t outer_start = 0, outer_end = 0;
};
// Splits the row src[start, end) at the pipes that no backslash escapes; a
// leading pipe and a trailing pipe with only white space after it open and
// close the row.
void split_table_row(std::string_view src, size_t start, size_t end, std::vector<CellRange>& out,
                     uint64_t& steps);

} // namespace zand::preview::commonmark::detail
