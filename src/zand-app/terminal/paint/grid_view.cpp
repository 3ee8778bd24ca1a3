// One row of the terminal grid. The row's style runs become segments with
// their colours resolved once; then backgrounds, highlights, glyphs on the
// cell grid, underlines and strike-through are painted over each other. Text
// is not shaped: every char is one glyph centred in its cells.

#include "zand-app/terminal/paint/grid_view.h"

#include "zand-app/app/app.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/kit/text_drawing.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/kit/themes.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/terminal/row_text.h"
#include "zand-app/terminal/state/terminal_tab.h"
#include "zand-config/app_state.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"
#include "zand-render/blend.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"
#include "zand-render/shape.h"
#include "zand-render/theme.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace zand::app {

namespace {

using pty::StyleRun;
using pty::WireColor;
using render::Color;
using render::Rect;
namespace attr = pty::attr;

// A highlight to the end of a line carries the largest column; no row is
// wider than this.
constexpr uint64_t HIGHLIGHT_MAX_COLUMNS = 10'000;
constexpr int CONTRAST_STEPS = 12;

enum UnderlineStyle : uint8_t { NONE = 0, SINGLE = 1, DOUBLE = 2, CURLY = 3, DOTTED = 4, DASHED = 5 };
// Points of a curly underline per stroke: the strokes stay small enough for
// the renderer's mask cache, where equal pieces share one mask.
constexpr size_t CURLY_CHUNK = 16;

// sRGB to linear light through a table, interpolated (off by less than
// 1e-7): the curve itself costs a pow per channel, and every segment of
// every row measures two colours, and a dozen more when it fails the
// minimum contrast.
constexpr size_t LINEAR_STEPS = 4096;
using LinearTable = std::array<float, LINEAR_STEPS + 2>;
const LinearTable LINEAR = [] {
    LinearTable t{};
    for (size_t i = 0; i <= LINEAR_STEPS; ++i) {
        double c = double(i) / LINEAR_STEPS;
        t[i] = float(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    t[LINEAR_STEPS + 1] = t[LINEAR_STEPS];
    return t;
}();

float linear_channel(float c) {
    if (!(c > 0)) return 0; // NaN too
    if (c >= 1) return LINEAR[LINEAR_STEPS];
    float position = c * float(LINEAR_STEPS);
    const int i = int(position); // below LINEAR_STEPS: a cheaper conversion than to size_t
    return LINEAR[i] + (LINEAR[i + 1] - LINEAR[i]) * (position - float(i));
}

float luminance(const Color& c) {
    return 0.2126f * linear_channel(c.r) + 0.7152f * linear_channel(c.g) + 0.0722f * linear_channel(c.b);
}

float luminance_ratio(float a, float b) {
    return (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f);
}

Color byte_color(uint8_t r, uint8_t g, uint8_t b) {
    return {float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, 1};
}

Color palette_color(const render::Theme& theme, uint8_t index) {
    if (index < 16) return theme.color(ThemeSlot::TerminalFirst + index);
    if (index < 232) {
        const int q = index - 16;
        auto level = [](int c) { return uint8_t(c == 0 ? 0 : 55 + 40 * c); };
        return byte_color(level(q / 36), level(q / 6 % 6), level(q % 6));
    }
    const uint8_t grey = uint8_t(8 + 10 * (index - 232));
    return byte_color(grey, grey, grey);
}

Color mix(const Color& from, const Color& to, float t) {
    return {from.r + t * (to.r - from.r), from.g + t * (to.g - from.g), from.b + t * (to.b - from.b), 1};
}

// The foreground moved towards white or black just far enough to reach the
// minimum contrast against the background.
Color raise_contrast(const Color& f, const Color& b, float minimum) {
    if (!(minimum > 1) || f == b) return f;
    const float lf = luminance(f), lb = luminance(b);
    if (luminance_ratio(lf, lb) >= minimum) return f;
    bool to_white = lf > lb;
    const float white_ratio = luminance_ratio(1, lb), black_ratio = luminance_ratio(0, lb);
    if ((to_white ? white_ratio : black_ratio) < minimum) to_white = white_ratio >= black_ratio;
    const Color extreme = to_white ? Color{1, 1, 1, 1} : Color{0, 0, 0, 1};
    // The answer is the first point k / 4096 that reaches the contrast (the
    // luminance moves steadily towards the extreme's), the last one when
    // none does: what twelve bisection steps find. The luminance is smooth enough that a
    // guess from the distances to the target, checked with its neighbour,
    // usually brackets the point in two or three rounds instead of twelve
    // steps; a round that does not halve the interval is followed by a
    // bisection step, which bounds the rounds.
    constexpr int GRID = 1 << CONTRAST_STEPS;
    const float target = to_white ? minimum * (lb + 0.05f) - 0.05f : (lb + 0.05f) / minimum - 0.05f;
    auto luminance_at = [&](int k) { return luminance(mix(f, extreme, float(k) / GRID)); };
    auto reaches = [&](float l) { return (to_white ? l > lb : l < lb) && luminance_ratio(l, lb) >= minimum; };
    // Measured in square roots of luminance, which move along the way at a
    // nearly even pace (the sRGB curve is close to a square).
    const float root_target = std::sqrt(std::max(target, 0.0f));
    auto distance = [&](float l) {
        const float root = std::sqrt(std::max(l, 0.0f));
        return to_white ? root - root_target : root_target - root;
    };
    int lo = 0, hi = GRID; // lo does not reach; hi does, or is the last point
    float d_lo = distance(lf), d_hi = distance(to_white ? 1.0f : 0.0f);
    bool bisect = false;
    int last_moved = 0; // -1 lo, 1 hi
    while (hi - lo > 1) {
        const int width = hi - lo, lo_before = lo;
        int m = lo + width / 2;
        if (!bisect && d_lo < 0 && d_hi > 0)
            m = lo + int(float(width) * (-d_lo / (d_hi - d_lo)));
        m = std::clamp(m, lo + 1, hi - 1);
        const float l = luminance_at(m);
        if (reaches(l)) {
            hi = m;
            d_hi = distance(l);
            if (m - 1 > lo) {
                const float before = luminance_at(m - 1);
                if (!reaches(before)) break;
                hi = m - 1;
                d_hi = distance(before);
            }
        } else {
            lo = m;
            d_lo = distance(l);
            if (m + 1 < hi) {
                const float after = luminance_at(m + 1);
                if (reaches(after)) {
                    hi = m + 1;
                    break;
                }
                lo = m + 1;
                d_lo = distance(after);
            }
        }
        // The luminance is convex along the way: guesses tend to fall on one
        // side. Halving the other side's distance (the Illinois rule) moves
        // them over.
        const int moved = lo != lo_before ? -1 : 1;
        if (moved == last_moved) (moved < 0 ? d_hi : d_lo) *= 0.5f;
        last_moved = moved;
        bisect = !bisect && (hi - lo) * 2 > width;
    }
    return mix(f, extreme, float(hi) / GRID);
}

// A row without runs is of one plain style; so are chars left of the first
// run.
constexpr StyleRun PLAIN_RUN{};

// The chars of one style run: bytes [byte_begin, byte_end) of the text,
// columns [start, end) of the grid.
struct Segment {
    const StyleRun* run = nullptr;
    size_t byte_begin = 0, byte_end = 0;
    uint64_t start = 0, end = 0;
    // Where the first char stands; the run's start column in a well-formed
    // row.
    uint64_t text_column = 0;
    SegmentColors colors;
};

// Reused from row to row: painting allocates nothing once warm.
thread_local std::vector<Segment> t_segments;

constexpr uint16_t COLOR_BITS = attr::BOLD | attr::FAINT | attr::INVERSE | attr::HIDDEN;

// Colours resolved for recent runs, direct-mapped by what they depend on.
// A screen is repainted whole (a cursor blink, a scroll) mostly in the
// colours it had, and a program's palette is small: the contrast search
// runs once per pair instead of once per run and frame. Emptied when the
// style or the theme's terminal colours change.
class ColorCache {
  public:
    const SegmentColors& resolve(const GridStyle& style, const StyleRun& run) {
        const uint32_t fg = wire_bits(run.foreground), bg = wire_bits(run.background);
        const uint16_t flags = uint16_t(run.flags & COLOR_BITS);
        const uint32_t hash = (fg * 0x9E3779B1u) ^ (bg * 0x85EBCA77u) ^ (uint32_t(flags) * 0xC2B2AE3Du);
        Entry& e = entries_[hash >> (32 - ENTRY_BITS)];
        if (!e.used || e.fg != fg || e.bg != bg || e.flags != flags) {
            e = {fg, bg, flags, true, resolve_segment_colors(style, run)};
        }
        return e.colors;
    }

    // Empties the cache unless it was filled under `style` and the theme's
    // colours as they are now.
    void check(const GridStyle& style) {
        const render::Theme& theme = *style.theme;
        std::array<Color, THEME_COLORS> colors;
        std::copy_n(theme.colors.begin() + size_t(ThemeSlot::TerminalFirst), 16, colors.begin());
        colors[16] = theme.color(ThemeSlot::TokenFirst);
        colors[17] = theme.color(ThemeSlot::EditorBackground);
        if (entries_.empty()) entries_.resize(size_t(1) << ENTRY_BITS);
        if (style.theme == style_.theme && style.minimum_contrast == style_.minimum_contrast &&
            style.reverse_video == style_.reverse_video && style.bold_is_bright == style_.bold_is_bright &&
            colors == theme_colors_)
            return;
        style_ = style;
        theme_colors_ = colors;
        for (Entry& e : entries_)
            e.used = false;
    }

  private:
    static constexpr size_t ENTRY_BITS = 10;
    static constexpr size_t THEME_COLORS = 18;
    struct Entry {
        uint32_t fg = 0, bg = 0;
        uint16_t flags = 0;
        bool used = false;
        SegmentColors colors;
    };
    static uint32_t wire_bits(const WireColor& c) {
        return uint32_t(c.tag) << 24 | uint32_t(c.v0) << 16 | uint32_t(c.v1) << 8 | c.v2;
    }
    std::vector<Entry> entries_;
    GridStyle style_;
    std::array<Color, THEME_COLORS> theme_colors_{};
};

thread_local ColorCache t_color_cache;

bool same_colors_input(const StyleRun& a, const StyleRun& b) {
    return a.foreground == b.foreground && a.background == b.background &&
           (a.flags & COLOR_BITS) == (b.flags & COLOR_BITS);
}

// Splits the row into segments up to the first run that starts after
// `column_limit` (the columns beyond lie right of the clip).
void build_segments(const GridStyle& style, const TerminalRow& row, uint64_t column_limit,
                    std::vector<Segment>& out) {
    out.clear();
    t_color_cache.check(style);
    const std::vector<StyleRun>& runs = row.runs;
    const bool plain_lead = runs.empty() || runs.front().start_column > 0;
    const size_t count = runs.size() + (plain_lead ? 1 : 0);
    auto run_at = [&](size_t k) -> const StyleRun& {
        return plain_lead ? (k == 0 ? PLAIN_RUN : runs[k - 1]) : runs[k];
    };
    auto start_of = [&](size_t k) -> uint64_t { return plain_lead && k == 0 ? 0 : run_at(k).start_column; };
    auto open = [&](size_t k, size_t byte) {
        Segment s;
        s.run = &run_at(k);
        s.byte_begin = s.byte_end = byte;
        s.start = s.text_column = start_of(k);
        // Neighbouring runs often differ only in attributes that leave the
        // colours alone.
        if (!out.empty() && same_colors_input(*out.back().run, *s.run))
            s.colors = out.back().colors;
        else
            s.colors = t_color_cache.resolve(style, *s.run);
        out.push_back(s);
    };

    size_t k = 0;
    open(0, 0);
    bool has_chars = false;
    uint64_t column = 0;
    size_t byte = 0;
    const std::string& text = row.text;
    while (byte < text.size() && column <= column_limit) {
        const platform::Utf8Step step = platform::utf8_decode(text, byte);
        const uint8_t width = terminal_char_width(step.cp);
        // A zero-width char stays with the char before it.
        if (width > 0) {
            while (k + 1 < count && start_of(k + 1) <= column) {
                out.back().byte_end = byte;
                open(++k, byte);
                has_chars = false;
            }
            if (!has_chars) out.back().text_column = column;
            has_chars = true;
        }
        byte += step.len;
        column += width;
    }
    out.back().byte_end = byte;
    // Runs that start past the text still colour their cells.
    while (k + 1 < count && start_of(k + 1) <= column_limit)
        open(++k, byte);
    for (size_t i = 0; i < out.size(); ++i) {
        uint64_t end = i + 1 < out.size() ? out[i + 1].start : column;
        out[i].end = std::max(end, out[i].start);
    }
}

// The last column that is not wholly right of `right`.
uint64_t last_visible_column(float x, float right, float cell_width) {
    if (!(cell_width > 0)) return std::numeric_limits<uint64_t>::max();
    double columns = std::ceil((double(right) - double(x)) / double(cell_width));
    if (!(columns >= 0)) return 0;
    if (columns >= 9.0e18) return std::numeric_limits<uint64_t>::max();
    return uint64_t(columns);
}

void draw_curly(render::Canvas& canvas, const Color& color, const Rect& clip, float xs, float xe, float left,
                float baseline) {
    const float first = std::floor((left - xs) / 2);
    float x = xs + 2 * first;
    // Even points (counted from xs) lie low, odd ones high.
    bool low = std::fmod(first, 2.0f) == 0;
    auto y_of = [&](bool at_low) { return baseline + (at_low ? 3.5f : 1.5f); };
    std::array<render::Shape, CURLY_CHUNK> chunk;
    size_t n = 0;
    while (x < xe) {
        float x1 = x + 2, y0 = y_of(low), y1 = y_of(!low);
        if (x1 > xe) {
            y1 = y0 + (y1 - y0) * (xe - x) / 2;
            x1 = xe;
        }
        chunk[n++] = render::line_shape(x, y0, x1, y1);
        if (n == CURLY_CHUNK) {
            canvas.stroke_shapes(chunk, color, clip, 1);
            n = 0;
        }
        x += 2;
        low = !low;
    }
    if (n > 0) canvas.stroke_shapes(std::span(chunk.data(), n), color, clip, 1);
}

// Marks of `length` every `period` units from the aligned start, each cut at
// xe.
void draw_marks(render::Canvas& canvas, const Color& color, const Rect& clip, float xs, float xe, float left,
                float y, float period, float length) {
    for (float x = xs + period * std::floor((left - xs) / period); x < xe; x += period)
        canvas.fill_rect_in_clip({x, y, std::min(length, xe - x), 1}, color, {}, clip);
}

void draw_underline(render::Canvas& canvas, const Color& color, const Rect& clip, const Rect& visible,
                    uint8_t kind, float xs, float xe, float baseline) {
    // The clip's left edge decides where a pattern's visible part starts;
    // its phase still counts from the segment's start.
    const float left = std::max(visible.x, xs);
    if (!std::isfinite(left) || !std::isfinite(xe) || xe <= left) return;
    switch (kind) {
    case SINGLE:
        canvas.fill_rect_in_clip({xs, baseline + 2, xe - xs, 1}, color, {}, clip);
        break;
    case DOUBLE:
        canvas.fill_rect_in_clip({xs, baseline + 2, xe - xs, 1}, color, {}, clip);
        canvas.fill_rect_in_clip({xs, baseline + 4, xe - xs, 1}, color, {}, clip);
        break;
    case CURLY:
        draw_curly(canvas, color, clip, xs, xe, left, baseline);
        break;
    case DOTTED:
        draw_marks(canvas, color, clip, xs, xe, left, baseline + 2, 2, 1);
        break;
    case DASHED:
        draw_marks(canvas, color, clip, xs, xe, left, baseline + 2, 5, 3);
        break;
    default:
        break;
    }
}

bool is_control(char32_t c) {
    return c < 0x20 || (c >= 0x7f && c < 0xa0);
}

// The columns up to the end of the text's last char that is not blank.
uint64_t text_end_column(std::string_view text) {
    uint64_t column = 0, end = 0;
    for (size_t byte = 0; byte < text.size();) {
        const platform::Utf8Step step = platform::utf8_decode(text, byte);
        byte += step.len;
        const uint8_t width = terminal_char_width(step.cp);
        column += width;
        if (width > 0 && !platform::is_white_space(step.cp)) end = column;
    }
    return end;
}

// Opaque rectangles of one row straight into the frame: the edges that
// `fill_rect_in_clip` gives them, without its clip and frame work per
// rectangle, which costs more than the fill itself for a cell-sized
// background. Logged as that fill would be.
class RowFill {
  public:
    RowFill(render::Canvas& canvas, const Rect& clip)
        : canvas_(canvas), clip_(clip),
          area_(canvas.device_clip(clip).intersect(
              {0, 0, int32_t(canvas.width), int32_t(canvas.height)})) {}

    void fill(const Rect& rect, const Color& color) {
        if (!(rect.width > 0 && rect.height > 0)) return;
        const std::optional<uint32_t> packed = render::pack_shape_color(color, canvas_.opacity);
        if (!packed) return;
        if (canvas_.op_log) {
            render::CanvasOp& op = canvas_.op_log->emplace_back();
            op.rect = rect;
            op.color = color;
            op.opacity = canvas_.opacity;
            op.clip = clip_;
        }
        const render::DeviceRect d = render::device_shape_rect(rect, canvas_.scale).intersect(area_);
        if (d.empty()) return;
        const size_t n = size_t(d.x1 - d.x0);
        uint32_t* p = canvas_.pixels + uint64_t(d.y0) * canvas_.stride + uint64_t(d.x0);
        for (int32_t y = d.y0; y < d.y1; ++y, p += canvas_.stride)
            render::blend_span_solid(p, n, *packed);
    }

  private:
    render::Canvas& canvas_;
    const Rect& clip_;
    const render::DeviceRect area_;
};

float cell_baseline(const App& app, const Rect& cell) {
    const render::FontMetrics& m = app.editor_font_metrics;
    return std::round(cell.y + (cell.height - (m.ascent + m.descent)) / 2 + m.ascent);
}

} // namespace

render::Color resolve_wire_color(const GridStyle& style, const pty::WireColor& color, bool foreground) {
    const render::Theme& theme = *style.theme;
    switch (color.tag) {
    case WireColor::PALETTE:
        return palette_color(theme, color.index());
    case WireColor::RGB:
        return byte_color(color.v0, color.v1, color.v2);
    default:
        // Reverse video swaps the two defaults.
        return theme.color(foreground != style.reverse_video ? ThemeSlot::TokenFirst
                                                             : ThemeSlot::EditorBackground);
    }
}

SegmentColors resolve_segment_colors(const GridStyle& style, const pty::StyleRun& run) {
    WireColor fg = run.foreground;
    if (style.bold_is_bright && (run.flags & attr::BOLD) && fg.tag == WireColor::PALETTE && fg.index() < 8)
        fg = WireColor::palette(uint8_t(fg.index() + 8));
    SegmentColors out{resolve_wire_color(style, fg, true), resolve_wire_color(style, run.background, false),
                      !run.background.is_default()};
    if (run.flags & attr::INVERSE) {
        std::swap(out.foreground, out.background);
        out.paint_background = true;
    }
    const bool faint = run.flags & attr::FAINT, hidden = run.flags & attr::HIDDEN;
    if (faint) {
        const Color& f = out.foreground;
        const Color& b = out.background;
        out.foreground = {(f.r + b.r) / 2, (f.g + b.g) / 2, (f.b + b.b) / 2, 1};
    }
    if (hidden) out.foreground = out.background;
    if (!faint && !hidden)
        out.foreground = raise_contrast(out.foreground, out.background, style.minimum_contrast);
    return out;
}

float contrast_ratio(const render::Color& a, const render::Color& b) {
    return luminance_ratio(luminance(a), luminance(b));
}

void terminal_grid_view(const App& app, render::Canvas& canvas, const GridStyle& style,
                        const TerminalRow& row, const render::Rect& rect,
                        std::span<const GridHighlight> highlights, float baseline, const render::Rect& clip) {
    if (!style.theme) return;
    const float cell = app.editor_char_width;
    // Everything drawn lies in both clips; loops stop at their edges.
    const Rect visible = render::intersect_clip(canvas.clip, clip);
    const float right = visible.x + visible.width;
    if (!(right > rect.x)) return;

    std::vector<Segment>& segments = t_segments;
    build_segments(style, row, last_visible_column(rect.x, right, cell), segments);
    auto x_of = [&](uint64_t column) { return rect.x + float(column) * cell; };

    RowFill row_fill(canvas, clip);
    // Backgrounds; neighbours of one colour as one rectangle.
    for (size_t i = 0; i < segments.size(); ++i) {
        const Segment& s = segments[i];
        if (!s.colors.paint_background || s.end <= s.start) continue;
        uint64_t end = s.end;
        while (i + 1 < segments.size() && segments[i + 1].colors.paint_background &&
               segments[i + 1].start == end && segments[i + 1].end > end &&
               segments[i + 1].colors.background == s.colors.background)
            end = segments[++i].end;
        row_fill.fill({x_of(s.start), rect.y, float(end - s.start) * cell, rect.height}, s.colors.background);
    }

    for (const GridHighlight& h : highlights) {
        if (h.end <= h.start) continue;
        const uint64_t columns = std::min(h.end - h.start, HIGHLIGHT_MAX_COLUMNS);
        canvas.fill_rect_in_clip({x_of(h.start), rect.y, float(columns) * cell, rect.height}, h.color, {},
                                 clip);
    }

    const float size = app.fonts.editor_font_size;
    const float bold_offset = canvas.scale > 0 ? std::min(1 / canvas.scale, 1.0f) : 1.0f;
    const float strike_y = std::round(baseline - app.editor_font_metrics.x_height / 2);
    const std::string& text = row.text;
    for (const Segment& s : segments) {
        const float xs = x_of(s.start);
        if (xs > right) break;
        const StyleRun& run = *s.run;
        const Color& f = s.colors.foreground;

        if (!(run.flags & attr::HIDDEN)) {
            const uint8_t slot = (run.flags & attr::ITALIC) ? render::SLOT_ITALIC : render::SLOT_MONOSPACE;
            const bool bold = run.flags & attr::BOLD;
            auto draw = [&](char32_t c, const render::GlyphHandle& handle, float x) {
                canvas.draw_char(slot, false, false, c, handle, size, x, baseline, f, clip);
                if (bold)
                    canvas.draw_char(slot, false, false, c, handle, size, x + bold_offset, baseline, f, clip);
            };
            float pen = x_of(s.text_column);
            float base_pen = pen;
            uint8_t base_width = 0;
            for (size_t byte = s.byte_begin; byte < s.byte_end;) {
                const platform::Utf8Step step = platform::utf8_decode(text, byte);
                byte += step.len;
                const char32_t c = step.cp;
                const uint8_t width = terminal_char_width(c);
                if (width == 0) {
                    if (is_control(c)) continue;
                    // Over the char before, centred as that char is.
                    render::GlyphHandle handle = canvas.fonts.glyph_advance(slot, false, c, size);
                    float x =
                        base_width == 0
                            ? pen
                            : base_pen + std::max((float(base_width) * cell - handle.advance) / 2, 0.0f);
                    draw(c, handle, x);
                    continue;
                }
                if (pen > right) break;
                const float cells = float(width) * cell;
                // A glyph wider than its cells overflows to the right: one
                // cell left of the clip may still show.
                if (c != U' ' && pen + cells + cell >= visible.x) {
                    render::GlyphHandle handle = canvas.fonts.glyph_advance(slot, false, c, size);
                    draw(c, handle, pen + std::max((cells - handle.advance) / 2, 0.0f));
                }
                base_pen = pen;
                base_width = width;
                pen += cells;
            }
        }

        if (s.end <= s.start) continue;
        const float xe = std::min(x_of(s.end), right);
        const uint8_t underline = uint8_t((run.flags & attr::UNDERLINE_MASK) >> attr::UNDERLINE_SHIFT);
        if (underline != NONE) {
            const Color color =
                run.underline.is_default() ? f : resolve_wire_color(style, run.underline, true);
            draw_underline(canvas, color, clip, visible, underline, xs, xe, baseline);
        }
        if (run.flags & attr::STRIKE)
            canvas.fill_rect_in_clip({xs, strike_y, float(s.end - s.start) * cell, 1}, f, {}, clip);
    }
}

void draw_command_block_status(const App& app, render::Canvas& canvas, const CommandBlock& block,
                               std::string_view row_text, const render::Rect& row, const render::Rect& clip) {
    if (!block.output_start || !block.exit_code) return;
    const uint32_t code = *block.exit_code;
    if (code == 0 && (!block.duration || *block.duration < 1000)) return;
    const render::Theme& theme = *app.theme;
    const float size = app.fonts.ui_font_size;

    std::array<char, 16> code_digits{};
    std::string_view code_text;
    if (code != 0) {
        auto result = std::to_chars(code_digits.data(), code_digits.data() + code_digits.size(), code);
        code_text = std::string_view(code_digits.data(), size_t(result.ptr - code_digits.data()));
    }
    // At most "1193 h 2 min": short enough to stay in the string itself.
    const std::string duration = block.duration ? format_command_duration(*block.duration) : std::string();
    const float code_reserve =
        code_text.empty() ? 0 : canvas.fonts.text_width(render::SLOT_INTERFACE, code_text, size) + 4;
    const float duration_reserve =
        duration.empty() ? 0 : canvas.fonts.text_width(render::SLOT_INTERFACE, duration, size) + 8;

    const float w = row.x + row.width - (10 + code_reserve + duration_reserve) - 4;
    // Never over the command itself.
    if (w < row.x + float(text_end_column(row_text) + 2) * app.editor_char_width) return;

    const float cx = w + 5, cy = row.y + row.height / 2;
    if (code != 0) {
        const std::array<render::Shape, 2> cross = {render::line_shape(cx - 3, cy - 3, cx + 3, cy + 3),
                                                    render::line_shape(cx - 3, cy + 3, cx + 3, cy - 3)};
        canvas.stroke_shapes(cross, theme.color(ThemeSlot::Error), clip, 1.25f);
    } else {
        const std::array<render::Shape, 2> check = {
            render::line_shape(cx - 4, cy, cx - 1.2f, cy + 2.6f),
            render::line_shape(cx - 1.2f, cy + 2.6f, cx + 4, cy - 2.8f)};
        canvas.stroke_shapes(check, theme.color(ThemeSlot::GitAdded), clip, 1.25f);
    }
    if (!code_text.empty())
        draw_centered_label(canvas, app, code_text, theme.color(ThemeSlot::Error), clip, w + 14, row.y,
                            row.height);
    if (!duration.empty())
        draw_centered_label(canvas, app, duration, theme.color(ThemeSlot::TextDim), clip,
                            w + 14 + code_reserve + 4, row.y, row.height);
}

void draw_terminal_cursor(const App& app, render::Canvas& canvas, const TerminalTab& tab,
                          const render::Rect& cell, bool focused, const render::Rect& clip) {
    const render::Theme& theme = *app.theme;
    const Color& color = theme.color(ThemeSlot::Cursor);
    const auto [x, y, w, h] = cell;
    if (!focused) {
        // Steady: an unfocused terminal does not blink.
        canvas.fill_rect_in_clip({x, y, w, 1}, color, {}, clip);
        canvas.fill_rect_in_clip({x, y + h - 1, w, 1}, color, {}, clip);
        canvas.fill_rect_in_clip({x, y + 1, 1, h - 2}, color, {}, clip);
        canvas.fill_rect_in_clip({x + w - 1, y + 1, 1, h - 2}, color, {}, clip);
        return;
    }
    if (!app.caret_visible) return;
    switch (tab.cursor.shape) {
    case 1: // underline
        canvas.fill_rect_in_clip({x, y + h - 2, w, 2}, color, {}, clip);
        return;
    case 2: // bar
        canvas.fill_rect_in_clip({x, y, 2, h}, color, {}, clip);
        return;
    default:
        break;
    }
    canvas.fill_rect_in_clip(cell, color, {}, clip);
    if (tab.cursor.row >= tab.rows.size()) return;
    // The char whose cells start at the cursor, drawn over the block.
    const std::string& text = tab.rows[tab.cursor.row].text;
    uint64_t column = 0;
    for (size_t byte = 0; byte < text.size() && column <= tab.cursor.column;) {
        const platform::Utf8Step step = platform::utf8_decode(text, byte);
        byte += step.len;
        const uint8_t width = terminal_char_width(step.cp);
        if (width > 0 && column == tab.cursor.column) {
            if (!platform::is_white_space(step.cp))
                canvas.draw_char_centered(
                    render::SLOT_MONOSPACE, width, step.cp, theme.color(ThemeSlot::EditorBackground), clip,
                    app.fonts.editor_font_size, x, cell_baseline(app, cell), app.editor_char_width);
            return;
        }
        column += width;
    }
}

void draw_terminal_preedit(const App& app, render::Canvas& canvas, const render::Rect& clip, float x,
                           float row_top, float baseline) {
    const std::string& text = app.input_state.preedit_editor;
    if (text.empty()) return;
    const render::Theme& theme = *app.theme;
    const float cell = app.editor_char_width;
    // Every char takes a cell at least, so that a composed mark shows.
    auto cells_of = [](char32_t c) { return std::max<uint8_t>(terminal_char_width(c), 1); };
    uint64_t columns = 0;
    for (size_t byte = 0; byte < text.size();) {
        const platform::Utf8Step step = platform::utf8_decode(text, byte);
        byte += step.len;
        columns += cells_of(step.cp);
    }
    const float width = float(columns) * cell;
    canvas.fill_rect_in_clip({x, row_top, width, app.fonts.editor_line_height},
                             theme.color(ThemeSlot::EditorBackground), {}, clip);
    uint64_t column = 0;
    for (size_t byte = 0; byte < text.size();) {
        const platform::Utf8Step step = platform::utf8_decode(text, byte);
        byte += step.len;
        const uint8_t cells = cells_of(step.cp);
        canvas.draw_char_centered(render::SLOT_MONOSPACE, cells, step.cp, theme.color(ThemeSlot::Text), clip,
                                  app.fonts.editor_font_size, x + float(column) * cell, baseline, cell);
        column += cells;
    }
    canvas.fill_rect_in_clip({x, baseline + 3, width, 1}, theme.color(ThemeSlot::Accent), {}, clip);
}

} // namespace zand::app
