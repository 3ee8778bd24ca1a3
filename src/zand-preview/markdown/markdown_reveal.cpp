#include "zand-preview/markdown/markdown_reveal.h"

#include "zand-preview/markdown/markdown_builder.h"
#include "zand-preview/markdown/markdown_chars.h"
#include "zand-preview/markdown/markdown_source_map.h"

#include "zand-platform/utf8.h"
#include "zand-preview/markdown/commonmark.h"

#include <algorithm>

namespace zand::preview {
namespace {

namespace cm = preview::commonmark;

constexpr std::string_view LINE_FEED = "\n";

// Where each line of the normalised text comes from: continuation lines
// lose their leading spaces, tabs and ">" so that a quoted or indented
// paragraph parses as one.
class LineMap {
  public:
    struct Line {
        uint64_t normalised_start = 0;
        uint64_t source_start = 0; // of the line's kept content
    };

    // Fills `normalised` from `source`.
    LineMap(std::string_view source, std::string& normalised) {
        size_t pos = 0;
        while (true) {
            size_t nl = source.find('\n', pos);
            size_t end = nl == std::string_view::npos ? source.size() : nl;
            size_t keep = pos;
            if (!m_lines.empty())
                while (keep < end && (source[keep] == ' ' || source[keep] == '\t' || source[keep] == '>'))
                    ++keep;
            m_lines.push_back(Line{normalised.size(), keep});
            normalised.append(source.substr(keep, end - keep));
            if (nl == std::string_view::npos) break;
            normalised.push_back('\n');
            pos = nl + 1;
        }
    }

    // A normalised offset in the source as given.
    uint64_t to_source(uint64_t normalised) const {
        const Line& line = m_lines[line_index(normalised)];
        return line.source_start + (normalised - line.normalised_start);
    }

    // Where the line holding a normalised offset ends: the next line's
    // start, or UINT64_MAX on the last line.
    uint64_t line_end(uint64_t normalised) const {
        size_t next = line_index(normalised) + 1;
        return next == m_lines.size() ? UINT64_MAX : m_lines[next].normalised_start;
    }

    // The caret in the normalised text: shifted with its line, but not past
    // the next line's start.
    uint64_t caret_to_normalised(uint64_t caret) const {
        auto it = std::upper_bound(m_lines.begin(), m_lines.end(), caret,
                                   [](uint64_t c, const Line& l) { return c < l.source_start; });
        if (it == m_lines.begin()) return 0;
        const Line& line = *(it - 1);
        uint64_t shifted = caret - line.source_start + line.normalised_start;
        return it == m_lines.end() ? shifted : std::min(shifted, it->normalised_start);
    }

  private:
    // The last line that starts at or before a normalised offset. Offsets
    // mostly come in order, so the line of the last question or the one
    // after it is tried first.
    size_t line_index(uint64_t normalised) const {
        auto holds = [&](size_t i) {
            return m_lines[i].normalised_start <= normalised &&
                   (i + 1 == m_lines.size() || normalised < m_lines[i + 1].normalised_start);
        };
        if (holds(m_last)) return m_last;
        if (m_last + 1 < m_lines.size() && holds(m_last + 1)) return ++m_last;
        auto it = std::upper_bound(m_lines.begin(), m_lines.end(), normalised,
                                   [](uint64_t o, const Line& l) { return o < l.normalised_start; });
        m_last = it == m_lines.begin() ? 0 : size_t(it - m_lines.begin()) - 1;
        return m_last;
    }

    std::vector<Line> m_lines; // never empty; the first starts at 0
    mutable size_t m_last = 0;
};

// The normalised source range of one inline construct, markup included.
struct ConstructRange {
    uint64_t start = 0;
    uint64_t end = 0;
    bool contains_caret(uint64_t caret) const { return start <= caret && caret <= end; }
};

bool is_inline_construct(const cm::Event& e) {
    switch (e.kind) {
    case cm::EventKind::Start:
        return e.tag == cm::Tag::Emphasis || e.tag == cm::Tag::Strong || e.tag == cm::Tag::Strikethrough ||
               e.tag == cm::Tag::Link || e.tag == cm::Tag::Image;
    case cm::EventKind::Code:
    case cm::EventKind::InlineMath:
    case cm::EventKind::DisplayMath:
    case cm::EventKind::Html:
    case cm::EventKind::FootnoteReference:
        return true;
    default:
        return false;
    }
}

// For every normalised offset, the index of the innermost (shortest; the
// first among equals) construct that holds it, or -1: one sweep over the
// ranges sorted by start. Parser constructs nest, so the innermost open
// range is the top of a stack.
std::vector<int32_t> innermost_constructs(const std::vector<ConstructRange>& ranges, size_t len,
                                          uint64_t& steps) {
    std::vector<int32_t> order;
    order.reserve(ranges.size());
    for (size_t i = 0; i < ranges.size(); ++i)
        if (ranges[i].start < ranges[i].end && ranges[i].start < len) order.push_back(int32_t(i));
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        const ConstructRange &x = ranges[size_t(a)], &y = ranges[size_t(b)];
        if (x.start != y.start) return x.start < y.start;
        if (x.end != y.end) return x.end > y.end; // outer first
        return a > b;                             // so the first found ends on top
    });
    steps += order.size() * 2 + len;
    std::vector<int32_t> inner(len, -1);
    std::vector<int32_t> stack;
    size_t next = 0;
    // The innermost changes only where the top range ends or the next one
    // starts: each stretch between is filled at once.
    for (size_t p = 0; p < len;) {
        while (!stack.empty() && ranges[size_t(stack.back())].end <= p)
            stack.pop_back();
        while (next < order.size() && ranges[size_t(order[next])].start == p)
            stack.push_back(order[next++]);
        size_t q = len;
        if (next < order.size()) q = std::min<size_t>(q, ranges[size_t(order[next])].start);
        if (!stack.empty()) {
            q = std::min<size_t>(q, ranges[size_t(stack.back())].end);
            std::fill(inner.begin() + ptrdiff_t(p), inner.begin() + ptrdiff_t(q), stack.back());
        }
        p = q;
    }
    return inner;
}

// The revealed text under construction.
class RevealBuilder {
  public:
    RevealBuilder(const LineMap& lines, std::optional<std::string_view> preedit, uint64_t preedit_at)
        : m_lines(lines), m_preedit(preedit), m_preedit_at(preedit_at) {}

    // Appends one char; a mapped char carries its normalised offset. The
    // input method's text goes before the first mapped char at or after the
    // caret.
    void append_revealed_char(std::string_view ch, StyleFlags flags, uint16_t link, bool mapped,
                              uint64_t normalised_offset) {
        if (mapped && m_preedit && normalised_offset >= m_preedit_at) place_preedit();
        uint64_t at = m_text.text.size();
        append(ch, flags, link);
        if (mapped) record_source_run(m_text.source_map, at, m_lines.to_source(normalised_offset), ch.size());
    }

    // Appends a stretch of rendered text that maps, byte for byte, to the
    // normalised text from `normalised_offset`; it must not cross
    // mapped_stretch_end.
    void append_mapped(std::string_view s, StyleFlags flags, uint16_t link, uint64_t normalised_offset) {
        if (m_preedit && normalised_offset >= m_preedit_at) place_preedit();
        uint64_t at = m_text.text.size();
        append(s, flags, link);
        record_source_run(m_text.source_map, at, m_lines.to_source(normalised_offset), s.size());
    }

    // Where a mapped stretch from `normalised_offset` must end: one source
    // run holds no line break of the source, and the input method's text
    // goes between chars.
    uint64_t mapped_stretch_end(uint64_t normalised_offset) const {
        uint64_t end = m_lines.line_end(normalised_offset);
        if (m_preedit && m_preedit_at > normalised_offset) end = std::min(end, m_preedit_at);
        return end;
    }

    void append_unmapped(std::string_view s, StyleFlags flags, uint16_t link) { append(s, flags, link); }

    // Appends one char of the source. A U+FFFC there is no image: it shows
    // as U+FFFD, whose bytes differ from the source's, so no run covers it.
    void append_source_char(std::string_view ch, StyleFlags flags, uint64_t normalised_offset) {
        if (ch != OBJECT_REPLACEMENT) return append_revealed_char(ch, flags, 0, true, normalised_offset);
        if (m_preedit && normalised_offset >= m_preedit_at) place_preedit();
        uint64_t at = m_text.text.size();
        append(REPLACEMENT_TEXT, flags, 0);
        record_source_run(m_text.source_map, at, m_lines.to_source(normalised_offset), 0);
    }

    void place_preedit() {
        if (!m_preedit) return;
        std::string replaced;
        append(without_object_replacement(*m_preedit, replaced), style::UNDERLINE, 0);
        m_preedit.reset();
    }

    void reserve(size_t bytes, size_t spans, size_t runs) {
        m_text.text.reserve(bytes);
        m_text.spans.reserve(spans);
        m_text.source_map.reserve(runs);
    }

    InlineText& text() { return m_text; }

  private:
    void append(std::string_view s, StyleFlags flags, uint16_t link) {
        if (s.empty()) return;
        m_text.text.append(s);
        auto& spans = m_text.spans;
        if (!spans.empty() && spans.back().flags == flags && spans.back().link == link)
            spans.back().end = m_text.text.size();
        else
            spans.push_back(StyleSpan{m_text.text.size(), flags, link});
    }

    const LineMap& m_lines;
    InlineText m_text;
    std::optional<std::string_view> m_preedit;
    uint64_t m_preedit_at;
};

class Reveal {
  public:
    Reveal(std::string_view normalised, const InlineText& parsed, const std::vector<ConstructRange>& ranges,
           const std::vector<int32_t>& inner, bool caret_flag, uint64_t caret, RevealBuilder& out,
           uint64_t& steps)
        : m_src(normalised), m_parsed(parsed), m_ranges(ranges), m_inner(inner), m_caret_flag(caret_flag),
          m_caret(caret), m_out(out), m_steps(steps) {}

    // The rendered text [r0, r1) of the parsed text, with its styles;
    // mapped from normalised offset `s` when given. It goes out in stretches
    // of one style span (and, mapped, of one line), each as a whole.
    void emit_rendered_text(uint64_t r0, uint64_t r1, std::optional<uint64_t> s) {
        if (r0 >= r1) return;
        const std::string_view text = m_parsed.text;
        const auto& spans = m_parsed.spans;
        auto span = span_at(r0);
        uint64_t x = r0;
        while (x < r1) {
            while (span != spans.end() && span->end <= x)
                ++span;
            StyleFlags flags = span == spans.end() ? 0 : span->flags;
            uint16_t link = span == spans.end() ? 0 : span->link;
            uint64_t end = span == spans.end() ? r1 : std::min<uint64_t>(span->end, r1);
            if (!s) {
                uint64_t to = char_boundary_from(text, x, end);
                m_out.append_unmapped(text.substr(size_t(x), size_t(to - x)), flags, link);
                x = to;
                continue;
            }
            uint64_t o = *s + (x - r0);
            if ((flags & style::MATH) && m_caret_flag) {
                // Math under the caret shows its TeX source as code: decided
                // char by char.
                if (o < m_inner.size() && m_inner[o] >= 0 && m_ranges[size_t(m_inner[o])].contains_caret(m_caret))
                    flags = StyleFlags((flags & ~style::MATH) | style::CODE);
                end = x + 1;
            }
            end = x + std::min(end - x, m_out.mapped_stretch_end(o) - o);
            uint64_t to = char_boundary_from(text, x, end);
            m_out.append_mapped(text.substr(size_t(x), size_t(to - x)), flags, link, o);
            x = to;
        }
        m_span_hint = size_t(span - spans.begin());
    }

    // The markup [a, b) between two runs and the rendered text [r0, r1)
    // between them (soft-break spaces, emoji, image placeholders).
    void emit_source_gap(uint64_t a, uint64_t b, uint64_t r0, uint64_t r1) {
        std::string_view rendered = std::string_view(m_parsed.text).substr(size_t(r0), size_t(r1 - r0));
        bool rendered_blank = is_blank(rendered);
        m_steps += rendered.size() + 1;
        // A char of no construct shows when the caret is in its stretch: the
        // whole gap, or, when the rendered text is blank, the gap's part of
        // its line. Each stretch is measured once.
        uint64_t stretch_start = a, stretch_end = a;
        bool stretch_blank = true;
        auto enter_stretch = [&](uint64_t o) {
            if (rendered_blank) {
                stretch_start = o;
                while (stretch_start > a && m_src[size_t(stretch_start - 1)] != '\n')
                    --stretch_start;
                size_t nl = m_src.substr(0, size_t(b)).find('\n', size_t(o));
                stretch_end = nl == std::string_view::npos ? b : nl;
            } else {
                stretch_start = a;
                stretch_end = b;
            }
            stretch_blank =
                is_blank(m_src.substr(size_t(stretch_start), size_t(stretch_end - stretch_start)));
            m_steps += stretch_end - stretch_start + 1;
        };
        bool in_stretch = false, revealed = false, placed = false;
        uint64_t o = a;
        while (o < b) {
            char c = m_src[size_t(o)];
            size_t len = platform::utf8_decode(m_src, size_t(o)).len;
            ++m_steps;
            if (c == '\n' || c == '\r') {
                if (c == '\n' && rendered_blank) {
                    in_stretch = false;
                    // A blank rendered text here is the space that stands for
                    // the line break: it goes where the break is, so markup
                    // revealed on the next line follows it ("b *c*", not "b* c").
                    if (!placed && r0 < r1) {
                        emit_rendered_text(r0, r1, std::nullopt);
                        placed = true;
                    }
                }
                o += len;
                continue;
            }
            bool show = false;
            if (int32_t k = o < m_inner.size() ? m_inner[o] : -1; k >= 0) {
                show = m_caret_flag && m_ranges[size_t(k)].contains_caret(m_caret);
            } else {
                if (!in_stretch) {
                    enter_stretch(o);
                    in_stretch = true;
                }
                show = !stretch_blank && m_caret_flag && stretch_start <= m_caret && m_caret <= stretch_end;
            }
            if (show) {
                m_out.append_source_char(m_src.substr(size_t(o), len), style::MARKUP, o);
                revealed = true;
            }
            o += len;
        }
        if (placed) return;
        if (revealed) {
            if (rendered.find(OBJECT_REPLACEMENT) != std::string_view::npos) {
                // The image goes to a line of its own below its markup.
                if (!m_out.text().text.ends_with('\n')) m_out.append_revealed_char(LINE_FEED, 0, 0, false, 0);
            } else if (!rendered_blank) {
                return; // the markup stands in for what it renders to (a shortcode for its emoji)
            }
        }
        emit_rendered_text(r0, r1, std::nullopt);
    }

  private:
    // The first span that ends past `r`. Rendered text mostly goes out in
    // order, so the search starts where the last stretch ended.
    std::vector<StyleSpan>::const_iterator span_at(uint64_t r) {
        const auto& spans = m_parsed.spans;
        size_t i = std::min(m_span_hint, spans.size());
        if (i > 0 && spans[i - 1].end > r)
            return std::upper_bound(spans.begin(), spans.end(), r,
                                    [](uint64_t x, const StyleSpan& sp) { return x < sp.end; });
        for (int k = 0; k < 8 && i < spans.size() && spans[i].end <= r; ++k)
            ++i;
        if (i == spans.size() || spans[i].end > r) return spans.begin() + ptrdiff_t(i);
        return std::upper_bound(spans.begin() + ptrdiff_t(i), spans.end(), r,
                                [](uint64_t x, const StyleSpan& sp) { return x < sp.end; });
    }

    // The first char start at or after `limit`, walking chars from `x` (a
    // char start below `limit`).
    uint64_t char_boundary_from(std::string_view text, uint64_t x, uint64_t limit) {
        uint64_t chars = 0;
        do {
            x += static_cast<unsigned char>(text[size_t(x)]) < 0x80 ? 1 : platform::utf8_decode(text, size_t(x)).len;
            ++chars;
        } while (x < limit);
        m_steps += chars;
        return x;
    }

    std::string_view m_src;
    const InlineText& m_parsed;
    const std::vector<ConstructRange>& m_ranges;
    const std::vector<int32_t>& m_inner;
    bool m_caret_flag;
    uint64_t m_caret;
    RevealBuilder& m_out;
    uint64_t& m_steps;
    size_t m_span_hint = 0;
};

// The plain normalised text, mapped char by char, without input-method text.
MarkdownBlock fallback(std::string_view normalised, const LineMap& lines, uint64_t& steps) {
    while (!normalised.empty() && (normalised.back() == '\n' || normalised.back() == '\r'))
        normalised.remove_suffix(1);
    RevealBuilder out(lines, std::nullopt, 0);
    size_t o = 0;
    while (o < normalised.size()) {
        size_t len = platform::utf8_decode(normalised, o).len;
        if (normalised[o] != '\r') out.append_source_char(normalised.substr(o, len), 0, o);
        o += len;
        ++steps;
    }
    return block::Paragraph{std::move(out.text())};
}

} // namespace

MarkdownBlock reveal_markdown_block(std::string_view source, bool caret_in_block, uint64_t caret,
                                    std::optional<std::string_view> preedit, uint64_t* steps_out) {
    uint64_t steps = 0;
    std::string normalised;
    normalised.reserve(source.size());
    LineMap lines(source, normalised);
    steps += source.size();
    uint64_t norm_caret = caret_in_block ? lines.caret_to_normalised(caret) : 0;

    // One parse gives both the model of the block and its constructs.
    cm::Parser parser(normalised);
    MarkdownBuilder builder(normalised);
    std::vector<ConstructRange> ranges;
    while (auto e = parser.next()) {
        if (is_inline_construct(*e)) ranges.push_back(ConstructRange{e->start, e->end});
        builder.handle(*e);
    }
    MarkdownDocument doc = builder.finish(MarkdownBuilder::BlockHashes::Skip); // a reveal compares no blocks
    steps += parser.steps() + builder.steps();

    const InlineText* parsed = nullptr;
    std::optional<uint8_t> heading_level;
    if (doc.blocks.size() == 1) {
        if (auto* p = doc.blocks[0].get<block::Paragraph>()) parsed = &p->text;
        if (auto* h = doc.blocks[0].get<block::Heading>()) {
            parsed = &h->text;
            heading_level = h->level;
        }
    }
    if (!parsed) {
        MarkdownBlock b = fallback(normalised, lines, steps);
        if (steps_out) *steps_out += steps;
        return b;
    }

    std::vector<int32_t> inner = innermost_constructs(ranges, normalised.size(), steps);
    RevealBuilder out(lines, caret_in_block ? preedit : std::nullopt, norm_caret);
    // Room for the revealed text at once: the rendered text with the markup
    // shown, so a first reveal does not grow the lists through every size.
    out.reserve(normalised.size() + (preedit ? preedit->size() : 0), parsed->spans.size() + ranges.size() + 2,
                parsed->source_map.size() + ranges.size() + 2);
    Reveal reveal(normalised, *parsed, ranges, inner, caret_in_block, norm_caret, out, steps);
    const uint64_t n = normalised.size(), text_len = parsed->text.size();
    const uint64_t base = doc.block_ranges[0].start + parsed->source_anchor;
    uint64_t t = 0, r = 0;
    for (const SourceRun& run : parsed->source_map) {
        uint64_t s = std::min<uint64_t>(base + run.source_offset, n);
        uint64_t text_offset = std::min<uint64_t>(run.text_offset, text_len);
        reveal.emit_source_gap(t, std::max(s, t), r, std::max(text_offset, r));
        if (run.len != 0) {
            uint64_t len = std::min<uint64_t>({run.len, n - s, text_len - text_offset});
            reveal.emit_rendered_text(text_offset, text_offset + len, s);
            t = std::max(t, s + len);
            r = std::max(r, text_offset + len);
        } else {
            r = std::max(text_offset, r);
        }
    }
    reveal.emit_source_gap(t, n, r, text_len);
    out.place_preedit();

    InlineText& result = out.text();
    result.links = parsed->links;
    result.images = parsed->images;
    result.align = parsed->align;
    result.source_anchor = 0;
    if (steps_out) *steps_out += steps;
    if (heading_level) return block::Heading{*heading_level, std::move(result)};
    return block::Paragraph{std::move(result)};
}

} // namespace zand::preview
