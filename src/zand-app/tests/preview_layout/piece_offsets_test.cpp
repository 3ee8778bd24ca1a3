/*
 * Checks the mapping between source byte offsets and the characters of a text run, in both
 * directions, and the search for the piece that holds a given offset. Runs count one source byte
 * per UTF-8 byte from their start, until an offset break sets a new source position for the text
 * that follows. Only pieces tagged as source text take part.
 */
#include "zand-app/preview/layout/preview_piece.h"

#include <gtest/gtest.h>

#include <limits>

namespace zand::app {
namespace {

PreviewPiece run_piece(std::string text, uint32_t source_start, OffsetBreaks breaks = {},
                       PieceTag tag = PieceTag::SourceText) {
    TextRunPiece run;
    run.source_start = source_start;
    run.text = std::make_shared<const std::string>(std::move(text));
    // Without breaks the pointer stays null, so the plain runs also cover that case.
    if (!breaks.empty()) run.offset_breaks = std::make_shared<const OffsetBreaks>(std::move(breaks));
    return PreviewPiece{tag, run};
}

constexpr std::optional<uint64_t> none = std::nullopt;

TEST(PieceCharAtSourceOffset, MapsOffsetsToTheCharHoldingThem) {
    // "a" 10, "é" 11–12, "€" 13–15, "b" 16; the run ends at 17.
    PreviewPiece plain = run_piece("aé€b", 10);
    // "&amp;" shows as "&": a 0, & 1–5, b 6.
    PreviewPiece entity = run_piece("a&b", 0, {{2, 6}});
    // Source bytes the run does not show: a 0, b 5.
    PreviewPiece skipped = run_piece("ab", 0, {{1, 5}});
    PreviewPiece empty = run_piece("", 4);
    struct Case {
        const char* name;
        const PreviewPiece* piece;
        uint64_t offset;
        std::optional<uint64_t> index;
    };
    // The answer is the last char starting at or before the offset. In the entity run "&" starts
    // at 1 and "b" at 6, so 3 gives char 1. Past the end it is capped at the char count, 4 for the
    // plain run, and before the start there is none.
    for (const Case& c : {
             Case{"before the run", &plain, 9, none},
             Case{"first char", &plain, 10, 0},
             Case{"start of a two-byte char", &plain, 11, 1},
             Case{"inside a two-byte char", &plain, 12, 1},
             Case{"inside a three-byte char", &plain, 15, 2},
             Case{"last char", &plain, 16, 3},
             Case{"end of the last char", &plain, 17, 4},
             Case{"far past the end", &plain, 1000, 4},
             Case{"inside an entity", &entity, 3, 1},
             Case{"after an entity", &entity, 6, 2},
             Case{"end after a break", &entity, 7, 3},
             Case{"unshown source bytes", &skipped, 2, 0},
             Case{"char after unshown bytes", &skipped, 5, 1},
             Case{"empty run", &empty, 4, 0},
             Case{"before an empty run", &empty, 3, none},
         })
        EXPECT_EQ(piece_char_at_source_offset(*c.piece, c.offset), c.index) << c.name;

    // Same text and start as a source run would have; the tag alone rules these out.
    EXPECT_EQ(piece_char_at_source_offset(run_piece("ab", 0, {}, PieceTag::Text), 1), none);
    EXPECT_EQ(piece_char_at_source_offset(run_piece("ab", 0, {}, PieceTag::Label), 1), none);
    EXPECT_EQ(piece_char_at_source_offset(PreviewPiece{}, 0), none);
}

TEST(PieceSourceOffsetOfChar, InvertsTheOffsetBreakRule) {
    PreviewPiece plain = run_piece("aé€b", 10);
    PreviewPiece entity = run_piece("a&b", 0, {{2, 6}});
    // Starts at 0xFFFFFFFE: char 1 still fits in 32 bits, but the end, index 2, would be 2^32 and
    // so has no offset.
    PreviewPiece high = run_piece("ab", std::numeric_limits<uint32_t>::max() - 1);
    struct Case {
        const PreviewPiece* piece;
        uint64_t index;
        std::optional<uint32_t> offset;
    };
    // An index equal to the char count is valid and gives the end of the run, 17 for the plain
    // one; one more gives nothing.
    for (const Case& c : {Case{&plain, 0, 10}, Case{&plain, 1, 11}, Case{&plain, 2, 13}, Case{&plain, 3, 16},
                          Case{&plain, 4, 17}, Case{&plain, 5, std::nullopt}, Case{&entity, 1, 1},
                          Case{&entity, 2, 6}, Case{&entity, 3, 7}, Case{&high, 1, 0xFFFFFFFFu},
                          Case{&high, 2, std::nullopt}})
        EXPECT_EQ(piece_source_offset_of_char(*c.piece, c.index), c.offset) << c.index;
    EXPECT_EQ(piece_source_offset_of_char(run_piece("ab", 0, {}, PieceTag::Text), 0), std::nullopt);
    // Every char maps back to itself.
    for (uint64_t i = 0; i < 4; ++i)
        EXPECT_EQ(piece_char_at_source_offset(plain, *piece_source_offset_of_char(plain, i)), i);
}

TEST(PreviewPieceAtOffset, TakesTheLastRunStartingAtOrBeforeTheOffset) {
    RectPiece rect;
    // The label at 3 would be nearer to offset 4 than the run at 0, but is passed over. The runs
    // "b" and "c" both start at 5, and the later one, index 4, wins.
    std::vector<PreviewPiece> pieces{run_piece("a", 0),  run_piece("b", 5),
                                     run_piece("m", 3, {}, PieceTag::Label), PreviewPiece{PieceTag::Rect, rect},
                                     run_piece("c", 5),  run_piece("d", 20)};
    struct Case {
        uint64_t offset;
        std::optional<size_t> piece;
    };
    for (Case c : {Case{0, 0}, Case{4, 0}, Case{5, 4}, Case{19, 4}, Case{20, 5}, Case{999, 5}}) {
        auto found = preview_piece_at_offset(pieces, c.offset, 7, 40, 100);
        ASSERT_TRUE(found.has_value()) << c.offset;
        // The result points into the vector that was searched, so that vector has to outlive it.
        EXPECT_EQ(found->piece, &pieces[*c.piece]) << c.offset;
        EXPECT_EQ(found->block, 7u);
        EXPECT_EQ(found->block_top, 40);
        EXPECT_EQ(found->block_text_start, 100u);
    }
    std::vector<PreviewPiece> later{run_piece("x", 5)};
    EXPECT_FALSE(preview_piece_at_offset(later, 4, 0, 0, 0).has_value());
    // A better candidate found earlier stays.
    auto best = preview_piece_at_offset(pieces, 25, 0, 0, 0);
    // Candidates compare by their start: the run at 20 handed in beats the one at 5, so the result
    // still points into the first vector.
    EXPECT_EQ(preview_piece_at_offset(later, 9, 1, 0, 0, best)->piece, &pieces[5]);
    // Now the candidate handed in starts at 0, so the run at 5 replaces it.
    EXPECT_EQ(preview_piece_at_offset(later, 9, 1, 0, 0, preview_piece_at_offset(pieces, 4, 0, 0, 0))->piece,
              &later[0]);
}

} // namespace
} // namespace zand::app
