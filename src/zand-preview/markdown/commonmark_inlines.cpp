// The inline phase of the Markdown parser (CommonMark's delimiter-stack
// algorithm). Text is scanned once from left to right into a list of nodes;
// emphasis and links then wrap runs of those nodes. No scan starts again
// from each opener: closing backtick runs and "$" closers come from one index
// per leaf walked forward, HTML searches keep a memo of where nothing more
// can be found, and emphasis keeps CommonMark's lower bounds per delimiter
// kind, so hostile text stays linear.

#include "zand-preview/markdown/commonmark_inlines.h"

#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

#include <array>
#include <unordered_map>

namespace zand::preview::commonmark::detail {

using namespace zand::platform;
namespace {

// Container kinds (Root and Emphasis through Image) hold child nodes, the others are leaves.
// flatten maps the kinds to events with defaults, so a new kind must be added to its three lambdas
// or it comes out as plain text.
enum class NodeKind : uint8_t {
    Root,
    Text,
    SoftBreak,
    HardBreak,
    Code,
    InlineMath,
    DisplayMath,
    Html,
    FootnoteReference,
    Emphasis,
    Strong,
    Strikethrough,
    Link,
    Image,
};

// One entry of the tree, linked by indexes into the nodes vector and not by pointers, because the
// vector moves its storage as it grows. NONE marks a missing link.
struct Node {
    NodeKind kind = NodeKind::Text;
    // True when the text is exactly the source bytes from b0 to b1. It stays false for escapes and
    // decoded entities, whose text differs from their range.
    bool literal = false;
    uint32_t parent = NONE, first = NONE, last = NONE, next = NONE, prev = NONE;
    // Half-open and including the markup: for "\*" the range covers two bytes while the text holds
    // only the star.
    size_t b0 = 0, b1 = 0; // range in the text
    // Depends on the kind: the content of a leaf, the label of a footnote reference, or the
    // destination of a link or image.
    TextRef text;
    TextRef title;
};

// A run of "*", "_" or "~" that may open or close something. The run is also a Text node, so a run
// that finds no partner needs no further work to show up as text.
struct Delimiter {
    uint32_t node = NONE;
    char ch = 0;
    bool can_open = false, can_close = false;
    // The length as scanned. The rule about multiples of three needs it after len has shrunk
    // through earlier matches.
    size_t orig_len = 0;
    size_t len = 0;
    uint32_t prev = NONE, next = NONE;
};

// An open "[" or "![" waiting for its "]". Like a delimiter run it is already in the node list as
// text and is unlinked only when a link or image is made.
struct Bracket {
    uint32_t node = NONE;
    // Top of the delimiter stack when the bracket was met. Everything above it at the closing
    // bracket lies inside the link text.
    uint32_t prev_delim = NONE;
    size_t pos = 0;
    bool image = false;
    // Cleared once a later link has closed inside this bracket, because a link may not contain
    // another link.
    bool active = true;
    // Set when another bracket opens after this one. The text between the brackets then cannot
    // serve as a reference label.
    bool bracket_after = false;
};

// Bytes at which handle_text must stop. Each character with its own case in the switch of parse
// has to be listed here, or it would be swallowed whenever it follows plain text.
constexpr std::array<bool, 256> SPECIAL = [] {
    std::array<bool, 256> t{};
    // The index is unsigned, so bytes from 0x80 up cannot turn into negative indexes.
    for (unsigned char c : std::string_view("\n\\`&<*_~[]!$"))
        t[c] = true;
    return t;
}();

// Unicode white space of the flanking rules: tab, line feed, form feed,
// carriage return and the space separators (Zs).
bool is_flank_white(char32_t c) {
    // The "\n" that char_before and char_after return at the ends of the text is in this set, so
    // both ends of a leaf count as white space.
    return c == 9 || c == 10 || c == 12 || c == 13 || c == 32 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000;
}
bool is_flank_punct(char32_t c) {
    if (c < 0x80) return is_ascii_punctuation(char(c));
    return is_punctuation(c);
}

// Row number in the openers_bottom table of process_emphasis. The last value stands for "~", the
// only other character that handle_delim gets.
size_t delim_kind(char c) {
    return c == '*' ? 0 : c == '_' ? 1 : 2;
}

// Vectors kept between parsers so that their capacity can be used again. The contents mean nothing
// here, since parse clears each one before use.
struct InlineScratch {
    std::vector<Node> nodes;
    std::vector<Delimiter> delims;
    std::vector<Bracket> brackets;
    std::vector<size_t> math_closers, display_closers;
};

// One set per thread, so parsers on different threads do not share buffers. A parser destroyed on
// another thread would hand its vectors to that thread's set.
thread_local InlineScratch inline_scratch;

} // namespace

// State for one leaf at a time. parse resets all of it except the tree and the budget, which
// belong to the caller and carry their counts from leaf to leaf.
struct InlineParser::Impl {
    Tree& tree;
    ReferenceBudget& budget;
    std::string_view s;
    std::string* arena = nullptr;
    std::vector<Node> nodes;
    // Removed entries are only unhooked and stay in the vector until the next parse, so the
    // indexes held by brackets and by the search bounds still point at real entries.
    std::vector<Delimiter> delims;
    uint32_t delim_top = NONE;
    std::vector<Bracket> brackets;
    // Describes positions in the current text, so it has to be reset for each new one.
    HtmlScanMemo html_memo;

    // Closing backtick runs by length, walked forward (built on first use).
    bool backticks_indexed = false;
    // Maps a run length to the ascending start positions of such runs and to a cursor into them.
    // The cursor never needs to go back because the scan position only grows.
    std::unordered_map<size_t, std::pair<std::vector<size_t>, size_t>> backtick_runs;
    // "$" closers of inline math and "$$" of display math.
    bool dollars_indexed = false;
    std::vector<size_t> math_closers, display_closers;
    // Index of the first closer not yet passed, one for each list. Both only move forward.
    size_t math_cursor = 0, display_cursor = 0;

    Impl(Tree& t, ReferenceBudget& b) : tree(t), budget(b) {
        borrow_scratch(nodes, inline_scratch.nodes);
        borrow_scratch(delims, inline_scratch.delims);
        borrow_scratch(brackets, inline_scratch.brackets);
        borrow_scratch(math_closers, inline_scratch.math_closers);
        borrow_scratch(display_closers, inline_scratch.display_closers);
    }
    ~Impl() {
        return_scratch(nodes, inline_scratch.nodes);
        return_scratch(delims, inline_scratch.delims);
        return_scratch(brackets, inline_scratch.brackets);
        return_scratch(math_closers, inline_scratch.math_closers);
        return_scratch(display_closers, inline_scratch.display_closers);
    }
    // A copy would hand back vectors in its destructor that it never borrowed.
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // The work counter lives in the tree, so the cost of all leaves adds up in one place.
    uint64_t& steps() { return tree.steps; }

    TextRef buf_ref(size_t b0, size_t b1) { return TextRef::range(TextRef::Where::Buffer, b0, b1 - b0); }
    // Covers everything from start to the present end of the arena, so it must be called right
    // after the bytes are appended and before anything else is written. Offsets are used because
    // the arena may move as it grows.
    TextRef arena_ref(size_t start) {
        return TextRef::range(TextRef::Where::Arena, start, arena->size() - start);
    }

    // ---- the node list ----
    uint32_t new_node(NodeKind kind, size_t b0, size_t b1) {
        Node n;
        n.kind = kind;
        n.b0 = b0;
        n.b1 = b1;
        nodes.push_back(n);
        ++steps();
        return uint32_t(nodes.size() - 1);
    }
    // The child must not be in a list already, since its old neighbours are not updated here. Call
    // unlink first to move a node.
    void append_child(uint32_t parent, uint32_t child) {
        Node& c = nodes[child];
        Node& p = nodes[parent];
        c.parent = parent;
        c.prev = p.last;
        c.next = NONE;
        if (p.last != NONE)
            nodes[p.last].next = child;
        else
            p.first = child;
        p.last = child;
        ++steps();
    }
    // Takes a node out together with its children, whose links are left alone. A node without a
    // parent is in no list, so the call does nothing then.
    void unlink(uint32_t idx) {
        Node& n = nodes[idx];
        if (n.parent == NONE) return;
        Node& p = nodes[n.parent];
        if (n.prev != NONE)
            nodes[n.prev].next = n.next;
        else
            p.first = n.next;
        if (n.next != NONE)
            nodes[n.next].prev = n.prev;
        else
            p.last = n.prev;
        n.parent = n.prev = n.next = NONE;
        ++steps();
    }
    // The anchor must be in a list, because its parent is used when it is the last child. The new
    // node must be outside any list.
    void insert_after(uint32_t anchor, uint32_t idx) {
        Node& a = nodes[anchor];
        Node& n = nodes[idx];
        n.parent = a.parent;
        n.prev = anchor;
        n.next = a.next;
        if (a.next != NONE)
            nodes[a.next].prev = idx;
        else
            nodes[a.parent].last = idx;
        nodes[anchor].next = idx;
        ++steps();
    }
    // Moves the siblings strictly between `from` and `to` (or to the end of
    // the list when `to` is NONE) into `into`.
    void move_between(uint32_t from, uint32_t to, uint32_t into) {
        uint32_t cur = nodes[from].next;
        while (cur != NONE && cur != to) {
            // Read before unlink, which clears the link to the next sibling.
            uint32_t nx = nodes[cur].next;
            unlink(cur);
            append_child(into, cur);
            cur = nx;
        }
    }
    // Adds source bytes unchanged at the end of the top-level list. The index is returned so that
    // delimiters and brackets can find their text again.
    uint32_t add_text(size_t b0, size_t b1) {
        uint32_t n = new_node(NodeKind::Text, b0, b1);
        nodes[n].text = buf_ref(b0, b1);
        nodes[n].literal = true;
        append_child(0, n);
        return n;
    }

    // ---- the delimiter stack ----
    void push_delim(uint32_t node, char ch, size_t len, bool can_open, bool can_close) {
        Delimiter d;
        d.node = node;
        d.ch = ch;
        d.len = d.orig_len = len;
        d.can_open = can_open;
        d.can_close = can_close;
        d.prev = delim_top;
        delims.push_back(d);
        uint32_t idx = uint32_t(delims.size() - 1);
        if (delim_top != NONE) delims[delim_top].next = idx;
        delim_top = idx;
        ++steps();
    }
    // Joins the neighbours and lowers the top when the last entry goes. The entry must still be on
    // the stack, and its text node is not touched.
    void remove_delim(uint32_t idx) {
        Delimiter& d = delims[idx];
        if (d.next != NONE)
            delims[d.next].prev = d.prev;
        else
            delim_top = d.prev;
        if (d.prev != NONE) delims[d.prev].next = d.next;
        ++steps();
    }

    void parse(std::string_view text, InlineEventSink& out, std::string& arena_out);
    size_t handle_text(size_t p);
    size_t handle_newline(size_t p);
    size_t handle_backslash(size_t p);
    size_t handle_backticks(size_t p);
    size_t handle_entity(size_t p);
    size_t handle_pointy(size_t p);
    size_t handle_delim(size_t p);
    size_t handle_open_bracket(size_t p, bool image);
    size_t handle_close_bracket(size_t p);
    size_t handle_dollar(size_t p);
    size_t scan_autolink(size_t p, bool& email);
    void process_emphasis(uint32_t bottom);
    uint32_t insert_emph(uint32_t opener, uint32_t closer);
    uint32_t insert_strike(uint32_t opener, uint32_t closer);
    void flatten(InlineEventSink& out);
    char32_t char_before(size_t p);
    char32_t char_after(size_t p);
};

InlineParser::InlineParser(Tree& tree, ReferenceBudget& budget)
    : m_impl(std::make_unique<Impl>(tree, budget)) {}
InlineParser::~InlineParser() = default;

void InlineParser::parse(std::string_view text, InlineEventSink& out, std::string& arena) {
    m_impl->parse(text, out, arena);
}

void InlineParser::Impl::parse(std::string_view text, InlineEventSink& out, std::string& arena_out) {
    s = text;
    arena = &arena_out;
    // The vectors are cleared, not replaced, to keep their capacity. The arena is not cleared:
    // text is added at its end, so references from earlier leaves stay valid.
    nodes.clear();
    delims.clear();
    brackets.clear();
    delim_top = NONE;
    html_memo = {};
    backticks_indexed = false;
    backtick_runs.clear();
    dollars_indexed = false;
    math_closers.clear();
    display_closers.clear();
    math_cursor = display_cursor = 0;
    // About one node per four bytes of prose with markup.
    reserve_more(nodes, s.size() / 4 + 8);
    // The root must be node 0, because the handlers append to parent 0 and flatten starts there.
    new_node(NodeKind::Root, 0, s.size());

    size_t p = 0, n = s.size();
    // Each handler returns a position beyond the one it was given, even when its markup does not
    // match, and this is what ends the loop.
    while (p < n) {
        switch (s[p]) {
        case '\n':
            p = handle_newline(p);
            break;
        case '\\':
            p = handle_backslash(p);
            break;
        case '`':
            p = handle_backticks(p);
            break;
        case '&':
            p = handle_entity(p);
            break;
        case '<':
            p = handle_pointy(p);
            break;
        case '*':
        case '_':
        case '~':
            p = handle_delim(p);
            break;
        case '[':
            p = handle_open_bracket(p, false);
            break;
        case '!':
            if (p + 1 < n && s[p + 1] == '[') {
                p = handle_open_bracket(p, true);
            } else {
                add_text(p, p + 1);
                ++p;
            }
            break;
        case ']':
            p = handle_close_bracket(p);
            break;
        case '$':
            p = handle_dollar(p);
            break;
        default:
            p = handle_text(p);
            break;
        }
    }
    // The inside of links was settled when they closed. This pass, with no lower bound, pairs the
    // delimiters that are left.
    process_emphasis(NONE);
    flatten(out);
}

size_t InlineParser::Impl::handle_text(size_t p) {
    // Starts one byte on, so a call always makes progress, whatever the first byte is.
    size_t q = p + 1, n = s.size();
    while (q < n && !SPECIAL[static_cast<unsigned char>(s[q])])
        ++q;
    steps() += q - p;
    size_t e = q;
    // White space before a line ending belongs to the break node, so it is cut here. If nothing
    // else was in the run, no text node is made.
    if (q < n && s[q] == '\n')
        while (e > p && is_md_white(s[e - 1]))
            --e;
    if (e > p) add_text(p, e);
    return q;
}

size_t InlineParser::Impl::handle_newline(size_t p) {
    size_t ws = p;
    while (ws > 0 && (s[ws - 1] == ' ' || s[ws - 1] == '\t'))
        --ws;
    // Two spaces right before the line ending make a hard break; tabs do not count. In "a  \nb"
    // the text covers 0 to 1, the hard break 1 to 4, and scanning goes on at 4 with the leading
    // spaces of the next line skipped.
    bool hard = p >= 2 && s[p - 1] == ' ' && s[p - 2] == ' ';
    uint32_t node = new_node(hard ? NodeKind::HardBreak : NodeKind::SoftBreak, ws, p + 1);
    append_child(0, node);
    size_t q = p + 1;
    while (q < s.size() && (s[q] == ' ' || s[q] == '\t'))
        ++q;
    steps() += q - ws;
    return q;
}

size_t InlineParser::Impl::handle_backslash(size_t p) {
    if (p + 1 < s.size() && s[p + 1] == '\n') {
        uint32_t node = new_node(NodeKind::HardBreak, p, p + 2);
        append_child(0, node);
        size_t q = p + 2;
        while (q < s.size() && (s[q] == ' ' || s[q] == '\t'))
            ++q;
        steps() += q - p;
        return q;
    }
    // The node covers both bytes but shows only the second. That byte is never passed to its own
    // handler, so an escaped star opens nothing.
    if (p + 1 < s.size() && is_ascii_punctuation(s[p + 1])) {
        uint32_t node = new_node(NodeKind::Text, p, p + 2);
        nodes[node].text = buf_ref(p + 1, p + 2);
        append_child(0, node);
        return p + 2;
    }
    // Before other characters, or at the end of the text, the backslash stands for itself.
    add_text(p, p + 1);
    return p + 1;
}

size_t InlineParser::Impl::handle_backticks(size_t p) {
    size_t k = p;
    while (k < s.size() && s[k] == '`')
        ++k;
    size_t len = k - p;
    steps() += len;
    // One pass over the whole leaf records the runs, on the first backtick only. Leaves without
    // backticks do not pay for it.
    if (!backticks_indexed) {
        backticks_indexed = true;
        for (size_t i = 0; i < s.size();) {
            if (s[i] != '`') {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < s.size() && s[j] == '`')
                ++j;
            backtick_runs[j - i].first.push_back(i);
            i = j;
        }
        steps() += s.size();
    }
    auto it = backtick_runs.find(len);
    size_t closer = SIZE_MAX;
    if (it != backtick_runs.end()) {
        // Bound by reference, so the moved cursor is kept in the map for the next run of the same
        // length.
        auto& [runs, cursor] = it->second;
        while (cursor < runs.size() && runs[cursor] < k) {
            ++cursor;
            ++steps();
        }
        if (cursor < runs.size()) closer = runs[cursor];
    }
    // Without a closer of the same length the whole opening run is text. It is skipped in one go,
    // so a part of it cannot act as a shorter opener.
    if (closer == SIZE_MAX) {
        add_text(p, k);
        return k;
    }
    uint32_t node = new_node(NodeKind::Code, p, closer + len);
    // Line endings become spaces; one space comes off each end when both
    // ends have one and the code is not all spaces.
    std::string_view raw = s.substr(k, closer - k);
    steps() += raw.size();
    bool has_newline = raw.find('\n') != std::string_view::npos;
    // Line endings count as spaces here because they will become spaces. For "`` ` ``" the raw
    // content is a backtick between two spaces, and one space comes off each end to leave the
    // backtick alone.
    bool strip = raw.size() >= 2 && (raw.front() == ' ' || raw.front() == '\n') &&
                 (raw.back() == ' ' || raw.back() == '\n') &&
                 raw.find_first_not_of(" \n") != std::string_view::npos;
    if (strip) raw = raw.substr(1, raw.size() - 2);
    if (!has_newline) {
        // After stripping, raw is still a view into the text, so the difference of the pointers
        // gives its offset and no copy is needed. Only code with a line ending goes through the
        // arena.
        size_t off = size_t(raw.data() - s.data());
        nodes[node].text = buf_ref(off, off + raw.size());
    } else {
        size_t start = arena->size();
        for (char c : raw)
            arena->push_back(c == '\n' ? ' ' : c);
        nodes[node].text = arena_ref(start);
    }
    append_child(0, node);
    return closer + len;
}

// The decoded characters become a node of their own and are not scanned again, so a star or
// bracket written as an entity does not act as markup.
size_t InlineParser::Impl::handle_entity(size_t p) {
    size_t start = arena->size();
    size_t n = scan_entity(s, p, *arena);
    steps() += n + 1;
    if (n == 0) {
        add_text(p, p + 1);
        return p + 1;
    }
    uint32_t node = new_node(NodeKind::Text, p, p + n);
    nodes[node].text = arena_ref(start);
    append_child(0, node);
    return p + n;
}

// Tries a URI and then an e-mail address. Returns the position just past the ">" and sets email,
// or returns 0 for no match. All the scans stop at a "<", so text with many of them is not read
// over and over.
size_t InlineParser::Impl::scan_autolink(size_t p, bool& email) {
    size_t n = s.size();
    size_t i = p + 1;
    // URI: a scheme of 2 to 32 chars, ":", then no space, "<", ">" or control.
    if (i < n && is_ascii_alpha(s[i])) {
        size_t j = i + 1;
        while (j < n && j - i < 32 && (is_ascii_alnum(s[j]) || s[j] == '+' || s[j] == '.' || s[j] == '-'))
            ++j;
        // A single letter before the colon is too short for a scheme. Such text falls through to
        // the e-mail attempt, which fails at the colon.
        if (j < n && s[j] == ':' && j - i >= 2) {
            size_t k = j + 1;
            while (k < n) {
                auto u = static_cast<unsigned char>(s[k]);
                if (u == '>' || u == '<' || u <= 0x20 || u == 0x7F) break;
                ++k;
            }
            steps() += k - p;
            if (k < n && s[k] == '>') {
                email = false;
                return k + 1;
            }
        }
    }
    // E-mail address.
    auto local_char = [](char c) {
        return is_ascii_alnum(c) ||
               std::string_view(".!#$%&'*+/=?^_`{|}~-").find(c) != std::string_view::npos;
    };
    size_t j = i;
    while (j < n && local_char(s[j]))
        ++j;
    steps() += j - i;
    if (j == i || j >= n || s[j] != '@') return 0;
    size_t k = j + 1;
    while (true) {
        size_t label = k;
        // A label longer than 63 characters stops the loop early; the next character is then
        // neither "." nor ">", and the address is refused.
        while (k < n && (is_ascii_alnum(s[k]) || s[k] == '-') && k - label < 63)
            ++k;
        steps() += k - label + 1;
        // Each label must be non-empty and must begin and end with a letter or digit, which rules
        // out "a@-b" and "a@b..c".
        if (k == label || !is_ascii_alnum(s[label]) || !is_ascii_alnum(s[k - 1])) return 0;
        if (k < n && s[k] == '.') {
            ++k;
            continue;
        }
        break;
    }
    if (k < n && s[k] == '>') {
        email = true;
        return k + 1;
    }
    return 0;
}

size_t InlineParser::Impl::handle_pointy(size_t p) {
    bool email = false;
    if (size_t e = scan_autolink(p, email)) {
        uint32_t link = new_node(NodeKind::Link, p, e);
        std::string_view raw = s.substr(p + 1, e - p - 2);
        size_t start = arena->size();
        // The prefix goes only into the destination. The visible text stays as it was written.
        if (email) arena->append("mailto:");
        decode_entities_into(*arena, raw);
        nodes[link].text = arena_ref(start);
        append_child(0, link);
        uint32_t text = new_node(NodeKind::Text, p + 1, e - 1);
        // Without an "&" there is nothing to decode, so the text can point straight at the source
        // and count as literal.
        if (raw.find('&') == std::string_view::npos) {
            nodes[text].text = buf_ref(p + 1, e - 1);
            nodes[text].literal = true;
        } else {
            size_t t = arena->size();
            decode_entities_into(*arena, raw);
            nodes[text].text = arena_ref(t);
        }
        append_child(link, text);
        return e;
    }
    if (size_t e = scan_html_tag(s, p, html_memo, steps())) {
        uint32_t node = new_node(NodeKind::Html, p, e);
        nodes[node].text = buf_ref(p, e);
        append_child(0, node);
        return e;
    }
    add_text(p, p + 1);
    return p + 1;
}

char32_t InlineParser::Impl::char_before(size_t p) {
    if (p == 0) return '\n';
    auto c = static_cast<unsigned char>(s[p - 1]);
    if (c < 0x80) return c;
    // The character may take several bytes, so its start has to be found by stepping back before
    // it can be decoded.
    size_t len = utf8_prev_len(s, p);
    return utf8_decode(s, p - len).cp;
}

char32_t InlineParser::Impl::char_after(size_t p) {
    if (p >= s.size()) return '\n';
    auto c = static_cast<unsigned char>(s[p]);
    if (c < 0x80) return c;
    return utf8_decode(s, p).cp;
}

size_t InlineParser::Impl::handle_delim(size_t p) {
    char c = s[p];
    size_t k = p;
    while (k < s.size() && s[k] == c)
        ++k;
    size_t len = k - p;
    steps() += len;
    // The run becomes text first. insert_emph shortens this node later, and insert_strike removes
    // it.
    uint32_t node = add_text(p, k);
    if (c == '~' && len > 2) return k; // runs of three or more tildes stay text
    char32_t before = char_before(p), after = char_after(k);
    bool after_white = is_flank_white(after), before_white = is_flank_white(before);
    bool after_punct = is_flank_punct(after), before_punct = is_flank_punct(before);
    // A run is left-flanking when it leans on what follows and right-flanking when it leans on
    // what precedes. Between two letters, as in "a*b", it is both.
    bool left = !after_white && (!after_punct || before_white || before_punct);
    bool right = !before_white && (!before_punct || after_white || after_punct);
    bool can_open, can_close;
    // The underscore is stricter, so that names keep theirs: in "snake_case" the run is both left-
    // and right-flanking with no punctuation beside it, so it can neither open nor close. A star
    // in the same place could do both.
    if (c == '_') {
        can_open = left && (!right || before_punct);
        can_close = right && (!left || after_punct);
    } else {
        can_open = left;
        can_close = right;
    }
    if (can_open || can_close) push_delim(node, c, len, can_open, can_close);
    return k;
}

size_t InlineParser::Impl::handle_open_bracket(size_t p, bool image) {
    if (!image && p + 1 < s.size() && s[p + 1] == '^') {
        // A footnote reference: "[^label]", defined or not.
        size_t q = p + 2;
        while (q < s.size() && q - p - 2 <= MAX_LABEL) {
            char c = s[q];
            if (c == ']' || c == '[' || is_md_white(c)) break;
            ++q;
        }
        steps() += q - p;
        // An empty label, a label with white space or a nested bracket, or one that is too long is
        // no footnote. The "[" is then handled as an ordinary bracket.
        if (q > p + 2 && q < s.size() && s[q] == ']' && q - p - 2 <= MAX_LABEL) {
            uint32_t node = new_node(NodeKind::FootnoteReference, p, q + 1);
            nodes[node].text = buf_ref(p + 2, q);
            append_child(0, node);
            return q + 1;
        }
    }
    size_t len = image ? 2 : 1;
    uint32_t node = add_text(p, p + len);
    // Only the nearest open bracket is marked here; those further out were marked when their own
    // inner bracket opened.
    if (!brackets.empty()) brackets.back().bracket_after = true;
    Bracket b;
    b.node = node;
    b.prev_delim = delim_top;
    b.pos = p;
    b.image = image;
    brackets.push_back(b);
    ++steps();
    return p + len;
}

// Turns the nodes since the last open bracket into a link or image, trying the inline form first
// and then a reference. If nothing fits, that bracket is dropped and both brackets stay text.
// Returns the position after all that was used.
size_t InlineParser::Impl::handle_close_bracket(size_t p) {
    if (brackets.empty()) {
        add_text(p, p + 1);
        return p + 1;
    }
    // Copied, because the stack entry is popped while its values are still of use.
    Bracket opener = brackets.back();
    if (!opener.active) {
        brackets.pop_back();
        ++steps();
        add_text(p, p + 1);
        return p + 1;
    }
    size_t n = s.size();
    size_t after = p + 1;
    auto skip_space = [&](size_t i) {
        size_t j = i;
        while (j < n && is_md_white(s[j]))
            ++j;
        steps() += j - i;
        return j;
    };
    TextRef dest, title;
    size_t end = 0;
    bool matched = false;
    // An inline link: "(destination title)".
    if (after < n && s[after] == '(') {
        size_t i = skip_space(after + 1);
        Destination d = scan_link_destination(s, i, steps());
        if (d.ok) {
            size_t start_title = skip_space(d.end);
            size_t end_title = start_title;
            std::string_view title_raw;
            bool has_title = false;
            // A title is tried only when white space separates it from the destination. If none is
            // found, the closing parenthesis must come next.
            if (start_title != d.end) {
                if (size_t t = scan_link_title(s, start_title, title_raw, steps())) {
                    end_title = t;
                    has_title = true;
                }
            }
            size_t end_all = skip_space(end_title);
            if (end_all < n && s[end_all] == ')') {
                // Nothing is written to the arena until the closing parenthesis is found, so a
                // failed attempt by this branch adds no text there.
                size_t a = arena->size();
                unescape_into(*arena, d.raw);
                dest = arena_ref(a);
                if (has_title) {
                    size_t t = arena->size();
                    unescape_into(*arena, title_raw);
                    title = arena_ref(t);
                }
                end = end_all + 1;
                matched = true;
            }
        }
    }
    if (!matched) {
        // A reference: "[label]", "[]" or nothing after the text.
        std::string_view label;
        size_t label_end = scan_link_label(s, after, label, steps());
        bool found = label_end != 0;
        bool blank_label = found && label.find_first_not_of(" \t\n\r\f\v") == std::string_view::npos;
        // With "[foo][]" the empty pair is used up as well, while for a lone "[foo]" the link ends
        // right after its own "]".
        size_t pos_after = found ? label_end : after;
        // The text between the brackets serves as the label only when no label follows or the one
        // that follows is blank. With "[foo][bar]" and bar undefined, foo is not tried, and
        // "[bar]" gets its own turn later.
        if ((!found || blank_label) && !opener.bracket_after) {
            size_t text_start = opener.pos + (opener.image ? 2 : 1);
            label = s.substr(text_start, p - text_start);
            found = true;
        }
        if (found && label.size() <= MAX_LABEL && !tree.definitions.empty()) {
            steps() += label.size();
            auto it = tree.definitions.find(normalize_label(label));
            if (it != tree.definitions.end()) {
                uint64_t bytes = it->second.destination.size() + it->second.title.size();
                // Each use repeats its definition: past the budget, references stay text.
                if (budget.used + bytes <= budget.cap) {
                    // Charged only when the reference is used. A definition too large for the rest
                    // is refused, yet a later, smaller one may still fit.
                    budget.used += bytes;
                    dest = TextRef::of_view(it->second.destination);
                    if (!it->second.title.empty())
                        title = TextRef::of_view(it->second.title);
                    end = pos_after;
                    matched = true;
                }
            }
        }
    }
    if (!matched) {
        brackets.pop_back();
        ++steps();
        add_text(p, p + 1);
        return p + 1;
    }
    uint32_t link = new_node(opener.image ? NodeKind::Image : NodeKind::Link, opener.pos, end);
    nodes[link].text = dest;
    nodes[link].title = title;
    // Everything after the opening bracket is the link text, since new nodes always go to the end
    // of the top-level list. The link must take its children before it is inserted, or it would be
    // among the nodes that are moved.
    move_between(opener.node, NONE, link);
    insert_after(opener.node, link);
    // Pairs the delimiters inside the link and removes those left over, so that none of them can
    // later match one outside and cross the edge of the link. The bound itself is still on the
    // stack, because inner links only remove entries above their own bound.
    process_emphasis(opener.prev_delim);
    unlink(opener.node);
    brackets.pop_back();
    ++steps();
    // Links hold no links: earlier link openers can no longer match.
    if (!opener.image) {
        // In "[a [b](c) d](e)" the inner link switches off the outer "[", so the last "]" is text.
        // Images are passed over, as they may contain links. The walk can end at the first
        // inactive link opener because all link openers below it are inactive too.
        for (size_t i = brackets.size(); i-- > 0;) {
            ++steps();
            if (brackets[i].image) continue;
            if (!brackets[i].active) break;
            brackets[i].active = false;
        }
    }
    return end;
}

size_t InlineParser::Impl::handle_dollar(size_t p) {
    size_t n = s.size();
    size_t k = p;
    while (k < n && s[k] == '$')
        ++k;
    size_t len = k - p;
    steps() += len;
    // Three or more dollars are neither kind of math and are skipped together.
    if (len > 2) {
        add_text(p, k);
        return k;
    }
    if (!dollars_indexed) {
        dollars_indexed = true;
        for (size_t i = 0; i < n; ++i) {
            if (s[i] != '$') continue;
            bool escaped = i > 0 && s[i - 1] == '\\';
            if (escaped) continue;
            // An inline closer needs a character other than white space before it and no digit
            // after it. In "$20,$30" the second dollar is followed by 3, so it closes nothing and
            // the prices stay text.
            if (i > 0 && !is_md_white(s[i - 1]) && !(i + 1 < n && is_ascii_digit(s[i + 1])))
                math_closers.push_back(i);
            if (i + 1 < n && s[i + 1] == '$') display_closers.push_back(i);
        }
        steps() += n;
    }
    if (len == 2) {
        // For "$$x$$" the list holds 0 and 3 and k is 2, so 0 is passed, 3 is the closer, and the
        // content runs from 2 to 3.
        while (display_cursor < display_closers.size() && display_closers[display_cursor] < k) {
            ++display_cursor;
            ++steps();
        }
        if (display_cursor < display_closers.size()) {
            size_t q = display_closers[display_cursor];
            uint32_t node = new_node(NodeKind::DisplayMath, p, q + 2);
            nodes[node].text = buf_ref(k, q);
            append_child(0, node);
            return q + 2;
        }
        add_text(p, k);
        return k;
    }
    // An opening dollar must touch its content; one before white space or at the end of the text
    // stays text.
    if (k < n && !is_md_white(s[k])) {
        while (math_cursor < math_closers.size() && math_closers[math_cursor] <= k) {
            ++math_cursor;
            ++steps();
        }
        if (math_cursor < math_closers.size()) {
            size_t q = math_closers[math_cursor];
            uint32_t node = new_node(NodeKind::InlineMath, p, q + 1);
            nodes[node].text = buf_ref(k, q);
            append_child(0, node);
            return q + 1;
        }
    }
    add_text(p, k);
    return k;
}

// ---- emphasis ----

void InlineParser::Impl::process_emphasis(uint32_t bottom) {
    // Lower bounds of the opener search, by delimiter char, by whether the
    // closer can also open, and by its run length modulo 3.
    std::array<std::array<uint32_t, 6>, 3> openers_bottom;
    for (auto& row : openers_bottom)
        row.fill(bottom);
    uint32_t closer = delim_top;
    while (closer != NONE && delims[closer].prev != bottom) {
        closer = delims[closer].prev;
        ++steps();
    }
    while (closer != NONE) {
        ++steps();
        Delimiter& c = delims[closer];
        if (!c.can_close) {
            closer = c.next;
            continue;
        }
        size_t kind = delim_kind(c.ch);
        // The slot holds what decides whether an opener fits besides the character. A failed
        // search thus limits only closers that would fail in the same way, and closers with other
        // lengths still search further.
        size_t slot = (c.can_open ? 3 : 0) + c.orig_len % 3;
        uint32_t opener = c.prev;
        bool found = false;
        while (opener != NONE && opener != bottom && opener != openers_bottom[kind][slot]) {
            ++steps();
            const Delimiter& o = delims[opener];
            if (o.can_open && o.ch == c.ch) {
                // When one of the two runs can both open and close, lengths that add up to a
                // multiple of three do not match unless both are such multiples. In "*foo**bar*"
                // the middle run meets the first star with 1 + 2 = 3, so it is passed over and the
                // outer stars pair up.
                bool odd_match =
                    (c.can_open || o.can_close) && c.orig_len % 3 != 0 && (o.orig_len + c.orig_len) % 3 == 0;
                if (!odd_match) {
                    found = true;
                    break;
                }
            }
            opener = o.prev;
        }
        uint32_t old_closer = closer;
        if (found)
            closer = c.ch == '~' ? insert_strike(opener, closer) : insert_emph(opener, closer);
        else
            closer = c.next;
        if (!found) {
            // Nothing before this closer fits its slot, so later closers of the same slot can stop
            // here. If it can also open, it stays on the stack for closers to come.
            openers_bottom[kind][slot] = delims[old_closer].prev;
            if (!delims[old_closer].can_open) remove_delim(old_closer);
        }
    }
    // Whatever is left above the bottom stays text.
    while (delim_top != NONE && delim_top != bottom)
        remove_delim(delim_top);
}

// Wraps the nodes between the two runs and uses up one or two characters of each. Returns the
// delimiter to look at next, which is the same closer while it has characters left.
uint32_t InlineParser::Impl::insert_emph(uint32_t opener, uint32_t closer) {
    Delimiter& o = delims[opener];
    Delimiter& c = delims[closer];
    // Two characters from each side make Strong, otherwise one makes Emphasis. "***a***" first
    // uses two for an inner Strong from 1 to 6, then one more for an Emphasis around it from 0 to
    // 7.
    size_t use = (c.len >= 2 && o.len >= 2) ? 2 : 1;
    o.len -= use;
    c.len -= use;
    Node& on = nodes[o.node];
    Node& cn = nodes[c.node];
    // The characters nearest the content are used first: the opener loses its end and the closer
    // its start. Range and text change together, so the node still counts as literal.
    on.b1 -= use;
    on.text = buf_ref(on.b0, on.b1);
    cn.b0 += use;
    cn.text = buf_ref(cn.b0, cn.b1);
    // Delimiters between the two no longer open or close anything.
    uint32_t d = c.prev;
    while (d != NONE && d != opener) {
        uint32_t pd = delims[d].prev;
        remove_delim(d);
        d = pd;
    }
    uint32_t emph =
        new_node(use == 2 ? NodeKind::Strong : NodeKind::Emphasis, nodes[o.node].b1, nodes[c.node].b0);
    move_between(o.node, c.node, emph);
    insert_after(o.node, emph);
    // A used-up run leaves both the node list and the stack. One with characters left stays in
    // place and can match again.
    if (delims[opener].len == 0) {
        unlink(delims[opener].node);
        remove_delim(opener);
    }
    if (delims[closer].len == 0) {
        uint32_t next = delims[closer].next;
        unlink(delims[closer].node);
        remove_delim(closer);
        return next;
    }
    return closer;
}

// Strikethrough needs runs of equal length (one or two tildes); a closer that
// meets an opener of another length stays, and one that cannot open is
// dropped so that later closers do not walk past it again.
uint32_t InlineParser::Impl::insert_strike(uint32_t opener, uint32_t closer) {
    Delimiter& o = delims[opener];
    Delimiter& c = delims[closer];
    // Read before either entry is removed. The work goes on behind the closer because
    // strikethrough uses up whole runs.
    uint32_t next = c.next;
    if (o.len != c.len) {
        if (!c.can_open) remove_delim(closer);
        return next;
    }
    uint32_t d = c.prev;
    while (d != NONE && d != opener) {
        uint32_t pd = delims[d].prev;
        remove_delim(d);
        d = pd;
    }
    // Covers both runs, tildes included, whose text nodes are then unlinked.
    uint32_t strike = new_node(NodeKind::Strikethrough, nodes[o.node].b0, nodes[c.node].b1);
    move_between(o.node, c.node, strike);
    insert_after(o.node, strike);
    unlink(delims[opener].node);
    unlink(delims[closer].node);
    remove_delim(opener);
    remove_delim(closer);
    return next;
}

// ---- output ----

void InlineParser::Impl::flatten(InlineEventSink& out) {
    auto tag_of = [](NodeKind k) {
        switch (k) {
        case NodeKind::Emphasis:
            return Tag::Emphasis;
        case NodeKind::Strong:
            return Tag::Strong;
        case NodeKind::Strikethrough:
            return Tag::Strikethrough;
        case NodeKind::Link:
            return Tag::Link;
        default:
            return Tag::Image;
        }
    };
    auto leaf_kind = [](NodeKind k) {
        switch (k) {
        case NodeKind::SoftBreak:
            return EventKind::SoftBreak;
        case NodeKind::HardBreak:
            return EventKind::HardBreak;
        case NodeKind::Code:
            return EventKind::Code;
        case NodeKind::InlineMath:
            return EventKind::InlineMath;
        case NodeKind::DisplayMath:
            return EventKind::DisplayMath;
        case NodeKind::Html:
            return EventKind::Html;
        case NodeKind::FootnoteReference:
            return EventKind::FootnoteReference;
        default:
            return EventKind::Text;
        }
    };
    auto is_container = [](NodeKind k) {
        return k == NodeKind::Emphasis || k == NodeKind::Strong || k == NodeKind::Strikethrough ||
               k == NodeKind::Link || k == NodeKind::Image;
    };
    // Walk the tree by its links; no recursion for deep nesting.
    uint32_t cur = nodes[0].first;
    while (cur != NONE) {
        ++steps();
        const Node& nd = nodes[cur];
        // A container with children is left open here and gets its End when the climb below comes
        // back to it. An empty one, such as the image in "![](x)", gets both events at once.
        if (is_container(nd.kind)) {
            InlineEvent e;
            e.kind = EventKind::Start;
            e.tag = tag_of(nd.kind);
            e.b0 = nd.b0;
            e.b1 = nd.b1;
            e.text = nd.text;
            e.title = nd.title;
            out.inline_event(e);
            if (nd.first != NONE) {
                cur = nd.first;
                continue;
            }
            e.kind = EventKind::End;
            // Empty source text gives no event, but its siblings are still visited.
            out.inline_event(e);
        } else if (!(nd.kind == NodeKind::Text && nd.text.len == 0 &&
                     nd.text.where == TextRef::Where::Buffer)) {
            InlineEvent e;
            e.kind = leaf_kind(nd.kind);
            e.b0 = nd.b0;
            e.b1 = nd.b1;
            e.text = nd.text;
            e.literal = nd.literal;
            out.inline_event(e);
        }
        // Next: the sibling, or close the containers whose lists ended.
        uint32_t at = cur;
        // Climbs as long as there is no next sibling and closes each container on the way. For a
        // text at the end of a Strong inside an Emphasis, the Strong ends first and then the
        // Emphasis.
        while (at != NONE && nodes[at].next == NONE) {
            uint32_t parent = nodes[at].parent;
            // The root is reached, so the walk is over. The root itself gets no events.
            if (parent == 0 || parent == NONE) {
                at = NONE;
                break;
            }
            const Node& pn = nodes[parent];
            InlineEvent e;
            e.kind = EventKind::End;
            e.tag = tag_of(pn.kind);
            e.b0 = pn.b0;
            e.b1 = pn.b1;
            e.text = pn.text;
            e.title = pn.title;
            out.inline_event(e);
            at = parent;
        }
        cur = at == NONE ? NONE : nodes[at].next;
    }
}

} // namespace zand::preview::commonmark::detail
