// The searches over recorded rectangles: the first record, in painting
// order, that holds the point.

#include "zand-app/kit/hit_rect.h"

namespace zand::app {

bool rect_holds(const render::Rect& r, float x, float y) {
    // NaN fails every comparison, so a NaN point is in no rectangle.
    return r.x <= x && x < r.x + r.width && r.y <= y && y < r.y + r.height;
}

namespace {

// rect_holds without a branch per comparison, so that a block of tests runs
// as straight-line code.
bool holds_flat(const render::Rect& r, float x, float y) {
    return (r.x <= x) & (x < r.x + r.width) & (r.y <= y) & (y < r.y + r.height);
}

// A pointer move searches lists of thousands of records, mostly without a
// hit: eight tests at a time, then the first holder within the block hit.
template <class R> const R* first_holding(std::span<const R> rects, float x, float y) {
    constexpr size_t BLOCK = 8;
    size_t i = 0;
    for (; i + BLOCK <= rects.size(); i += BLOCK) {
        bool any = false;
        for (size_t k = 0; k < BLOCK; ++k)
            any |= holds_flat(rects[i + k].rect, x, y);
        if (any) break;
    }
    for (; i < rects.size(); ++i)
        if (rect_holds(rects[i].rect, x, y)) return &rects[i];
    return nullptr;
}

} // namespace

uint8_t hit_test_rects(std::span<const HitRect> rects, float x, float y) {
    const HitRect* hit = first_holding(rects, x, y);
    return hit ? hit->id : NO_HIT;
}

std::optional<uint8_t> hit_test_rects_id(std::span<const HitRect> rects, float x, float y) {
    const HitRect* hit = first_holding(rects, x, y);
    return hit ? std::optional(hit->id) : std::nullopt;
}

std::optional<uint64_t> hit_test_rects_flagged(std::span<const HitRectU64> rects, float x, float y) {
    const HitRectU64* hit = first_holding(rects, x, y);
    return hit ? std::optional(hit->value) : std::nullopt;
}

std::optional<std::pair<uint64_t, uint64_t>> hit_test_rects_pair(std::span<const HitRectPair> rects, float x,
                                                                 float y) {
    const HitRectPair* hit = first_holding(rects, x, y);
    return hit ? std::optional(std::pair(hit->first, hit->second)) : std::nullopt;
}

std::optional<GitLogTarget> hit_test_rects_wide(std::span<const HitRectPair> rects, float x, float y) {
    const HitRectPair* hit = first_holding(rects, x, y);
    if (!hit) return std::nullopt;
    return GitLogTarget{uint32_t(hit->first), uint32_t(hit->first >> 32), hit->second};
}

std::optional<PointerTarget> hit_test_rects_payload(std::span<const HitRectTarget> rects, float x, float y) {
    const HitRectTarget* hit = first_holding(rects, x, y);
    return hit ? std::optional(hit->target) : std::nullopt;
}

} // namespace zand::app
