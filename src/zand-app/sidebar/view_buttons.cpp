// The sidebar's view switcher: right-aligned in the header, never left of
// the sidebar toggle; the commit button grows and shrinks with the
// repository's presence.

#include "zand-app/kit/hit_rect.h"

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/kit/hit_rect.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/state/sidebar_state.h"

#include <algorithm>

namespace zand::app {

namespace {
constexpr float BUTTON_WIDTH = 28, BUTTON_HEIGHT = 22;
constexpr float HEADER_BAND_TOP = 12, HEADER_BAND_HEIGHT = 28;
constexpr float GAP = 2;
// The sidebar toggle's right end and the room before the switcher.
constexpr float LEFTMOST = 14 + 28 + 6;
constexpr float RIGHT_MARGIN = 8, PADDING = 4;
constexpr uint8_t FILES = 0, SEARCH = 1, COMMIT = 2;
} // namespace

std::vector<HitRect> App::sidebar_view_buttons() const {
    const float presence = std::clamp(panel_flags.repository.peek(shell::monotonic_now()), 0.0f, 1.0f);
    const bool commit = git.repository_root.has_value() || presence > 0;
    const float factor = commit ? presence : 0.0f;
    const float total = 2 * BUTTON_WIDTH + GAP + (commit ? (GAP + BUTTON_WIDTH) * factor : 0.0f);
    const Rect& area = layout.sidebar;
    const float left = std::max(LEFTMOST, area.x + area.width - RIGHT_MARGIN - (total + PADDING)) + GAP;
    const float y = HEADER_BAND_TOP + (HEADER_BAND_HEIGHT - BUTTON_HEIGHT) / 2;
    std::vector<HitRect> buttons = {
        {{left, y, BUTTON_WIDTH, BUTTON_HEIGHT}, FILES},
        {{left + BUTTON_WIDTH + GAP, y, BUTTON_WIDTH, BUTTON_HEIGHT}, SEARCH},
    };
    if (commit)
        buttons.push_back(
            {{left + 2 * (BUTTON_WIDTH + GAP) - GAP + GAP * factor, y, BUTTON_WIDTH * factor, BUTTON_HEIGHT},
             COMMIT});
    return buttons;
}

} // namespace zand::app
