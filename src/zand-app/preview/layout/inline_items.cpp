/*
 * Flattens the styled spans of a text into one list of measured items: chars, gaps, hard breaks,
 * images and formulas. Items refer by index to a style, and images and formulas also to a record
 * kept beside the list. Spans are walked in text order, which matters twice: a char's break
 * opportunity depends on the item pushed before it, and source offsets are found by a cursor that
 * only moves forwards. Glyph advances of ASCII chars are remembered for the length of one
 * collection.
 */
#include "zand-app/preview/layout/inline_images.h"
#include "zand-app/preview/layout/inline_layout.h"

#include "zand-platform/invariant.h"
#include "zand-platform/utf8.h"
#include "zand-preview/math/math_parser.h"
#include "zand-render/font_set.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace zand::app {

namespace style = preview::style;

namespace {

// In `push_breaks_before` these lists count only when one of the two neighbours is CJK. The ASCII
// entries are there for mixed text, such as a comma typed after a Chinese char.
constexpr std::array<char32_t, 27> NO_START_CHARS = {
    0xFF0C, 0x3002, 0x3001, 0xFF1B, 0xFF1A, 0xFF1F, 0xFF01, 0xFF09, 0x300D,
    0x300F, 0x3011, 0x300B, 0x3009, 0x2026, 0x2014, 0x201D, 0x2019, ',',
    '.',    ';',    ':',    '?',    '!',    ')',    ']',    '}',    '%',
};
constexpr std::array<char32_t, 11> NO_END_CHARS = {
    0xFF08, 0x300C, 0x300E, 0x3010, 0x300A, 0x3008, 0x201C, 0x2018, '(', '[', '{',
};

// Whether a line may start with `c`, given what is already in the list. The order of the checks
// matters: a space allows a break even before a closing bracket, and two non-CJK chars never get
// one, so Latin words stay whole. Thus "中文" and "中a" may break in the middle, while "中，" and "（中"
// may not.
bool push_breaks_before(const std::vector<InlineItem>& items, char32_t c) {
    if (items.empty()) return false;
    const InlineItem& previous = items.back();
    if (previous.kind != InlineItem::Kind::Char) return true;
    if (previous.white_space) return true;
    char32_t p = previous.ch;
    if (!is_cjk_char(p) && !is_cjk_char(c)) return false;
    if (is_no_start_char(c)) return false;
    if (is_no_end_char(p)) return false;
    return true;
}

void push_char_item(std::vector<InlineItem>& items, char32_t c, float width, uint32_t style_index,
                    bool has_source, uint32_t source_offset) {
    InlineItem item;
    item.kind = InlineItem::Kind::Char;
    // Has to be worked out before the push, while the last item is still the preceding one.
    item.break_opportunity = push_breaks_before(items, c);
    item.white_space = c == U' ';
    item.has_source = has_source;
    item.ch = c;
    item.width = width;
    item.source_offset = source_offset;
    item.style = style_index;
    items.push_back(item);
}

// Code takes precedence over the other sizes and over bold, and the muted markup colour over the
// link colour. With a base size of 20, code is 17 and a superscript is 15, raised by 7; code that
// is also a superscript stays at 17 but is still raised.
InlineRunStyle run_style_of(const MarkdownLayoutContext& context, const InlineStyle& base,
                            const preview::StyleSpan& span) {
    const float s = base.size;
    const preview::StyleFlags f = span.flags;
    InlineRunStyle run;
    run.flags = f;
    run.link = span.link;
    run.italic = (f & style::EMPHASIS) ? 1 : 0;
    if (f & style::CODE) {
        run.family = render::SLOT_MONOSPACE;
        run.weight = 0;
        run.size = 0.85f * s;
    } else {
        run.family = render::SLOT_INTERFACE;
        if (f & (style::FOOTNOTE_REFERENCE | style::SUPERSCRIPT | style::SUBSCRIPT))
            run.size = 0.75f * s;
        else if (f & style::SMALL)
            run.size = 0.85f * s;
        else
            run.size = s;
        run.weight = (base.bold || (f & style::STRONG)) ? 1 : 0;
    }
    if (f & style::MARKUP)
        run.color = context.muted;
    else if (span.link != 0 || (f & style::FOOTNOTE_REFERENCE))
        run.color = context.link;
    else
        run.color = base.color;
    // The shift follows the base size, not the smaller size of the span.
    if (f & (style::FOOTNOTE_REFERENCE | style::SUPERSCRIPT))
        run.shift = 0.35f * s;
    else if (f & style::SUBSCRIPT)
        run.shift = -0.15f * s;
    return run;
}

// The source offset of each text byte, walked forwards: the last source run
// that starts at or before the byte maps it.
class SourceCursor {
  public:
    explicit SourceCursor(const preview::InlineText& text)
        : m_map(text.source_map), m_base(text.source_anchor) {}

    // (valid, offset) of the char at text byte `t`; `t` never decreases.
    std::pair<bool, uint32_t> at(uint64_t t) {
        while (m_next < m_map.size() && m_map[m_next].text_offset <= t)
            ++m_next;
        // Bytes ahead of the first run have no source position.
        if (m_next == 0) return {false, 0};
        const preview::SourceRun& run = m_map[m_next - 1];
        // The distance into the run is capped at its length. With a base of 100 and a run at text
        // 4, source 10, length 3, byte 5 maps to 111 and byte 9 to 113, the end of the run.
        uint64_t offset = m_base + run.source_offset + std::min<uint64_t>(run.len, t - run.text_offset);
        // Items store 32-bit offsets, so a larger one is reported as having no source rather than
        // cut short.
        if (offset > UINT32_MAX) return {false, 0};
        return {true, uint32_t(offset)};
    }

  private:
    // A reference, so the text has to outlive the cursor.
    const std::vector<preview::SourceRun>& m_map;
    uint64_t m_base = 0;
    size_t m_next = 0;
};

// Advances of ASCII chars per (family, weight, size), filled on first use:
// most text is ASCII, and this skips the font set's hash lookups.
class AsciiAdvances {
  public:
    explicit AsciiAdvances(render::FontSet& fonts) : m_fonts(fonts) {}

    // The table of a run style; the styles of one text share a few.
    size_t table_of(const InlineRunStyle& style) {
        // Returns an index and not a reference, since adding a table can move the earlier ones.
        uint32_t size_bits = std::bit_cast<uint32_t>(style.size);
        for (size_t i = 0; i < m_keys.size(); ++i)
            if (m_keys[i].family == style.family && m_keys[i].weight == style.weight &&
                m_keys[i].size_bits == size_bits)
                return i;
        m_keys.push_back({style.family, style.weight, size_bits, style.size});
        m_tables.emplace_back();
        // A negative value marks an advance not yet asked for, so a true advance of 0 still counts
        // as filled.
        m_tables.back().fill(-1);
        return m_keys.size() - 1;
    }

    float advance(size_t table, char32_t c) {
        const Key& key = m_keys[table];
        // This test also keeps the index below within the table's 128 entries.
        if (c >= 128) return m_fonts.glyph_advance(key.family, key.weight != 0, c, key.size).advance;
        float& cached = m_tables[table][c];
        if (cached < 0) cached = m_fonts.glyph_advance(key.family, key.weight != 0, c, key.size).advance;
        return cached;
    }

  private:
    struct Key {
        uint8_t family;
        uint8_t weight;
        uint32_t size_bits;
        float size;
    };
    render::FontSet& m_fonts;
    std::vector<Key> m_keys;
    std::vector<std::array<float, 128>> m_tables;
};

// The whole formula becomes one item that carries the source offset of its first byte. The TeX is
// copied into a string of its own, because `tex` is only a view of the text being laid out.
void push_math_span(MarkdownLayoutContext& context, InlineItems& items, std::string_view tex,
                    uint32_t style_index, std::pair<bool, uint32_t> source) {
    const InlineRunStyle& run = items.styles[style_index];
    preview::MathNode node = preview::parse_tex_math(tex);
    auto box = std::make_shared<const MathBox>(
        layout_math(context, 1.1f * run.size, node, MathStyleRecord{run.color, MathLayoutStyle::Text}));
    InlineItem item;
    item.kind = InlineItem::Kind::Math;
    item.break_opportunity = true;
    item.width = box->width;
    item.has_source = source.first;
    item.source_offset = source.second;
    item.style = style_index;
    // The index of the formula record pushed just below, so the two pushes have to stay paired.
    item.payload = uint32_t(items.maths.size());
    items.items.push_back(item);
    items.maths.push_back({std::move(box), std::make_shared<const std::string>(tex)});
}

// The space at either end of a code span, without a source position. It is 0.4 of the run's size,
// which for code is already reduced: a base of 20 gives 17, and so a gap of 6.8.
void push_gap(InlineItems& items, uint32_t style_index, bool break_opportunity) {
    InlineItem gap;
    gap.kind = InlineItem::Kind::Gap;
    gap.break_opportunity = break_opportunity;
    gap.width = 0.4f * items.styles[style_index].size;
    gap.style = style_index;
    items.items.push_back(gap);
}

} // namespace

// Hangul and full-width forms are included, but curly quotes, the dash U+2014 and the ellipsis
// U+2026 are not. Those affect breaking only when their neighbour is CJK.
bool is_cjk_char(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FA1F);
}

bool is_no_start_char(char32_t c) {
    return std::find(NO_START_CHARS.begin(), NO_START_CHARS.end(), c) != NO_START_CHARS.end();
}

bool is_no_end_char(char32_t c) {
    return std::find(NO_END_CHARS.begin(), NO_END_CHARS.end(), c) != NO_END_CHARS.end();
}

// For chars that come from outside the text's own bytes, such as alt text; it asks the font set
// each time. The tab is replaced before measuring, so that width and white-space flag are both
// those of a space.
void push_inline_char(render::FontSet& fonts, std::vector<InlineItem>& items, char32_t c,
                      uint32_t style_index, const InlineRunStyle& style, bool has_source,
                      uint32_t source_offset) {
    if (c == U'\t') c = U' ';
    float width = fonts.glyph_advance(style.family, style.weight != 0, c, style.size).advance;
    push_char_item(items, c, width, style_index, has_source, source_offset);
}

InlineItems collect_inline_items(MarkdownLayoutContext& context, const preview::InlineText& text,
                                 const InlineStyle& base, float width) {
    ZAND_INVARIANT(context.fonts != nullptr, "inline layout needs a font set");
    InlineItems out;
    out.styles.reserve(text.spans.size());
    out.items.reserve(text.text.size());
    AsciiAdvances ascii(*context.fonts);
    SourceCursor cursor(text);
    // Counts across all spans, so that image places take the records in order; a U+FFFC inside a
    // formula does not use one up.
    size_t next_image = 0;
    uint64_t start = 0;
    const std::string_view all = text.text;
    for (const preview::StyleSpan& span : text.spans) {
        // A span that ends before `start` becomes empty, and one that runs past the text is cut at
        // its end, which keeps `substr` in range. Text after the last span gives no items.
        const uint64_t end = std::clamp<uint64_t>(span.end, start, all.size());
        const uint32_t style_index = uint32_t(out.styles.size());
        // Pushed for empty spans too, so a style's index equals its span's index.
        out.styles.push_back(run_style_of(context, base, span));
        const InlineRunStyle& run = out.styles.back();
        const std::string_view span_text = all.substr(start, end - start);
        if (span.flags & style::MATH) {
            if (!span_text.empty()) push_math_span(context, out, span_text, style_index, cursor.at(start));
            start = end;
            continue;
        }
        const bool code = span.flags & style::CODE;
        // The opening gap may start a line; the closing one is pushed without a break opportunity,
        // to stay with the code before it. An empty code span still gets both gaps.
        if (code) push_gap(out, style_index, true);
        const size_t table = ascii.table_of(run);
        for (size_t i = 0; i < span_text.size();) {
            platform::Utf8Step step = platform::utf8_decode(span_text, i);
            // `start` never moves back from span to span, so the cursor is given rising byte
            // offsets as it requires.
            auto [has_source, offset] = cursor.at(start + i);
            char32_t c = step.cp == U'\t' ? U' ' : step.cp;
            if (c == U'\n') {
                InlineItem hard;
                hard.kind = InlineItem::Kind::HardBreak;
                hard.break_opportunity = true;
                hard.has_source = has_source;
                hard.source_offset = offset;
                hard.style = style_index;
                out.items.push_back(hard);
            } else if (c == 0xFFFC) {
                // An image place without a record left is dropped.
                if (next_image < text.images.size())
                    push_inline_image(context, text.images[next_image++], out, style_index, has_source,
                                      offset, width);
            } else {
                push_char_item(out.items, c, ascii.advance(table, c), style_index, has_source, offset);
            }
            i += step.len;
        }
        if (code) push_gap(out, style_index, false);
        start = end;
    }
    // A line may start after an image or a formula, whatever follows it.
    for (size_t i = 1; i < out.items.size(); ++i) {
        // Chars already get this from `push_breaks_before`. What the pass changes is a closing
        // code gap that directly follows an image.
        InlineItem::Kind previous = out.items[i - 1].kind;
        if (previous == InlineItem::Kind::Image || previous == InlineItem::Kind::Math)
            out.items[i].break_opportunity = true;
    }
    return out;
}

} // namespace zand::app
