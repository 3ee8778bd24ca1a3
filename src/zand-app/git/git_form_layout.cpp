// git_form_layout: the create form's rectangles, the same for painting and
// for the form's pointer handling.

#include "zand-app/git/state/git_form.h"
#include "zand-app/git/state/git_form_target.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

namespace {
// Computes a centred card of at most 460 wide, stacking fixed rows from its top and letting the
// option count set its height. Positions are worked out relative to the card and shifted by its
// rounded origin in one place. The options to pass come from git_form_option_rows, whose order
// becomes their order on screen. Nothing is kept between calls, so equal arguments give equal
// rectangles.
constexpr float MAX_WIDTH = 460;
constexpr float SIDE_ROOM = 64;
constexpr float MARGIN = 24;
constexpr float CAPTION_WIDTH = 40;
// Captions and the fields beside them.
constexpr float FIELD_X = 76;
constexpr float ROW_HEIGHT = 24;
constexpr float NAME_Y = 56, BASE_Y = 90, LOCATION_Y = 124;
constexpr float OPTIONS_Y_WITH_LOCATION = 160, OPTIONS_Y = 126;
constexpr float HEADER_HEIGHT = 52;
constexpr float CLOSE_SIZE = 28, CLOSE_INSET = 12;
constexpr float BROWSE_WIDTH = 28, BROWSE_HEIGHT = 20, BROWSE_INSET = 2;
constexpr float BUTTON_WIDTH = 72, BUTTON_HEIGHT = 28, BUTTON_GAP = 8, BUTTONS_GAP_ABOVE = 16;
// The card sits a little above the middle of the window.
constexpr float VERTICAL_SHARE = 0.42f;
} // namespace

GitFormLayout git_form_layout(const render::Rect& window, bool has_location,
                              std::span<const GitFormTarget> options) {
    // In a window 1000 wide this gives w 460, inner 412 and field 360. The lower bounds keep the
    // widths from going negative in a window narrower than the room reserved.
    const float w = std::clamp(window.width - SIDE_ROOM, 0.0f, MAX_WIDTH);
    const float inner = std::max(w - 2 * MARGIN, 0.0f);
    const float field = std::max(inner - (FIELD_X - MARGIN), 0.0f);
    const float rows_top = has_location ? OPTIONS_Y_WITH_LOCATION : OPTIONS_Y;
    const float rows_end = rows_top + ROW_HEIGHT * float(options.size());
    // With a location and two options, rows_end is 208, the buttons start at 224 and the card is
    // 276 high.
    const float buttons_y = rows_end + BUTTONS_GAP_ABOVE;
    const float h = buttons_y + BUTTON_HEIGHT + MARGIN;
    // std::round rounds halves away from zero.
    const float x0 = std::round((window.width - w) * 0.5f + window.x);
    // A card taller than the window starts at the window's top edge instead of above it.
    const float y0 = std::round(std::max(window.height - h, 0.0f) * VERTICAL_SHARE + window.y);
    auto at = [&](float x, float y, float width, float height) {
        return render::Rect{x0 + x, y0 + y, width, height};
    };

    GitFormLayout l;
    l.labels.push_back(at(MARGIN, NAME_Y, CAPTION_WIDTH, ROW_HEIGHT));
    l.labels.push_back(at(MARGIN, BASE_Y, CAPTION_WIDTH, ROW_HEIGHT));
    if (has_location) l.labels.push_back(at(MARGIN, LOCATION_Y, CAPTION_WIDTH, ROW_HEIGHT));
    for (size_t i = 0; i < options.size(); ++i)
        l.options.emplace_back(options[i], at(FIELD_X, rows_top + ROW_HEIGHT * float(i), field, ROW_HEIGHT));
    l.dialog = at(0, 0, w, h);
    l.header = at(0, 0, w, HEADER_HEIGHT);
    l.close = at(w - CLOSE_INSET - CLOSE_SIZE, CLOSE_INSET, CLOSE_SIZE, CLOSE_SIZE);
    l.name = at(FIELD_X, NAME_Y, field, ROW_HEIGHT);
    l.base = at(FIELD_X, BASE_Y, field, ROW_HEIGHT);
    l.has_location = has_location;
    // Filled even without a location, where it overlaps the first option row (124 against 126), so
    // has_location must be tested before this or browse is used.
    l.location = at(FIELD_X, LOCATION_Y, field, ROW_HEIGHT);
    l.browse = at(FIELD_X + field - BROWSE_INSET - BROWSE_WIDTH, LOCATION_Y + BROWSE_INSET, BROWSE_WIDTH,
                  BROWSE_HEIGHT);
    l.create = at(inner + MARGIN - BUTTON_WIDTH, buttons_y, BUTTON_WIDTH, BUTTON_HEIGHT);
    l.cancel =
        at(inner + MARGIN - BUTTON_WIDTH - BUTTON_GAP - BUTTON_WIDTH, buttons_y, BUTTON_WIDTH, BUTTON_HEIGHT);
    return l;
}

std::span<const GitFormTarget> git_form_option_rows(GitFormKind kind, bool has_copy_patterns) {
    // Static storage keeps the returned spans valid after the call.
    static constexpr GitFormTarget BRANCH[] = {GitFormTarget::CheckoutAfterCreate};
    static constexpr GitFormTarget WORKTREE[] = {GitFormTarget::CopyIgnored, GitFormTarget::OpenInNewWindow};
    if (kind != GitFormKind::NewWorktree) return BRANCH;
    // Dropping the first entry removes CopyIgnored, so it must stay first in WORKTREE.
    return has_copy_patterns ? std::span<const GitFormTarget>(WORKTREE)
                             : std::span<const GitFormTarget>(WORKTREE).subspan(1);
}

} // namespace zand::app
