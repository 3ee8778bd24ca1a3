// The slide of preview blocks after a relayout: which old block each new
// one comes from, the offsets they start at, the words that fade in, and
// the easing over time.

#include "zand-app/preview/state/relayout_animation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;

namespace {

const Color TEXT{0.2f, 0.2f, 0.2f, 1};
const Color MARKUP{0.5f, 0.5f, 0.5f, 1};

PreviewPiece run(std::string text, const Color& color = TEXT) {
    TextRunPiece r;
    r.text = std::make_shared<const std::string>(std::move(text));
    r.color = color;
    r.size = 16;
    return PreviewPiece{PieceTag::SourceText, r};
}

SharedBlockLayout block_of(std::vector<PreviewPiece> pieces) {
    auto block = std::make_shared<BlockLayout>();
    block->pieces = std::move(pieces);
    return block;
}

// A layout of blocks with these keys at these tops, each block 10 high.
PreviewLayout layout_of(std::vector<uint64_t> keys, std::vector<float> tops,
                        std::vector<SharedBlockLayout> blocks = {}) {
    PreviewLayout layout;
    for (size_t i = 0; i < keys.size(); ++i)
        layout.blocks.emplace_back(keys[i], i < blocks.size() ? blocks[i] : block_of({}));
    layout.block_tops = std::move(tops);
    return layout;
}

LayoutReveal reveal_at(uint64_t version) {
    LayoutReveal r;
    r.extra = version;
    return r;
}

} // namespace

TEST(RelayoutAnimation, OffsetsFollowTheMatchedBlocks) {
    struct Case {
        const char* what;
        std::vector<uint64_t> old_keys;
        std::vector<float> old_tops;
        std::vector<uint64_t> new_keys;
        std::vector<float> new_tops;
        float scroll;
        std::optional<std::vector<float>> offsets; // none: no animation
    };
    const std::vector<Case> cases = {
        {"nothing moves", {1, 2, 3}, {0, 50, 100}, {1, 2, 3}, {0, 50, 100}, 0, std::nullopt},
        {"less than half a pixel", {1, 2}, {0, 50}, {1, 2}, {0, 50.4f}, 0, std::nullopt},
        // The inserted block moves with the one above it; those below slide
        // down from where they were.
        {"inserted in the middle",
         {1, 2, 3},
         {0, 100, 200},
         {1, 9, 2, 3},
         {0, 100, 150, 250},
         0,
         std::vector<float>{0, 0, -50, -50}},
        {"removed from the middle",
         {1, 9, 2, 3},
         {0, 100, 150, 250},
         {1, 2, 3},
         {0, 100, 200},
         0,
         std::vector<float>{0, 50, 50}},
        // Same count: blocks match by position even when their keys differ.
        {"revealed block grew",
         {1, 2, 3},
         {0, 50, 100},
         {1, 7, 3},
         {0, 50, 130},
         0,
         std::vector<float>{0, 0, -30}},
        // The stored scroll at capture and the frame's scroll both count.
        {"scrolled meanwhile", {1, 2}, {0, 50}, {1, 2}, {0, 50}, 20, std::vector<float>{20, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PreviewLayout old = layout_of(c.old_keys, c.old_tops);
        const PreviewLayout now = layout_of(c.new_keys, c.new_tops);
        const auto captured = capture_block_positions(old, std::nullopt, 0, {});
        const auto plan = plan_relayout_animation(captured, std::nullopt, now, c.scroll, TEXT);
        ASSERT_EQ(plan.has_value(), c.offsets.has_value());
        if (plan) { EXPECT_EQ(plan->offsets, *c.offsets); }
    }
}

TEST(RelayoutAnimation, WordsMissingFromTheSourceViewFadeIn) {
    // The revealed paragraph showed "**bold** word"; rendered, it shows
    // "bold" and "word": only "bold" is new. Markup-coloured runs and blank
    // ones never fade; a word shown twice where it was once fades once.
    const PreviewLayout old = layout_of(
        {1, 2}, {0, 50}, {block_of({run("**bold**"), run("word"), run("x")}), block_of({run("other")})});
    const PreviewLayout revealed_elsewhere =
        layout_of({5, 6}, {0, 50},
                  {block_of({run("bold"), run("word"), run(" "), run("x"), run("x"), run("#", MARKUP)}),
                   block_of({run("## other")})});
    auto with_reveals = [](PreviewLayout layout, uint64_t version) {
        layout.reveal = reveal_at(version);
        return layout;
    };
    const auto captured = capture_block_positions(old, std::nullopt, 0, {});

    auto moved =
        plan_relayout_animation(captured, reveal_at(3), with_reveals(revealed_elsewhere, 3), 0, TEXT);
    ASSERT_TRUE(moved);
    ASSERT_EQ(moved->new_text.size(), 2u);
    EXPECT_EQ(moved->new_text[0].block, 0u);
    EXPECT_EQ(moved->new_text[0].pieces, (std::vector<uint64_t>{0, 4}));
    EXPECT_EQ(moved->new_text[1].block, 1u);
    EXPECT_EQ(moved->new_text[1].pieces, (std::vector<uint64_t>{0}));
    EXPECT_EQ(*moved->new_text_of(0), (std::vector<uint64_t>{0, 4}));
    EXPECT_EQ(moved->new_text_of(7), nullptr);

    // Typing changed the version: nothing fades, and with no block moving
    // there is no animation at all.
    EXPECT_FALSE(
        plan_relayout_animation(captured, reveal_at(3), with_reveals(revealed_elsewhere, 4), 0, TEXT));
    // Without a reveal on both sides nothing fades either.
    EXPECT_FALSE(
        plan_relayout_animation(captured, std::nullopt, with_reveals(revealed_elsewhere, 3), 0, TEXT));
}

TEST(RelayoutAnimation, EasesOutOverItsDuration) {
    const auto start = zand::shell::Instant{} + std::chrono::seconds(10);
    RelayoutAnimation slide;
    slide.offsets = {-40, 8};
    slide.animation = Animation{start, RELAYOUT_ANIMATION_DURATION};
    struct Case {
        int ms;
        float remaining;
    };
    for (Case c :
         {Case{-5, 1}, Case{0, 1}, Case{80, 0.125f}, Case{40, 0.421875f}, Case{160, 0}, Case{400, 0}}) {
        SCOPED_TRACE(c.ms);
        const auto now = start + std::chrono::milliseconds(c.ms);
        EXPECT_FLOAT_EQ(slide.offset_of(0, now), -40 * c.remaining);
        EXPECT_FLOAT_EQ(slide.offset_of(1, now), 8 * c.remaining);
        EXPECT_FLOAT_EQ(slide.fade(now), 1 - c.remaining);
        EXPECT_EQ(slide.offset_of(2, now), 0); // beyond the list
    }
    // Captured positions include the offset of a slide still running.
    const PreviewLayout old = layout_of({1, 2}, {0, 50});
    const auto captured = capture_block_positions(old, slide, 30, start + std::chrono::milliseconds(80));
    EXPECT_FLOAT_EQ(captured[0].visual_top, -5 - 30);
    EXPECT_FLOAT_EQ(captured[1].visual_top, 50 + 1 - 30);
    EXPECT_TRUE(slide.moves_blocks());
    slide.animation = {};
    EXPECT_EQ(slide.offset_of(0, start), 0); // not running: no offset
    EXPECT_EQ(slide.fade(start), 1);
}
