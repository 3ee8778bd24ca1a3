// The pull iterator of the Markdown parser: the block phase runs over the
// whole source on the first call, then a walk of the block tree (an explicit
// stack) produces the events of one block at a time, running the inline
// phase on each leaf as it is reached.

#include "zand-preview/markdown/commonmark.h"

#include "zand-platform/utf8.h"
#include "zand-preview/markdown/commonmark_inlines.h"

#include <algorithm>
#include <cstring>

namespace zand::preview::commonmark {

using namespace zand::platform;

using namespace detail;

namespace {

// A leaf's text joined from its lines, and where each piece sits in the source.
struct Segment {
    size_t buf = 0;
    size_t src = 0;
};

constexpr uint64_t REFERENCE_BUDGET_FLOOR = 100'000;

struct EventScratch {
    std::vector<Event> queue;
};

thread_local EventScratch event_scratch;

} // namespace

struct ParserState final : InlineEventSink {
    Tree tree;
    bool started = false;
    bool clean = true; // the source is valid UTF-8 without NUL: texts need no repair
    ReferenceBudget budget;
    InlineParser inlines;

    struct Frame {
        uint32_t block;
        bool entered;
    };
    std::vector<Frame> stack;
    std::vector<Event> queue;
    size_t queue_pos = 0;

    // The current leaf's text and where its pieces sit in the source.
    std::string buf;
    std::vector<Segment> segs;
    mutable size_t seg_hint = 0; // the segment segment_of found last
    std::vector<CellRange> cells;
    // Decoded texts of the current batch; events point into it once the
    // batch is complete and it stops growing.
    std::string arena;
    struct Fixup {
        size_t event;
        bool title;
        size_t off, len;
    };
    std::vector<Fixup> fixups;
    // Texts repaired because the source is not clean UTF-8.
    std::vector<std::string> repaired;

    explicit ParserState(std::string_view src) : inlines(tree, budget) {
        tree.src = src;
        budget.cap = std::max<uint64_t>(src.size(), REFERENCE_BUDGET_FLOOR);
        borrow_scratch(queue, event_scratch.queue);
    }
    ~ParserState() {
        return_scratch(queue, event_scratch.queue);
    }
    ParserState(const ParserState&) = delete;
    ParserState& operator=(const ParserState&) = delete;

    std::string_view src() const { return tree.src; }
    const Block& blk(uint32_t i) const { return tree.blocks[i]; }

    void start();
    void fill();
    void enter(uint32_t idx);
    void leave(uint32_t idx);
    void emit_leaf(uint32_t idx);
    void emit_lines(const Block& b, EventKind kind);
    void emit_inlines();
    void emit_cell(const CellRange& cell);
    void inline_event(const InlineEvent& ie) override;

    size_t segment_of(size_t b) const;
    size_t map(size_t b) const;
    size_t map_end(size_t b0, size_t b1) const;
    size_t push(EventKind kind, size_t start, size_t end, Tag tag = Tag::Paragraph);
    void set_text(size_t event, bool title, const TextRef& r);
    void set_arena_text(size_t event, bool title, size_t off);
    void repair(Event& e);
};

size_t ParserState::segment_of(size_t b) const {
    // The last segment that starts at or before b. Events mostly come in
    // order, so the segment of the last question and the one after it are
    // tried first.
    auto holds = [&](size_t i) { return segs[i].buf <= b && (i + 1 == segs.size() || b < segs[i + 1].buf); };
    if (seg_hint < segs.size() && holds(seg_hint)) return seg_hint;
    if (seg_hint + 1 < segs.size() && holds(seg_hint + 1)) return ++seg_hint;
    auto it =
        std::upper_bound(segs.begin(), segs.end(), b, [](size_t v, const Segment& s) { return v < s.buf; });
    seg_hint = size_t(it - segs.begin()) - 1;
    return seg_hint;
}

size_t ParserState::map(size_t b) const {
    const Segment& s = segs[segment_of(b)];
    return s.src + (b - s.buf);
}

size_t ParserState::map_end(size_t b0, size_t b1) const {
    if (b1 <= b0) return map(b0);
    return map(b1 - 1) + 1;
}

size_t ParserState::push(EventKind kind, size_t start, size_t end, Tag tag) {
    Event e;
    e.kind = kind;
    e.tag = tag;
    e.start = start;
    e.end = end;
    queue.push_back(e);
    ++tree.steps;
    return queue.size() - 1;
}

void ParserState::set_arena_text(size_t event, bool title, size_t off) {
    fixups.push_back(Fixup{event, title, off, arena.size() - off});
}

void ParserState::set_text(size_t event, bool title, const TextRef& r) {
    std::string_view view;
    switch (r.where) {
    case TextRef::Where::None:
        return;
    case TextRef::Where::View:
        view = r.view();
        break;
    case TextRef::Where::Arena:
        fixups.push_back(Fixup{event, title, r.off, r.len});
        return;
    case TextRef::Where::Buffer: {
        // Text inside one piece of the source is a view of the source;
        // text across line joins is copied.
        size_t s0 = map(r.off);
        if (r.len == 0 || map(r.off + r.len - 1) == s0 + r.len - 1) {
            view = src().substr(s0, r.len);
        } else {
            size_t off = arena.size();
            arena.append(std::string_view(buf).substr(r.off, r.len));
            set_arena_text(event, title, off);
            return;
        }
        break;
    }
    }
    (title ? queue[event].title : queue[event].text) = view;
}

// Invalid UTF-8 reads as U+FFFD and NUL becomes U+FFFD, in every text.
void ParserState::repair(Event& e) {
    auto fix = [&](std::string_view& t) {
        if (t.empty()) return;
        if (utf8_is_valid(t) && std::memchr(t.data(), 0, t.size()) == nullptr) return;
        std::string out;
        utf8_for_each(t,
                      [&](char32_t c, size_t, size_t) { utf8_append(out, c == 0 ? REPLACEMENT_CHAR : c); });
        repaired.push_back(std::move(out));
        t = repaired.back();
    };
    fix(e.text);
    fix(e.title);
}

void ParserState::start() {
    started = true;
    parse_blocks(tree);
    clean = utf8_is_valid(src()) && std::memchr(src().data(), 0, src().size()) == nullptr;
    tree.steps += src().size() / 8;
    uint32_t first = tree.blocks[0].first_child;
    if (first != NONE) stack.push_back(Frame{first, false});
}

void ParserState::fill() {
    queue.clear();
    queue_pos = 0;
    arena.clear();
    fixups.clear();
    repaired.clear();
    while (queue.empty() && !stack.empty()) {
        Frame& f = stack.back();
        uint32_t idx = f.block;
        const Block& b = blk(idx);
        bool container = b.kind == BlockKind::BlockQuote || b.kind == BlockKind::List ||
                         b.kind == BlockKind::Item || b.kind == BlockKind::FootnoteDefinition;
        if (!f.entered && container) {
            f.entered = true;
            enter(idx);
            if (b.first_child != NONE) stack.push_back(Frame{b.first_child, false});
            continue;
        }
        if (container)
            leave(idx);
        else
            emit_leaf(idx);
        uint32_t next = b.next;
        stack.pop_back();
        if (next != NONE) stack.push_back(Frame{next, false});
    }
    for (const Fixup& fx : fixups)
        (fx.title ? queue[fx.event].title : queue[fx.event].text) =
            std::string_view(arena).substr(fx.off, fx.len);
    if (!clean) {
        // Repaired texts must not move while views point at them.
        repaired.reserve(2 * queue.size());
        for (Event& e : queue)
            repair(e);
    }
}

void ParserState::enter(uint32_t idx) {
    const Block& b = blk(idx);
    switch (b.kind) {
    case BlockKind::BlockQuote: {
        size_t e = push(EventKind::Start, b.start, b.end, Tag::BlockQuote);
        if (b.alert >= 0) queue[e].alert = AlertKind(b.alert);
        break;
    }
    case BlockKind::List: {
        Event& e = queue[push(EventKind::Start, b.start, b.end, Tag::List)];
        e.ordered = b.ordered;
        e.start_number = b.number;
        break;
    }
    case BlockKind::Item:
        push(EventKind::Start, b.start, b.end, Tag::Item);
        if (b.task >= 0)
            queue[push(EventKind::TaskListMarker, b.task_pos, b.task_pos + 3)].checked = b.task == 1;
        break;
    case BlockKind::FootnoteDefinition:
        queue[push(EventKind::Start, b.start, b.end, Tag::FootnoteDefinition)].text =
            src().substr(b.label_start, b.label_end - b.label_start);
        break;
    default:
        break;
    }
}

void ParserState::leave(uint32_t idx) {
    // The End event repeats the Start event with its kind changed.
    size_t before = queue.size();
    enter(idx);
    queue.resize(before + 1);
    queue[before].kind = EventKind::End;
}

// The lines of a code block, HTML block or front matter, each with its line
// feed.
void ParserState::emit_lines(const Block& b, EventKind kind) {
    static constexpr std::string_view SPACES = "    ";
    for (uint32_t i = b.line_begin; i < b.line_end; ++i) {
        const Line& l = tree.lines[i];
        if (l.pad > 0)
            queue[push(kind, l.start - 1, l.start)].text =
                SPACES.substr(0, std::min<size_t>(l.pad, SPACES.size()));
        tree.steps += l.end - l.start;
        // A line's range takes its line ending unless that lies past the block.
        size_t end = std::min(l.end + l.eol, std::max(b.end, l.end));
        if (l.eol == 1 && src()[l.end] == '\n') {
            queue[push(kind, l.start, end)].text = src().substr(l.start, l.end + 1 - l.start);
        } else {
            size_t off = arena.size();
            arena.append(src().substr(l.start, l.end - l.start));
            arena.push_back('\n');
            set_arena_text(push(kind, l.start, end), false, off);
        }
    }
}

void ParserState::emit_leaf(uint32_t idx) {
    const Block& b = blk(idx);
    switch (b.kind) {
    case BlockKind::Paragraph:
    case BlockKind::Heading: {
        Tag tag = b.kind == BlockKind::Heading ? Tag::Heading : Tag::Paragraph;
        queue[push(EventKind::Start, b.start, b.end, tag)].level = b.level;
        buf.clear();
        segs.clear();
        for (uint32_t i = b.line_begin; i < b.line_end; ++i) {
            const Line& l = tree.lines[i];
            if (i > b.line_begin) buf.push_back('\n');
            segs.push_back(Segment{buf.size(), l.start});
            buf.append(src().substr(l.start, l.end - l.start));
        }
        if (segs.empty()) segs.push_back(Segment{0, b.start});
        tree.steps += buf.size();
        emit_inlines();
        queue[push(EventKind::End, b.start, b.end, tag)].level = b.level;
        break;
    }
    case BlockKind::FencedCode:
    case BlockKind::IndentedCode:
    case BlockKind::HtmlBlock:
    case BlockKind::MetadataBlock: {
        Tag tag = b.kind == BlockKind::HtmlBlock       ? Tag::HtmlBlock
                  : b.kind == BlockKind::MetadataBlock ? Tag::MetadataBlock
                                                       : Tag::CodeBlock;
        bool fenced = b.kind == BlockKind::FencedCode;
        size_t info = arena.size();
        if (fenced) unescape_into(arena, src().substr(b.info_start, b.info_end - b.info_start));
        size_t info_len = arena.size() - info;
        size_t start = push(EventKind::Start, b.start, b.end, tag);
        emit_lines(b, b.kind == BlockKind::HtmlBlock ? EventKind::Html : EventKind::Text);
        size_t end = push(EventKind::End, b.start, b.end, tag);
        for (size_t ev : {start, end}) {
            queue[ev].fenced = fenced;
            if (fenced) fixups.push_back(Fixup{ev, false, info, info_len});
        }
        break;
    }
    case BlockKind::ThematicBreak:
        push(EventKind::Rule, b.start, b.end);
        break;
    case BlockKind::Table: {
        std::span<const Alignment> aligns(tree.alignments.data() + b.align_begin, b.align_count);
        queue[push(EventKind::Start, b.start, b.end, Tag::Table)].alignments = aligns;
        for (uint32_t i = b.line_begin; i < b.line_end; ++i) {
            const Line& l = tree.lines[i];
            Tag row = i == b.line_begin ? Tag::TableHead : Tag::TableRow;
            size_t row_end = l.end;
            push(EventKind::Start, l.start, row_end, row);
            cells.clear();
            split_table_row(src(), l.start, l.end, cells, tree.steps);
            // Cells past the header's count are dropped; short rows stay short.
            size_t n = std::min<size_t>(cells.size(), b.align_count);
            for (size_t c = 0; c < n; ++c)
                emit_cell(cells[c]);
            push(EventKind::End, l.start, row_end, row);
        }
        queue[push(EventKind::End, b.start, b.end, Tag::Table)].alignments = aligns;
        break;
    }
    default:
        break;
    }
}

// Runs the inline phase on `buf` and turns its events into source events.
void ParserState::emit_inlines() {
    reserve_more(queue, buf.size() / 4 + 8);
    // Each inline event becomes an event of the source as it comes, with no
    // list of them between.
    inlines.parse(buf, *this, arena);
}

void ParserState::inline_event(const InlineEvent& ie) {
    if (ie.kind == EventKind::Text && ie.literal) {
        // Plain text, split where the joined text leaves the source.
        size_t b = ie.b0;
        while (b < ie.b1) {
            size_t next = segment_of(b) + 1;
            size_t seg_end = next == segs.size() ? buf.size() : segs[next].buf;
            size_t e = std::min(ie.b1, seg_end);
            size_t s0 = map(b);
            queue[push(EventKind::Text, s0, s0 + (e - b))].text = src().substr(s0, e - b);
            b = e;
        }
        return;
    }
    size_t s0 = map(ie.b0), s1 = map_end(ie.b0, ie.b1);
    // A break covers its whole line ending, "\r\n" included.
    if ((ie.kind == EventKind::SoftBreak || ie.kind == EventKind::HardBreak) && s1 > 0 &&
        s1 < src().size() && src()[s1 - 1] == '\r' && src()[s1] == '\n')
        ++s1;
    size_t ev = push(ie.kind, s0, s1, ie.tag);
    set_text(ev, false, ie.text);
    set_text(ev, true, ie.title);
}

void ParserState::emit_cell(const CellRange& cell) {
    push(EventKind::Start, cell.outer_start, cell.outer_end, Tag::TableCell);
    // The cell's text with "\|" read as "|" (inside code spans too).
    buf.clear();
    segs.clear();
    segs.push_back(Segment{0, cell.start});
    for (size_t i = cell.start; i < cell.end; ++i) {
        if (src()[i] == '\\' && i + 1 < cell.end && src()[i + 1] == '|') {
            segs.push_back(Segment{buf.size(), i + 1});
            continue;
        }
        buf.push_back(src()[i]);
    }
    tree.steps += cell.end - cell.start;
    emit_inlines();
    push(EventKind::End, cell.outer_start, cell.outer_end, Tag::TableCell);
}

Parser::Parser(std::string_view source) : m_state(std::make_unique<ParserState>(source)) {}
Parser::~Parser() = default;

std::optional<Event> Parser::next() {
    ParserState& st = *m_state;
    if (!st.started) st.start();
    if (st.queue_pos >= st.queue.size()) st.fill();
    if (st.queue_pos >= st.queue.size()) return std::nullopt;
    return st.queue[st.queue_pos++];
}

uint64_t Parser::steps() const {
    return m_state->tree.steps;
}

uint64_t Parser::reference_bytes() const {
    return m_state->budget.used;
}

} // namespace zand::preview::commonmark
