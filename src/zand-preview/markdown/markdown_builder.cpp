/*
 * Turns the stream of CommonMark events into a MarkdownDocument. handle notes the event's place in
 * the source and passes the event on to start_tag, end_tag or other_event. Text gathers in one
 * open inline text, or in an open code block, HTML buffer or image while one is there, and
 * finish_inline turns the finished text into a block. Open containers form a stack: push_block
 * files a block into the innermost one that can hold blocks, or at the top level together with its
 * source range. finish comes last, once: it closes what is still open, adds the footnotes, and
 * computes line counts and hashes.
 */
#include "zand-preview/markdown/markdown_builder.h"

#include "zand-preview/markdown/markdown_autolink.h"
#include "zand-preview/markdown/markdown_chars.h"
#include "zand-preview/markdown/markdown_hash.h"

#include "zand-config/white_space.h"
#include "zand-platform/ascii.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

#include <algorithm>

namespace zand::preview {

using preview::commonmark::Event;
using preview::commonmark::EventKind;
using preview::commonmark::Tag;

namespace {

// Containers deeper than this are flattened into their parent.
constexpr size_t MAX_OPEN_CONTAINERS = 100;

// A fence's language: its info string up to the first white space, "," or "{".
std::string fence_language(std::string_view info) {
    // "rust,ignore" gives "rust", and an info string that starts with "{" gives an empty language.
    size_t end = 0;
    while (end < info.size()) {
        char c = info[end];
        if (c == ',' || c == '{') break;
        // Decoded rather than compared byte by byte, since white space outside ASCII takes several
        // bytes.
        auto step = platform::utf8_decode(info, end);
        if (platform::is_white_space(step.cp)) break;
        end += step.len;
    }
    return std::string(info.substr(0, end));
}

std::string decimal(uint64_t n) {
    return std::to_string(n);
}

} // namespace

MarkdownBuilder::MarkdownBuilder(std::string_view source) : m_source(source) {}

// ---- events ----

void MarkdownBuilder::handle(const Event& e) {
    ++m_steps;
    bool opens = e.kind == EventKind::Start || e.kind == EventKind::Rule;
    // Set only when nothing is open, so a start tag inside a paragraph or container leaves the
    // start of the outer block as it was. push_block uses it as the start of the top-level range.
    if (opens && m_containers.empty() && !m_inline && !m_code && !m_html) m_block_start = e.start;
    m_event_start = e.start;
    m_event_end = e.end;
    // The search for this event's text in the source starts again at the event's own first byte.
    m_cursor = e.start;
    if (e.kind == EventKind::Start)
        start_tag(e);
    else if (e.kind == EventKind::End)
        end_tag(e.tag);
    else
        other_event(e);
    // Checked after the dispatch, so the event that opens a text counts and the one that closes it
    // does not. Events at 10..14 and 14..20 give the range 10..20, which finish_inline records as
    // a region.
    if (m_inline) {
        if (!m_pending_range)
            m_pending_range = SourceRange{e.start, e.end};
        else
            m_pending_range = SourceRange{std::min(m_pending_range->start, uint64_t(e.start)),
                                          std::max(m_pending_range->end, uint64_t(e.end))};
    }
}

void MarkdownBuilder::start_tag(const Event& e) {
    switch (e.tag) {
    case Tag::Paragraph:
        // A cell holds a single text, so a paragraph that starts inside it opens none of its own.
        // After visible text it becomes a line break.
        if (m_inline && m_inline_kind == InlineKind::TableCell) {
            if (!is_blank(m_inline->text)) {
                append_text("\n", 0);
            } else {
                // Blank text gathered so far is thrown away, so the cell does not start with white
                // space. The fresh text keeps the cell's own anchor.
                uint64_t anchor = m_inline->source_anchor;
                m_inline.reset();
                open_inline(InlineKind::TableCell, anchor);
            }
            break;
        }
        finish_inline();
        open_inline(InlineKind::Paragraph, e.start);
        break;
    case Tag::Heading:
        finish_inline();
        open_inline(InlineKind::Heading, e.start);
        m_heading_level = e.level;
        break;
    case Tag::BlockQuote: {
        finish_inline();
        QuoteContainer q;
        // The parser's value is carried over by number, as are the table alignments below, so the
        // enums on both sides must keep the same order.
        if (e.alert) q.alert = AlertKind(uint8_t(*e.alert));
        m_containers.push_back(std::move(q));
        ++m_steps;
        break;
    }
    case Tag::CodeBlock:
        finish_inline();
        m_code = OpenCode{e.fenced ? fence_language(e.text) : std::string(), {}};
        // Needed because end_code_block leaves the map filled when the code became math or a front
        // matter table.
        m_code_source_map.clear();
        break;
    case Tag::HtmlBlock:
        // Inside a table cell the text stays open, so what the HTML yields goes on in the same
        // cell.
        if (!(m_inline && m_inline_kind == InlineKind::TableCell)) finish_inline();
        // From here to the end tag, HTML and text events gather in this buffer and are converted
        // as one piece, so markup spread over several events is seen whole.
        m_html = std::string();
        m_in_html_block = true;
        break;
    case Tag::List: {
        finish_inline();
        ListContainer l;
        if (e.ordered) l.start_number = e.start_number;
        m_containers.push_back(std::move(l));
        ++m_steps;
        break;
    }
    case Tag::Item:
        finish_inline();
        m_containers.push_back(ItemContainer{});
        ++m_steps;
        break;
    case Tag::FootnoteDefinition:
        finish_inline();
        m_containers.push_back(FootnoteContainer{std::string(e.text), {}});
        ++m_steps;
        break;
    case Tag::Table: {
        finish_inline();
        TableContainer t;
        for (auto a : e.alignments)
            t.alignments.push_back(BlockAlignment(uint8_t(a)));
        m_containers.push_back(std::move(t));
        m_steps += 1 + e.alignments.size();
        break;
    }
    case Tag::TableHead:
    case Tag::TableRow:
        break;
    case Tag::TableCell:
        finish_inline();
        // The anchor lies one byte past the start of the cell but never past its end: a cell at
        // 20..27 gets 21, an empty one at 20..20 gets 20.
        open_inline(InlineKind::TableCell, std::min<uint64_t>(e.end, e.start + 1));
        break;
    case Tag::Emphasis:
        push_style(style::EMPHASIS);
        break;
    case Tag::Strong:
        push_style(style::STRONG);
        break;
    case Tag::Strikethrough:
        push_style(style::STRIKETHROUGH);
        break;
    case Tag::Link:
        push_link(std::string(e.text)); // the title is not kept
        break;
    case Tag::Image:
        // Until the end tag, append_text sends text to the alternative text and not to the open
        // inline text.
        m_open_image = InlineImage{std::string(e.text), {}, std::nullopt, std::nullopt, {}};
        break;
    case Tag::MetadataBlock:
        finish_inline();
        // Front matter is gathered like a fenced block. The flag makes end_code_block try a table
        // first, and without one it stays a "yaml" code block.
        m_code = OpenCode{"yaml", {}};
        m_code_source_map.clear();
        m_in_front_matter = true;
        break;
    }
}

void MarkdownBuilder::end_tag(Tag tag) {
    // Pops the innermost container when it is of kind T; a container of
    // another kind is dropped with what it collected.
    auto pop = [&]<class T>() -> std::optional<T> {
        if (m_containers.empty()) return std::nullopt;
        Container c = std::move(m_containers.back());
        m_containers.pop_back();
        ++m_steps;
        if (auto* t = std::get_if<T>(&c)) return std::move(*t);
        return std::nullopt;
    };
    switch (tag) {
    case Tag::Paragraph:
        // The cell's text must outlive the paragraph, since more content may follow before the
        // cell ends.
        if (m_inline && m_inline_kind == InlineKind::TableCell) break;
        finish_inline();
        break;
    case Tag::Heading:
    case Tag::TableCell:
        finish_inline();
        break;
    case Tag::BlockQuote:
        // The open text is finished before the pop, while the quote is still on the stack. The
        // other way round, its last paragraph would land in the quote's parent. The other
        // container ends keep the same order.
        finish_inline();
        if (auto q = pop.template operator()<QuoteContainer>()) push_container(std::move(*q));
        break;
    case Tag::CodeBlock:
    case Tag::MetadataBlock:
        end_code_block();
        break;
    case Tag::HtmlBlock:
        if (m_html) {
            std::string html = std::move(*m_html);
            // Reset before the conversion, because append_text would put the converted text back
            // into this buffer while it is set.
            m_html.reset();
            convert_markdown_html(*this, html, true);
            if (!(m_inline && m_inline_kind == InlineKind::TableCell)) finish_inline();
        }
        // The flag stays set through the conversion, so the blocks made there record no regions of
        // their own. The whole HTML block then gets a single one.
        m_in_html_block = false;
        record_region(m_event_start, m_event_end, false, false);
        break;
    case Tag::List:
        finish_inline();
        if (auto l = pop.template operator()<ListContainer>()) push_container(std::move(*l));
        break;
    case Tag::Item:
        finish_inline();
        // Once the item is popped, the list around it is innermost and can take the item's
        // children.
        if (auto item = pop.template operator()<ItemContainer>()) {
            if (auto* list = innermost<ListContainer>()) {
                uint64_t offset = item->task == TaskState::None ? 0 : item->task_offset;
                list->items.push_back(OpenItem{item->task, offset, std::move(item->children)});
            }
        }
        break;
    case Tag::FootnoteDefinition:
        finish_inline();
        // A definition does not go into its parent. It waits in m_footnotes until finish has all
        // the body blocks.
        if (auto f = pop.template operator()<FootnoteContainer>())
            m_footnotes.push_back(
                FootnoteDefinition{std::move(f->label), f->children.take(), m_event_start, m_event_end});
        break;
    case Tag::Table:
        finish_inline();
        if (auto t = pop.template operator()<TableContainer>())
            push_leaf_block(block::Table{std::move(t->alignments), std::move(t->rows), t->header});
        break;
    case Tag::TableHead:
    case Tag::TableRow:
        finish_inline();
        if (auto* t = innermost<TableContainer>()) {
            t->rows.push_back(std::move(t->current_row));
            // A moved-from vector has no promised content, so it is cleared before the next row's
            // cells go in.
            t->current_row.clear();
        }
        break;
    case Tag::Emphasis:
    case Tag::Strong:
    case Tag::Strikethrough:
    case Tag::Link:
        pop_style();
        break;
    case Tag::Image:
        if (m_open_image) {
            InlineImage img = std::move(*m_open_image);
            // Closed before the image is placed, so that later text goes to the inline text again.
            m_open_image.reset();
            push_inline_image(std::move(img));
        }
        break;
    }
}

void MarkdownBuilder::end_code_block() {
    if (!m_code) return;
    OpenCode code = std::move(*m_code);
    m_code.reset();
    // One final newline goes: "a\nb\n" becomes "a\nb", while "a\n\n" keeps its first newline.
    if (!code.code.empty() && code.code.back() == '\n') {
        code.code.pop_back();
        // No run may reach past the text it maps.
        uint64_t len = code.code.size();
        // Runs that start past the new end go entirely. One that starts right at the end stays,
        // with its length cut to 0 below.
        while (!m_code_source_map.empty() && m_code_source_map.back().text_offset > len)
            m_code_source_map.pop_back();
        if (!m_code_source_map.empty()) {
            SourceRun& last = m_code_source_map.back();
            // With the code cut from 10 bytes to 9, a run at offset 6 of length 4 reached 10 and
            // is shortened to 3.
            if (last.text_offset + uint64_t(last.len) > len) last.len = uint32_t(len - last.text_offset);
        }
    }
    // Read and cleared before any of the returns below, or the next code block would be taken for
    // front matter too.
    bool front_matter = m_in_front_matter;
    m_in_front_matter = false;
    if (front_matter) {
        if (auto table = front_matter_table(code.code)) {
            push_leaf_block(std::move(*table));
            return;
        }
    }
    // A fence named "math" in any letter case becomes a math block, which takes the code without
    // its source map.
    if (platform::equals_ignoring_ascii_case(code.language, "math")) {
        push_leaf_block(block::Math{std::move(code.code)});
        return;
    }
    block::CodeBlock cb{std::move(code.language), std::move(code.code), std::move(m_code_source_map)};
    m_code_source_map = {};
    record_region(m_event_start, m_event_end, false, false);
    push_block(std::move(cb));
}

void MarkdownBuilder::other_event(const Event& e) {
    switch (e.kind) {
    case EventKind::Text:
        append_text(e.text, 0);
        break;
    case EventKind::Code:
        append_text(e.text, style::CODE);
        break;
    case EventKind::InlineMath:
        append_text(e.text, style::MATH);
        break;
    case EventKind::DisplayMath:
        // A cell cannot hold blocks, so display math stays in its text as a math run.
        if (m_inline && m_inline_kind == InlineKind::TableCell) {
            append_text(e.text, style::MATH);
            break;
        }
        // The paragraph before the math ends where the math starts, and the
        // text after it starts where the math ends: top-level pieces of one
        // paragraph get ranges of their own, not overlapping copies of the
        // paragraph's (whose source text each block hash would read again).
        m_event_end = e.start;
        finish_inline();
        m_event_end = e.end;
        if (m_containers.empty()) m_block_start = e.start;
        record_region(e.start, e.end, false, false);
        push_block(block::Math{std::string(config::trim_white_space(e.text))});
        // For a paragraph at 0..30 with math at 10..18, the pieces get 0..10, 10..18 and 18..30.
        // The text after the math opens an implicit paragraph, as no start tag comes for it.
        if (m_containers.empty()) m_block_start = e.end;
        break;
    case EventKind::Html:
        // Raw HTML inside a block waits for the end tag, while inline HTML is converted at once.
        if (m_html)
            m_html->append(e.text);
        else
            convert_markdown_html(*this, e.text, false);
        break;
    case EventKind::FootnoteReference: {
        std::string label(e.text);
        // Labels are numbered by first reference, and a repeated one keeps its number: references
        // to b, a, b show 1, 2, 1. The number is the label's position in m_referenced_labels plus
        // one.
        auto [it, fresh] = m_label_numbers.try_emplace(label, m_referenced_labels.size() + 1);
        if (fresh) m_referenced_labels.push_back(std::move(label));
        uint64_t n = it->second;
        m_steps += e.text.size();
        // Placed before push_link, so the space for a line break stays outside the link. Left to
        // append_text, it would take the link's style.
        insert_pending_separator(U'[');
        push_link("#fn-" + decimal(n));
        append_text("[" + decimal(n) + "]", style::FOOTNOTE_REFERENCE);
        pop_style();
        break;
    }
    case EventKind::SoftBreak:
        if (!m_inline || m_open_image) {
            append_text(" ", 0);
        } else {
            // The break is only noted here, since whether it becomes a space depends on the
            // character that follows. With no text open, or inside an image, it is a plain space
            // at once.
            m_pending_separator = true;
            m_separator_offset = e.start;
        }
        break;
    case EventKind::HardBreak:
        append_text("\n", 0);
        break;
    case EventKind::Rule:
        finish_inline();
        record_region(e.start, e.end, false, false);
        push_block(block::Rule{});
        break;
    case EventKind::TaskListMarker:
        if (auto* item = innermost<ItemContainer>()) {
            item->task = e.checked ? TaskState::Checked : TaskState::Unchecked;
            item->task_offset = e.start;
        }
        break;
    case EventKind::Start:
    case EventKind::End:
        break;
    }
}

// ---- inline text ----

void MarkdownBuilder::open_inline(InlineKind kind, uint64_t anchor) {
    // The open text grows in buffers that keep their capacity from one text
    // to the next; finish_inline gives the finished text exact-size copies.
    m_inline = InlineText{};
    m_inline->text = std::move(m_scratch_text);
    m_inline->spans = std::move(m_scratch_spans);
    m_inline->source_map = std::move(m_scratch_runs);
    // finish_inline hands the buffers back with the last text still in them. Clearing drops that
    // content but keeps the capacity.
    m_inline->text.clear();
    m_inline->spans.clear();
    m_inline->source_map.clear();
    m_inline->source_anchor = anchor;
    m_inline_kind = kind;
}

// A span stores only its end and starts where the one before it ended, so the last end must equal
// the text's length. Plain "ab" and plain "cd" share one span ending at 4, and a strong "e" then
// adds a span ending at 5. Empty text adds no span.
void MarkdownBuilder::append_to_inline(std::string_view text, StyleEntry st) {
    InlineText& t = *m_inline;
    t.text.append(text);
    if (!text.empty()) {
        if (!t.spans.empty() && t.spans.back().flags == st.flags && t.spans.back().link == st.link)
            t.spans.back().end = t.text.size();
        else
            t.spans.push_back(StyleSpan{t.text.size(), st.flags, st.link});
    }
}

// The destinations are tried in a fixed order: open image, open code, HTML buffer, then the inline
// text. Text that arrives with none of them open starts an implicit paragraph.
void MarkdownBuilder::append_text(std::string_view text, StyleFlags extra) {
    if (m_open_image) {
        m_open_image->alternative_text.append(text); // styles are not kept
        return;
    }
    if (m_code) {
        uint64_t at = m_code->code.size();
        m_code->code.append(text);
        append_source_runs(m_code_source_map, at, text, m_source, m_cursor, m_event_end, m_search_cache,
                           m_steps);
        return;
    }
    if (m_html) {
        m_html->append(text);
        return;
    }
    // U+FFFC marks the place of an inline image, so one that comes from the source must not reach
    // the text. The buffer is declared out here because the returned view may point into it.
    std::string replaced;
    text = without_object_replacement(text, replaced);
    std::optional<char32_t> first;
    if (!text.empty()) first = platform::utf8_decode(text, 0).cp;
    insert_pending_separator(first);
    StyleEntry st = top_style();
    st.flags |= extra;
    if (!m_inline) open_inline(InlineKind::ImplicitParagraph, m_event_start);
    // Read after the separator went in, because its space moves the place where this text starts.
    uint64_t at = m_inline->text.size();
    append_to_inline(text, st);
    append_source_runs(m_inline->source_map, at, text, m_source, m_cursor, m_event_end, m_search_cache,
                       m_steps);
}

void MarkdownBuilder::insert_pending_separator(std::optional<char32_t> next) {
    if (!m_pending_separator) return;
    m_pending_separator = false;
    if (!m_inline) {
        open_inline(InlineKind::ImplicitParagraph, m_event_start);
    } else if (!m_inline->text.empty() && next) {
        const std::string& t = m_inline->text;
        size_t len = platform::utf8_prev_len(t, t.size());
        char32_t last = platform::utf8_decode(t, t.size() - len).cp;
        // Two CJK characters on either side of a line break are joined without a space, as such
        // text is written without spaces between words. "foo" and "bar" become "foo bar".
        if (is_cjk(last) && is_cjk(*next)) return;
    }
    uint64_t at = m_inline->text.size();
    append_to_inline(" ", top_style());
    // The space stands for the line break: it may map only to white space
    // between the break and this event, never to a space further on (which
    // would also carry the cursor past the text about to be mapped).
    uint64_t cursor = m_separator_offset;
    // The max keeps the range from ending before it starts. The search moves a local cursor, so
    // m_cursor stays put for the text about to be mapped.
    append_source_runs(m_inline->source_map, at, " ", m_source, cursor,
                       std::max(m_event_start, m_separator_offset), m_search_cache, m_steps);
}

void MarkdownBuilder::push_inline_image(InlineImage image) {
    insert_pending_separator(U'\uFFFC');
    if (!m_inline) open_inline(InlineKind::ImplicitParagraph, m_event_start);
    // Images and their placeholder characters are added in step, so the first U+FFFC in the text
    // belongs to the first image, and so on.
    m_inline->images.push_back(std::move(image));
    uint64_t at = m_inline->text.size();
    // The image has no text in the source: an anchor at its markup.
    record_source_run(m_inline->source_map, at, m_event_start, 0);
    append_to_inline(OBJECT_REPLACEMENT, top_style());
}

// Each entry holds all the styles in force, not only the new one, so the top alone describes the
// next text. Strong inside emphasis carries both flags, and popping it brings back emphasis alone.
void MarkdownBuilder::push_style(StyleFlags extra) {
    StyleEntry top = top_style();
    m_styles.push_back(StyleEntry{StyleFlags(top.flags | extra), top.link});
    ++m_steps;
}

void MarkdownBuilder::push_link(std::string target) {
    // Link targets are stored in the inline text itself, so one must be open before the target can
    // be added.
    if (!m_inline) open_inline(InlineKind::ImplicitParagraph, m_event_start);
    m_steps += 1 + target.size();
    m_inline->links.push_back(std::move(target));
    StyleEntry top = top_style();
    // Link numbers count from 1, since 0 in a span means no link: the third target gets 3. The cap
    // keeps the number within its 16 bits.
    m_styles.push_back(
        StyleEntry{top.flags, uint16_t(std::min<size_t>(m_inline->links.size(), MAX_LINK_NUMBER))});
}

void MarkdownBuilder::pop_style() {
    if (!m_styles.empty()) m_styles.pop_back();
    ++m_steps;
}

void MarkdownBuilder::finish_inline() {
    // A line break at the very end of a text leaves no trailing space.
    m_pending_separator = false;
    if (!m_inline) return;
    InlineText open = std::move(*m_inline);
    m_inline.reset();
    InlineKind kind = m_inline_kind;
    // Run on the whole text, because an address or shortcode may arrive in several events. It
    // changes the text, spans and links, so the copies below must come after it.
    autolink_and_emoji(open, &m_steps);
    // Exact-size copies (the model's vectors are trimmed to their lengths);
    // the buffers go back for the next text.
    InlineText t;
    t.text = std::string(open.text);
    t.spans = std::vector<StyleSpan>(open.spans);
    t.source_map = std::vector<SourceRun>(open.source_map);
    t.links = std::move(open.links);
    t.images = std::move(open.images);
    t.align = open.align;
    t.source_anchor = open.source_anchor;
    m_scratch_text = std::move(open.text);
    m_scratch_spans = std::move(open.spans);
    m_scratch_runs = std::move(open.source_map);
    m_steps += 1 + t.spans.size() + t.source_map.size();
    if (kind == InlineKind::TableCell) {
        // Blank cells are kept as well, or the cells after them would move to the wrong column.
        if (auto* table = innermost<TableContainer>()) table->current_row.push_back(std::move(t));
        m_pending_range.reset();
        return;
    }
    // The innermost alignment applies only to text without one of its own. Table cells have
    // already returned above and do not take it.
    if (t.align == BlockAlignment::None && !m_alignment_stack.empty()) t.align = m_alignment_stack.back();
    std::optional<MarkdownBlock> made;
    switch (kind) {
    case InlineKind::Paragraph:
    case InlineKind::ImplicitParagraph:
        // A blank paragraph makes no block unless it holds an image. Headings are kept even when
        // blank.
        if (!(is_blank(t.text) && t.images.empty())) made = block::Paragraph{std::move(t)};
        break;
    case InlineKind::Heading:
        made = block::Heading{m_heading_level, std::move(t)};
        break;
    case InlineKind::DetailsSummary:
        if (auto* d = innermost<DetailsContainer>())
            d->summary = std::move(t);
        else
            made = block::Paragraph{std::move(t)};
        break;
    case InlineKind::TableCell:
        break;
    }
    if (made) {
        // Only text that made a block gets a region. Inside an HTML block the end tag records one
        // for the whole block.
        if (m_pending_range && !m_in_html_block)
            record_region(m_pending_range->start, m_pending_range->end, true, false);
        push_block(std::move(*made));
    }
    m_pending_range.reset();
}

// ---- blocks ----

BlockList* MarkdownBuilder::innermost_children() {
    // Null means either that nothing is open or that the innermost container is a list or table,
    // which hold items and rows rather than blocks. push_block then files the block at the top
    // level.
    if (m_containers.empty()) return nullptr;
    return std::visit(
        [](auto& c) -> BlockList* {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, ListContainer> || std::is_same_v<T, TableContainer>)
                return nullptr;
            else
                return &c.children;
        },
        m_containers.back());
}

void MarkdownBuilder::push_block(MarkdownBlock b) {
    ++m_steps;
    if (BlockList* children = innermost_children()) {
        children->push_back(std::move(b));
        return;
    }
    m_blocks.push_back(std::move(b));
    // Goes in together with the block, because finish and hash_blocks pair blocks and ranges by
    // index. The max keeps the range from ending before it starts.
    m_block_ranges.push_back(SourceRange{m_block_start, std::max(m_event_end, m_block_start)});
}

void MarkdownBuilder::push_container(Container c) {
    ++m_steps;
    // The callers have already popped the container, so the size counts its ancestors. One with 99
    // ancestors becomes a block, one with 100 is flattened. A list and its item count as two
    // levels.
    if (m_containers.size() < MAX_OPEN_CONTAINERS) {
        std::visit(
            [&](auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, QuoteContainer>) {
                    push_block(block::Quote{v.alert, v.children.take()});
                } else if constexpr (std::is_same_v<T, ListContainer>) {
                    block::List list{v.start_number, {}};
                    list.items.reserve(v.items.size());
                    for (OpenItem& item : v.items)
                        list.items.push_back(ListItem{item.task, item.task_offset, item.children.take()});
                    push_block(std::move(list));
                } else if constexpr (std::is_same_v<T, DetailsContainer>) {
                    // A details container without a summary shows the word "Details", here and
                    // when it is flattened.
                    InlineText summary = v.summary ? std::move(*v.summary) : plain_inline_text("Details");
                    push_block(block::Details{v.open, std::move(summary), v.children.take()});
                }
            },
            c);
        return;
    }
    // Too deep: the content goes into the parent, in order: a quote's
    // children, the children of a list's items, a paragraph of a details
    // summary and then its children.
    BlockList content;
    std::visit(
        [&](auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QuoteContainer>) {
                content = std::move(v.children);
            } else if constexpr (std::is_same_v<T, ListContainer>) {
                for (OpenItem& item : v.items)
                    content.append(std::move(item.children), m_steps);
            } else if constexpr (std::is_same_v<T, DetailsContainer>) {
                content.push_back(
                    block::Paragraph{v.summary ? std::move(*v.summary) : plain_inline_text("Details")});
                content.append(std::move(v.children), m_steps);
            }
        },
        c);
    if (BlockList* children = innermost_children())
        children->append(std::move(content), m_steps);
    else
        content.drain([&](MarkdownBlock&& b) { push_block(std::move(b)); });
}

void MarkdownBuilder::push_leaf_block(MarkdownBlock b) {
    // Recorded before the push, since the block's type is read here and the block is moved away on
    // the next line.
    if (!m_in_html_block) record_region(m_event_start, m_event_end, false, b.get<block::Table>() != nullptr);
    push_block(std::move(b));
}

// Leaves open text alone, so that must be finished first to land among the children. The container
// is popped before the push so that push_container counts only its ancestors.
void MarkdownBuilder::close_details() {
    if (!innermost<DetailsContainer>()) return;
    Container d = std::move(m_containers.back());
    m_containers.pop_back();
    ++m_steps;
    push_container(std::move(d));
}

void MarkdownBuilder::record_region(uint64_t start, uint64_t end, bool is_text, bool is_table) {
    m_regions.push_back(SourceRegion{start, end, is_text, is_table});
}

// ---- the document ----

MarkdownDocument MarkdownBuilder::finish(BlockHashes hashes) {
    finish_inline();
    // Containers still open when the events stop are closed from the inside out, by the same code
    // that handles their end tags, so each one still reaches its parent.
    while (!m_containers.empty()) {
        Tag tag = std::visit(
            [](const auto& c) {
                using T = std::decay_t<decltype(c)>;
                if constexpr (std::is_same_v<T, QuoteContainer>) return Tag::BlockQuote;
                if constexpr (std::is_same_v<T, ListContainer>) return Tag::List;
                if constexpr (std::is_same_v<T, ItemContainer>) return Tag::Item;
                if constexpr (std::is_same_v<T, FootnoteContainer>) return Tag::FootnoteDefinition;
                if constexpr (std::is_same_v<T, TableContainer>) return Tag::Table;
                // Details containers have no tag of their own. This value goes unused, as the loop
                // closes them with close_details.
                return Tag::Paragraph; // details
            },
            m_containers.back());
        if (innermost<DetailsContainer>())
            close_details();
        else
            end_tag(tag);
    }
    // Counted before the footnote section is added, so that count_block_lines can tell the body
    // from the footnotes.
    size_t body_blocks = m_blocks.size();
    if (!m_footnotes.empty()) append_footnote_section(*this);

    MarkdownDocument doc;
    doc.source_len = m_source.size();
    // Offsets inside a block count from its start: a task marker at 215 in a block that starts at
    // 200 becomes 15. This comes before hash_blocks, so the hashes are made from the relative
    // offsets.
    for (size_t i = 0; i < std::min(m_blocks.size(), m_block_ranges.size()); ++i)
        make_offsets_relative(m_blocks[i], m_block_ranges[i].start);
    doc.blocks = std::move(m_blocks);
    doc.block_ranges = std::move(m_block_ranges);
    doc.blocks.shrink_to_fit();
    doc.block_ranges.shrink_to_fit();
    doc.block_lines = count_block_lines(m_source, doc.block_ranges, body_blocks, m_steps);
    if (hashes == BlockHashes::Compute) hash_blocks(doc);
    sort_and_thin_regions(m_regions);
    doc.source_regions = std::move(m_regions);
    return doc;
}

void MarkdownBuilder::hash_blocks(MarkdownDocument& doc) {
    doc.block_hashes.reserve(doc.blocks.size());
    // Top-level ranges overlap only by sharing their start (the blocks of one
    // HTML block, or blocks pushed while a list or table is open): the
    // digest of a range that starts where the last one did, and ends no
    // earlier, continues that one's hasher, so no source byte is read twice.
    platform::SipHasher13 running;
    // The first valid range cannot start at this value, so it begins with a fresh hasher.
    uint64_t run_start = UINT64_MAX, run_end = 0;
    for (size_t i = 0; i < std::min(doc.blocks.size(), doc.block_ranges.size()); ++i) {
        SourceRange r = doc.block_ranges[i];
        std::optional<uint64_t> digest;
        // A block whose range is not valid is hashed without a source digest. It still gets an
        // entry, so the hashes stay in line with the blocks.
        if (source_range_is_valid(m_source, r)) {
            // A hasher cannot give bytes back, so a shorter range with the same start begins anew.
            // For 0..10, 0..25 and 30..40, the second adds only bytes 10..25 and the third starts
            // over, 35 bytes read in all.
            if (r.start != run_start || r.end < run_end) {
                running = platform::SipHasher13();
                run_start = run_end = r.start;
            }
            running.write(m_source.substr(size_t(run_end), size_t(r.end - run_end)));
            m_steps += r.end - run_end;
            run_end = r.end;
            // The digest is taken while the hasher may still go on to a longer range, so finish
            // must leave its state unchanged.
            digest = running.finish();
        }
        doc.block_hashes.push_back(document_block_hash(doc.blocks[i], digest));
        ++m_steps;
    }
}

// ---- the model's own helpers ----

InlineText plain_inline_text(std::string_view text) {
    InlineText t;
    std::string replaced;
    t.text = std::string(without_object_replacement(text, replaced));
    // Empty text gets no span, as in append_to_inline. This text gets no source map either.
    if (!text.empty()) t.spans.push_back(StyleSpan{text.size(), 0, 0});
    return t;
}

// These types hold blocks that may hold the same types again, so their comparisons are defaulted
// here, where all of them are complete.
bool ListItem::operator==(const ListItem&) const = default;
bool block::Quote::operator==(const Quote&) const = default;
bool block::FootnoteDefinition::operator==(const FootnoteDefinition&) const = default;
bool block::Details::operator==(const Details&) const = default;

MarkdownDocument build_markdown_document(std::string_view source) {
    MarkdownBuilder builder(source);
    preview::commonmark::Parser parser(source);
    while (auto e = parser.next())
        builder.handle(*e);
    // Called only after the last event. It moves the blocks and regions out, so a builder yields
    // one document.
    return builder.finish();
}

} // namespace zand::preview
