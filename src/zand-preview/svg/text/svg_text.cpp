// `text` elements as glyph outlines: characters collected with their styles
// and positions, laid out one line per chunk without shaping, anchored, and
// joined into one Path node per run of one style.

#include "zand-i18n/cached_message.h"
#include "zand-platform/utf8.h"
#include "zand-preview/svg/svg_convert_parts.h"
#include "zand-preview/svg/syntax/svg_numbers.h"
#include "zand-render/glyph_outliner.h"

#include <algorithm>
#include <cmath>

namespace zand::preview {

using platform::XmlNode;

namespace {

constexpr std::string_view XML_NAMESPACE = "http://www.w3.org/XML/1998/namespace";

// One character to lay out. has_x and has_y tell an explicit position, which may be 0, from none;
// `style` indexes TextCollection::styles.
struct TextChar {
    bool has_x = false, has_y = false;
    float x = 0, y = 0;
    uint32_t style = 0;
    char32_t ch = 0;
    float dx = 0, dy = 0;
};

struct TextStyleEntry {
    SvgStyle style;
    bool non_scaling = false;
};

// The position attributes of one open element. `counter` is the number of characters added since
// it opened, those of nested elements included, and indexes all four lists.
struct PositionLists {
    std::vector<float> x, y, dx, dy;
    size_t counter = 0;
};

// The characters from `first` up to but not including `end`, which are anchored together.
struct TextChunk {
    size_t first = 0, end = 0;
    uint8_t anchor = 0;
};

struct TextCollection {
    std::vector<TextChar> chars;
    std::vector<TextStyleEntry> styles;
    std::vector<PositionLists> lists;
    // Starts true so that a leading space collapses away. It is shared by all nested elements, so
    // a space that ends one tspan also absorbs one that starts the next.
    bool previous_space = true;
};

// The nearest element carrying the attribute decides; any value other than "preserve" ends the
// search with false.
bool preserves_space(XmlNode element) {
    for (XmlNode n = element; n && n.is_element(); n = n.parent())
        if (std::optional<std::string_view> v = n.attribute(XML_NAMESPACE, "space")) return *v == "preserve";
    return false;
}

// Each coordinate comes from the innermost open element whose list still reaches this character.
// With x="0 10 20" on the text and x="50" on a tspan starting at the second character, the tspan's
// characters get 50 and then 20, since the outer counter has moved on as well.
void add_char(TextCollection& text, char32_t ch, uint32_t style) {
    TextChar c;
    c.ch = ch;
    c.style = style;
    auto pick = [&](std::vector<float> PositionLists::*list) -> std::optional<float> {
        for (auto it = text.lists.rbegin(); it != text.lists.rend(); ++it)
            if (it->counter < ((*it).*list).size()) return ((*it).*list)[it->counter];
        return std::nullopt;
    };
    if (std::optional<float> x = pick(&PositionLists::x)) c.has_x = true, c.x = *x;
    if (std::optional<float> y = pick(&PositionLists::y)) c.has_y = true, c.y = *y;
    c.dx = pick(&PositionLists::dx).value_or(0);
    c.dy = pick(&PositionLists::dy).value_or(0);
    for (PositionLists& l : text.lists)
        ++l.counter;
    text.chars.push_back(c);
    text.previous_space = ch == U' ';
}

// Walks the children in document order and calls itself for tspan and a. The element's position
// lists are pushed for the duration of the walk and popped at the end, so siblings that follow see
// only the outer lists.
void collect_text_chars(SvgContext& context, XmlNode element, uint32_t style, TextCollection& text, uint32_t depth) {
    if (depth > 24) return;
    ViewportSize vp = context.viewport;
    text.lists.push_back({parse_length_list(element, "x", vp.width), parse_length_list(element, "y", vp.height),
                          parse_length_list(element, "dx", vp.width), parse_length_list(element, "dy", vp.height)});
    bool preserve = preserves_space(element);
    for (XmlNode child : element.children()) {
        if (child.kind() == platform::XmlNodeKind::Text) {
            std::string_view data = child.text();
            for (size_t i = 0; i < data.size();) {
                platform::Utf8Step step = platform::utf8_decode(data, i);
                i += step.len;
                char32_t ch = step.cp;
                if (preserve) {
                    add_char(text, ch == U'\t' || ch == U'\n' || ch == U'\r' ? U' ' : ch, style);
                } else if (ch == U'\t' || ch == U' ') {
                    if (!text.previous_space) add_char(text, U' ', style);
                } else if (ch != U'\n' && ch != U'\r') {
                    // Line breaks are dropped, not turned into spaces, when space is not
                    // preserved: "a", a newline and "b" give "ab".
                    add_char(text, ch, style);
                }
            }
        } else if (child.is_element()) {
            std::string_view name = child.local_name();
            if (name == "tspan" || name == "a") {
                std::vector<Declaration> declarations = collect_declarations(context, child);
                ElementEffects effects = read_element_effects(declarations);
                // A child that is not displayed is left before any of its characters are added, so
                // it uses up no positions.
                if (!effects.display) continue;
                SvgStyle child_style = compute_style(context, declarations, text.styles[style].style);
                text.styles.push_back({std::move(child_style), effects.non_scaling_stroke});
                // The style goes down as an index because `styles` grows during the walk and a
                // reference into it could dangle.
                collect_text_chars(context, child, uint32_t(text.styles.size() - 1), text, depth + 1);
            } else if (name == "textPath") {
                record_skipped_feature(context, ZAND_CACHED_MESSAGE("preview-svg-missing-text-path"));
            }
        }
    }
    text.lists.pop_back();
}

std::span<const std::string> families_of(const SvgStyle& style) {
    if (!style.font_families) return {};
    return *style.font_families;
}

// The result is added to y, so a positive shift moves glyphs down. Metrics are per unit of font
// size: an x_height of 0.5 at size 20 gives 0.5 · 0.5 · 20 = 5 for case 1.
float baseline_shift(render::GlyphOutliner& outliner, const SvgStyle& style) {
    if (style.baseline == 0) return 0;
    render::LineMetrics m = outliner.line_metrics(families_of(style), style.font_weight, style.italic);
    float shift = 0;
    switch (style.baseline) {
    case 1:
        shift = 0.5f * m.x_height;
        break;
    case 2:
        shift = 0.5f * (m.ascent - m.descent);
        break;
    case 3:
        shift = 0.8f * m.ascent;
        break;
    case 4:
        shift = m.ascent;
        break;
    default:
        shift = -m.descent;
    }
    return shift * style.font_size;
}

// `index` names the character, because characters without an outline have no Glyph and the two
// lists do not line up.
struct Glyph {
    size_t index = 0;
    PathData path;
};

} // namespace

// Empty and invalid items are skipped without leaving a slot, so later values move up: "5 foo 9"
// gives 5 and 9.
std::vector<float> parse_length_list(XmlNode element, std::string_view name, float reference) {
    std::vector<float> out;
    std::optional<std::string_view> value = element.attribute(name);
    if (!value) return out;
    std::string_view rest = *value;
    while (!rest.empty()) {
        size_t end = rest.find_first_of("\t\n ,");
        std::string_view item = rest.substr(0, end);
        if (!item.empty())
            if (std::optional<float> l = parse_length(item, reference)) out.push_back(*l);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return out;
}

// Works in passes that depend on each other: collect characters, place glyphs along a pen, shift
// each chunk for its anchor, join glyphs into runs, then measure and paint. Bounds must be taken
// after the shift, since they decide where paints fall.
void convert_text(SvgContext& context, XmlNode element, const SvgStyle& style, const ElementEffects& effects,
                  const Transform& transform, std::vector<SvgNode>& out, uint32_t depth) {
    if (!context.outliner) {
        record_skipped_feature(context, ZAND_CACHED_MESSAGE("preview-svg-missing-text"));
        return;
    }
    render::GlyphOutliner& outliner = *context.outliner;
    TextCollection text;
    text.styles.push_back({style, effects.non_scaling_stroke});
    collect_text_chars(context, element, 0, text, depth);
    std::vector<TextChar>& chars = text.chars;
    // Trailing spaces go before layout, otherwise they would widen the last chunk and move
    // anchored text.
    if (!preserves_space(element))
        while (!chars.empty() && chars.back().ch == U' ')
            chars.pop_back();
    if (chars.empty()) return;

    std::vector<TextChunk> chunks;
    std::vector<Glyph> glyphs;
    std::vector<float> ends(chars.size());
    float pen_x = 0, pen_y = 0;
    for (size_t i = 0; i < chars.size(); ++i) {
        const TextChar& c = chars[i];
        const SvgStyle& s = text.styles[c.style].style;
        // An explicit x or y opens a chunk. Its end is provisionally the end of the text and is
        // cut back when the next chunk opens.
        if (i == 0 || c.has_x || c.has_y) {
            if (!chunks.empty()) chunks.back().end = i;
            chunks.push_back({i, chars.size(), s.text_anchor});
        }
        // An axis without an explicit value keeps the pen where the previous character left it.
        if (c.has_x) pen_x = c.x;
        if (c.has_y) pen_y = c.y;
        pen_x += c.dx;
        pen_y += c.dy;
        float shift = baseline_shift(outliner, s);
        std::optional<render::GlyphOutline> outline =
            outliner.outline_glyph(families_of(s), s.font_weight, s.italic, c.ch);
        float advance;
        if (outline && outline->commands) {
            Glyph glyph{i, {}};
            float size = s.font_size;
            auto point = [&](const render::OutlinePoint& p, float& x, float& y) {
                x = p.x * size + pen_x;
                y = p.y * size + pen_y + shift;
            };
            for (const render::OutlineCommand& command : *outline->commands) {
                PathSegment seg;
                switch (command.kind) {
                case render::OutlineCommand::Kind::MoveTo:
                    seg.verb = PathVerb::MoveTo;
                    break;
                case render::OutlineCommand::Kind::LineTo:
                    seg.verb = PathVerb::LineTo;
                    break;
                case render::OutlineCommand::Kind::QuadTo:
                    seg.verb = PathVerb::QuadTo;
                    break;
                case render::OutlineCommand::Kind::CubicTo:
                    seg.verb = PathVerb::CubicTo;
                    break;
                case render::OutlineCommand::Kind::Close:
                    seg.verb = PathVerb::Close;
                    break;
                }
                for (int p = 0; p < command.point_count(); ++p)
                    point(command.points[p], seg.v[2 * p], seg.v[2 * p + 1]);
                glyph.path.push_back(seg);
            }
            glyphs.push_back(std::move(glyph));
            advance = outline->advance * size;
        } else {
            // A character without an outline draws nothing but still takes half the font size, so
            // the text after it keeps its distance.
            advance = s.font_size * 0.5f;
        }
        advance += s.letter_spacing;
        if (c.ch == U' ') advance += s.word_spacing;
        pen_x += advance;
        ends[i] = pen_x;
    }

    for (const TextChunk& chunk : chunks) {
        if (chunk.anchor == 0) continue;
        const TextChar& first = chars[chunk.first];
        // Rebuilds where the pen stood for the chunk's first glyph. `ends` holds the positions
        // before any anchor shift, matching the pen that placed this chunk.
        float start = (first.has_x ? first.x : chunk.first > 0 ? ends[chunk.first - 1] : 0.0f) + first.dx;
        size_t last = chunk.end - 1;
        // The spacing after the last character is not part of the visible width.
        float end = ends[last] - text.styles[chars[last].style].style.letter_spacing;
        // A chunk from 100 to 160 moves by -30 for anchor 1 and by -60 for the remaining value.
        // Only x coordinates change.
        float move = chunk.anchor == 1 ? -(end - start) / 2 : -(end - start);
        for (Glyph& g : glyphs)
            if (g.index >= chunk.first && g.index < chunk.end)
                for (PathSegment& seg : g.path)
                    for (int p = 0; p < seg.point_count(); ++p)
                        seg.v[2 * p] += move;
    }

    struct Run {
        uint32_t style = 0;
        PathData path;
        PathBounds bounds;
    };
    std::vector<Run> runs;
    for (Glyph& g : glyphs) {
        uint32_t s = chars[g.index].style;
        // A run covers neighbouring glyphs with the same style index; returning to an earlier
        // style opens a new run, which keeps the drawing order.
        if (runs.empty() || runs.back().style != s) runs.push_back({s, {}, {}});
        PathData& path = runs.back().path;
        path.insert(path.end(), g.path.begin(), g.path.end());
    }
    float min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
    bool any = false;
    for (Run& run : runs) {
        if (run.path.empty()) continue;
        run.bounds = path_bounding_box(run.path);
        min_x = std::min(min_x, run.bounds.x);
        min_y = std::min(min_y, run.bounds.y);
        max_x = std::max(max_x, run.bounds.x + run.bounds.width);
        max_y = std::max(max_y, run.bounds.y + run.bounds.height);
        any = true;
    }
    if (!any) return;
    // One box around all runs, invisible ones included, is given to every paint, so a paint that
    // depends on the box spans the whole text and does not restart at each run.
    PathBounds box{min_x, min_y, max_x - min_x, max_y - min_y};
    for (Run& run : runs) {
        if (run.path.empty()) continue;
        const TextStyleEntry& entry = text.styles[run.style];
        const SvgStyle& s = entry.style;
        if (!s.visible) continue;
        SvgPathNode node;
        if (std::optional<SvgPaint> paint = resolve_paint(context, s.fill, s.color, box, s.fill_opacity))
            node.fill = SvgFill{std::move(*paint), false};
        if (s.stroke_width > 0)
            if (std::optional<SvgPaint> paint = resolve_paint(context, s.stroke, s.color, box, s.stroke_opacity))
                node.stroke = SvgStroke{std::move(*paint), s.dashes,   s.stroke_width, s.miter_limit,
                                        s.dash_offset,     s.line_cap, s.line_join,    entry.non_scaling};
        if (!node.fill && !node.stroke) continue;
        ++context.drawn_count;
        // Empties the run's path, so its bounds had to be measured earlier.
        node.segments = std::move(run.path);
        node.bounds = run.bounds;
        node.transform = transform;
        node.stroke_first = s.stroke_first;
        out.push_back(SvgNode{std::move(node)});
    }
}

} // namespace zand::preview
