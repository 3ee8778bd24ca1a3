/*
 * Finds which painted control lies under a point by scanning the recorded rectangles in order.
 */
#include "zand-app/view/hit_rect.h"

namespace zand::app {

uint8_t hit_test_rects(std::span<const HitRect> rects, float x, float y) {
    for (const HitRect& hit : rects)
        if (hit.rect.x <= x && x < hit.rect.x + hit.rect.width && hit.rect.y <= y && y < hit.rect.y + hit.rect.height)
            return hit.id;
    return NO_HIT;
}

} // namespace zand::app
