/*
 * Checks the questions a finished preview layout answers: where a source offset stands on screen,
 * which plain text lies between two offsets, and how source lines map to scroll heights. The
 * layouts are put together by hand from parallel arrays of blocks, tops, text starts, ranges and
 * lines, so no font or parser is involved and the expected numbers can be worked out on paper.
 * Some of the arrays are longer than others on purpose, to test entries that have no counterpart.
 * Source offsets count bytes, plain-text offsets count characters.
 */
#include "zand-app/preview/layout/preview_layout.h"

#include <gtest/gtest.h>

namespace zand::app {
namespace {

PreviewPiece run_piece(std::string text, uint32_t source_start, float x, float baseline, float size, float advance) {
    TextRunPiece run;
    run.source_start = source_start;
    run.x = x;
    run.baseline = baseline;
    run.size = size;
    // The length must be read before the text is moved from in the next statement. It counts
    // bytes, so "wörld" gets six advances for five characters; the spare one is not needed.
    run.advances = std::make_shared<const std::vector<float>>(std::vector<float>(text.size(), advance));
    run.text = std::make_shared<const std::string>(std::move(text));
    return PreviewPiece{PieceTag::SourceText, run};
}

SharedBlockLayout block_of(std::vector<PreviewPiece> pieces, std::string text, uint64_t chars, float height) {
    LayoutOutput output;
    output.pieces = std::move(pieces);
    return make_block_layout(std::move(output), std::move(text), chars, height, 0, {});
}

// Three blocks: "hello" over source [0, 10], "wörld" over [10, 20] (the
// ranges touch), a rule over [25, 40]; a fourth range has no block.
PreviewLayout sample_layout() {
    RectPiece rect;
    rect.width = 100;
    rect.height = 2;
    PreviewPiece rule{PieceTag::Rect, rect};
    PreviewLayout layout;
    layout.blocks = {
        {1, block_of({run_piece("hello", 0, 2, 20, 10, 6)}, "hello", 5, 30)},
        {2, block_of({run_piece("wörld", 0, 0, 15, 20, 10)}, "wörld", 5, 30)},
        {3, block_of({rule}, "", 0, 2)},
    };
    // Tops leave out the inset of 5, which the queries add. The ranges and lines below have a
    // fourth entry without a block.
    layout.block_tops = {0, 40, 100};
    layout.block_text_starts = {0, 5, 10};
    layout.block_ranges = {{0, 10}, {10, 20}, {25, 40}, {40, 60}};
    layout.block_lines = {0, 2, 4, 6};
    layout.text_len = 10;
    layout.content_height = 102;
    layout.top_inset = 5;
    return layout;
}

TEST(PositionOfOffset, FindsTheBlockRunAndChar) {
    PreviewLayout layout = sample_layout();
    struct Case {
        const char* name;
        uint64_t offset;
        CaretBox box;
    };
    // Offset 3 gives x = 2 + 3 * 6 = 20. The top is 5 + 0 + 20 - 1.05 * 10 = 14.5 and the height
    // 1.4 * 10 = 14. In "wörld", offset 12 falls inside the ö and snaps back to its start at x =
    // 10.
    for (const Case& c : {
             Case{"inside the first block", 3, {1, 20, 14.5f, 14}},
             Case{"end of a run", 5, {1, 32, 14.5f, 14}},
             Case{"bytes past the run", 9, {1, 32, 14.5f, 14}},
             Case{"touching ranges: the later block", 10, {1, 0, 39, 28}},
             Case{"inside a two-byte char", 12, {1, 10, 39, 28}},
             Case{"after a two-byte char", 13, {1, 20, 39, 28}},
             Case{"end of a block", 20, {1, 50, 39, 28}},
             Case{"between blocks", 22, {}},
             Case{"a block without runs", 30, {}},
             Case{"a range without a block", 50, {}},
             Case{"past every range", 99, {}},
         }) {
        CaretBox box = layout.position_of_offset(c.offset);
        EXPECT_EQ(box.found, c.box.found) << c.name;
        EXPECT_FLOAT_EQ(box.x, c.box.x) << c.name;
        EXPECT_FLOAT_EQ(box.top, c.box.top) << c.name;
        EXPECT_FLOAT_EQ(box.height, c.box.height) << c.name;
    }
}

TEST(PositionOfOffset, AnOffsetAskedTwiceIsAnsweredFromTheCache) {
    PreviewLayout layout = sample_layout();
    CaretBox first = layout.position_of_offset(3);
    EXPECT_EQ(layout.position_searches, 1u);
    // Even a changed layout answers the cached offset without a search.
    layout.top_inset = 50;
    CaretBox again = layout.position_of_offset(3);
    EXPECT_EQ(layout.position_searches, 1u);
    EXPECT_EQ(again.top, first.top);
    // Another offset replaces the entry.
    layout.position_of_offset(4);
    // The cache holds one entry, so asking for 4 pushed 3 out and this is the third search.
    layout.position_of_offset(3);
    EXPECT_EQ(layout.position_searches, 3u);
    // 14.5 moved down by the 45 added to the inset. The answer comes from the entry just made, so
    // the count stays at 3.
    EXPECT_FLOAT_EQ(layout.position_of_offset(3).top, 59.5f);
    // A miss is cached too.
    layout.position_of_offset(99);
    layout.position_of_offset(99);
    EXPECT_EQ(layout.position_searches, 4u);
}

TEST(TextBetween, JoinsTheBlockTextsInTheRange) {
    PreviewLayout layout;
    layout.blocks = {{1, block_of({}, "héllo", 5, 1)}, {2, block_of({}, "", 0, 1)}, {3, block_of({}, "wörld", 5, 1)}};
    // Offsets count characters: 1 to 7 takes "éllo" from the first block and "wö" from the last.
    // The empty block shares its start with the one after it and adds nothing.
    layout.block_text_starts = {0, 5, 5};
    struct Case {
        uint64_t start, end;
        const char* text;
    };
    for (Case c : {Case{0, 10, "héllowörld"}, Case{1, 7, "éllowö"}, Case{5, 5, ""}, Case{3, 3, ""},
                   Case{7, 100, "rld"}, Case{10, 20, ""}, Case{0, 0, ""}, Case{4, 6, "ow"}})
        EXPECT_EQ(layout.text_between(c.start, c.end), c.text) << c.start << ".." << c.end;
    // A start before the first block's text begins at the first block.
    layout.block_text_starts = {2, 7, 7};
    // The first text now starts at 2, so 0 to 4 covers its characters 0 to 2.
    EXPECT_EQ(layout.text_between(0, 4), "hé");
    EXPECT_EQ(PreviewLayout{}.text_between(0, 10), "");
}

TEST(ScrollAnchors, RiseInLineAndNeverFallInY) {
    PreviewLayout layout;
    layout.top_inset = 10;
    layout.content_height = 200;
    // The second block gives (3, 50 + 10). The fifth is at 40 + 10 = 50, above that 60, and is
    // dropped. The last anchor lies at 200 plus the inset above and below: 220.
    layout.block_lines = {0, 3, 3, 2, 8, 9};
    layout.block_tops = {0, 50, 60, 70, 40};
    using Points = std::vector<std::pair<float, float>>;
    // Line 0 does not rise above the start, a repeated line, a line going
    // back and a y going back are skipped; the sixth line has no top.
    EXPECT_EQ(layout.scroll_anchors(12), (Points{{0, 0}, {3, 60}, {12, 220}}));

    PreviewLayout flat;
    flat.block_lines = {0, 0, 0};
    flat.block_tops = {0, 10, 20};
    flat.content_height = 30;
    // The final anchor's line is at least 1, so even an empty document has two anchors with
    // different lines to interpolate between.
    for (uint64_t lines : {0, 1})
        EXPECT_EQ(flat.scroll_anchors(lines), (Points{{0, 0}, {1, 30}})) << lines;
    EXPECT_EQ(flat.scroll_anchors(5), (Points{{0, 0}, {5, 30}}));
}

TEST(ScrollAnchors, InterpolateBetweenLinesAndHeights) {
    PreviewLayout layout;
    layout.top_inset = 10;
    layout.content_height = 200;
    layout.block_lines = {0, 3, 5};
    layout.block_tops = {0, 50, 50};
    // Anchors (0, 0), (3, 60), (5, 60), (12, 220).
    struct Case {
        float y, line;
    };
    for (Case c : {Case{-5, 0}, Case{0, 0}, Case{30, 1.5f}, Case{60, 5}, Case{140, 8.5f}, Case{220, 12},
                   Case{1000, 12}})
        EXPECT_FLOAT_EQ(layout.source_line_at_y(12, c.y), c.line) << c.y;
    for (Case c : {Case{0, -1}, Case{0, 0}, Case{30, 1.5f}, Case{60, 4}, Case{140, 8.5f}, Case{220, 12},
                   Case{220, 40}})
        EXPECT_FLOAT_EQ(layout.y_of_source_line(12, c.line), c.y) << c.line;
}

} // namespace
} // namespace zand::app
