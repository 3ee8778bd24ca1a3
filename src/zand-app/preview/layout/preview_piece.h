#pragma once
// The pieces a laid-out Markdown preview is made of: positioned text runs,
// rectangles, images, hit areas, task boxes, code blocks, table grids,
// stroked shapes and polygons. Coordinates are logical pixels relative to
// the block's top-left corner. Long per-run data sits behind shared
// pointers, so copying a piece into another pass only raises counts.

#include "zand-render/color.h"
#include "zand-render/shape.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace zand::platform {
class Rope;
}
namespace zand::render {
class Canvas;
struct Rect;
} // namespace zand::render

namespace zand::app {

using render::Color;

enum class PieceTag : uint32_t {
    Text = 0,       // a text run without a source offset
    SourceText = 1, // a text run mapped to source bytes
    Label = 2,      // text outside selection: list markers, math glyphs
    Rect = 3,
    Image = 4,
    Link = 5,
    TaskBox = 6,
    CodeBlock = 7,
    TableGrid = 8,
    Shapes = 9,
    Polygon = 10,
};

// (char index within the run, source offset minus the run's source start).
using OffsetBreaks = std::vector<std::pair<uint32_t, uint32_t>>;

// Tags 0, 1 and 2. A label has no advances, offset breaks or offsets.
struct TextRunPiece {
    uint32_t source_start = 0; // block-relative; meaningful for tag 1
    std::shared_ptr<const std::vector<float>> advances;
    uint64_t text_offset = 0; // chars into the plain text
    std::shared_ptr<const OffsetBreaks> offset_breaks; // null: none
    std::shared_ptr<const std::string> text;
    Color color;
    float x = 0;
    float baseline = 0;
    float size = 0;
    uint8_t weight = 0; // 0 regular, 1 bold
    uint8_t italic = 0;
    uint8_t family = 1; // font slot: 0 monospace, 1 text, 3 math
};

struct RectPiece {
    float x = 0, y = 0, width = 0, height = 0;
    Color color;
    float radius = 0;
};

struct ImagePiece {
    bool has_source = false;
    uint64_t text_offset = 0;
    uint32_t source_offset = 0;
    std::string path; // the key of the preview's image cache
    float x = 0, y = 0, width = 0, height = 0;
};

struct LinkPiece {
    std::shared_ptr<const std::string> target; // a link target or an internal action
    float x = 0, y = 0, width = 0, height = 0;
};

inline constexpr uint32_t NO_SOURCE_OFFSET = 0xFFFFFFFFu;

struct TaskBoxPiece {
    float x = 0, y = 0, width = 0, height = 0;
    uint32_t source_offset = NO_SOURCE_OFFSET; // the box's "["
    uint8_t checked = 0;
};

// The copy button's area: the whole code block and its text.
struct CodeBlockPiece {
    std::shared_ptr<const std::string> text;
    float x = 0, y = 0, width = 0, height = 0;
};

inline constexpr uint8_t NO_CARET_COLUMN = 255;

struct TableGridPiece {
    std::shared_ptr<const std::vector<float>> column_widths;
    std::shared_ptr<const std::vector<float>> row_heights;
    float x = 0, y = 0, width = 0, height = 0;
    uint8_t caret_alignment = NO_CARET_COLUMN;
};

struct ShapesPiece {
    std::shared_ptr<const std::vector<render::Shape>> shapes;
    float x = 0, y = 0, width = 0, height = 0; // grown by half the stroke
    Color color;
    float stroke_width = 1;
};

using PolygonPoints = std::vector<std::pair<float, float>>;

struct PolygonPiece {
    std::shared_ptr<const PolygonPoints> points;
    float x = 0, y = 0, width = 0, height = 0;
    Color color;
};

struct PreviewPiece {
    using Data = std::variant<TextRunPiece, RectPiece, ImagePiece, LinkPiece, TaskBoxPiece, CodeBlockPiece,
                              TableGridPiece, ShapesPiece, PolygonPiece>;
    PieceTag tag = PieceTag::Rect;
    Data data = RectPiece{};

    const TextRunPiece* run() const { return std::get_if<TextRunPiece>(&data); }
    TextRunPiece* run() { return std::get_if<TextRunPiece>(&data); }
    template <class T> const T* as() const { return std::get_if<T>(&data); }
    template <class T> T* as() { return std::get_if<T>(&data); }
};

// The result of laying out one block or sub-block.
struct BlockMetrics {
    uint32_t has_baseline = 0;
    float baseline = 0; // the first baseline's y, with has_baseline only
    float height = 0;
};

// Headings give their slug, footnote definitions "fn-" and their label.
struct PreviewAnchor {
    std::string name;
    float y = 0;
};

// What a block layout appends to while it runs.
struct LayoutOutput {
    std::vector<PreviewPiece> pieces;
    std::vector<PreviewAnchor> anchors;
};

// A copy of `piece` moved by (dx, dy), its plain-text offset (text runs and
// images) raised by `text_offset_base`. Shapes and polygons get moved
// copies of their points; everything else stays shared.
PreviewPiece translate_piece(const PreviewPiece& piece, uint64_t text_offset_base, float dx, float dy);

struct MarkdownLayoutContext;
struct CachedInlineLayout;

// Appends a cached paragraph or code line to `output`, moved by (dx, dy),
// its plain-text offsets continuing the context's text. When the block's
// source starts `source_offset` instead of where the cache entry was laid
// out, mapped source offsets follow the difference (one that would leave
// 32 bits becomes 0). The cached plain text is appended to the context.
void append_cached_pieces(MarkdownLayoutContext& context, const CachedInlineLayout& cached, uint64_t source_offset,
                          LayoutOutput& output, float dx, float dy);

// Moves the pieces of `child` into `box` at (dx, dy) from the box's origin
// and grows the box to hold it. Both are boxes of math layout: pieces,
// width, height above the baseline, depth below it.
template <class Box, class Child> void append_box_pieces(Box& box, const Child& child, float dx, float dy) {
    box.pieces.reserve(box.pieces.size() + child.pieces.size());
    for (const PreviewPiece& piece : child.pieces) box.pieces.push_back(translate_piece(piece, 0, dx, dy));
    box.width = std::max(box.width, child.width + dx);
    box.height = std::max(box.height, child.height - dy);
    box.depth = std::max(box.depth, child.depth + dy);
}

// A stroked-shapes piece whose box is the shapes' extent (segments by their
// end points, circles and arcs by centre and radius) grown by half the
// stroke on every side.
PreviewPiece stroke_shapes_piece(std::vector<render::Shape> shapes, Color color, float stroke_width);
// A filled polygon whose box is the points' bounds.
PreviewPiece filled_polygon_piece(PolygonPoints points, Color color);
// The segments of a closed polygon's outline, the last point joined to the
// first. Fewer than two points give no segments.
std::vector<render::Shape> polygon_outline_shapes(const PolygonPoints& points);
// Appends a filled polygon and its outline, the fill drawn first.
void push_outlined_shape(const PolygonPoints& points, float stroke_width, Color stroke, Color fill,
                         LayoutOutput& output);

// The char of a source-mapped run (tag 1) that a block-relative source
// byte offset falls in: the number of the run's chars whose source starts
// are at most the offset, minus one (at least 0), or the run's char count
// when the offset is at or past the end of the last char. None for other
// pieces and for offsets before the run.
std::optional<uint64_t> piece_char_at_source_offset(const PreviewPiece& piece, uint64_t source_offset);
// The block-relative source offset of char `index` of a source-mapped run;
// the run's char count gives the end of its last char. None for other
// pieces, for indices past the end, and for offsets beyond 32 bits.
std::optional<uint32_t> piece_source_offset_of_char(const PreviewPiece& piece, uint64_t index);

// A source-mapped run found for a source offset, with the block it is in.
struct PieceAtOffset {
    const PreviewPiece* piece = nullptr; // tag 1
    uint64_t block = 0;
    float block_top = 0;
    uint64_t block_text_start = 0;
};
// Among the source-mapped runs of `pieces` whose source start is at most
// `source_offset` (block-relative), the one with the greatest start, a
// later run winning ties; it replaces `best` unless `best` starts later.
std::optional<PieceAtOffset> preview_piece_at_offset(std::span<const PreviewPiece> pieces, uint64_t source_offset,
                                                     uint64_t block, float block_top, uint64_t block_text_start,
                                                     std::optional<PieceAtOffset> best = std::nullopt);

// Fills the selected part of a run: the chars of [selection_start,
// selection_end) (plain-text offsets) that fall in [run_start, run_end),
// the run's own chars. The rectangle spans their advances from baseline −
// 1.05 × size, 1.4 × size high, corners of radius 2, inside `clip` and the
// canvas clip; (origin_x, origin_y) is the block's top-left on the canvas.
void paint_run_selection(render::Canvas& canvas, const TextRunPiece& run, uint64_t run_start, uint64_t run_end,
                         uint64_t selection_start, uint64_t selection_end, float origin_x, float origin_y,
                         const render::Rect& clip, const Color& color);

// The two segments p0 to p1 and p1 to p2.
std::vector<render::Shape> two_segment_path(std::pair<float, float> p0, std::pair<float, float> p1,
                                            std::pair<float, float> p2);

// The starts of the blank lines that follow the content of the block
// source[start, end), up to `limit`: the byte after the first line feed of
// the block's trailing white space, then the byte after each further line
// feed before min(end, limit). Empty when the range is not text of the
// source or has no line feed after its content.
std::vector<uint64_t> blank_line_starts_after_block(std::string_view source, uint64_t start, uint64_t end,
                                                    uint64_t limit);

// Source lines, for edits made from the preview. A line past the end is
// empty.
std::string source_line_text(const platform::Rope& text, uint64_t line);
// True when the line holds only white space (Unicode), or nothing.
bool source_line_is_blank(const platform::Rope& text, uint64_t line);
// The char index of byte base + offset, clamped to the text's end.
uint64_t byte_to_char_in_text(const platform::Rope& text, uint64_t base, uint64_t offset);

} // namespace zand::app
