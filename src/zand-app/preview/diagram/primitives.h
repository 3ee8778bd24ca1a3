#pragma once
// What the diagram layouts share: the palette, labels laid out by the
// Markdown inline layout, line-end markers, dashed and closed outlines, and
// moving a finished drawing to its origin with a margin. A diagram is made
// only of boxes, stroked shapes, polygons and text runs, so the painter
// needs nothing of its own for it.

#include "zand-app/preview/layout/layout_context.h"
#include "zand-app/preview/layout/preview_piece.h"
#include "zand-render/shape.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zand::app {

using DiagramPoint = std::pair<float, float>;

// The colours of one diagram layout, chosen once from the theme's darkness.
struct DiagramPalette {
    bool dark = false;
    Color text;             // labels
    Color fill;             // graph nodes, participant boxes
    Color border;           // node and participant outlines, actors, activation outlines
    Color line;             // edges, messages, heads, frames, lifelines, states, bars
    Color label_background; // behind edge labels
    Color group_fill;       // subgraph boxes and titles, block keyword tabs
    Color group_border;     // subgraph outlines
    Color note_fill;
    Color note_border;
    Color background; // autonumber digits, pie separators
};

DiagramPalette diagram_palette(bool dark, Color text);

// An opaque colour of 8-bit components.
Color diagram_rgb(uint8_t r, uint8_t g, uint8_t b);
// `color` with its alpha replaced.
Color with_alpha(Color color, float alpha);

// Text laid out on its own: pieces from its top-left corner, text offsets
// counted from the start of its own text.
struct LaidOutText {
    std::vector<PreviewPiece> pieces;
    std::string text;
    uint64_t chars = 0;
    float width = 0;
    float height = 0;
};

// One centred paragraph of `text`, on one line at its natural width
// (rounded up) when that is within `max_width`, else wrapped at it. The
// context's layout text is left as it was: the label's text joins it only
// when the label is placed.
LaidOutText layout_diagram_label(MarkdownLayoutContext& context, std::string_view text, Color color,
                                 float size, float max_width);

// Places a label with its top-left at (x, y): its pieces moved there, its
// text appended to the context's layout text.
void append_laid_out_text(MarkdownLayoutContext& context, const LaidOutText& label,
                          std::vector<PreviewPiece>& pieces, float x, float y);
// The same with the label's centre at (cx, cy).
void place_label_centred(MarkdownLayoutContext& context, const LaidOutText& label,
                         std::vector<PreviewPiece>& pieces, float cx, float cy);

// Line-end markers: 0 none, 1 triangle, 2 circle, 3 cross; any other kind
// draws the triangle. Draws the marker of `size` whose tip is `tip` on a
// line coming from `from`, and returns where the line must stop.
inline constexpr uint32_t ARROW_NONE = 0;
inline constexpr uint32_t ARROW_TRIANGLE = 1;
inline constexpr uint32_t ARROW_CIRCLE = 2;
inline constexpr uint32_t ARROW_CROSS = 3;
DiagramPoint draw_arrow_head(uint32_t kind, Color color, std::vector<PreviewPiece>& pieces, DiagramPoint tip,
                             DiagramPoint from, float size);

// The drawn runs of a dashed polyline, the pattern (a dash first) carried
// over corners; zero-length segments are skipped.
std::vector<render::Shape> dash_polyline(std::span<const DiagramPoint> points, float dash, float gap);
// Each point joined to the next and the last back to the first.
std::vector<render::Shape> closed_polyline_path(std::span<const DiagramPoint> points);

struct DiagramRect {
    float x = 0, y = 0, width = 0, height = 0;
};
// Four sides and four quarter arcs, clockwise from the top side; a radius
// of 0 or less gives the four sides alone.
std::vector<render::Shape> rounded_rect_outline(DiagramRect rect, float radius);

struct DiagramSize {
    float width = 0;
    float height = 0;
};
// Moves the drawing so that the box of (0, 0), `far_corner` and every
// piece starts at (2, 2), and returns that box's size with a margin of 2
// on every side.
DiagramSize normalize_diagram_pieces(std::vector<PreviewPiece>& pieces, DiagramPoint far_corner);

} // namespace zand::app
