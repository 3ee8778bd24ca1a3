/*
 * Checks how make_block_layout turns raw layout output into an indexed block record, and which
 * strings the preview's action builders return. The pieces stay in their given order, and both
 * lists under test refer to them by index.
 */
#include "zand-app/preview/layout/preview_layout.h"

#include <gtest/gtest.h>

namespace zand::app {
namespace {

PreviewPiece rect_piece(float y, float height) {
    RectPiece rect;
    rect.y = y;
    rect.height = height;
    return PreviewPiece{PieceTag::Rect, rect};
}

// The run's vertical span follows from baseline and size: size 70 on baseline 100 reaches from 100
// - 84 = 16 to 100 + 35 = 135.
PreviewPiece text_piece(float baseline, float size) {
    TextRunPiece run;
    run.baseline = baseline;
    run.size = size;
    run.text = std::make_shared<const std::string>("a");
    return PreviewPiece{PieceTag::SourceText, run};
}

TEST(MakeBlockLayout, SplitsTallPiecesAndSortsTheOthersByTop) {
    LayoutOutput output;
    output.pieces = {
        rect_piece(50, 120),    // 0: exactly 120 is ordinary
        rect_piece(10, 120.5f), // 1: tall
        text_piece(100, 70),    // 2: 119 from 16 to 135, ordinary
        text_piece(100, 71),    // 3: 120.7 high, tall
        rect_piece(50, 1),      // 4: ties with 0, after it
        rect_piece(-5, 2),      // 5
    };
    output.anchors = {{"title", 3}};
    SharedBlockLayout block = make_block_layout(std::move(output), "a", 1, 200, 1, {9, 3, 9, 1});
    EXPECT_EQ(block->tall_pieces, (std::vector<uint32_t>{1, 3}));
    std::vector<std::pair<float, uint32_t>> expected{{-5, 5}, {16, 2}, {50, 0}, {50, 4}};
    EXPECT_EQ(block->pieces_by_top, expected);
    // The keys given as {9, 3, 9, 1} come back sorted and without the duplicate.
    EXPECT_EQ(block->cache_keys, (std::vector<uint64_t>{1, 3, 9}));
    EXPECT_EQ(block->pieces.size(), 6u);
    ASSERT_EQ(block->anchors.size(), 1u);
    EXPECT_EQ(block->anchors[0].name, "title");
    EXPECT_EQ(block->text, "a");
    EXPECT_EQ(block->text_chars, 1u);
    EXPECT_EQ(block->height, 200);
    EXPECT_EQ(block->flag, 1);
}

TEST(PreviewActions, StartWithTheMarkByte) {
    // The literal is split because a hex escape takes every hex digit after it: unsplit, the `c`
    // of `copy` would join `\x01`.
    EXPECT_EQ(copy_action(), "\x01" "copy:");
    EXPECT_EQ(task_action(1234), "\x01" "task:1234");
    EXPECT_EQ(table_action("delete-row"), "\x01" "table:delete-row");
    EXPECT_EQ(details_action(0x00ab), "\x01" "details:ab");
    EXPECT_EQ(details_action(0), "\x01" "details:0");
    EXPECT_EQ(details_action(UINT64_MAX), "\x01" "details:ffffffffffffffff");
}

} // namespace
} // namespace zand::app
