/*
 * Checks the helpers that move, measure and build preview pieces: replaying a cached inline layout
 * at a new place, adding a child to a math box, and turning shapes or points into stroked and
 * filled pieces. The inputs are small pieces made by hand, so each expected offset or edge can be
 * worked out on paper. Vertical positions grow downwards, so a negative shift raises a piece.
 */
#include "zand-app/preview/layout/layout_context.h"
#include "zand-app/preview/layout/math_layout.h"
#include "zand-app/preview/layout/preview_piece.h"

#include <gtest/gtest.h>

namespace zand::app {
namespace {

PreviewPiece source_run(uint32_t source_start, uint64_t text_offset, PieceTag tag = PieceTag::SourceText) {
    TextRunPiece run;
    run.source_start = source_start;
    run.text_offset = text_offset;
    run.text = std::make_shared<const std::string>("ab");
    run.advances = std::make_shared<const std::vector<float>>(std::vector<float>{5, 5});
    return PreviewPiece{tag, run};
}

// Without has_source the source_offset is a mere number that a move must leave alone.
PreviewPiece image(bool has_source, uint32_t source_offset, uint64_t text_offset) {
    ImagePiece piece;
    piece.has_source = has_source;
    piece.source_offset = source_offset;
    piece.text_offset = text_offset;
    piece.path = "/p.png";
    return PreviewPiece{PieceTag::Image, piece};
}

TEST(AppendCachedPieces, MovesMappedOffsetsByTheSourceDifference) {
    CachedInlineLayout cached;
    cached.source_offset = 100;
    // The text offsets 0 to 4 differ so that each piece's shift shows on its own; the last run
    // starts 16 below 2^32 to provoke an overflow.
    cached.pieces = {source_run(100, 0), source_run(7, 1, PieceTag::Text), source_run(0, 0, PieceTag::Label),
                     image(true, 104, 2), image(false, 9, 3), source_run(0xFFFFFFF0u, 4)};
    cached.text = "abcde";
    cached.chars = 5;

    struct Case {
        uint64_t source_offset;
        uint32_t run, image, high_run;
    };
    // Unmapped pieces (plain text, labels, images without a source) keep
    // their values whatever the move; an offset leaving 32 bits becomes 0.
    for (Case c : {Case{100, 100, 104, 0xFFFFFFF0u}, Case{130, 130, 134, 0}, Case{40, 40, 44, 0xFFFFFFB4u},
                   Case{0, 0, 4, 0xFFFFFF8Cu}}) {
        SCOPED_TRACE(c.source_offset);
        MarkdownLayoutContext context;
        context.text = "xy";
        context.text_chars = 2;
        LayoutOutput output;
        // The context already holds 2 chars, so text offsets grow by 2, except the label's, which
        // stays 0. Source offsets move by the new offset minus 100: for 40 that is -60, taking the
        // image from 104 to 44. The same cache serves every case, so the call must not alter it.
        append_cached_pieces(context, cached, c.source_offset, output, 3, 4);
        ASSERT_EQ(output.pieces.size(), 6u);
        EXPECT_EQ(output.pieces[0].run()->source_start, c.run);
        EXPECT_EQ(output.pieces[0].run()->text_offset, 2u);
        EXPECT_EQ(output.pieces[0].run()->x, 3);
        EXPECT_EQ(output.pieces[0].run()->baseline, 4);
        // The same pointer, not just equal text: replaying a cached run shares its string.
        EXPECT_EQ(output.pieces[0].run()->text.get(), cached.pieces[0].run()->text.get());
        EXPECT_EQ(output.pieces[1].run()->source_start, 7u);
        EXPECT_EQ(output.pieces[1].run()->text_offset, 3u);
        EXPECT_EQ(output.pieces[2].run()->text_offset, 0u);
        EXPECT_EQ(output.pieces[3].as<ImagePiece>()->source_offset, c.image);
        EXPECT_EQ(output.pieces[3].as<ImagePiece>()->text_offset, 4u);
        EXPECT_EQ(output.pieces[4].as<ImagePiece>()->source_offset, 9u);
        EXPECT_EQ(output.pieces[5].run()->source_start, c.high_run);
        EXPECT_EQ(context.text, "xyabcde");
        EXPECT_EQ(context.text_chars, 7u);
    }
    // Below zero.
    cached.source_offset = 200;
    MarkdownLayoutContext context;
    LayoutOutput output;
    // The move is 50 - 200 = -150, which would take 100 to -50 and 104 to -46; both become 0
    // instead of wrapping round.
    append_cached_pieces(context, cached, 50, output, 0, 0);
    EXPECT_EQ(output.pieces[0].run()->source_start, 0u);
    EXPECT_EQ(output.pieces[3].as<ImagePiece>()->source_offset, 0u);
}

TEST(AppendBoxPieces, GrowsTheBoxAroundTheMovedChild) {
    // Each extent is the larger of the box's own and the shifted child's: width from dx + child
    // width, height from child height - dy, depth from child depth + dy.
    MathBox box;
    box.width = 10, box.height = 5, box.depth = 1;
    MathBox child;
    child.pieces = {source_run(0, 0, PieceTag::Label)};
    child.width = 4, child.height = 3, child.depth = 2;
    // Raised by 4: ascent 7 wins, depth stays; moved right by 8: width 12.
    append_box_pieces(box, child, 8, -4);
    EXPECT_EQ(box.width, 12);
    EXPECT_EQ(box.height, 7);
    EXPECT_EQ(box.depth, 1);
    ASSERT_EQ(box.pieces.size(), 1u);
    EXPECT_EQ(box.pieces[0].run()->x, 8);
    EXPECT_EQ(box.pieces[0].run()->baseline, -4);
    // Lowered by 3: depth 5, ascent unchanged.
    append_box_pieces(box, child, 0, 3);
    EXPECT_EQ(box.height, 7);
    EXPECT_EQ(box.depth, 5);
    EXPECT_EQ(box.pieces.size(), 2u);
}

TEST(StrokeShapesPiece, BoxCoversEndPointsAndRadiiGrownByHalfTheStroke) {
    Color red{1, 0, 0, 1};
    // The line runs from right to left, so its smaller x is at its second end. The arc counts as a
    // whole circle, whatever part of it is drawn.
    PreviewPiece piece = stroke_shapes_piece(
        {render::line_shape(10, 20, 4, 30), render::circle_shape(20, 25, 5), render::arc_shape(0, 40, 2, 0, 1)}, red,
        2);
    ASSERT_EQ(piece.tag, PieceTag::Shapes);
    const ShapesPiece& s = *piece.as<ShapesPiece>();
    EXPECT_EQ(s.x, -3);      // arc centre 0 − radius 2 − 1
    EXPECT_EQ(s.y, 19);      // line end 20 − 1
    EXPECT_EQ(s.width, 29);  // −3 … circle 25 + 1
    EXPECT_EQ(s.height, 24); // 19 … arc 42 + 1
    EXPECT_EQ(s.shapes->size(), 3u);
    EXPECT_EQ(s.stroke_width, 2);

    // With no shapes the box stays 0 wide, without the half stroke on each side, and the list is
    // empty rather than null.
    PreviewPiece empty = stroke_shapes_piece({}, red, 2);
    EXPECT_EQ(empty.as<ShapesPiece>()->width, 0);
    EXPECT_TRUE(empty.as<ShapesPiece>()->shapes->empty());
}

TEST(PushOutlinedShape, FillComesFirstAndTheOutlineCloses) {
    Color stroke{0, 0, 1, 1};
    Color fill{0, 1, 0, 1};
    LayoutOutput output;
    output.pieces.push_back(source_run(0, 0));
    push_outlined_shape({{0, 0}, {10, 0}, {5, 8}}, 1, stroke, fill, output);
    ASSERT_EQ(output.pieces.size(), 3u);
    ASSERT_EQ(output.pieces[1].tag, PieceTag::Polygon);
    const PolygonPiece& polygon = *output.pieces[1].as<PolygonPiece>();
    // The fill's box spans the bare points, 0 to 10 and 0 to 8, with no allowance for the stroke.
    EXPECT_EQ(polygon.x, 0);
    EXPECT_EQ(polygon.width, 10);
    EXPECT_EQ(polygon.height, 8);
    EXPECT_EQ(polygon.color.g, 1);
    ASSERT_EQ(output.pieces[2].tag, PieceTag::Shapes);
    const auto& segments = *output.pieces[2].as<ShapesPiece>()->shapes;
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[2].line.x0, 5);
    EXPECT_EQ(segments[2].line.y0, 8);
    EXPECT_EQ(segments[2].line.x1, 0);
    EXPECT_EQ(segments[2].line.y1, 0);

    struct Case {
        PolygonPoints points;
        size_t segments;
    };
    // Two points give one segment, since closing the outline would only retrace it; from three
    // points on there are as many segments as points.
    for (const Case& c : {Case{{}, 0}, Case{{{1, 1}}, 0}, Case{{{0, 0}, {3, 4}}, 1}, Case{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 4}})
        EXPECT_EQ(polygon_outline_shapes(c.points).size(), c.segments) << c.points.size();
}

} // namespace
} // namespace zand::app
