// The search panel's geometry from the window's state: how far its replace
// row and filter band are open, whether its summary line shows, and how far
// its list can scroll.

#include "zand-app/app/app.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/layout/state/sidebar.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/workspace/state/search_fields.h"
#include "zand-app/workspace/state/search_panel.h"
#include "zand-app/workspace/state/search_restart.h"

#include <algorithm>

namespace zand::app {

namespace {

constexpr float SUMMARY_HEIGHT = 24;

// The animated value while the toggle moves, else the state it follows.
float reveal(const ToggleAnimation& toggle, bool shown, Instant now) {
    if (toggle.movement.running() && !toggle.movement.expired(now)) {
        const float goal = toggle.target ? 1.0f : 0.0f;
        return toggle.from + (goal - toggle.from) * toggle.movement.eased(now);
    }
    return shown ? 1.0f : 0.0f;
}

float summary_height(const App& app) {
    const workspace::SearchResults& results = *app.search_panel.results;
    const bool error = results.error.has_value();
    if (app.search_fields.query.text.empty()) return error ? SUMMARY_HEIGHT : 0;
    const bool busy = results.search.has_value() || app.search_restart.search_deadline.has_value();
    return results.total > 0 || busy || error ? SUMMARY_HEIGHT : 0;
}

} // namespace

SearchPanelLayout App::search_results_layout() const {
    const Instant now = shell::monotonic_now();
    return search_panel_layout(
        layout.sidebar, reveal(panel_flags.search_section_a, search_panel.replace_shown, now),
        reveal(panel_flags.search_section_b, search_panel.filters_shown, now), summary_height(*this));
}

float App::search_results_max_scroll() const {
    const float content = float(search_panel.rows.size() + 1) * SEARCH_ROW_PITCH;
    return std::max(0.0f, content - search_results_layout().list.height);
}

} // namespace zand::app
