// Anchors of the laid-out Markdown preview and the text position under a
// point of it.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/preview/state/preview_hits.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/tests/editor_pane_fixture.h"
#include "zand-app/tests/markdown_preview_fixture.h"
#include "zand-editor/document.h"
#include "zand-render/font_set.h"

#include <gtest/gtest.h>

namespace zand::app::test {
namespace {

constexpr render::Rect PANE{100, 40, 600, 400};

struct HitWindow : PaneWindow {
    render::FontSetRef fonts = half_em_fonts();

    explicit HitWindow(std::string_view text) {
        editor::Document& d = open(text);
        show_markdown_preview(app, d, PreviewInput::Read);
        lay_out_preview(app, *fonts, PANE);
    }
    MarkdownPreviewState& md() { return app.previews->markdown_preview; }
    const PreviewLayout& layout() { return *md().layout; }
    // The first text run of a block whose text is `text`.
    const TextRunPiece& run(size_t block, std::string_view text) {
        for (const PreviewPiece& piece : layout().blocks.at(block).second->pieces)
            if (piece.run() && piece.tag != PieceTag::Label && piece.run()->text &&
                *piece.run()->text == text)
                return *piece.run();
        ADD_FAILURE() << "no run " << text;
        static TextRunPiece none;
        return none;
    }
    // Window coordinates of a block-relative point.
    float wx(float x) { return layout().column_left + x; }
    float wy(size_t block, float y) {
        return PANE.y + layout().top_inset - md().shown_scroll() + layout().block_tops.at(block) + y;
    }
    float mid_y(size_t block, const TextRunPiece& r) { return wy(block, r.baseline - 0.35f * r.size); }
};

TEST(PreviewHits, AnchorsAnyCasePercentDecodedAndBackReferences) {
    HitWindow w("# Intro Part\n\nSee[^x] and[^x].\n\n## Café\n\n[^x]: The note.\n");
    const PreviewLayout& layout = w.layout();
    ASSERT_GE(layout.blocks.size(), 4u);
    const float intro = layout.block_tops[0];
    const float cafe = layout.block_tops[2];
    struct Row {
        std::string_view name;
        std::optional<float> y;
    };
    const Row rows[] = {
        {"intro-part", intro},
        {"Intro-PART", intro},
        {"caf%C3%A9", cafe},
        {"CAF%C3%89", cafe},
        {"café", cafe},
        {"missing", std::nullopt},
        {"fnref-nobody", std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(w.app.jump_to_preview_anchor(row.name), row.y) << row.name;

    // The way back from a note (numbered by its first reference) leads to
    // that first reference in the text, not to the note itself.
    std::optional<float> reference;
    for (const PreviewPiece& piece : layout.blocks[1].second->pieces)
        if (const LinkPiece* link = piece.as<LinkPiece>(); link && *link->target == "#fn-1" && !reference)
            reference = layout.block_tops[1] + link->y;
    ASSERT_TRUE(reference);
    EXPECT_EQ(w.app.jump_to_preview_anchor("fnref-1"), reference);
    EXPECT_EQ(w.app.jump_to_preview_anchor("FNREF-1"), reference);
    std::optional<float> note = w.app.jump_to_preview_anchor("fn-1");
    ASSERT_TRUE(note);
    EXPECT_GT(*note, *reference);

    w.md().layout.reset();
    EXPECT_FALSE(w.app.jump_to_preview_anchor("intro-part"));
}

TEST(PreviewHits, PressesAlongALine) {
    HitWindow w("First\n\nHello\n");
    const TextRunPiece& hello = w.run(1, "Hello");
    const uint64_t start = w.layout().block_text_starts[1] + hello.text_offset;
    const float y = w.mid_y(1, hello);
    struct Row {
        const char* name;
        float x;
        uint64_t chars;
    };
    const Row rows[] = {
        {"left of the line", hello.x - 15, 0},
        {"on the first char's left half", hello.x + 3, 0},
        {"exactly on a char's middle", hello.x + 8 + 4, 2},
        {"just left of that middle", hello.x + 8 + 3.9f, 1},
        {"right of the line", hello.x + 300, 5},
    };
    for (const Row& row : rows) {
        PreviewHit hit = w.app.preview_hit_at(w.wx(row.x), y);
        EXPECT_EQ(hit.kind, PreviewHit::Source) << row.name;
        EXPECT_EQ(hit.block, 1u) << row.name;
        EXPECT_EQ(hit.text_offset, start + row.chars) << row.name;
        EXPECT_EQ(hit.source_offset, hello.source_start + row.chars) << row.name;
    }

    // The stored scroll moves the content up, whether or not it was clamped.
    w.md().scroll[w.doc().id] = 500;
    PreviewHit scrolled = w.app.preview_hit_at(w.wx(hello.x + 1), y - 500);
    EXPECT_EQ(scrolled.block, 1u);
    EXPECT_EQ(scrolled.text_offset, start);

    w.md().layout.reset();
    EXPECT_EQ(w.app.preview_hit_at(w.wx(0), y).kind, PreviewHit::Nothing);
}

TEST(PreviewHits, FarBelowTheContentHitsTheLastBlock) {
    HitWindow w("One\n\nTwo\n\nThree\n\nfinal\n");
    const size_t last = w.layout().blocks.size() - 1;
    PreviewHit hit = w.app.preview_hit_at(w.wx(400), 100000);
    EXPECT_EQ(hit.block, last);
    EXPECT_EQ(hit.text_offset, w.layout().block_text_starts[last] + w.run(last, "final").text_offset + 5);
    hit = w.app.preview_hit_at(w.wx(-50), -100000);
    EXPECT_EQ(hit.block, 0u);
    EXPECT_EQ(hit.text_offset, 0u);
}

TEST(PreviewHits, TableCells) {
    HitWindow w("| aaaa | b |\n|---|---|\n| xxxxxxxxxxxx |  |\n");
    const PreviewLayout& layout = w.layout();
    ASSERT_EQ(layout.blocks.size(), 1u);
    const TableGridPiece* grid = nullptr;
    for (const PreviewPiece& piece : layout.blocks[0].second->pieces)
        if (piece.as<TableGridPiece>()) grid = piece.as<TableGridPiece>();
    ASSERT_TRUE(grid);
    const auto& widths = *grid->column_widths;
    const auto& heights = *grid->row_heights;
    ASSERT_EQ(widths.size(), 2u);
    ASSERT_EQ(heights.size(), 2u);
    const TextRunPiece& x = w.run(0, "xxxxxxxxxxxx");
    const uint64_t after_x = x.text_offset + 12;

    // The layout gives an empty cell an empty run for the caret: a press
    // there lands in that cell.
    const float second_row_y = w.wy(0, grid->y + heights[0] + heights[1] / 2);
    const float empty_cell_x = w.wx(grid->x + widths[0] + 2);
    PreviewHit empty = w.app.preview_hit_at(empty_cell_x, second_row_y);
    EXPECT_EQ(empty.kind, PreviewHit::Source);
    EXPECT_EQ(empty.text_offset, after_x + 1) << "past the cell separator";

    // A cell holding no run at all leaves the press to the nearest run of
    // the block: the one on the same row.
    const SharedBlockLayout laid_out = layout.blocks[0].second; // keeps `grid` alive
    BlockLayout runless = *laid_out;
    std::erase_if(runless.pieces, [](const PreviewPiece& piece) {
        return piece.tag == PieceTag::SourceText && piece.run()->text && piece.run()->text->empty();
    });
    w.md().layout->blocks[0].second = std::make_shared<const BlockLayout>(std::move(runless));
    empty = w.app.preview_hit_at(empty_cell_x, second_row_y);
    EXPECT_EQ(empty.kind, PreviewHit::Source);
    EXPECT_EQ(empty.text_offset, after_x);

    // A press in a header cell stays in that cell even where a run of the
    // next column lies nearer.
    const TextRunPiece& a = w.run(0, "aaaa");
    const float cell_right = grid->x + widths[0] - 0.5f;
    ASSERT_GT(cell_right, a.x + 64) << "the cell is much wider than its text";
    PreviewHit header = w.app.preview_hit_at(w.wx(cell_right), w.mid_y(0, a));
    EXPECT_EQ(header.text_offset, a.text_offset + 4);
}

} // namespace
} // namespace zand::app::test
