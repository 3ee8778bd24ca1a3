#include "preview_paint_fixture.h"
#include "preview_window_fixture.h"

#include "zand-app/kit/theme_slot.h"
#include "zand-app/preview/paint/blocks.h"
#include "zand-app/kit/themes.h"
#include "zand-platform/rope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace zand::app {
namespace {

using render::CanvasOp;
using render::Color;
using render::Rect;
using test::PaintCanvas;

PreviewPiece rect_piece(float y, float height, Color color = {1, 0, 0, 1}) {
    return PreviewPiece{PieceTag::Rect, RectPiece{0, y, 50, height, color, 0}};
}

PreviewPiece run_piece(PieceTag tag, std::string text, uint64_t text_offset, float x, float baseline,
                       uint32_t source_start = 0) {
    TextRunPiece run;
    run.source_start = source_start;
    run.text_offset = text_offset;
    run.x = x;
    run.baseline = baseline;
    run.size = 10;
    run.color = {0, 0, 0, 1};
    run.advances = std::make_shared<const std::vector<float>>(std::vector<float>(text.size(), 5));
    run.text = std::make_shared<const std::string>(std::move(text));
    return PreviewPiece{tag, run};
}

SharedBlockLayout block_of(std::vector<PreviewPiece> pieces, float height) {
    LayoutOutput output;
    output.pieces = std::move(pieces);
    return make_block_layout(std::move(output), "", 0, height, 0, {});
}

// Blocks one under the other at the given tops, each its pieces.
PreviewLayout layout_of(std::vector<std::pair<float, SharedBlockLayout>> blocks) {
    PreviewLayout layout;
    uint64_t key = 1;
    for (auto& [top, block] : blocks) {
        layout.block_tops.push_back(top);
        layout.block_text_starts.push_back(0);
        layout.blocks.emplace_back(key++, std::move(block));
    }
    return layout;
}

// The pane is (0, 0, 200, 100), the column at x 10, margin 0.
struct BlockPaint : ::testing::Test {
    PaintCanvas paint;
    PreviewLayout layout;
    std::vector<PreviewRegion> regions;
    std::vector<Rect> code_blocks;
    std::shared_ptr<const std::string> copy_text;
    BlockPaintFrame frame;
    PreviewImageMap images;

    BlockPaintFrame& reset_frame() {
        frame = BlockPaintFrame{};
        frame.layout = &layout;
        frame.column_left = 10;
        frame.pane = {0, 0, 200, 100};
        frame.theme = &paint.theme;
        frame.images = &images;
        return frame;
    }
    void SetUp() override { reset_frame(); }
    BlockPaintOutcome run() {
        regions.clear();
        code_blocks.clear();
        copy_text.reset();
        render::Canvas canvas = paint.canvas();
        return paint_preview_blocks(canvas, frame, {&regions, &code_blocks, &copy_text});
    }
    std::vector<CanvasOp> fills() const {
        std::vector<CanvasOp> out;
        for (const CanvasOp& op : paint.ops)
            if (op.kind == CanvasOp::Kind::Fill) out.push_back(op);
        return out;
    }
    const Color& slot(ThemeSlot i) const { return paint.theme.color(i); }
};

TEST_F(BlockPaint, FindsBlocksByTopAndStopsBelowThePane) {
    const Color red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1}, grey{0.5f, 0.5f, 0.5f, 1};
    // A block 500 high starting 200 above the pane; one starting below it.
    layout = layout_of({{0, block_of({rect_piece(0, 10, grey)}, 10)},
                        {100, block_of({rect_piece(0, 500, red), rect_piece(240, 10, green)}, 500)},
                        {600, block_of({rect_piece(0, 10, blue)}, 10)}});
    frame.scroll = 300;
    run();
    std::vector<CanvasOp> painted = fills();
    // The tall piece and the one of its pieces inside the pane; nothing of
    // the block above or below.
    ASSERT_EQ(painted.size(), 2u);
    EXPECT_EQ(painted[0].color, red);
    EXPECT_EQ(painted[0].rect.y, -200);
    EXPECT_EQ(painted[1].color, green);
    EXPECT_EQ(painted[1].rect.y, 40);
    EXPECT_EQ(painted[1].rect.x, 10);
}

TEST_F(BlockPaint, PiecesFromTheSortedListReachOnly120Up) {
    // A layout that broke the promise that sorted pieces are at most 120
    // high: the search still looks only 120 above the band.
    for (auto [top, considered] : {std::pair{-120.0f, true}, std::pair{-121.0f, false}}) {
        BlockLayout block;
        block.pieces = {rect_piece(top, 300)};
        block.pieces_by_top = {{top, 0}};
        std::vector<uint32_t> out;
        visible_piece_indices(block, 0, 50, out);
        EXPECT_EQ(out.size(), considered ? 1u : 0u) << top;
    }
    // Tall pieces are tested on their own whatever their top; pieces ending
    // above or starting below the band are left out.
    SharedBlockLayout block = block_of({rect_piece(-1000, 1200), rect_piece(-60, 59), rect_piece(-60, 60),
                                        rect_piece(50, 10), rect_piece(51, 10)},
                                       100);
    std::vector<uint32_t> out;
    visible_piece_indices(*block, 0, 50, out);
    EXPECT_EQ(out, (std::vector<uint32_t>{0, 2, 3}));
}

TEST_F(BlockPaint, OverlappingPiecesPaintInLayoutOrder) {
    const Color first{1, 0, 0, 1}, second{0, 1, 0, 1}, third{0, 0, 1, 1};
    // The later pieces start higher up; one is tall, so it comes from the
    // other list.
    layout = layout_of(
        {{0, block_of({rect_piece(40, 20, first), rect_piece(10, 200, second), rect_piece(5, 50, third)},
                      300)}});
    run();
    std::vector<CanvasOp> painted = fills();
    ASSERT_EQ(painted.size(), 3u);
    EXPECT_EQ(painted[0].color, first);
    EXPECT_EQ(painted[1].color, second);
    EXPECT_EQ(painted[2].color, third);
}

PreviewPiece link_piece(float y, float height, std::string target) {
    return PreviewPiece{PieceTag::Link,
                        LinkPiece{std::make_shared<const std::string>(std::move(target)), 0, y, 40, height}};
}

TEST_F(BlockPaint, LinkRegionsAreClippedToThePane) {
    // The block starts 20 above the pane: its first link is half outside,
    // its second wholly above it, its last right of it.
    PreviewPiece beside = link_piece(50, 10, "beside");
    beside.as<LinkPiece>()->x = 190;
    layout = layout_of({{0, block_of({link_piece(10, 20, "half"), link_piece(0, 15, "gone"),
                                      link_piece(50, 10, "#whole"), beside},
                                     100)}});
    frame.scroll = 20;
    run();
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_EQ(regions[0].action, "half");
    EXPECT_EQ((Rect{regions[0].x, regions[0].y, regions[0].width, regions[0].height}), (Rect{10, 0, 40, 10}));
    EXPECT_EQ(regions[1].action, "#whole");
    EXPECT_EQ(regions[1].y, 30);
}

PreviewPiece code_piece(float y, std::string text) {
    return PreviewPiece{PieceTag::CodeBlock,
                        CodeBlockPiece{std::make_shared<const std::string>(std::move(text)), 0, y, 150, 40}};
}

TEST_F(BlockPaint, CopyButtonOnlyUnderThePointer) {
    // Two code blocks, the first starting 10 above the pane.
    layout = layout_of(
        {{0, block_of({code_piece(0, "first")}, 40)}, {50, block_of({code_piece(0, "second")}, 40)}});
    frame.scroll = 10;
    struct Case {
        const char* name;
        std::optional<std::pair<float, float>> pointer;
        std::optional<std::string> copied;
    };
    for (const Case& c : {Case{"no pointer", std::nullopt, std::nullopt},
                          Case{"over the second", std::pair{100.0f, 60.0f}, "second"},
                          Case{"over the first, in the pane", std::pair{20.0f, 5.0f}, "first"},
                          Case{"right edge is outside", std::pair{160.0f, 60.0f}, std::nullopt},
                          Case{"between the blocks", std::pair{100.0f, 35.0f}, std::nullopt}}) {
        frame.pointer = c.pointer;
        run();
        ASSERT_EQ(code_blocks.size(), 2u) << c.name;
        EXPECT_EQ(code_blocks[0], (Rect{10, -10, 150, 40})) << c.name;
        EXPECT_EQ(code_blocks[1], (Rect{10, 40, 150, 40})) << c.name;
        if (!c.copied) {
            EXPECT_TRUE(regions.empty()) << c.name;
            EXPECT_FALSE(copy_text) << c.name;
            continue;
        }
        ASSERT_EQ(regions.size(), 1u) << c.name;
        ASSERT_TRUE(copy_text) << c.name;
        EXPECT_EQ(*copy_text, *c.copied) << c.name;
        EXPECT_EQ(regions[0].action, copy_action());
        const Rect& block = c.copied == "first" ? code_blocks[0] : code_blocks[1];
        // 28 square, 6 in from the block's top-right corner, not clipped:
        // the first block's button starts above the pane.
        EXPECT_EQ((Rect{regions[0].x, regions[0].y, regions[0].width, regions[0].height}),
                  (Rect{block.x + 150 - 34, block.y + 6, 28, 28}))
            << c.name;
    }
}

TEST_F(BlockPaint, CopyButtonNeedsThePointerInsideTheBlocksBand) {
    // While blocks slide, the first block's band ends at the second's top:
    // a pointer over the first's code below that band shows no button.
    layout =
        layout_of({{0, block_of({code_piece(0, "first")}, 40)}, {20, block_of({rect_piece(0, 10)}, 10)}});
    frame.motion.band_clip = true;
    frame.pointer = std::pair{50.0f, 30.0f};
    run();
    EXPECT_EQ(code_blocks.size(), 1u);
    EXPECT_TRUE(regions.empty());
    frame.pointer = std::pair{50.0f, 10.0f};
    run();
    EXPECT_EQ(regions.size(), 1u);
}

TEST_F(BlockPaint, TaskBoxesRecordTheirSourceOffset) {
    auto task = [](uint32_t offset, uint8_t checked) {
        return PreviewPiece{PieceTag::TaskBox, TaskBoxPiece{5, 5, 10, 10, offset, checked}};
    };
    layout = layout_of({{0, block_of({task(2, 0)}, 20)}, {30, block_of({task(4, 1)}, 20)}});
    // Only the first block has a source range.
    layout.block_ranges = {{100, 120}};
    run();
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_EQ(regions[0].action, task_action(102));
    EXPECT_EQ(regions[1].action, task_action(4));
    EXPECT_EQ((Rect{regions[0].x, regions[0].y, regions[0].width, regions[0].height}), (Rect{12, 2, 16, 16}));
    // The checked box is filled with the accent and ticked; the open one is
    // an outline around the pane colour.
    EXPECT_EQ(paint.fills_of(slot(ThemeSlot::Accent)).size(), 1u);
    EXPECT_EQ(paint.fills_of(slot(ThemeSlot::EditorBackground)).size(), 1u);
    size_t ticks = 0;
    for (const CanvasOp& op : paint.ops)
        if (op.kind == CanvasOp::Kind::Stroke && op.color == slot(ThemeSlot::TextOnAccent))
            ticks += op.shapes.size();
    EXPECT_EQ(ticks, 2u);
}

TEST_F(BlockPaint, FindMatchAcrossTwoRunsHighlightsBoth) {
    // Runs "hello" (chars 10 to 15) and "world" (15 to 20) of the preview's
    // text; the match 13..17 and a current one 19..20.
    layout = layout_of({{0, block_of({run_piece(PieceTag::Text, "hello", 0, 0, 20),
                                      run_piece(PieceTag::Text, "world", 5, 25, 20)},
                                     30)}});
    layout.block_text_starts = {10};
    const std::vector<editor::FindMatch> matches = {{13, 17}, {19, 20}};
    frame.highlights.matches = matches;
    frame.highlights.current = editor::FindMatch{19, 20};
    run();
    std::vector<CanvasOp> other = paint.fills_of(slot(ThemeSlot::MatchHighlight));
    std::vector<CanvasOp> current = paint.fills_of(slot(ThemeSlot::MatchCurrent));
    ASSERT_EQ(other.size(), 2u);
    EXPECT_EQ(other[0].rect.x, 10 + 15); // chars 3 and 4 of the first run
    EXPECT_EQ(other[0].rect.width, 10);
    EXPECT_EQ(other[1].rect.x, 10 + 25); // chars 0 and 1 of the second
    EXPECT_EQ(other[1].rect.width, 10);
    ASSERT_EQ(current.size(), 1u);
    EXPECT_EQ(current[0].rect.x, 10 + 25 + 20);
    // Highlights go under the text.
    ASSERT_FALSE(paint.ops.empty());
    EXPECT_EQ(paint.ops.back().kind, CanvasOp::Kind::Text);
}

TEST_F(BlockPaint, SelectionsOfThePreviewAndTheSource) {
    // A source-mapped run "abcdef" for source bytes 4..10 of its block,
    // which starts at byte 20 of "....................xxxxabcdef".
    const platform::Rope source(std::string(24, 'x') + "abcdef");
    layout = layout_of({{0, block_of({run_piece(PieceTag::SourceText, "abcdef", 0, 0, 20, 4),
                                      run_piece(PieceTag::Label, "1.", 0, 40, 20)},
                                     30)}});
    layout.block_ranges = {{20, 30}};
    frame.highlights.selection = std::pair<uint64_t, uint64_t>{1, 3};
    SourceHighlights& lights = frame.highlights.source.emplace();
    lights.text = &source;
    const std::vector<editor::FindMatch> matches = {{25, 27}};
    lights.matches = matches;
    lights.selection = std::pair<uint64_t, uint64_t>{28, 100};
    run();
    std::vector<CanvasOp> selected = paint.fills_of(slot(ThemeSlot::TextSelection));
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_EQ(selected[0].rect.x, 10 + 5); // the preview's chars 1 and 2
    EXPECT_EQ(selected[0].rect.width, 10);
    EXPECT_EQ(selected[1].rect.x, 10 + 20); // source bytes 28.. are chars 4..
    EXPECT_EQ(selected[1].rect.width, 10);
    std::vector<CanvasOp> found = paint.fills_of(slot(ThemeSlot::MatchHighlight));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].rect.x, 10 + 5); // source chars 25, 26: run chars 1, 2
    EXPECT_EQ(found[0].rect.width, 10);
}

TEST_F(BlockPaint, TheLastTableAsksForTheToolbar) {
    auto table = [](float y, uint8_t alignment) {
        return PreviewPiece{PieceTag::TableGrid, TableGridPiece{nullptr, nullptr, 4, y, 100, 20, alignment}};
    };
    layout = layout_of({{0, block_of({table(0, 1), table(30, 3), table(60, NO_CARET_COLUMN)}, 90)}});
    BlockPaintOutcome out = run();
    ASSERT_TRUE(out.table_menu);
    EXPECT_EQ(out.table_menu->alignment, 3);
    EXPECT_EQ(out.table_menu->x, 14);
    EXPECT_EQ(out.table_menu->y, 30);
    layout = layout_of({{0, block_of({table(0, NO_CARET_COLUMN)}, 20)}});
    EXPECT_FALSE(run().table_menu);
}

TEST(BlockPaintImages, DrawnAtDeviceSizeOrRequested) {
    PaintCanvas paint(200, 200, 2.0);
    PreviewLayout layout = layout_of(
        {{0, block_of({PreviewPiece{PieceTag::Image, ImagePiece{false, 0, 0, "a.png", 0, 0, 5, 5}},
                       PreviewPiece{PieceTag::Image, ImagePiece{false, 0, 0, "b.png", 0, 10, 2.25f, 3}}},
                      20)}});
    PreviewImageMap images;
    auto red = std::make_shared<preview::RgbaImage>();
    red->width = red->height = 10;
    for (int i = 0; i < 100; ++i)
        red->pixels.insert(red->pixels.end(), {255, 0, 0, 255});
    PreviewImageEntry::Loaded loaded;
    loaded.rendered = {{red, 10, 10}};
    images["a.png"].state = loaded;
    images["b.png"].state = PreviewImageEntry::Loading{};
    BlockPaintFrame frame;
    frame.layout = &layout;
    frame.column_left = 10;
    frame.pane = {0, 0, 100, 100};
    frame.theme = &paint.theme;
    frame.images = &images;
    render::Canvas canvas = paint.canvas();
    BlockPaintOutcome out = paint_preview_blocks(canvas, frame, {});
    // a.png's 10 × 10 pixels at (20, 0) in device pixels; b.png waits for
    // 5 × 6 (4.5 rounds away from zero).
    EXPECT_EQ(paint.pixel(20, 0), 0xFFFF0000u);
    EXPECT_EQ(paint.pixel(29, 9), 0xFFFF0000u);
    EXPECT_EQ(paint.pixel(30, 9), render::PIXEL_OPAQUE);
    ASSERT_EQ(out.images.size(), 1u);
    EXPECT_EQ(out.images[0].path, "b.png");
    EXPECT_EQ(out.images[0].width, 5u);
    EXPECT_EQ(out.images[0].height, 6u);
}

TEST_F(BlockPaint, SlidingBlocksKeepToTheirBandsAndFade) {
    layout = layout_of({{0, block_of({rect_piece(0, 40), run_piece(PieceTag::Text, "new", 0, 0, 30)}, 40)},
                        {40, block_of({rect_piece(0, 40)}, 40)}});
    const std::vector<float> offsets = {0, -10};
    const std::vector<uint64_t> fading_pieces = {1};
    const std::vector<FadingRuns> fading = {{0, fading_pieces}};
    frame.motion = {offsets, true, 0.25f, fading};
    run();
    std::vector<CanvasOp> painted = fills();
    ASSERT_EQ(painted.size(), 2u);
    EXPECT_EQ(painted[0].clip, (Rect{0, 0, 200, 30}));
    EXPECT_EQ(painted[1].rect.y, 30);
    EXPECT_EQ(painted[1].clip, (Rect{0, 30, 200, 70}));
    for (const CanvasOp& op : paint.ops)
        if (op.kind == CanvasOp::Kind::Text) {
            EXPECT_FLOAT_EQ(op.color.a, 0.25f);
        }
}

TEST_F(BlockPaint, BrokenCoordinatesNeverAbort) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), huge = 1e30f;
    auto points = std::make_shared<const PolygonPoints>(PolygonPoints{{-huge, -huge}, {huge, 0}, {0, huge}});
    auto nan_points = std::make_shared<const PolygonPoints>(PolygonPoints{{nan, 0}, {10, 0}, {0, 10}});
    std::vector<PreviewPiece> pieces = {
        rect_piece(nan, 10),
        PreviewPiece{PieceTag::Polygon, PolygonPiece{points, -huge, -huge, 2 * huge, 2 * huge, {1, 0, 0, 1}}},
        PreviewPiece{PieceTag::Polygon, PolygonPiece{nan_points, 0, 0, 10, 10, {1, 0, 0, 1}}},
        PreviewPiece{PieceTag::Image, ImagePiece{false, 0, 0, "x.png", 0, 0, huge, nan}},
        link_piece(nan, huge, "x"),
        run_piece(PieceTag::Text, "t", 0, huge, nan),
    };
    layout = layout_of(
        {{nan, block_of(pieces, nan)}, {huge, block_of(pieces, huge)}, {-huge, block_of(pieces, 1)}});
    for (float scroll : {0.0f, nan, huge, -huge}) {
        frame.scroll = scroll;
        BlockPaintOutcome out = run();
        for (const ImageRenditionRequest& request : out.images)
            EXPECT_EQ(request.height, 0u);
    }
}

} // namespace
} // namespace zand::app

namespace zand::app {
namespace {

struct PolygonFill : ::testing::Test {
    test::PaintCanvas paint{40, 40};
    const render::Color red{1, 0, 0, 1};
    void fill(const PolygonPoints& points, render::Color color, float dx = 0, float dy = 0,
              render::Rect clip = {0, 0, 40, 40}) {
        render::Canvas canvas = paint.canvas();
        fill_convex_polygon(canvas, points, dx, dy, color, clip);
    }
    uint32_t red_of(uint32_t x, uint32_t y) const { return (paint.pixel(x, y) >> 16) & 0xFF; }
    bool untouched() const {
        return std::all_of(paint.pixels.begin(), paint.pixels.end(),
                           [](uint32_t p) { return p == render::PIXEL_OPAQUE; });
    }
};

TEST_F(PolygonFill, SquareOnWholePixelsIsExact) {
    // Points moved by (1, 1): the square covers pixels 2 to 5.
    fill({{1, 1}, {5, 1}, {5, 5}, {1, 5}}, red, 1, 1);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
            EXPECT_EQ(paint.pixel(x, y), inside ? 0xFFFF0000u : render::PIXEL_OPAQUE) << x << "," << y;
        }
}

TEST_F(PolygonFill, EdgeThroughAPixelsMiddleCoversHalf) {
    fill({{2, 2}, {5.5f, 2}, {5.5f, 6}, {2, 6}}, red);
    EXPECT_EQ(red_of(4, 3), 255u);
    EXPECT_NEAR(double(red_of(5, 3)), 128, 1);
    EXPECT_EQ(red_of(6, 3), 0u);
    // Half the colour's alpha halves what it adds.
    fill({{10, 2}, {14, 2}, {14, 6}, {10, 6}}, {1, 0, 0, 0.5f});
    EXPECT_NEAR(double(red_of(12, 3)), 128, 1);
}

TEST_F(PolygonFill, DegenerateInputDrawsNothing) {
    fill({{2, 2}, {10, 10}}, red);
    fill({{2, 2}, {10, 2}, {10, 10}}, {1, 0, 0, 0});
    fill({{2, 2}, {10, 2}, {10, 10}}, {1, 0, 0, std::numeric_limits<float>::quiet_NaN()});
    fill({{2, 2}, {std::numeric_limits<float>::infinity(), 2}, {10, 10}}, red);
    // Outside the clip.
    fill({{2, 2}, {10, 2}, {10, 10}}, red, 0, 0, {20, 20, 10, 10});
    EXPECT_TRUE(untouched());
}

TEST_F(PolygonFill, ConcavePolygonFillsBetweenItsOutermostCrossings) {
    // A notch from the bottom up to y 3: every row is filled across.
    fill({{0, 0}, {10, 0}, {10, 10}, {5, 3}, {0, 10}}, red);
    EXPECT_EQ(red_of(5, 8), 255u);
    EXPECT_EQ(red_of(1, 8), 255u);
    EXPECT_EQ(red_of(10, 8), 0u);
}

TEST_F(PolygonFill, StaysInsideTheClipAndTheCanvas) {
    const float huge = 1e30f;
    fill({{-huge, -huge}, {huge, -huge}, {huge, huge}, {-huge, huge}}, red, 0, 0, {10, 10, 5, 5});
    for (uint32_t y = 0; y < 40; ++y)
        for (uint32_t x = 0; x < 40; ++x) {
            const bool inside = x >= 10 && x < 15 && y >= 10 && y < 15;
            ASSERT_EQ(paint.pixel(x, y), inside ? 0xFFFF0000u : render::PIXEL_OPAQUE) << x << "," << y;
        }
}

TEST(PolygonFillScaled, PointsAreScaledToDevicePixels) {
    test::PaintCanvas paint(40, 40, 2.0);
    render::Canvas canvas = paint.canvas();
    fill_convex_polygon(canvas, PolygonPoints{{1, 1}, {3, 1}, {3, 3}, {1, 3}}, 1, 0, {0, 0, 1, 1},
                        {0, 0, 20, 20});
    EXPECT_EQ(paint.pixel(4, 2), 0xFF0000FFu);
    EXPECT_EQ(paint.pixel(7, 5), 0xFF0000FFu);
    EXPECT_EQ(paint.pixel(8, 5), render::PIXEL_OPAQUE);
    EXPECT_EQ(paint.pixel(3, 2), render::PIXEL_OPAQUE);
}

} // namespace
} // namespace zand::app

namespace zand::app {
namespace {

TEST(PreviewHighlightSources, FindOverThePreviewAndTheSourceSelection) {
    test::PreviewWindow w;
    editor::Document& doc = w.open("Some **bold** text, é bold\n", test::PreviewInput::Read);
    w.app.open_find_bar(false);
    w.app.set_find_query("bold");
    w.app.find_in_file_tab();
    w.md().selection = PreviewTextSelection{7, 2};

    PreviewHighlights lights = preview_highlights(w.app, false);
    ASSERT_EQ(lights.matches.size(), 2u);
    EXPECT_EQ(lights.current, lights.matches[0]);
    EXPECT_EQ(lights.selection, (std::pair<uint64_t, uint64_t>{2, 7}));
    EXPECT_FALSE(lights.source);

    // The source's selection in bytes (the "é" is two), smaller end first;
    // the find bar searches the preview, so the source has no matches.
    const editor::Selection selected{25, 20};
    doc.set_selections(std::span(&selected, 1), 0);
    lights = preview_highlights(w.app, true);
    ASSERT_TRUE(lights.source);
    EXPECT_EQ(lights.source->text, doc.text().rope());
    EXPECT_TRUE(lights.source->matches.empty());
    EXPECT_EQ(lights.source->selection, (std::pair<uint64_t, uint64_t>{20, 26}));

    // Without the find bar nothing is found anywhere.
    w.app.find_bar_visible = false;
    EXPECT_TRUE(preview_highlights(w.app, true).matches.empty());
}

} // namespace
} // namespace zand::app

namespace zand::app {
namespace {

// A fraction's bar is thinner than a pixel at text size. Painted at scale 1
// and 2 and at every eighth of a pixel of the block's position, it fills a
// device row across the fraction.
TEST(PreviewMathPaint, AFractionBarFillsAPixelRowAtEveryScaleAndOffset) {
    test::PreviewWindow w;
    w.open("$$\\frac{a+b}{c+d}$$\n", test::PreviewInput::Read);
    const PreviewLayout& layout = *w.md().layout;
    ASSERT_FALSE(layout.blocks.empty());
    std::optional<RectPiece> bar;
    for (const PreviewPiece& piece : layout.blocks[0].second->pieces)
        if (const RectPiece* rect = piece.as<RectPiece>()) bar = *rect;
    ASSERT_TRUE(bar);
    EXPECT_LT(bar->height, 1.0f) << "the case this holds is a hairline";
    constexpr uint32_t WHITE = 0xFFFFFFFFu;
    for (const double scale : {1.0, 2.0})
        for (int eighth = 0; eighth < 8; ++eighth) {
            test::PaintCanvas paint(500, 300, scale);
            std::fill(paint.pixels.begin(), paint.pixels.end(), WHITE);
            BlockPaintFrame frame;
            frame.layout = &layout;
            // The layout centres the formula in its own, wider column: the
            // canvas shows it from 40 px to its left.
            frame.column_left = 40 - bar->x;
            frame.pane = {0, 0, 500, 300};
            frame.margin = 20 + float(eighth) / 8;
            frame.theme = &paint.theme;
            render::Canvas canvas = paint.canvas();
            paint_preview_blocks(canvas, frame, {});
            // The longest run of ink in any device row.
            uint32_t longest = 0;
            for (uint32_t y = 0; y < paint.height; ++y)
                for (uint32_t x = 0, run = 0; x < paint.width; ++x) {
                    run = paint.pixel(x, y) == WHITE ? 0 : run + 1;
                    longest = std::max(longest, run);
                }
            EXPECT_GE(double(longest), 0.9 * bar->width * scale) << "scale " << scale << ", " << eighth << "/8";
        }
}

} // namespace
} // namespace zand::app
