/*
 * Plans how blocks glide from where they were last seen to their places in a new layout, and which
 * words fade in. capture_block_positions records the old blocks' tops on screen, then
 * plan_relayout_animation compares them with the new layout and keeps one offset per block plus
 * the runs of new text. While the animation runs, offset_of shrinks those offsets towards 0. The
 * capture reads the old layout, so it has to happen before that layout is replaced.
 */
#include "zand-app/preview/state/relayout_animation.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zand::app {

namespace {

bool is_text_run(const PreviewPiece& piece) {
    return piece.tag == PieceTag::Text || piece.tag == PieceTag::SourceText || piece.tag == PieceTag::Label;
}

std::string_view trimmed(std::string_view s) {
    constexpr std::string_view SPACE = " \t\n\r\f\v";
    const size_t first = s.find_first_not_of(SPACE);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(SPACE) - first + 1);
}

// The runs of body text worth fading: in the text colour and not blank.
template <class F> void for_each_word_run(const BlockLayout& block, const Color& colour, F&& f) {
    // The callback gets the index within `block.pieces`, not a count of text runs, and a view that
    // borrows the run's text.
    for (size_t i = 0; i < block.pieces.size(); ++i) {
        const PreviewPiece& piece = block.pieces[i];
        if (!is_text_run(piece)) continue;
        const TextRunPiece& run = *piece.run();
        if (!run.text || !(run.color == colour)) continue;
        const std::string_view text = trimmed(*run.text);
        if (!text.empty()) f(i, text);
    }
}

// The runs of `now` whose texts `before` did not have, counted as a
// multiset so that a word shown twice where it was once fades once.
std::vector<uint64_t> new_runs(const BlockLayout& before, const BlockLayout& now, const Color& colour) {
    // The keys are views into the texts of `before`, which outlives the map. With "the" once
    // before and twice now, the first match lowers the count to 0 and the second is fresh.
    std::unordered_map<std::string_view, uint64_t> counts;
    for_each_word_run(before, colour, [&](size_t, std::string_view text) { ++counts[text]; });
    std::vector<uint64_t> fresh;
    for_each_word_run(now, colour, [&](size_t index, std::string_view text) {
        auto it = counts.find(text);
        if (it != counts.end() && it->second > 0)
            --it->second;
        else
            fresh.push_back(index);
    });
    return fresh;
}

} // namespace

float RelayoutAnimation::remaining(Instant now) const {
    if (!animation.running()) return 0;
    // Cubic ease-out: at half progress 0.125 is left, so an offset of 40 has shrunk to 5.
    const float u = 1 - animation.progress(now);
    return u * u * u;
}

float RelayoutAnimation::offset_of(size_t block, Instant now) const {
    if (block >= offsets.size()) return 0;
    return offsets[block] * remaining(now);
}

const std::vector<uint64_t>* RelayoutAnimation::new_text_of(size_t block) const {
    // The binary search needs `new_text` in ascending block order, which the planning loop gives
    // by appending as it goes.
    auto it = std::lower_bound(new_text.begin(), new_text.end(), block,
                               [](const NewTextRuns& runs, size_t b) { return runs.block < b; });
    return it != new_text.end() && it->block == block ? &it->pieces : nullptr;
}

bool RelayoutAnimation::moves_blocks() const {
    return std::ranges::any_of(offsets, [](float o) { return std::fabs(o) >= RELAYOUT_MIN_OFFSET; });
}

std::vector<CapturedBlock> capture_block_positions(const PreviewLayout& old,
                                                   const std::optional<RelayoutAnimation>& animation,
                                                   float stored_scroll, Instant now) {
    const size_t count = std::min(old.blocks.size(), old.block_tops.size());
    std::vector<CapturedBlock> captured;
    captured.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const float offset = animation ? animation->offset_of(i, now) : 0;
        // Adding what is left of a running animation lets the next one start where the block is
        // seen: top 300, offset 20 and scroll 100 give 220.
        captured.push_back(
            {old.blocks[i].first, old.blocks[i].second, old.block_tops[i] + offset - stored_scroll});
    }
    return captured;
}

std::optional<RelayoutAnimation> plan_relayout_animation(const std::vector<CapturedBlock>& captured,
                                                         const std::optional<LayoutReveal>& old_reveal,
                                                         const PreviewLayout& layout, float scroll,
                                                         const Color& text_colour) {
    const size_t n = std::min(layout.blocks.size(), layout.block_tops.size());
    const size_t m = captured.size();
    // Blocks match by position when the count is unchanged, else through
    // the common prefix and suffix of keys around what was inserted or
    // removed.
    size_t prefix = 0, suffix = 0;
    if (n != m) {
        const size_t shorter = std::min(n, m);
        while (prefix < shorter && layout.blocks[prefix].first == captured[prefix].key)
            ++prefix;
        // Limited to what the prefix left over, so that no block is matched twice when keys
        // repeat.
        while (suffix < shorter - prefix &&
               layout.blocks[n - 1 - suffix].first == captured[m - 1 - suffix].key)
            ++suffix;
    }
    auto match = [&](size_t i) -> std::optional<size_t> {
        if (n == m) return i;
        if (i < prefix) return i;
        // Adding `m` before subtracting `n` keeps the unsigned result from wrapping: n = 5, m = 4,
        // suffix 2 maps 3 to 2.
        if (i >= n - suffix) return i + m - n;
        return std::nullopt;
    };

    RelayoutAnimation plan;
    plan.offsets.reserve(n);
    // Text fades only when the caret moved between blocks of one version:
    // typing changes the version and never fades.
    const bool fades = old_reveal && layout.reveal && old_reveal->extra == layout.reveal->extra;
    // Unmatched blocks ahead of the first match keep this 0 and do not move.
    float previous = 0;
    for (size_t i = 0; i < n; ++i) {
        const std::optional<size_t> old = match(i);
        // Old place minus new place on screen: seen at 220 and now at 350 - 100 = 250 gives -30,
        // so the block starts 30 above its new place.
        if (old) previous = captured[*old].visual_top - (layout.block_tops[i] - scroll);
        // A block without a match moves with the block above it.
        plan.offsets.push_back(previous);
        if (!fades || !old || layout.blocks[i].first == captured[*old].key) continue;
        if (!captured[*old].block || !layout.blocks[i].second) continue;
        std::vector<uint64_t> fresh = new_runs(*captured[*old].block, *layout.blocks[i].second, text_colour);
        if (!fresh.empty()) plan.new_text.push_back({i, std::move(fresh)});
    }
    // The plan's `animation` is not started here; until it runs, remaining() gives 0 and the
    // offsets have no effect.
    if (!plan.moves_blocks() && plan.new_text.empty()) return std::nullopt;
    return plan;
}

} // namespace zand::app
