#pragma once
// The slide of a Markdown preview's blocks after a relayout of the preview
// edited in place: each block starts where it stood on screen and eases to
// its new place over 160 ms, and the words that appear when the caret leaves
// a revealed block fade in. The record is data only; the block painter and
// the caret read it while they paint.
//
// Threads: main thread only.

#include "zand-app/kit/animation.h"
#include "zand-app/preview/layout/preview_layout.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace zand::app {

inline constexpr std::chrono::milliseconds RELAYOUT_ANIMATION_DURATION{160};
// Blocks that move less than this do not animate.
inline constexpr float RELAYOUT_MIN_OFFSET = 0.5f;

// The pieces of one block that fade in, in piece order.
struct NewTextRuns {
    uint64_t block = 0;
    std::vector<uint64_t> pieces;
};

struct RelayoutAnimation {
    // Per block of the new layout: how far below (positive) or above its new
    // place it starts.
    std::vector<float> offsets;
    std::vector<NewTextRuns> new_text; // sorted by block
    Animation animation;

    // (1 − t)³ for the progress t; 0 once the time is over.
    float remaining(Instant now) const;
    // The block's offset now; 0 for a block beyond the list.
    float offset_of(size_t block, Instant now) const;
    // How far the new text has faded in, 0 to 1.
    float fade(Instant now) const { return 1 - remaining(now); }
    // The pieces of a block that fade in; null when none.
    const std::vector<uint64_t>* new_text_of(size_t block) const;
    // Some block starts at least half a pixel away: blocks are then clipped
    // to their own bands so that moving blocks never paint over each other.
    bool moves_blocks() const;
};

// Where an old block stood on screen when the relayout began.
struct CapturedBlock {
    uint64_t key = 0;
    SharedBlockLayout block;
    float visual_top = 0; // its block top + current offset − the stored scroll
};

// The old layout's blocks at their current animated places.
std::vector<CapturedBlock> capture_block_positions(const PreviewLayout& old,
                                                   const std::optional<RelayoutAnimation>& animation,
                                                   float stored_scroll, Instant now);

// The offsets and fading text of a relayout from `captured` (the old layout
// with its reveal) to `layout`, shown at `scroll`. `text_colour` is the
// colour of the body text whose words may fade in. Returns none when no
// block moves by half a pixel and no text is new; the caller starts the
// animation.
std::optional<RelayoutAnimation> plan_relayout_animation(const std::vector<CapturedBlock>& captured,
                                                         const std::optional<LayoutReveal>& old_reveal,
                                                         const PreviewLayout& layout, float scroll,
                                                         const Color& text_colour);

} // namespace zand::app
