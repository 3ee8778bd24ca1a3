// The block phase of the Markdown parser: one pass over the lines that
// builds the tree of containers and leaves (CommonMark's parsing strategy:
// match the open blocks, open new ones, then add the rest of the line).
//
// The open blocks form a chain from the document to the tip, held in a
// vector; nothing here recurses. A blank line passes through lists, list
// items with content and footnote definitions without consuming anything,
// so `m_stoppers` remembers where the first block that a blank line does not
// simply pass sits: a run of blank lines inside 100,000 nested list items
// costs a step per line, not a walk down the chain.

#include "zand-preview/markdown/commonmark_internal.h"

#include "zand-platform/ascii.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <cstring>

namespace zand::preview::commonmark::detail {

using namespace zand::platform;
namespace {

// A tab moves to the next multiple of four columns, counted from the start of the line rather than
// from the start of a container's content.
constexpr size_t TAB_STOP = 4;
// An indent of four columns or more rules out the other block starts in open_new_blocks; footnote
// definitions use the same width for their continuation lines.
constexpr size_t CODE_INDENT = 4;

// Needs pos <= s.size(): the subtraction is unsigned and would wrap. Both callers check the length
// that remains before they call.
bool starts_with_ci(std::string_view s, size_t pos, std::string_view word) {
    if (s.size() - pos < word.size()) return false;
    return equals_ignoring_ascii_case(s.substr(pos, word.size()), word);
}

// Names that open an HTML block of type 6, which may interrupt a paragraph and runs until a blank
// line.
constexpr std::string_view BLOCK_TAGS[] = {
    "address",  "article",    "aside",  "base",    "basefont", "blockquote", "body",     "caption",  "center",
    "col",      "colgroup",   "dd",     "details", "dialog",   "dir",        "div",      "dl",       "dt",
    "fieldset", "figcaption", "figure", "footer",  "form",     "frame",      "frameset", "h1",       "h2",
    "h3",       "h4",         "h5",     "h6",      "head",     "header",     "hr",       "html",     "iframe",
    "legend",   "li",         "link",   "main",    "menu",     "menuitem",   "nav",      "noframes", "ol",
    "optgroup", "option",     "p",      "param",   "section",  "source",     "summary",  "table",    "tbody",
    "td",       "tfoot",      "th",     "thead",   "title",    "tr",         "track",    "ul",
};

// A plain scan of the table is enough, because scan_html_start passes at most 11 chars. The
// longest entry has 10, so a longer name that was cut at 11 matches nothing.
bool is_block_tag(std::string_view name) {
    for (auto t : BLOCK_TAGS)
        if (equals_ignoring_ascii_case(name, t)) return true;
    return false;
}

struct AlertName {
    std::string_view name;
    AlertKind kind;
};
// The names are matched without regard to ASCII case. try_alert reads at most 10 letters, one more
// than the longest name here, so a longer word cannot match by its prefix.
constexpr AlertName ALERTS[] = {
    {"note", AlertKind::Note},       {"tip", AlertKind::Tip},         {"important", AlertKind::Important},
    {"warning", AlertKind::Warning}, {"caution", AlertKind::Caution},
};

// Builds the tree line by line. run() cuts the source into lines and process_line() handles each
// in three steps: match_continuation() walks the open chain and eats each container's prefix,
// open_new_blocks() reads block starts from what is left, and add_text() stores the rest. The
// steps share one cursor (offset, column, partial tab). Blocks that a line did not match stay open
// until close_unmatched(), since the line may still turn out to be a lazy paragraph continuation.
class BlockParser {
  public:
    explicit BlockParser(Tree& tree) : m_t(tree), m_src(tree.src) {}
    void run();

  private:
    Tree& m_t;
    std::string_view m_src;
    // Index 0 is the document, which stays on the chain for the whole run. Each further entry is a
    // child of the one before it, and a leaf can only be the last.
    std::vector<uint32_t> m_chain;    // open blocks, document first
    // Kept in ascending order: entries are pushed and popped together with the tip, so front() is
    // the outermost stopper.
    std::vector<uint32_t> m_stoppers; // chain indices of blocks a blank line does not pass through

    // The line being processed.
    size_t m_line_start = 0, m_line_end = 0;
    // Bytes in the line ending: 0 at the end of the source, 1 for a lone "\n" or "\r", 2 for
    // "\r\n".
    uint8_t m_eol = 0;
    // Offset is a byte position in the source, column a position on the line with tabs expanded.
    // They drift apart after a tab, so neither can be computed from the other alone.
    size_t m_offset = 0, m_column = 0;
    // The position is absolute, whereas m_indent is the number of columns between the cursor and
    // that position. It is therefore relative to the containers already matched.
    size_t m_first_nonspace = 0, m_first_nonspace_column = 0, m_indent = 0;
    // With m_partial_tab set, m_offset still points at a tab of which some columns are already
    // used up; add_line turns the remainder into padding.
    bool m_blank = false, m_partial_tab = false;
    size_t m_break_fail = 0; // thematic-break scans from before here fail (see scan_thematic_break)
    // Reset for every line. Once set, blocks opened by the current line are protected from
    // close_unmatched().
    bool m_unmatched_closed = false;
    size_t m_last_matched = 0; // chain index
    size_t m_next_cr = 0;      // the next "\r" at or after the line start, or npos
    // Scratch space for split_table_row, kept as a member so that its storage is reused from line
    // to line.
    std::vector<CellRange> m_cells;

    // The reference points into a vector that add_child() may reallocate, so fetch it again after
    // every add_child() instead of holding on to it.
    Block& b(uint32_t i) { return m_t.blocks[i]; }
    uint32_t tip() const { return m_chain.back(); }
    // Past the end of the line this yields "\n", a char no line contains, so callers can compare
    // without a bounds check of their own.
    char peek(size_t pos) const { return pos < m_line_end ? m_src[pos] : '\n'; }

    size_t front_matter();
    void process_line();
    bool match_continuation(uint32_t blk, bool& line_done);
    void open_new_blocks(uint32_t& cont, bool& line_done);
    void add_text(uint32_t cont);

    void find_first_nonspace();
    void advance_offset(size_t count, bool columns);
    void skip_to_first_nonspace() { advance_offset(m_first_nonspace - m_offset, false); }

    uint32_t add_child(uint32_t parent, BlockKind kind, size_t start);
    void close_unmatched();
    void close_tip();
    void finalize(uint32_t blk);
    void remove_block(uint32_t blk);
    void add_line(uint32_t blk, size_t from);
    bool is_stopper(const Block& blk) const;

    size_t scan_thematic_break(size_t pos);
    size_t scan_atx_start(size_t pos, int& level);
    size_t scan_open_fence(size_t pos);
    int scan_html_start(size_t pos, bool allow_type7);
    bool html_end_on_line(int type, size_t pos);
    int scan_setext(size_t pos);
    bool scan_list_marker(size_t pos, bool interrupts, size_t& len, bool& ordered, char& marker,
                          uint64_t& number);
    size_t scan_footnote_start(size_t pos, size_t& label_end);
    bool try_alert(uint32_t quote);
    bool try_table_header(uint32_t para);
    bool resolve_definitions(uint32_t para);
};

// ---- line state ----

void BlockParser::find_first_nonspace() {
    // The last result still holds while the cursor has not passed it; then only the indent below
    // is computed anew. This keeps nested containers from scanning the same white space once per
    // level.
    if (m_first_nonspace <= m_offset) {
        m_first_nonspace = m_offset;
        m_first_nonspace_column = m_column;
        // Columns left up to the next tab stop. At column 2 this is 2, so a tab there leads to
        // column 4.
        size_t to_tab = TAB_STOP - (m_column % TAB_STOP);
        while (m_first_nonspace < m_line_end) {
            char c = m_src[m_first_nonspace];
            if (c == ' ') {
                ++m_first_nonspace;
                ++m_first_nonspace_column;
                if (--to_tab == 0) to_tab = TAB_STOP;
            } else if (c == '\t') {
                ++m_first_nonspace;
                m_first_nonspace_column += to_tab;
                to_tab = TAB_STOP;
            } else {
                break;
            }
            ++m_t.steps;
        }
    }
    // Measured from the cursor: after "> " has been consumed, text at column 6 has an indent of 4
    // and can be indented code inside the quote.
    m_indent = m_first_nonspace_column - m_column;
    m_blank = m_first_nonspace >= m_line_end;
}

// Moves over `count` bytes, or `count` columns when `columns` is set (a tab
// may then be consumed in part: it stays under the offset as spaces).
void BlockParser::advance_offset(size_t count, bool columns) {
    while (count > 0 && m_offset < m_line_end) {
        ++m_t.steps;
        if (m_src[m_offset] == '\t') {
            size_t to_tab = TAB_STOP - (m_column % TAB_STOP);
            if (columns) {
                // A tab at column 2 spans two columns. Asked for one, this moves to column 3 and
                // leaves the offset on the tab; asked for one more, it reaches column 4 and steps
                // over the byte.
                m_partial_tab = to_tab > count;
                size_t n = std::min(count, to_tab);
                m_column += n;
                if (!m_partial_tab) ++m_offset;
                count -= n;
            } else {
                // In byte mode a tab counts as one byte whatever its width, and whatever was left
                // of a partly used one goes with it.
                m_partial_tab = false;
                m_column += to_tab;
                ++m_offset;
                --count;
            }
        } else {
            m_partial_tab = false;
            ++m_offset;
            ++m_column;
            --count;
        }
    }
}

// ---- tree operations ----

bool BlockParser::is_stopper(const Block& blk) const {
    // Must agree with match_continuation(): a kind may return false here only if a blank line
    // continues it and leaves nothing to record. Indented code also continues over blank lines,
    // yet it has to store them, so it is a stopper.
    switch (blk.kind) {
    case BlockKind::Document:
    case BlockKind::List:
    case BlockKind::FootnoteDefinition:
        return false;
    // An item still without content can be ended by a blank line, so the walk has to stop and ask
    // it.
    case BlockKind::Item:
        return blk.first_child == NONE;
    default:
        return true;
    }
}

// Appends a block under `parent`, or under the nearest ancestor that may hold it, and makes it the
// tip. Leaves and lists in the way are closed first. Returns the index of the new block, which
// stays valid when the vector grows.
uint32_t BlockParser::add_child(uint32_t parent, BlockKind kind, size_t start) {
    close_unmatched();
    auto can_contain = [&](BlockKind p) {
        switch (p) {
        case BlockKind::Document:
        case BlockKind::BlockQuote:
        case BlockKind::Item:
        case BlockKind::FootnoteDefinition:
            return kind != BlockKind::Item;
        case BlockKind::List:
            return kind == BlockKind::Item;
        default:
            return false;
        }
    };
    // A list with another marker, for example, first closes the current list and becomes its
    // sibling. The loop stops at the document at the latest, because an Item is only ever added to
    // a List.
    while (!can_contain(b(parent).kind)) {
        close_tip(); // `parent` is the tip here
        parent = tip();
    }
    auto idx = uint32_t(m_t.blocks.size());
    Block child;
    child.kind = kind;
    child.parent = parent;
    child.start = start;
    child.end = start;
    // An empty range at the end of the shared line array. Only the tip leaf appends lines, so the
    // lines of a block always lie next to each other and two indices describe them.
    child.line_begin = child.line_end = uint32_t(m_t.lines.size());
    Block& p = b(parent);
    // Taken before the child is linked, since having a first child is what changes the answer for
    // an item.
    bool was_stopper = is_stopper(p);
    child.prev = p.last_child;
    if (p.last_child != NONE)
        b(p.last_child).next = idx;
    else
        p.first_child = idx;
    p.last_child = idx;
    // An item that gets its first child lets blank lines pass from now on;
    // it is the tip, so its stopper entry is the last one.
    if (was_stopper && !is_stopper(p) && !m_stoppers.empty() && m_stoppers.back() == m_chain.size() - 1)
        m_stoppers.pop_back();
    // May move the blocks, after which `p` dangles; everything that needs the parent is done
    // above.
    m_t.blocks.push_back(child);
    m_chain.push_back(idx);
    if (is_stopper(m_t.blocks.back())) m_stoppers.push_back(uint32_t(m_chain.size() - 1));
    m_t.steps += 2;
    return idx;
}

// Closes whatever lies deeper than the last matched block, once per line. Without the flag, a
// second add_child() on the same line would close the block the first had just opened, as that one
// also lies deeper than m_last_matched.
void BlockParser::close_unmatched() {
    if (m_unmatched_closed) return;
    m_unmatched_closed = true;
    while (m_chain.size() - 1 > m_last_matched)
        close_tip();
}

// The block leaves the chain before finalize() runs, so its parent is already the tip when
// remove_block() looks at it.
void BlockParser::close_tip() {
    uint32_t idx = tip();
    if (!m_stoppers.empty() && m_stoppers.back() == m_chain.size() - 1) m_stoppers.pop_back();
    m_chain.pop_back();
    ++m_t.steps;
    finalize(idx);
}

// Only unlinks the block from its siblings and parent. Its slot in the vector stays, because
// erasing it would shift the indices that other blocks hold.
void BlockParser::remove_block(uint32_t idx) {
    Block& blk = b(idx);
    Block& p = b(blk.parent);
    bool was_stopper = is_stopper(p);
    if (blk.prev != NONE)
        b(blk.prev).next = blk.next;
    else
        p.first_child = blk.next;
    if (blk.next != NONE)
        b(blk.next).prev = blk.prev;
    else
        p.last_child = blk.prev;
    // An item left without content stops blank lines again (it is the tip).
    if (!was_stopper && is_stopper(p) && !m_chain.empty() && tip() == blk.parent)
        m_stoppers.push_back(uint32_t(m_chain.size() - 1));
}

void BlockParser::add_line(uint32_t idx, size_t from) {
    Line line;
    line.start = from;
    line.end = m_line_end;
    line.eol = m_eol;
    // With the cursor at column 6 inside a tab, two columns remain: the line gets a pad of 2 and
    // starts behind the tab byte. Text that starts at the first non-space lies past the tab and
    // needs no pad.
    if (m_partial_tab && from == m_offset) {
        // The rest of a partly consumed tab stays as spaces.
        line.pad = uint8_t(TAB_STOP - (m_column % TAB_STOP));
        line.start = from + 1;
    }
    m_t.lines.push_back(line);
    Block& blk = b(idx);
    // Correct only while `idx` is the block whose lines were added last, which holds because lines
    // go to the tip leaf.
    blk.line_end = uint32_t(m_t.lines.size());
    blk.end = std::max(blk.end, m_line_end);
}

// Settles the range and lines of a block that has just left the chain. A parent is finalized after
// its children, so it can rely on their ends.
void BlockParser::finalize(uint32_t idx) {
    Block& blk = b(idx);
    blk.open = false;
    switch (blk.kind) {
    case BlockKind::Paragraph: {
        resolve_definitions(idx);
        Block& para = b(idx);
        // Happens when the paragraph held nothing but link definitions, or when its only line
        // became the header of a table.
        if (para.line_begin == para.line_end) {
            remove_block(idx);
            return;
        }
        // The range keeps the last line's trailing white space; the text does not.
        Line& last = m_t.lines[para.line_end - 1];
        // Definitions taken off the front are no longer part of the range.
        para.start = m_t.lines[para.line_begin].start;
        para.end = last.end;
        while (last.end > last.start && is_space_or_tab(m_src[last.end - 1]))
            --last.end;
        break;
    }
    // Blank lines were accepted because a later indented line might have continued the block. The
    // code "a" followed by two blank lines ends up with one line.
    case BlockKind::IndentedCode: {
        // Trailing blank lines are not part of the block.
        while (blk.line_end > blk.line_begin) {
            const Line& l = m_t.lines[blk.line_end - 1];
            size_t i = l.start;
            while (i < l.end && is_space_or_tab(m_src[i]))
                ++i;
            if (i < l.end) break;
            --blk.line_end;
        }
        if (blk.line_end > blk.line_begin) blk.end = m_t.lines[blk.line_end - 1].end;
        break;
    }
    // These leaves had their end set when their lines were read, and they have no children to
    // extend it.
    case BlockKind::FencedCode:
    case BlockKind::HtmlBlock:
    case BlockKind::Heading:
    case BlockKind::ThematicBreak:
    case BlockKind::Table:
    case BlockKind::MetadataBlock:
        break;
    default:
        // The last child is enough, as siblings follow each other in the source. The block's own
        // end can reach further, as with a quote whose last line is a bare ">".
        if (blk.last_child != NONE) blk.end = std::max(blk.end, b(blk.last_child).end);
        break;
    }
}

// ---- the lines ----

void BlockParser::run() {
    // At most a line a line and about a block a line: reserving that much
    // address space up front saves the copies of growing (pages that stay
    // unused are never touched).
    size_t newlines = count_line_feeds(m_src);
    m_t.steps += m_src.size() / 16;
    m_t.lines.reserve(newlines + 1);
    m_t.blocks.reserve(newlines + 8);
    Block doc;
    doc.kind = BlockKind::Document;
    // The document must be block 0: front_matter() and the end of run() address it by that index.
    m_t.blocks.push_back(doc);
    m_chain.push_back(0);
    size_t pos = front_matter();
    m_next_cr = m_src.find('\r', pos);
    while (pos < m_src.size()) {
        const char* base = m_src.data();
        size_t rest = m_src.size() - pos;
        const void* nl = std::memchr(base + pos, '\n', rest);
        size_t end = nl ? size_t(static_cast<const char*>(nl) - base) : m_src.size();
        // The position of the next "\r" is cached and looked up again only when the line start has
        // passed it. In a source without one, npos skips both tests from the start.
        if (m_next_cr != std::string_view::npos && m_next_cr < pos) m_next_cr = m_src.find('\r', pos);
        if (m_next_cr != std::string_view::npos && m_next_cr < end) end = m_next_cr;
        m_t.steps += end - pos + 1;
        m_line_start = pos;
        m_line_end = end;
        // For "a\r\nb" the first line ends at byte 1 with an eol of 2, so the next starts at byte
        // 3. An eol of 0 means the source has ended, and the loop ends with it.
        m_eol = 0;
        if (end < m_src.size())
            m_eol = (m_src[end] == '\r' && end + 1 < m_src.size() && m_src[end + 1] == '\n') ? 2 : 1;
        process_line();
        pos = end + m_eol;
    }
    // What is still open at the end of the source, such as an unclosed fence, is closed from the
    // tip outwards so that each parent sees final children.
    while (m_chain.size() > 1)
        close_tip();
    m_t.blocks[0].open = false;
    m_t.blocks[0].end = m_src.size();
}

// Front matter: "---" at byte 0, a non-blank line, and a closing "---" or "...".
size_t BlockParser::front_matter() {
    auto line_end = [&](size_t p) {
        size_t e = p;
        while (e < m_src.size() && !is_line_end(m_src[e]))
            ++e;
        m_t.steps += e - p + 1;
        return e;
    };
    auto eol_len = [&](size_t e) -> uint8_t {
        if (e >= m_src.size()) return 0;
        return (m_src[e] == '\r' && e + 1 < m_src.size() && m_src[e + 1] == '\n') ? 2 : 1;
    };
    // Exactly the three marker chars, then nothing but spaces and tabs: "----" is no fence.
    auto is_fence = [&](size_t p, size_t e, std::string_view f) {
        if (e - p < 3 || m_src.substr(p, 3) != f) return false;
        for (size_t i = p + 3; i < e; ++i)
            if (!is_space_or_tab(m_src[i])) return false;
        return true;
    };
    size_t e0 = line_end(0);
    // Returning 0 sends the whole source through the normal line loop, where the "---" can become
    // a thematic break. A source that consists of this line alone has nothing that could close it.
    if (!is_fence(0, e0, "---") || eol_len(e0) == 0) return 0;
    size_t first = e0 + eol_len(e0);
    size_t e1 = line_end(first);
    bool blank = true;
    for (size_t i = first; i < e1; ++i)
        if (!is_space_or_tab(m_src[i])) blank = false;
    // The search for the closing line starts at this second line, so "---" directly after "---"
    // gives a metadata block without lines.
    if (blank && !is_fence(first, e1, "---")) return 0;
    // Lines are collected locally and reach the tree only once the closing line is found; an
    // unclosed block leaves no trace.
    std::vector<Line> content;
    size_t p = first;
    while (p < m_src.size()) {
        size_t e = line_end(p);
        if (is_fence(p, e, "---") || is_fence(p, e, "...")) {
            Block meta;
            meta.kind = BlockKind::MetadataBlock;
            meta.open = false;
            meta.parent = 0;
            meta.start = 0;
            meta.end = e;
            meta.line_begin = uint32_t(m_t.lines.size());
            m_t.lines.insert(m_t.lines.end(), content.begin(), content.end());
            meta.line_end = uint32_t(m_t.lines.size());
            m_t.blocks.push_back(meta);
            // Linked by hand, since this block is complete and never enters the chain. Its index
            // is 1 because only the document exists at this point.
            m_t.blocks[0].first_child = m_t.blocks[0].last_child = 1;
            return e + eol_len(e);
        }
        content.push_back(Line{p, e, 0, eol_len(e)});
        p = e + eol_len(e);
    }
    return 0;
}

// Handles one line, whose bounds run() has set. All cursor state starts afresh here; only the
// chain and the stoppers carry over from the line before.
void BlockParser::process_line() {
    m_offset = m_line_start;
    m_column = 0;
    m_first_nonspace = m_line_start;
    m_first_nonspace_column = 0;
    m_partial_tab = false;
    m_break_fail = 0;
    m_unmatched_closed = false;

    // 1. Which open blocks does the line continue?
    bool line_done = false;
    // Starts behind the document, which every line continues.
    size_t i = 1;
    find_first_nonspace();
    if (m_blank) {
        // Skip straight to the first block a blank line does not pass through.
        size_t k = m_stoppers.empty() ? m_chain.size() : m_stoppers.front();
        // Leaves the cursor where the skipped walk would have left it: an item or a footnote
        // definition moves it over the white space, a lone list does not. The difference matters
        // to an empty item, which then compares the indent with its own width.
        if (k > 2 || (k == 2 && b(m_chain[1]).kind != BlockKind::List)) skip_to_first_nonspace();
        i = k;
        m_t.steps += 1;
    }
    for (; i < m_chain.size(); ++i) {
        ++m_t.steps;
        // Each matched container has moved the cursor, so the indent must be measured again for
        // the next one.
        find_first_nonspace();
        if (!match_continuation(m_chain[i], line_done)) break;
        if (line_done) return;
    }
    // The loop stopped at the first block that did not match, or ran off the end; either way the
    // one before it is the deepest match.
    m_last_matched = i - 1;
    uint32_t cont = m_chain[m_last_matched];

    // 2. New blocks.
    open_new_blocks(cont, line_done);
    if (line_done) return;

    // 3. The rest of the line.
    add_text(cont);
}

// True means the line continues the block and its prefix has been consumed; false leaves the
// cursor alone for the next steps. `line_done` is set only by a closing fence, which leaves no
// text behind.
bool BlockParser::match_continuation(uint32_t idx, bool& line_done) {
    Block& blk = b(idx);
    switch (blk.kind) {
    case BlockKind::BlockQuote:
        if (m_indent <= 3 && peek(m_first_nonspace) == '>') {
            // For ">" and a tab, the marker takes column 0 and the optional space takes one of the
            // three columns the tab spans. The other two remain as indent of the content.
            advance_offset(m_indent + 1, true);
            if (is_space_or_tab(peek(m_offset))) advance_offset(1, true);
            blk.end = std::max(blk.end, m_first_nonspace + 1);
            return true;
        }
        return false;
    case BlockKind::Item:
        // For "- a" the offset is 0 and the padding 2, so a following line belongs to the item
        // from an indent of two columns on.
        if (m_indent >= blk.marker_offset + blk.padding) {
            advance_offset(blk.marker_offset + blk.padding, true);
            return true;
        }
        // An item with content survives any blank line. One without content does not, unless the
        // line is indented far enough for the test above.
        if (m_blank && blk.first_child != NONE) {
            skip_to_first_nonspace();
            return true;
        }
        return false;
    case BlockKind::FootnoteDefinition: // continued by indentation, as indented code
    case BlockKind::IndentedCode:
        if (m_indent >= CODE_INDENT) {
            advance_offset(CODE_INDENT, true);
            return true;
        }
        // A blank line rarely has four columns of white space, yet both kinds must go on. For
        // code, finalize() later drops such lines from the end.
        if (m_blank) {
            skip_to_first_nonspace();
            return true;
        }
        return false;
    case BlockKind::FencedCode: {
        // A closing fence has at least as many chars as the opening one and only white space after
        // it: "````" closes a block opened by "```", while "``" is content.
        if (m_indent <= 3 && peek(m_first_nonspace) == blk.fence_char) {
            size_t p = m_first_nonspace;
            while (p < m_line_end && m_src[p] == blk.fence_char)
                ++p;
            size_t n = p - m_first_nonspace;
            while (p < m_line_end && is_space_or_tab(m_src[p]))
                ++p;
            m_t.steps += p - m_first_nonspace;
            if (n >= blk.fence_len && p == m_line_end) {
                // The closing fence ends the block and the line.
                blk.closed_fence = true;
                blk.end = m_line_end;
                close_tip(); // a leaf is the tip
                m_last_matched = m_chain.size() - 1;
                line_done = true;
                return true;
            }
        }
        // Takes off at most as much indentation as the opening fence had. With a fence indented by
        // two, a line with four spaces keeps two, and a line with one space loses just that.
        for (size_t k = blk.fence_offset; k > 0 && is_space_or_tab(peek(m_offset)); --k)
            advance_offset(1, true);
        return true;
    }
    case BlockKind::HtmlBlock:
        // Types 1 to 5 run over blank lines until add_text() finds their end marker; types 6 and 7
        // end before the first blank line.
        return blk.html_type <= 5 || !m_blank;
    case BlockKind::Paragraph:
        // Every non-blank line counts as a match for now; open_new_blocks() may still find a block
        // that interrupts the paragraph.
        return !m_blank;
    case BlockKind::Table: {
        if (m_blank) return false;
        // A row needs at least one cell: a line of "|" alone is none.
        m_cells.clear();
        // Only whether any cell exists matters here; the ranges are discarded and the row is
        // stored as a whole line later.
        split_table_row(m_src, m_first_nonspace, m_line_end, m_cells, m_t.steps);
        return !m_cells.empty();
    }
    case BlockKind::List:
        // A list leaves the decision to its item. If the item fails, the list is the container, so
        // a new marker of the same kind can join it.
        return true;
    // Headings and thematic breaks are closed on the line that completes them, so they are never
    // open when the next line arrives.
    default:
        return false;
    }
}

// Reads block starts one after another, so "> - # a" opens a quote, a list, an item and a heading
// in four steps or fewer. A container moves the cursor past its marker and goes round again; a
// leaf ends the loop. `cont` always names the deepest block reached.
void BlockParser::open_new_blocks(uint32_t& cont, bool& line_done) {
    // While the tip is a paragraph, a deeply indented line is its continuation and not code, even
    // when the containers around it did not match.
    bool maybe_lazy = b(tip()).kind == BlockKind::Paragraph;
    // Remembers the item opened on this very line, as a task marker counts only directly behind a
    // list marker.
    uint32_t opened_item = NONE;
    while (true) {
        BlockKind ck = b(cont).kind;
        // The content of these leaves is raw, so nothing in it can start a block.
        if (ck == BlockKind::FencedCode || ck == BlockKind::IndentedCode || ck == BlockKind::HtmlBlock) break;
        ++m_t.steps;
        find_first_nonspace();
        bool indented = m_indent >= CODE_INDENT;
        size_t fn = m_first_nonspace;
        char c = peek(fn);
        int level = 0, html = 0;
        size_t n = 0, label_end = 0, len = 0;
        bool ordered = false;
        char marker = 0;
        uint64_t number = 0;
        // The order of these tests decides ambiguous lines. The setext test comes before the
        // thematic break, so "---" below a paragraph makes a heading; the thematic break comes
        // before the list marker, so "* * *" is no list.
        if (!indented && c == '>') {
            advance_offset(fn + 1 - m_offset, false);
            if (is_space_or_tab(peek(m_offset))) advance_offset(1, true);
            cont = add_child(cont, BlockKind::BlockQuote, fn);
            b(cont).end = fn + 1;
            // The quote stays open; its content begins on the next line.
            if (try_alert(cont)) {
                line_done = true;
                return;
            }
        } else if (!indented && c == '#' && (n = scan_atx_start(fn, level))) {
            cont = add_child(cont, BlockKind::Heading, fn);
            // Content: trimmed, without a closing run of "#" that follows a space.
            size_t s = fn + n, e = m_line_end;
            while (e > s && is_md_white(m_src[e - 1]))
                --e;
            // The range keeps the closing "#" run while the text drops it: for "# a #" the range
            // covers all five bytes and the text is just "a".
            size_t heading_end = std::max(e, fn + size_t(level));
            size_t k = e;
            // In "# a#" the last "#" follows a letter rather than a space, so it stays part of the
            // text.
            while (k > fn + size_t(level) && m_src[k - 1] == '#')
                --k;
            if (k < e && (k == fn + size_t(level) || is_space_or_tab(m_src[k - 1]))) {
                e = k;
                while (e > s && is_space_or_tab(m_src[e - 1]))
                    --e;
            }
            m_t.steps += m_line_end - fn;
            if (e < s) e = s;
            m_t.lines.push_back(Line{s, e, 0, m_eol});
            Block& h = b(cont);
            h.level = uint8_t(level);
            h.line_end = uint32_t(m_t.lines.size());
            h.end = heading_end;
            close_tip();
            line_done = true;
            return;
        } else if (!indented && (c == '`' || c == '~') && (n = scan_open_fence(fn))) {
            size_t fence_offset = fn - m_offset;
            cont = add_child(cont, BlockKind::FencedCode, fn);
            Block& f = b(cont);
            f.fence_char = c;
            // Kept for match_continuation(), which accepts only a closing run of at least this
            // length.
            f.fence_len = n;
            f.fence_offset = fence_offset;
            size_t s = fn + n, e = m_line_end;
            while (s < e && is_md_white(m_src[s]))
                ++s;
            while (e > s && is_md_white(m_src[e - 1]))
                --e;
            // The info string is stored as a raw range, with outer white space trimmed and escapes
            // untouched.
            f.info_start = s;
            f.info_end = e;
            f.end = m_line_end;
            line_done = true;
            return;
        } else if (!indented && c == '<' && (html = scan_html_start(fn, ck != BlockKind::Paragraph))) {
            // The block's text (and range) starts at the line's indentation.
            cont = add_child(cont, BlockKind::HtmlBlock, m_offset);
            // The loop ends without consuming anything, so add_text() stores this first line too
            // and can close the block on it, as with "<!-- a -->".
            b(cont).html_type = uint8_t(html);
            break;
        } else if (!indented && ck == BlockKind::Paragraph && (c == '=' || c == '-') &&
                   (level = scan_setext(fn))) {
            // If only definitions were there, the paragraph now has an empty line range and is
            // still open; add_text() then makes "===" its first line.
            if (!resolve_definitions(cont)) break; // all definitions: the line is paragraph text
            Block& h = b(cont);
            // The paragraph turns into the heading in place and keeps all its lines. As finalize()
            // does nothing for headings, the trimming of the last line and the range are handled
            // here.
            h.kind = BlockKind::Heading;
            h.setext = true;
            h.level = uint8_t(level);
            Line& last = m_t.lines[h.line_end - 1];
            while (last.end > last.start && is_space_or_tab(m_src[last.end - 1]))
                --last.end;
            h.start = m_t.lines[h.line_begin].start;
            h.end = m_line_end;
            close_tip();
            line_done = true;
            return;
        } else if (!indented && (c == '*' || c == '-' || c == '_') && fn >= m_break_fail &&
                   scan_thematic_break(fn)) {
            cont = add_child(cont, BlockKind::ThematicBreak, fn);
            b(cont).end = m_line_end;
            close_tip();
            line_done = true;
            return;
        } else if (!indented && c == '[' && (n = scan_footnote_start(fn, label_end))) {
            // The loop continues behind the label, so a list or a quote can start on the same
            // line, inside the definition.
            advance_offset(fn + n - m_offset, false);
            cont = add_child(cont, BlockKind::FootnoteDefinition, fn);
            Block& f = b(cont);
            f.label_start = fn + 2;
            f.label_end = label_end;
            f.end = label_end + 2;
        } else if (!indented &&
                   scan_list_marker(fn, ck == BlockKind::Paragraph, len, ordered, marker, number)) {
            advance_offset(fn + len - m_offset, false);
            // The loop below only measures the white space after the marker. It may stop inside a
            // tab, so undoing it takes the partial-tab flag as well as offset and column.
            bool save_partial = m_partial_tab;
            size_t save_offset = m_offset, save_column = m_column;
            while (m_column - save_column <= 5 && is_space_or_tab(peek(m_offset)))
                advance_offset(1, true);
            size_t spaces = m_column - save_column;
            size_t padding;
            // "-   a" has three spaces, so its padding is 1 + 3 = 4. With six spaces the content
            // is indented code: the padding is 2, one column is consumed and five remain. An empty
            // item also gets the marker plus one.
            if (spaces >= 5 || spaces < 1 || is_line_end(peek(m_offset))) {
                padding = len + 1;
                m_offset = save_offset;
                m_column = save_column;
                m_partial_tab = save_partial;
                if (spaces > 0) advance_offset(1, true);
            } else {
                padding = len + spaces;
            }
            // Still the indent measured in front of the marker, as advance_offset() does not touch
            // it.
            size_t marker_offset = m_indent;
            const Block& cb = b(cont);
            // Going from "-" to "*", or from "1." to "1)", starts a new list. The number is taken
            // from the first item only; later items do not change it.
            if (cb.kind != BlockKind::List || cb.ordered != ordered || cb.marker != marker) {
                cont = add_child(cont, BlockKind::List, fn);
                Block& l = b(cont);
                l.ordered = ordered;
                l.marker = marker;
                l.number = number;
            }
            cont = add_child(cont, BlockKind::Item, fn);
            Block& it = b(cont);
            it.marker_offset = marker_offset;
            it.padding = padding;
            it.end = fn + len;
            opened_item = cont;
        } else if (indented && !maybe_lazy && !m_blank) {
            // Only four columns are removed; any deeper indentation, including the rest of a split
            // tab, belongs to the code.
            advance_offset(CODE_INDENT, true);
            cont = add_child(cont, BlockKind::IndentedCode, m_offset);
            break;
        } else if (!indented && !m_blank && ck == BlockKind::Paragraph && try_table_header(cont)) {
            line_done = true;
            return;
        } else if (!indented && !m_blank && ck == BlockKind::Table) {
            // A row of the table.
            close_unmatched();
            // The row is kept as one raw line next to the header; no cell ranges are stored.
            m_t.lines.push_back(Line{fn, m_line_end, 0, m_eol});
            Block& t = b(cont);
            t.line_end = uint32_t(m_t.lines.size());
            t.end = m_line_end;
            line_done = true;
            return;
        } else if (!indented && !m_blank && opened_item == cont && c == '[' && m_line_end - fn >= 4 &&
                   (m_src[fn + 1] == ' ' || m_src[fn + 1] == 'x' || m_src[fn + 1] == 'X') &&
                   m_src[fn + 2] == ']' && is_space_or_tab(m_src[fn + 3])) {
            // A task-list marker right after the list marker; the rest of the
            // line is the item's paragraph.
            Block& it = b(cont);
            // 0 stands for an open task, 1 for a checked one. The position of the "[" is stored
            // because the marker's range starts there.
            it.task = m_src[fn + 1] == ' ' ? 0 : 1;
            it.task_pos = fn;
            it.end = fn + 3;
            advance_offset(fn + 3 - m_offset, false);
            break;
        } else {
            break;
        }
        if (b(cont).kind == BlockKind::Paragraph) break;
        // Once this line has opened a container, the old paragraph is out of reach and an indent
        // of four columns means code again.
        maybe_lazy = false;
    }
}

// Stores what is left of the line after the markers. It goes to a paragraph that continues lazily,
// to the open leaf as raw or paragraph text, or to a new paragraph.
void BlockParser::add_text(uint32_t cont) {
    find_first_nonspace();
    uint32_t t = tip();
    // A lazy continuation line: nothing matched the whole chain, no new
    // block opened, and the tip is a paragraph.
    if (!m_unmatched_closed && t != cont && !m_blank && b(t).kind == BlockKind::Paragraph) {
        // In "> a" followed by "b", the quote is unmatched but its paragraph takes the "b".
        // close_unmatched() is not called, so both stay open.
        add_line(t, m_first_nonspace);
        return;
    }
    close_unmatched();
    Block& c = b(cont);
    switch (c.kind) {
    case BlockKind::FencedCode:
    case BlockKind::IndentedCode:
        // Starts at the cursor, not at the first non-space, so indentation beyond the block's own
        // prefix is kept. Blank lines are stored as well.
        add_line(cont, m_offset);
        return;
    case BlockKind::HtmlBlock:
        add_line(cont, m_offset);
        // The line with the end marker still belongs to the block, so it is added before the
        // check.
        if (c.html_type <= 5 && html_end_on_line(c.html_type, m_first_nonspace)) close_tip();
        return;
    default:
        break;
    }
    // Nothing to store, but the call above has already closed a paragraph that this blank line
    // ends.
    if (m_blank) return;
    if (c.kind == BlockKind::Paragraph) {
        add_line(cont, m_first_nonspace);
        return;
    }
    // `cont` may be a list whose items did not match; add_child() then closes it and puts the
    // paragraph beside it.
    uint32_t para = add_child(cont, BlockKind::Paragraph, m_first_nonspace);
    add_line(para, m_first_nonspace);
}

// ---- block-start scanners (on the current line) ----

// "***", "- - -", "___" and the like; the memo `m_break_fail` keeps nested
// list markers ("- - - - a") from rescanning the line from every marker.
size_t BlockParser::scan_thematic_break(size_t pos) {
    char c = m_src[pos];
    size_t count = 0, p = pos;
    for (; p < m_line_end; ++p) {
        ++m_t.steps;
        char d = m_src[p];
        if (d == c)
            ++count;
        else if (!is_space_or_tab(d))
            break;
    }
    if (p == m_line_end && count >= 3) return p - pos;
    // In "- - - - a" the first scan stops at the "a", byte 8. The markers at 2, 4 and 6 would run
    // into the same char, so the caller skips their scans. In "- * * *" it stops at byte 2, and
    // the scan from there succeeds.
    m_break_fail = std::max(m_break_fail, p);
    return 0;
}

// Returns the length of the "#" run plus the white space behind it, or 0. For "## a" that is 3,
// with level 2.
size_t BlockParser::scan_atx_start(size_t pos, int& level) {
    size_t p = pos;
    // Reads up to seven so that a run that is too long is noticed and rejected instead of being
    // taken as level 6.
    while (p < m_line_end && m_src[p] == '#' && p - pos < 7)
        ++p;
    size_t n = p - pos;
    m_t.steps += n;
    if (n < 1 || n > 6) return 0;
    if (p < m_line_end && !is_space_or_tab(m_src[p])) return 0;
    level = int(n);
    while (p < m_line_end && is_space_or_tab(m_src[p]))
        ++p;
    return p - pos;
}

// Returns the length of the run, or 0 when this is no fence.
size_t BlockParser::scan_open_fence(size_t pos) {
    char c = m_src[pos];
    size_t p = pos;
    while (p < m_line_end && m_src[p] == c)
        ++p;
    size_t n = p - pos;
    m_t.steps += n;
    if (n < 3) return 0;
    // A backtick later on the line means inline code, as in "```a```". Tilde fences have no such
    // limit.
    if (c == '`') {
        const void* bt = std::memchr(m_src.data() + p, '`', m_line_end - p);
        m_t.steps += m_line_end - p;
        if (bt) return 0;
    }
    return n;
}

// One char is enough, but the run must be unbroken: "=" is an underline, "= =" is not.
int BlockParser::scan_setext(size_t pos) {
    char c = m_src[pos];
    size_t p = pos;
    while (p < m_line_end && m_src[p] == c)
        ++p;
    while (p < m_line_end && is_space_or_tab(m_src[p]))
        ++p;
    m_t.steps += p - pos;
    if (p != m_line_end) return 0;
    return c == '=' ? 1 : 2;
}

// Returns the block type, 1 to 7 as CommonMark numbers them, or 0. The type decides how the block
// ends, in match_continuation() and html_end_on_line().
int BlockParser::scan_html_start(size_t pos, bool allow_type7) {
    // Cut at the end of the line but not at its start, so source positions can be used as indices.
    std::string_view line = m_src.substr(0, m_line_end);
    if (line.size() - pos < 2) return 0;
    m_t.steps += 12;
    // Without this check "<prefix>" would count as "<pre".
    auto ends_name = [&](size_t p) { return p >= m_line_end || is_md_white(m_src[p]) || m_src[p] == '>'; };
    for (std::string_view w :
         {std::string_view("script"), std::string_view("pre"), std::string_view("style")})
        if (starts_with_ci(line, pos + 1, w) && ends_name(pos + 1 + w.size())) return 1;
    if (line.substr(pos, 4) == "<!--") return 2;
    if (line[pos + 1] == '?') return 3;
    if (line[pos + 1] == '!' && line.size() - pos >= 3 && line[pos + 2] >= 'A' && line[pos + 2] <= 'Z')
        return 4;
    if (line.substr(pos, 9) == "<![CDATA[") return 5;
    size_t p = pos + 1;
    if (p < m_line_end && m_src[p] == '/') ++p;
    size_t name_start = p;
    while (p < m_line_end && is_ascii_alnum(m_src[p]) && p - name_start <= 10)
        ++p;
    if (p > name_start && is_ascii_alpha(m_src[name_start]) &&
        is_block_tag(line.substr(name_start, p - name_start))) {
        if (p >= m_line_end || is_md_white(m_src[p]) || m_src[p] == '>' ||
            (m_src[p] == '/' && p + 1 < m_line_end && m_src[p + 1] == '>'))
            return 6;
    }
    // Type 7, any other complete tag alone on its line, must not interrupt a paragraph; there it
    // stays inline HTML.
    if (!allow_type7) return 0;
    size_t e = scan_open_or_closing_tag(line, pos, m_t.steps);
    if (e == 0) return 0;
    while (e < m_line_end && is_md_white(m_src[e]))
        ++e;
    return e == m_line_end ? 7 : 0;
}

bool BlockParser::html_end_on_line(int type, size_t pos) {
    std::string_view rest = m_src.substr(pos, m_line_end - pos);
    m_t.steps += rest.size();
    switch (type) {
    case 1: {
        // Any of the three closing tags ends the block, whichever tag opened it: "</pre>" also
        // ends one that began with "<script>".
        for (size_t i = 0; i + 1 < rest.size(); ++i) {
            if (rest[i] != '<' || rest[i + 1] != '/') continue;
            for (std::string_view w :
                 {std::string_view("script>"), std::string_view("pre>"), std::string_view("style>")})
                if (starts_with_ci(rest, i + 2, w)) return true;
        }
        return false;
    }
    case 2:
        return rest.find("-->") != std::string_view::npos;
    case 3:
        return rest.find("?>") != std::string_view::npos;
    case 4:
        return rest.find('>') != std::string_view::npos;
    case 5:
        return rest.find("]]>") != std::string_view::npos;
    default:
        return false;
    }
}

// The outputs may be written even when the result is false, so they mean something only on true.
// `interrupts` is set when the marker would cut into a paragraph and makes the rules stricter.
bool BlockParser::scan_list_marker(size_t pos, bool interrupts, size_t& len, bool& ordered, char& marker,
                                   uint64_t& number) {
    // The line may be empty after a marker that ended the source.
    char c = peek(pos);
    size_t p = pos;
    if (c == '*' || c == '-' || c == '+') {
        ++p;
        ordered = false;
        marker = c;
        number = 0;
    } else if (is_ascii_digit(c)) {
        uint64_t v = 0;
        // Stops after nine digits; with a tenth, the next char is neither "." nor ")" and the
        // marker is rejected.
        while (p < m_line_end && is_ascii_digit(m_src[p]) && p - pos < 9) {
            v = v * 10 + uint64_t(m_src[p] - '0');
            ++p;
        }
        // Keeps a wrapped sentence whose next line begins with "2020." from turning into a list.
        if (interrupts && v != 1) return false;
        if (p >= m_line_end || (m_src[p] != '.' && m_src[p] != ')')) return false;
        marker = m_src[p];
        ++p;
        ordered = true;
        number = v;
    } else {
        return false;
    }
    m_t.steps += p - pos;
    if (p < m_line_end && !is_md_white(m_src[p])) return false;
    // An empty item may not interrupt a paragraph, so a lone "*" below text stays text.
    if (interrupts) {
        size_t q = p;
        while (q < m_line_end && is_space_or_tab(m_src[q]))
            ++q;
        m_t.steps += q - p;
        if (q >= m_line_end) return false;
    }
    len = p - pos;
    return true;
}

// "[^label]:" and the spaces after it; `label_end` is the "]".
size_t BlockParser::scan_footnote_start(size_t pos, size_t& label_end) {
    if (pos + 1 >= m_line_end || m_src[pos + 1] != '^') return 0;
    size_t p = pos + 2;
    // Lets the label grow one byte past the limit, so that the check below can tell a label that
    // is too long from one that just fits.
    while (p < m_line_end && p - pos - 2 <= MAX_LABEL) {
        char c = m_src[p];
        if (c == ']' || c == '[' || is_md_white(c)) break;
        ++p;
    }
    m_t.steps += p - pos;
    if (p == pos + 2 || p + 1 >= m_line_end || p - pos - 2 > MAX_LABEL) return 0;
    if (m_src[p] != ']' || m_src[p + 1] != ':') return 0;
    label_end = p;
    p += 2;
    while (p < m_line_end && is_space_or_tab(m_src[p]))
        ++p;
    return p - pos;
}

bool BlockParser::try_alert(uint32_t quote) {
    size_t p = m_offset;
    // The cursor still rests on a tab whose first column went to the quote marker; the rest of it
    // is white space.
    if (m_partial_tab) ++p;
    while (p < m_line_end && is_space_or_tab(m_src[p]))
        ++p;
    if (m_line_end - p < 4 || m_src[p] != '[' || m_src[p + 1] != '!') return false;
    size_t name = p + 2, q = name;
    while (q < m_line_end && is_ascii_alpha(m_src[q]) && q - name < 10)
        ++q;
    m_t.steps += q - m_offset;
    if (q >= m_line_end || m_src[q] != ']') return false;
    std::string_view word = m_src.substr(name, q - name);
    size_t e = q + 1;
    while (e < m_line_end && is_space_or_tab(m_src[e]))
        ++e;
    // The tag must have the line to itself: "[!NOTE] text" gives an ordinary quote. On false
    // nothing has been changed, so the line is parsed as usual.
    if (e != m_line_end) return false;
    for (const auto& a : ALERTS) {
        if (equals_ignoring_ascii_case(word, a.name)) {
            Block& blk = b(quote);
            blk.alert = int8_t(a.kind);
            blk.end = q + 1;
            return true;
        }
    }
    return false;
}

// Splits a table row into cells the way the rows of a table are split: an
// unescaped "|" separates, leading and trailing pipes are optional.
size_t count_delimiter_cells(std::string_view line, size_t pos, std::vector<Alignment>& out,
                             uint64_t& steps) {
    // Returns the number of columns, or 0 if the line is no delimiter row. "|:-|-:|" gives 2, with
    // Left and Right. `out` may hold some entries even when the result is 0.
    size_t p = pos, e = line.size();
    bool pipe_seen = false;
    if (p < e && line[p] == '|') {
        ++p;
        pipe_seen = true;
    }
    size_t cells = 0;
    while (true) {
        while (p < e && is_space_or_tab(line[p]))
            ++p;
        // Reached behind a trailing pipe, which therefore adds no further column.
        if (p >= e) break;
        bool left = false, right = false;
        if (line[p] == ':') {
            left = true;
            ++p;
        }
        size_t dashes = p;
        while (p < e && line[p] == '-')
            ++p;
        if (p == dashes) return 0;
        if (p < e && line[p] == ':') {
            right = true;
            ++p;
        }
        while (p < e && is_space_or_tab(line[p]))
            ++p;
        out.push_back(left && right ? Alignment::Center
                      : left        ? Alignment::Left
                      : right       ? Alignment::Right
                                    : Alignment::None);
        ++cells;
        if (p >= e) break;
        if (line[p] != '|') return 0;
        pipe_seen = true;
        ++p;
    }
    steps += p - pos + 1;
    // One column without any pipe ("---" or ":-:") needs a pipe unless it
    // carries a colon; "---" after a paragraph is a setext underline anyway.
    (void)pipe_seen;
    return cells;
}

// Called for a line that would continue the paragraph. If it is a delimiter row and fits the
// paragraph's last line, that line becomes the header of a new table. The cheap tests come first,
// as this runs for ordinary text lines too.
bool BlockParser::try_table_header(uint32_t para) {
    Block& p = b(para);
    if (p.line_end == p.line_begin) return false;
    size_t fn = m_first_nonspace;
    char c = m_src[fn];
    if (c != '|' && c != ':' && c != '-') return false;
    std::vector<Alignment> aligns;
    size_t cols = count_delimiter_cells(m_src.substr(0, m_line_end), fn, aligns, m_t.steps);
    if (cols == 0) return false;
    const Line header = m_t.lines[p.line_end - 1];
    m_cells.clear();
    split_table_row(m_src, header.start, header.end, m_cells, m_t.steps);
    // "a | b" above "---|---" makes a table; above "---|---|---" both lines stay text.
    if (m_cells.size() != cols) return false;
    if (!resolve_definitions(para)) return false;
    Block& q = b(para);
    // The last line may have been used up as part of a link definition, and then it cannot head a
    // table.
    if (q.line_end == q.line_begin || m_t.lines[q.line_end - 1].start != header.start) return false;
    // The paragraph keeps its other lines; the last one heads the table.
    uint32_t header_line = q.line_end - 1;
    q.line_end = header_line;
    close_unmatched();
    close_tip(); // the paragraph (removed when it kept no line)
    uint32_t table = add_child(tip(), BlockKind::Table, header.start);
    Block& t = b(table);
    // The header is the newest stored line, so the rows added later follow it directly. The
    // delimiter row itself is not stored; only its alignments are.
    t.line_begin = header_line;
    t.line_end = header_line + 1;
    t.align_begin = uint32_t(m_t.alignments.size());
    t.align_count = uint32_t(cols);
    m_t.alignments.insert(m_t.alignments.end(), aligns.begin(), aligns.end());
    t.end = m_line_end;
    return true;
}

// Takes link reference definitions off the start of a paragraph; true when
// some text remains.
bool BlockParser::resolve_definitions(uint32_t para) {
    // Runs when a paragraph closes or is about to become a heading or give up a line to a table.
    // Only lines at the front are taken, so a repeated call does no harm.
    Block& p = b(para);
    while (p.line_begin < p.line_end) {
        const Line& first = m_t.lines[p.line_begin];
        if (first.start >= first.end || m_src[first.start] != '[') break;
        // The remaining lines joined, with a map from joined offsets to lines.
        std::string text;
        // Each entry is the offset of the "\n" that ends the line in the joined text.
        std::vector<size_t> line_ends;
        for (uint32_t i = p.line_begin; i < p.line_end; ++i) {
            const Line& l = m_t.lines[i];
            text.append(m_src.substr(l.start, l.end - l.start));
            line_ends.push_back(text.size());
            text.push_back('\n');
        }
        m_t.steps += text.size();
        size_t consumed_lines = 0;
        size_t pos = 0;
        while (pos < text.size() && text[pos] == '[') {
            std::string_view label;
            size_t e = scan_link_label(text, pos, label, m_t.steps);
            if (e == 0 || e >= text.size() || text[e] != ':') break;
            size_t q = e + 1;
            // Skips spaces, tabs and at most one line break, so each part of a definition may
            // start on the next line but not further down.
            auto skip_ws_one_newline = [&](size_t at) {
                bool nl = false;
                while (at < text.size()) {
                    char ch = text[at];
                    if (ch == '\n') {
                        if (nl) break;
                        nl = true;
                    } else if (!is_space_or_tab(ch)) {
                        break;
                    }
                    ++at;
                }
                return at;
            };
            q = skip_ws_one_newline(q);
            Destination dest = scan_link_destination(text, q, m_t.steps);
            if (!dest.ok || dest.end == q) break; // a definition needs a destination
            size_t after_dest = dest.end;
            size_t t0 = skip_ws_one_newline(after_dest);
            std::string_view title_raw;
            size_t title_end = 0;
            bool has_title = false;
            // A title must be separated from the destination by white space, hence the comparison.
            if (t0 > after_dest) title_end = scan_link_title(text, t0, title_raw, m_t.steps);
            size_t def_end = 0;
            if (title_end) {
                size_t r = title_end;
                while (r < text.size() && is_space_or_tab(text[r]))
                    ++r;
                if (r >= text.size() || text[r] == '\n') {
                    def_end = r;
                    has_title = true;
                }
            }
            // A title that fails does not spoil the definition when the destination ends its line.
            // For "[a]: b" followed by "\"t\" x", the label is defined and the second line stays
            // text. On the same line, the rest makes it no definition at all.
            if (!has_title) {
                size_t r = after_dest;
                while (r < text.size() && is_space_or_tab(text[r]))
                    ++r;
                if (r < text.size() && text[r] != '\n') break;
                def_end = r;
            }
            std::string key = normalize_label(label);
            if (key.empty()) break;
            // The first definition of a label wins; a later one is dropped but still leaves the
            // paragraph.
            if (!m_t.definitions.contains(key)) {
                LinkDefinition d;
                unescape_into(d.destination, dest.raw);
                if (has_title) unescape_into(d.title, title_raw);
                m_t.definitions.emplace(std::move(key), std::move(d));
            }
            // Definitions end at a line end; count the lines taken.
            while (consumed_lines < line_ends.size() && line_ends[consumed_lines] <= def_end)
                ++consumed_lines;
            // For the line "[a]: b" def_end is 6, which equals its line end, so one line is taken
            // and the next definition is tried from offset 7.
            pos = def_end + 1;
        }
        // The lines remain in the shared array; the paragraph merely starts later.
        p.line_begin += uint32_t(consumed_lines);
        break;
    }
    return p.line_begin < p.line_end;
}

} // namespace

// Expects a tree without blocks, since the document has to land at index 0.
void parse_blocks(Tree& tree) {
    BlockParser(tree).run();
}

} // namespace zand::preview::commonmark::detail
