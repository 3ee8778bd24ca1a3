/*
 * Turns the inline content of one block into positioned pieces. Items are collected for the given
 * width and broken greedily into lines; a LineWriter then measures each line's box, finds its
 * alignment offset and writes its text runs, images, math and decorations. Writing also extends
 * the context's plain text and char count, which pieces record as their text offset, so each line
 * must be written once and in order. Measuring shares the item collection but places nothing.
 */
#include "zand-app/preview/layout/inline_layout.h"

#include "zand-platform/ascii.h"
#include "zand-platform/hash.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"
#include "zand-render/font_set.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace zand::app {

namespace style = preview::style;
using Kind = InlineItem::Kind;

namespace {

// ASCII bytes are tested directly and only longer sequences are decoded. Empty text counts as
// blank.
bool is_blank(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        unsigned char b = text[i];
        if (b < 0x80) {
            if (!platform::is_ascii_white_space(b)) return false;
            ++i;
            continue;
        }
        platform::Utf8Step step = platform::utf8_decode(text, i);
        if (!platform::is_white_space(step.cp)) return false;
        i += step.len;
    }
    return true;
}

// The lead byte carries the top bits and each following byte six more: U+00E9 becomes 0xC3 0xA9.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

// The thresholds must match those of `append_utf8`: the writer steps through source offsets with
// this length.
uint32_t utf8_length(char32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// Font metrics by (family, size), asked once per layout call: a real font
// may measure a glyph to answer.
class MetricsCache {
  public:
    explicit MetricsCache(render::FontSet& fonts) : m_fonts(fonts) {}
    // A linear search over the sizes seen so far. The result is returned by value, so growth of
    // the vector cannot leave a caller with a dangling reference.
    render::FontMetrics of(uint8_t family, float size) {
        uint32_t bits = std::bit_cast<uint32_t>(size);
        for (const Entry& e : m_entries)
            if (e.family == family && e.size_bits == bits) return e.metrics;
        m_entries.push_back({family, bits, m_fonts.metrics(family, size)});
        return m_entries.back().metrics;
    }

  private:
    struct Entry {
        uint8_t family;
        uint32_t size_bits;
        render::FontMetrics metrics;
    };
    render::FontSet& m_fonts;
    std::vector<Entry> m_entries; // a handful
};

// `top` and `baseline` are absolute y positions, while `height` is a distance: `top + height` is
// where the next line starts.
struct LineBox {
    float top = 0;
    float baseline = 0;
    float height = 0;
};

// The highlight colours of a light and of a dark theme.
constexpr Color HIGHLIGHT_LIGHT{1.0f, 248.0f / 255, 197.0f / 255, 1.0f};
constexpr Color HIGHLIGHT_DARK{187.0f / 255, 128.0f / 255, 9.0f / 255, 0.3f};

// Lays the lines of one call out into pieces and plain text.
class LineWriter {
  public:
    // The arguments are kept by reference and must outlive the writer. `m_links` starts with one
    // null slot per link of the text.
    LineWriter(MarkdownLayoutContext& context, const preview::InlineText& text, const InlineStyle& style,
               const InlineItems& items, std::vector<PreviewPiece>& pieces)
        : m_context(context), m_text(text), m_style(style), m_items(items), m_pieces(pieces),
          m_metrics(*context.fonts), m_links(text.links.size()) {}

    // Starts from the block's own font, so a line without items still gets full height. With size
    // 16, line height 1.5, ascent 12 and descent 4, the height is 24, the half leading 4 and the
    // baseline 16 below the top. An image 40 high on that line moves the baseline to 40 and makes
    // the box 48 high.
    LineBox measure_line(InlineLine line, float top) {
        const float s = m_style.size;
        const render::FontMetrics base = m_metrics.of(render::SLOT_INTERFACE, s);
        float ascent = base.ascent, descent = base.descent, height = s * m_style.line_height;
        float above = 0, below = 0;
        for (size_t i = line.begin; i < line.end; ++i) {
            const InlineItem& item = m_items.items[i];
            switch (item.kind) {
            case Kind::Char: {
                const InlineRunStyle& run = m_items.styles[item.style];
                // Only runs larger than the block's size can enlarge the box; smaller ones fit the
                // metrics it started with.
                if (run.size > s) {
                    const render::FontMetrics m = m_metrics.of(run.family, run.size);
                    ascent = std::max(ascent, m.ascent);
                    descent = std::max(descent, m.descent);
                    height = std::max(height, run.size * m_style.line_height);
                }
                break;
            }
            case Kind::Image:
                // Images stand on the baseline, so they need room above it only.
                above = std::max(above, m_items.images[item.payload].height);
                break;
            case Kind::Math: {
                const MathBox& box = *m_items.maths[item.payload].box;
                // Math keeps a margin of 0.15 of the block's size on both sides, 2.4 at size 16,
                // so that formulas on neighbouring lines do not touch.
                above = std::max(above, box.height + 0.15f * s);
                below = std::max(below, box.depth + 0.15f * s);
                break;
            }
            case Kind::Gap:
            case Kind::HardBreak:
                break;
            }
        }
        // Clamped at zero: when the glyphs are taller than the line height, the line grows to
        // ascent plus descent instead of cutting into its neighbours.
        float half_leading = std::max((height - ascent - descent) / 2, 0.0f);
        float baseline_offset = std::max(ascent + half_leading, above);
        LineBox box;
        box.top = top;
        box.baseline = top + baseline_offset;
        box.height = baseline_offset + std::max(descent + half_leading, below);
        return box;
    }

    // Hanging spaces at the end are left out, so they do not push the visible text off centre.
    // With width 100 and content 60, centred text moves by 20 and right-aligned text by 40.
    float alignment_offset(InlineLine line, float width) const {
        size_t end = line.end;
        while (end > line.begin && m_items.items[end - 1].white_space)
            --end;
        float content = 0;
        for (size_t i = line.begin; i < end; ++i)
            content += m_items.items[i].width;
        // The style's alignment wins over the text's own. The cast relies on both using the same
        // numeric values.
        TextAlign align = m_style.align != TextAlign::None ? m_style.align : TextAlign(uint8_t(m_text.align));
        float offset = 0;
        if (align == TextAlign::Center)
            offset = (width - content) / 2;
        else if (align == TextAlign::Right)
            offset = width - content;
        // An unbounded width, or content wider than the line, gives 0, so a line never starts left
        // of its block's edge.
        return std::isfinite(offset) && offset > 0 ? offset : 0;
    }

    // Works through the line in stretches of one style. The inner loop takes at least one item per
    // turn, which is what advances the outer loop.
    void write_line(InlineLine line, const LineBox& box, float x) {
        for (size_t i = line.begin; i < line.end;) {
            const uint32_t style_index = m_items.items[i].style;
            // Remembered before anything of the stretch is written, so that `decorate` can insert
            // backgrounds ahead of its text.
            const size_t first_piece = m_pieces.size();
            const float run_x = x;
            // Width of the spaces at the end of the stretch so far. Decorations stop before them,
            // even when another stretch follows on the same line.
            float trailing_spaces = 0;
            for (; i < line.end && m_items.items[i].style == style_index; ++i) {
                const InlineItem& item = m_items.items[i];
                if (item.kind == Kind::Char) {
                    push_char(item, x);
                    trailing_spaces = item.white_space ? trailing_spaces + item.width : 0;
                } else {
                    // The pending text goes out first: the next char must start a new run at its
                    // own x, past this item's width.
                    flush(style_index, box);
                    trailing_spaces = 0;
                    if (item.kind == Kind::Image) push_image(item, x, box);
                    if (item.kind == Kind::Math) push_math(item, x, box);
                }
                x += item.width;
            }
            // Text must be in the list before `decorate` runs, since lines and link areas are
            // appended after it.
            flush(style_index, box);
            decorate(style_index, first_piece, run_x, x - trailing_spaces, box);
        }
    }

    // Only hard breaks put a newline between lines; lines that merely wrapped stay joined in the
    // plain text.
    void end_line_with_break() { append_plain("\n", 1); }

  private:
    void append_plain(std::string_view text, uint64_t chars) {
        m_context.text += text;
        m_context.text_chars += chars;
    }

    // The first char of a run fixes its kind, position and offsets; later chars only add text and
    // advances, plus an offset break where the source jumps.
    void push_char(const InlineItem& item, float x) {
        if (m_run.empty()) {
            m_run.kind = item.has_source ? PieceTag::SourceText : PieceTag::Text;
            m_run.x = x;
            m_run.text_offset = m_context.text_chars;
            m_run.source_start = item.has_source ? item.source_offset : 0;
            m_expected = uint64_t(item.source_offset) + utf8_length(item.ch);
        } else if (m_run.kind == PieceTag::SourceText && item.has_source) {
            // Escapes, entities and soft breaks leave the source out of step.
            if (item.source_offset != m_expected) {
                // The entry pairs the char's index in the run with its distance from the run's
                // source start. If a run starts at byte 10 with a one-byte char and the next char
                // comes from byte 12, 11 was expected and (1, 2) is recorded. Chars that follow in
                // step need no entry.
                uint32_t delta =
                    item.source_offset > m_run.source_start ? item.source_offset - m_run.source_start : 0;
                m_run.offset_breaks.emplace_back(uint32_t(m_run.advances.size()), delta);
            }
            m_expected = uint64_t(item.source_offset) + utf8_length(item.ch);
        }
        // One item adds one char and one advance, so the number of advances is also the run's char
        // count. The same bytes are copied to the plain text.
        const size_t before = m_run.text.size();
        append_utf8(m_run.text, item.ch);
        m_run.advances.push_back(item.width);
        append_plain(std::string_view(m_run.text).substr(before), 1);
    }

    void flush(uint32_t style_index, const LineBox& box) {
        if (m_run.empty()) return;
        const InlineRunStyle& run = m_items.styles[style_index];
        // y grows downwards, so a positive shift is subtracted to raise the text.
        append_text_run_piece(m_pieces, m_run, run, box.baseline - run.shift);
    }

    // The image's bottom edge sits on the baseline. It adds nothing to the plain text, so
    // `text_offset` marks the place between the chars around it.
    void push_image(const InlineItem& item, float x, const LineBox& box) {
        const InlineImageBox& image = m_items.images[item.payload];
        ImagePiece piece;
        piece.has_source = item.has_source;
        piece.text_offset = m_context.text_chars;
        piece.source_offset = item.source_offset;
        piece.path = image.path;
        piece.x = x;
        piece.y = box.baseline - image.height;
        piece.width = image.width;
        piece.height = image.height;
        m_pieces.push_back({PieceTag::Image, std::move(piece)});
    }

    void push_math(const InlineItem& item, float x, const LineBox& box) {
        const InlineMathBox& math = m_items.maths[item.payload];
        // The box's pieces are relative to its own baseline; copies are moved to x and the line's
        // baseline, and the box itself stays unchanged.
        for (const PreviewPiece& piece : math.box->pieces)
            m_pieces.push_back(translate_piece(piece, 0, x, box.baseline));
        // The offset counts chars, not bytes, so the TeX source has to be counted by decoding it.
        append_plain(*math.tex, platform::utf8_char_count(*math.tex));
    }

    void decorate(uint32_t style_index, size_t first_piece, float x0, float x1, const LineBox& box) {
        // A stretch of spaces only, or without width, gets no decoration and no link area.
        if (x1 <= x0) return;
        const InlineRunStyle& run = m_items.styles[style_index];
        const float s = run.size;
        const render::FontMetrics m = m_metrics.of(run.family, s);
        const float run_baseline = box.baseline - run.shift;
        auto beneath = [&](float extra, Color color, float radius) {
            RectPiece rect{x0,      run_baseline - m.ascent - extra,
                           x1 - x0, m.ascent + m.descent + 2 * extra,
                           color,   radius};
            // Inserted ahead of the stretch's text so that it lies under it. The highlight is
            // inserted after the code background at the same index and so ends up below it.
            m_pieces.insert(m_pieces.begin() + std::ptrdiff_t(first_piece),
                            PreviewPiece{PieceTag::Rect, rect});
        };
        auto line_at = [&](float y) {
            // At least 1 thick; a run of size 32 gets a line of 2.
            RectPiece rect{x0, y, x1 - x0, std::max(1.0f, s / 16), run.color, 0};
            m_pieces.push_back({PieceTag::Rect, rect});
        };
        if (run.flags & style::CODE) beneath(0.2f * s, m_context.inline_code_background, 4);
        if (run.flags & style::HIGHLIGHT)
            beneath(0.1f * s, m_context.dark ? HIGHLIGHT_DARK : HIGHLIGHT_LIGHT, 2);
        if (run.flags & style::UNDERLINE) line_at(box.baseline + 0.12f * s);
        if (run.flags & style::STRIKETHROUGH) line_at(box.baseline - 0.3f * s);
        // Link numbers are 1-based: 0 and numbers past the end of the list draw no link.
        if (run.link >= 1 && run.link <= m_text.links.size()) {
            std::shared_ptr<const std::string>& target = m_links[run.link - 1];
            if (!target) target = std::make_shared<const std::string>(m_text.links[run.link - 1]);
            // The area spans the whole line box, not just the glyphs, and is at least 1 wide.
            LinkPiece link{target, x0, box.top, std::max(1.0f, x1 - x0), box.height};
            m_pieces.push_back({PieceTag::Link, std::move(link)});
        }
    }

    MarkdownLayoutContext& m_context;
    const preview::InlineText& m_text;
    const InlineStyle& m_style;
    const InlineItems& m_items;
    std::vector<PreviewPiece>& m_pieces;
    MetricsCache m_metrics;
    // One shared target per link, made when the link is first drawn.
    std::vector<std::shared_ptr<const std::string>> m_links;
    // Empty between stretches, because `write_line` flushes after each one; a run therefore never
    // mixes styles.
    TextRunBuilder m_run;
    uint64_t m_expected = 0; // the source offset the next char would have
};

} // namespace

// With items 10 wide, "ab cd" at width 45 overflows at "d" with a sum of 50. If a line may start
// at "c", the scan goes back there and gives [0, 3) and [3, 5); the space stays on the first line.
std::vector<InlineLine> break_inline_lines(const std::vector<InlineItem>& items, float width,
                                           uint64_t* steps) {
    std::vector<InlineLine> lines;
    const size_t n = items.size();
    // Empty text still yields one empty line, which gives the block a baseline and a height.
    if (n == 0) return {InlineLine{}};
    // The slack keeps rounding in the summed widths from wrapping text that just fits.
    const float limit = width + 0.01f;
    size_t start = 0;
    while (start < n) {
        float sum = 0;
        size_t opportunity = SIZE_MAX; // the last item after `start` a line may begin at
        size_t m = start;
        bool ended = false;
        for (; m < n; ++m) {
            // Items between the chosen break and the overflow are looked at again for the next
            // line, so the count can exceed the number of items.
            if (steps) ++*steps;
            const InlineItem& item = items[m];
            if (item.kind == Kind::HardBreak) {
                lines.push_back({start, m, true});
                // Continues after the break item. A break at the very end therefore adds no empty
                // line, while two in a row leave one between them.
                start = m + 1;
                ended = true;
                break;
            }
            // An opportunity at `start` is ignored, as breaking there would give an empty line and
            // no progress.
            if (m > start && item.break_opportunity) opportunity = m;
            sum += item.width;
            // Spaces never break a line: they hang past its right edge.
            if (sum > limit && m > start && !item.white_space) {
                // Without an opportunity the line is cut right before the overflowing item. As `m
                // > start`, each line keeps at least one item, even one wider than the limit.
                size_t end = opportunity != SIZE_MAX ? opportunity : m;
                lines.push_back({start, end, false});
                start = end;
                // Spaces skipped here belong to no line, so they are neither drawn nor added to
                // the plain text.
                while (start < n && items[start].white_space)
                    ++start;
                ended = true;
                break;
            }
        }
        if (!ended) {
            lines.push_back({start, n, false});
            start = n;
        }
    }
    return lines;
}

InlineLayoutResult layout_inline_text(MarkdownLayoutContext& context, const preview::InlineText& text,
                                      const InlineStyle& style, std::vector<PreviewPiece>& pieces, float x,
                                      float y, float width) {
    // Collection and breaking must use the same width, since images with a percentage width are
    // sized from it.
    InlineItems items = collect_inline_items(context, text, style, width);
    std::vector<InlineLine> lines = break_inline_lines(items.items, width);
    LineWriter writer(context, text, style, items, pieces);
    InlineLayoutResult result;
    float top = y;
    for (size_t k = 0; k < lines.size(); ++k) {
        LineBox box = writer.measure_line(lines[k], top);
        if (k == 0) result.baseline = box.baseline;
        writer.write_line(lines[k], box, x + writer.alignment_offset(lines[k], width));
        if (lines[k].hard_break) writer.end_line_with_break();
        top += box.height;
    }
    // Ends the block's text with a newline, but adds no second one after a final hard break.
    if (!context.text.empty() && context.text.back() != '\n') {
        context.text.push_back('\n');
        ++context.text_chars;
    }
    result.has_baseline = true;
    result.height = top - y;
    return result;
}

// The minimum is the widest stretch without a break opportunity, the maximum the widest line when
// only hard breaks apply. For "ab cd" with items 10 wide and an opportunity at "c" these are 20
// and 50.
std::pair<float, float> measure_inline_text(MarkdownLayoutContext& context, const preview::InlineText& text,
                                            const InlineStyle& style) {
    InlineItems items = collect_inline_items(context, text, style, UNBOUNDED_WIDTH);
    float min_content = 0, max_content = 0, line = 0, word = 0;
    for (const InlineItem& item : items.items) {
        if (item.kind == Kind::HardBreak) {
            max_content = std::max(max_content, line);
            line = word = 0;
            continue;
        }
        line += item.width;
        if (item.break_opportunity) word = 0;
        // A space adds to the line but not to the word, and does not end the word by itself; only
        // a break opportunity does.
        if (!item.white_space) {
            word += item.width;
            min_content = std::max(min_content, word);
        }
    }
    // The last line has no break item after it, so it is compared here.
    return {min_content, std::max(max_content, line)};
}

// A new style field that affects layout must be added here, or cached layouts made with another
// value would be reused. Floats are hashed by their bits, so any difference in them gives
// different input.
void hash_text_style(const InlineStyle& style, platform::SipHasher13& hasher) {
    for (float v :
         {style.size, style.line_height, style.color.r, style.color.g, style.color.b, style.color.a})
        hasher.write_u32_le(std::bit_cast<uint32_t>(v));
    hasher.write_u8(style.bold);
    hasher.write_u64_le(uint64_t(style.align));
}

void append_text_run_piece(std::vector<PreviewPiece>& pieces, TextRunBuilder& run,
                           const InlineRunStyle& style, float baseline) {
    // Dropping a blank run loses no plain text: the writer has already added its chars to the
    // context.
    if (!run.text.empty() && !is_blank(run.text)) {
        TextRunPiece piece;
        piece.source_start = run.source_start;
        // The piece gets its own immutable copies, which is why the run's buffers can be cleared
        // and filled again below.
        if (!run.advances.empty()) piece.advances = std::make_shared<const std::vector<float>>(run.advances);
        piece.text_offset = run.text_offset;
        if (!run.offset_breaks.empty())
            piece.offset_breaks = std::make_shared<const OffsetBreaks>(run.offset_breaks);
        piece.text = std::make_shared<const std::string>(run.text);
        piece.color = style.color;
        piece.x = run.x;
        piece.baseline = baseline;
        piece.size = style.size;
        piece.weight = style.weight;
        piece.italic = style.italic;
        piece.family = style.family;
        pieces.push_back({run.kind, std::move(piece)});
    }
    // Cleared, not released: the buffers serve the next run.
    run.text.clear();
    run.advances.clear();
    run.offset_breaks.clear();
}

} // namespace zand::app
