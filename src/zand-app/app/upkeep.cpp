// The frame's upkeep: timed states that ran out are dropped and the animated
// panel flags follow their conditions (the preview requests are in
// preview/preview_requests.cpp). Keeping this in the frame means a window
// nobody draws does no animation work.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/frame/state/status_bar.h"
#include "zand-app/frame/state/tab_strip_state.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/workspace/state/search_panel.h"
#include "zand-config/settings.h"
#include "zand-editor/document.h"

#include <algorithm>

namespace zand::app {

// Each state is tested against the same `now`. Dropping matters beyond tidiness: `animating`
// counts several of these states as movement merely because they exist, so one left here after its
// time would keep it true.
void App::expire_timed_states(Instant now) {
    auto clear = [&](Animation& animation) {
        if (animation.expired(now)) animation = {};
    };
    clear(sidebar_animation);
    clear(sidebar.view_switch);
    // The row motion has no end time of its own, so it is released together with the animation
    // that times it.
    if (tree_view.row_animation.expired(now)) {
        tree_view.row_animation = {};
        tree_view.row_motion.reset();
    }
    // The whole scroll state goes, not just its animation, because `animating` asks only whether
    // `editor_scroll` is present.
    if (frame.editor_scroll && frame.editor_scroll->animation.expired(now)) frame.editor_scroll.reset();
    if (frame.wheel_scroll && frame.wheel_scroll->animation.expired(now)) frame.wheel_scroll.reset();
    clear(quick_open.height_animation);
    clear(quick_open.appear);
    if (quick_open.fading_places && quick_open.fading_places->animation.expired(now))
        quick_open.fading_places.reset();
    clear(notices.error.appear);
    clear(notices.hint.appear);
    clear(git_log.git_details_fade);
    // The branch's last text stays only while the item fades out.
    const ToggleAnimation& repository = panel_flags.repository;
    // All three tests are needed: the target turns false as soon as the repository is gone, while
    // the movement or the fade may still be showing the text.
    if (!repository.target && !repository.movement.running() && !repository.fade.running())
        status_bar.remembered_branch.reset();
    clear(terminal.maximize_animation);
    clear(terminal.show_animation);
    // A finished preview slide keeps its offsets (they count 0 now) and
    // its band clipping until the next relayout; only the fading text goes.
    if (std::optional<RelayoutAnimation>& slide = previews->markdown_preview.relayout_animation;
        slide && slide->animation.expired(now)) {
        // The slide stays present after this, which is why `animating` asks whether its animation
        // runs and not whether the slide exists.
        slide->animation = {};
        slide->new_text = {};
    }
    // A closing tab first fades and then collapses, both counted from `closed_at`. It is dropped
    // at the very instant the sum of the two is reached, not one frame later.
    std::erase_if(terminal.closing_tabs, [&](const TerminalClosingTab& closing) {
        return now >= closing.closed_at + CLOSING_TAB_FADE + CLOSING_TAB_COLLAPSE;
    });
    std::erase_if(terminal.tab_slides, [&](const TerminalTabSlide& slide) { return slide.animation.expired(now); });
    // The entries are pairs; the second half is the animation that times the opening.
    std::erase_if(terminal.opening_tabs, [&](const auto& opening) { return opening.second.expired(now); });
    // Finished tab animations go before the strip paints.
    std::erase_if(tab_strip.openings, [&](const TabOpening& o) { return o.animation.expired(now); });
    std::erase_if(tab_strip.slides, [&](const TabSlide& slide) { return slide.animation.expired(now); });
    std::erase_if(tab_strip.closing,
                  [&](const ClosingTab& closing) { return closing.collapse.expired(now); });
}

// Answers whether anything in this window still moves; a single moving part is enough. It changes
// nothing and relies on `expire_timed_states` to have dropped what ran out.
bool App::animating(Instant now) const {
    auto flag_moving = [](const ToggleAnimation& t) { return t.movement.running() || t.fade.running(); };
    const PanelFlags& f = panel_flags;
    // An overlay zooming in or shrinking away.
    const bool overlay_slot_animating = std::ranges::any_of(
        closing_snapshots, [](const ClosingSnapshot& slot) { return slot.duration.has_value(); });
    // Two kinds of test are mixed here. The tab lists, `editor_scroll` and `fading_places` count
    // while they exist, since they are dropped on expiry. `row_map_animation` is not dropped by
    // `expire_timed_states`, so its expiry is tested here against `now`; without that, a finished
    // one could still count as movement.
    return sidebar_animation.running() || sidebar.view_switch.running() || sidebar.tool_fade.fading ||
           tree_view.row_animation.running() || frame.editor_scroll ||
           (pane.row_map_animation && pane.row_map_animation->animation.running() &&
            !pane.row_map_animation->animation.expired(now)) ||
           (frame.wheel_scroll && frame.wheel_scroll->animation.running()) ||
           quick_open.height_animation.running() || quick_open.appear.running() || quick_open.fading_places ||
           notices.error.appear.running() || notices.hint.appear.running() || notices.error.closing ||
           git_log.git_details_fade.running() || notices.hint.closing || overlay_slot_animating ||
           terminal.maximize_animation.running() || terminal.show_animation.running() ||
           !terminal.closing_tabs.empty() || !terminal.tab_slides.empty() || !terminal.opening_tabs.empty() ||
           flag_moving(f.git_operation) || flag_moving(f.terminal_setting) || flag_moving(f.repository) ||
           flag_moving(f.view_mode) || flag_moving(f.link_button) || flag_moving(f.search_section_a) ||
           flag_moving(f.search_section_b) ||
           (search_panel.collapse_animation && search_panel.collapse_animation->animation.running()) ||
           editor_autoscroll_pending() || !tab_strip.openings.empty() || !tab_strip.slides.empty() ||
           !tab_strip.closing.empty() || status_bar.items.animating(STATUS_ITEM_SLOTS, now) ||
           (previews->markdown_preview.relayout_animation &&
            previews->markdown_preview.relayout_animation->animation.running()) ||
           settings_page_animating();
}

// Works by comparison: the conditions are read afresh on each call and set against the targets
// stored by the previous one. Code that changes a condition therefore need not start an animation
// itself.
void App::update_panel_flags() {
    PanelFlags& f = panel_flags;
    const editor::Document* doc = active_document();
    bool previewable = doc && shows_preview_switch(*doc);
    // `flags` and `targets` are matched by index, so a new flag needs its condition at the same
    // position in the second array and a larger size in both.
    std::array<ToggleAnimation*, 5> flags = {&f.git_operation, &f.terminal_setting, &f.repository,
                                             &f.view_mode, &f.link_button};
    // An unset terminal setting counts as false, and without an active document `previewable` is
    // false too.
    std::array<bool, 5> targets = {git.busy_operation.has_value(), settings.terminal.enabled.value_or(false),
                                   git.repository_root.has_value(), previewable, active_html_path().has_value()};
    Animation timing;
    bool changed = false;
    // This must run before any `set_target`, which would replace the old targets. If a repository
    // was just found, its stored target is false and its condition true, so `changed` becomes
    // true.
    for (size_t i = 0; i < flags.size(); ++i)
        changed |= flags[i]->target != targets[i];
    // The first frame shows every flag in its final state.
    if (changed && f.panels_initialised) timing = start_animation(*this, PanelFlags::PANEL_DURATION);
    // Set only after the test above, so the first call passes an animation that was never started,
    // and later changes are animated.
    f.panels_initialised = true;
    // All five flags receive the same timing, so those that change in one frame move in step.
    for (size_t i = 0; i < flags.size(); ++i)
        flags[i]->set_target(targets[i], timing);

    f.section_a = search_panel.replace_shown;
    f.section_b = search_panel.filters_shown;
    Animation section_timing;
    // The search sections have their own duration and their own first-call flag, so a change among
    // the five flags above does not start a section animation. If both sections change at once
    // they share one start.
    if ((f.search_section_a.target != f.section_a || f.search_section_b.target != f.section_b) &&
        f.sections_initialised)
        section_timing = start_animation(*this, PanelFlags::SECTION_DURATION);
    f.sections_initialised = true;
    f.search_section_a.set_target(f.section_a, section_timing);
    f.search_section_b.set_target(f.section_b, section_timing);
}

} // namespace zand::app
