/*
 * Moves a text run and a group of shapes with translate_piece, and checks which data the moved
 * piece shares with its source and which is rebuilt.
 */
#include "zand-app/preview/layout/preview_piece.h"
#include "zand-app/preview/layout/block_layout.h"
#include "zand-app/preview/layout/inline_layout.h"
#include "zand-app/preview/layout/math_layout.h"
#include "zand-app/preview/layout/preview_layout.h"

#include <gtest/gtest.h>

namespace zand::app {
namespace {

TEST(PreviewPiece, TranslateMovesPositionsAndSharesRunData) {
    TextRunPiece run;
    run.text = std::make_shared<const std::string>("ab");
    run.advances = std::make_shared<const std::vector<float>>(std::vector<float>{5, 5});
    run.x = 1;
    run.baseline = 2;
    run.text_offset = 3;
    PreviewPiece piece{PieceTag::SourceText, run};
    // The first number shifts the text offset, the other two the position: offset 3 + 10 = 13, x 1
    // + 4 = 5, baseline 2 + 5 = 7.
    PreviewPiece moved = translate_piece(piece, 10, 4, 5);
    EXPECT_EQ(moved.run()->x, 5);
    EXPECT_EQ(moved.run()->baseline, 7);
    EXPECT_EQ(moved.run()->text_offset, 13u);
    EXPECT_EQ(moved.run()->text.get(), run.text.get());

    ShapesPiece shapes;
    shapes.shapes = std::make_shared<const std::vector<render::Shape>>(
        std::vector<render::Shape>{render::line_shape(0, 0, 1, 1), render::circle_shape(2, 2, 1)});
    shapes.x = 0;
    PreviewPiece moved_shapes = translate_piece(PreviewPiece{PieceTag::Shapes, shapes}, 10, 1, 2);
    // Shapes carry their own coordinates behind a const pointer, so a move needs a new vector
    // besides the piece's new y: the line's end (1, 1) lands on (2, 3).
    const auto& s = *moved_shapes.as<ShapesPiece>()->shapes;
    EXPECT_EQ(s[0].line.x1, 2);
    EXPECT_EQ(s[0].line.y1, 3);
    EXPECT_EQ(s[1].circle.cx, 3);
    EXPECT_EQ(moved_shapes.as<ShapesPiece>()->y, 2);
}

} // namespace
} // namespace zand::app
