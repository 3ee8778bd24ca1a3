/*
 * Paints the selection behind one text run for several character ranges and checks the single
 * rectangle that results, or that nothing is drawn. The canvas logs its operations into a vector,
 * so the test reads exact geometry instead of pixels.
 */
#include "zand-app/preview/layout/preview_piece.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"
#include "zand-render/presenter.h"
#include "zand-render/window_renderer.h"

#include <gtest/gtest.h>

namespace zand::app {
namespace {

TEST(PaintRunSelection, FillsTheSelectedCharsOfTheRun) {
    auto renderer = render::WindowRenderer::create(std::make_shared<render::MemoryWindow>(100, 60, 1.0),
                                                   render::Color{}, render::FontSet::create());
    // Must stop the test on failure, as the canvas below dereferences the renderer.
    ASSERT_TRUE(renderer.has_value());
    std::vector<uint32_t> pixels(100 * 60, render::PIXEL_OPAQUE);
    render::Canvas canvas(pixels, 100, 60, 100, *renderer);
    std::vector<render::CanvasOp> ops;
    canvas.op_log = &ops;

    TextRunPiece run;
    run.x = 10;
    run.baseline = 20;
    run.size = 10;
    run.advances = std::make_shared<const std::vector<float>>(std::vector<float>{5, 6, 7, 8});
    Color blue{0, 0, 1, 0.5f};
    render::Rect clip{0, 0, 80, 50};
    struct Case {
        uint64_t start, end;
        float x, width; // 0 width: nothing drawn
    };
    // The run's chars are 100 to 104 of the preview's text.
    for (Case c : {Case{101, 103, 18, 13}, Case{0, 1000, 13, 26}, Case{103, 104, 31, 8}, Case{104, 110, 0, 0},
                   Case{90, 100, 0, 0}, Case{102, 102, 0, 0}}) {
        // Drops the previous case's operations, so the count below is for this call alone.
        ops.clear();
        paint_run_selection(canvas, run, 100, 104, c.start, c.end, 3, 4, clip, blue);
        if (c.width == 0) {
            EXPECT_TRUE(ops.empty()) << c.start;
            continue;
        }
        ASSERT_EQ(ops.size(), 1u) << c.start;
        EXPECT_FLOAT_EQ(ops[0].rect.x, c.x);
        EXPECT_FLOAT_EQ(ops[0].rect.width, c.width);
        // The baseline moves to 20 + 4 = 24, and the rectangle runs from 10.5 above it to 3.5
        // below.
        EXPECT_FLOAT_EQ(ops[0].rect.y, 13.5f);
        EXPECT_FLOAT_EQ(ops[0].rect.height, 14);
        EXPECT_EQ(ops[0].radius, 2);
        EXPECT_EQ(ops[0].clip, clip);
        EXPECT_EQ(ops[0].color, blue);
    }
}

} // namespace
} // namespace zand::app
