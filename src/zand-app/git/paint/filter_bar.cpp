// The filter bar above a history list: the filter field, the branch and
// author chips, the file label, the refresh button, the status text and the
// clear-filter button.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_text_fields.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/git/log/repo_paths.h"
#include "zand-app/git/paint/log_painting.h"
#include "zand-app/input/state/key_bindings.h"
#include "zand-app/kit/controls.h"
#include "zand-app/kit/text_field_painting.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zand::app {

namespace {

// Draws the bar from both ends towards the middle. The field, chips and file label run from the
// left, passing along the right edge of the last one, while the refresh button and the status text
// are placed from the right; the clear button appears only if the gap between them holds it.
// Controls that react to the pointer are recorded as targets in the same pass that paints them, so
// the hit areas match what is on screen.
constexpr float FIELD_WIDTH = 220, CONTROL_HEIGHT = 24;
constexpr float FIELD_TEXT_INSET = 26;
// Measured from the field's left edge, not the bar's: the field is 220 wide, which leaves 8 before
// the first chip.
constexpr float CHIPS_X = 228;
constexpr float CHIP_GAP = 4, CHIP_RADIUS = 6;
constexpr float CHIP_VALUE_MAX = 160, FILE_LABEL_MAX = 320;
// The refresh button is 24 wide, so this leaves 10 between it and the bar's right edge.
constexpr float REFRESH_FROM_RIGHT = 34;
constexpr float STATUS_GAP = 10, CLEAR_GAP = 8;

render::CornerRadii corners(float r) {
    return {r, r, r, r};
}

// Uses the same font slot and size as draw_small. The two must stay in step, since the chips, the
// status text and the clear button are sized by one and drawn by the other.
float small_width(render::Canvas& canvas, const App& app, std::string_view text) {
    return canvas.fonts.text_width(render::SLOT_INTERFACE, text, log_small_size(app));
}

void draw_small(render::Canvas& canvas, const App& app, std::string_view text, float x, float baseline,
                const render::Color& color, const render::Rect& clip) {
    canvas.draw_text(render::SLOT_INTERFACE, false, false, text, log_small_size(app), x, baseline, color, clip);
}

// Keeps the field on the active history tab's filter unless the user types.
void sync_field(App& app) {
    // While the field has the focus its text may be ahead of the tab's filter, and copying the
    // filter back would undo what was just typed.
    if (app.focus == Focus::HistoryFilter) return;
    const GitLogTab* active = app.active_git_log_tab();
    if (!active) return;
    TextField& field = app.git_fields.history_filter;
    // This runs on each paint, so an equal text returns early and leaves the field's selection
    // alone. Otherwise everything is selected first, so that the replacement covers the whole old
    // text.
    if (field.text == active->filter.query) return;
    field.select_all();
    (void)field.replace_range(active->filter.query, false);
}

// A chip: caption, value and chevron; the x of its right edge.
float draw_chip(App& app, render::Canvas& canvas, float x, float fy, std::string_view caption,
                std::string_view value, bool set, GitLogTargetKind kind, std::vector<GitLogTargetArea>& targets) {
    // The 16 is the inset of 10 before the caption and the gap of 6 after it; the 20 added to the
    // chip's width holds the chevron. A caption 40 wide and a value 200 wide give 56 + 160 + 20 =
    // 236.
    const float caption_part = caption.empty() ? 16 : small_width(canvas, app, caption) + 16;
    const float value_part = std::min(small_width(canvas, app, value), CHIP_VALUE_MAX);
    const render::Rect chip{x, fy, caption_part + value_part + 20, CONTROL_HEIGHT};
    const GitLogTarget target = git_log_target(kind);
    // A chosen filter's fill takes the place of the hover fill, so a set chip looks the same under
    // the pointer.
    if (set)
        canvas.fill_rect_in_clip(chip, at_alpha(log_colour(app, ThemeSlot::Accent), 0.14f),
                                 corners(CHIP_RADIUS), chip);
    else if (git_log_target_hovered(app, target))
        canvas.fill_rect_in_clip(chip, log_colour(app, ThemeSlot::HoverFill), corners(CHIP_RADIUS), chip);
    const render::Color value_colour = log_colour(app, set ? ThemeSlot::Accent : ThemeSlot::TextSecondary);
    const float baseline = ui_band_baseline(app, fy, CONTROL_HEIGHT, log_small_size(app));
    const float caption_end =
        canvas.draw_text(render::SLOT_INTERFACE, false, false, caption, log_small_size(app), x + 10, baseline,
                         log_colour(app, ThemeSlot::TextDim), chip);
    const float value_x = caption_end + 6;
    // The clip is the value's own part of the chip, so a value wider than 160 is cut there and
    // does not run into the chevron.
    draw_small(canvas, app, value, value_x, baseline, value_colour, {value_x, fy, value_part, CONTROL_HEIGHT});
    const float cx = chip.x + chip.width - 10;
    const render::Shape chevron[] = {render::line_shape(cx + 3, fy + 10.5f, cx, fy + 13.5f),
                                     render::line_shape(cx, fy + 13.5f, cx - 3, fy + 10.5f)};
    canvas.stroke_shapes(chevron, value_colour, chip, 1.2f);
    record_git_log_target(targets, chip, chip, target);
    return chip.x + chip.width;
}

void draw_refresh_icon(render::Canvas& canvas, const render::Color& colour, const render::Rect& clip, float cx,
                       float cy) {
    // The arc ends at 7/4 pi, up and to the right of the centre, where 5.5 * cos 45° = 3.889 gives
    // the offset of the first line. That line leads to the tip, and two strokes of 3, one up and
    // one to the left, form the arrowhead.
    const float tip_x = cx + 5.5f, tip_y = cy - 2.475f;
    const render::Shape icon[] = {
        render::arc_shape(cx, cy, 5.5f, 0, 7 * std::numbers::pi_v<float> / 4),
        render::line_shape(cx + 3.8890872f, cy - 3.8890872f, tip_x, tip_y),
        render::line_shape(tip_x, tip_y, tip_x, tip_y - 3),
        render::line_shape(tip_x, tip_y, tip_x - 3, tip_y),
    };
    canvas.stroke_shapes(icon, colour, clip, 1.25f);
}

// Compares the page deadline with the current time; an unset deadline counts as not running.
bool deadline_running(const App& app) {
    const std::optional<Instant>& deadline = app.git_log.git_log_page_deadline;
    return deadline && *deadline > shell::monotonic_now();
}

} // namespace

// Names the key that reaches the field when the find command has one. A null binding gives the
// plain text, so no empty key is shown.
std::string git_log_filter_placeholder(const KeyBinding* find) {
    if (!find) return std::string(ZAND_CACHED_MESSAGE("git-log-filter-placeholder"));
    return i18n::format_message_current("git-log-filter-placeholder-key",
                                        i18n::MessageArgs().set("key", binding_text(*find)));
}

// An empty result means that nothing is drawn yet: the first page is loading and the deadline
// still runs. A pending reset shows as refreshing only after the deadline, so until then the old
// count usually stays in place.
std::optional<std::string> git_log_status_text(const GitLogTab& tab, bool running) {
    if (tab.reset_pending && !running) return std::string(ZAND_CACHED_MESSAGE("git-log-refreshing"));
    // The count is held back only for a current load with no rows so far. When loading with no
    // rows, no pending reload and generation 3 against request generation 2, the count 0 is shown.
    // The plus sign says that more commits may follow: 200 rows of an unfinished list give 200 and
    // "+".
    if (!tab.loading || !tab.log.rows.empty() || (!tab.reload_pending && tab.generation != tab.request_generation))
        return i18n::format_message_current(
            "git-log-commit-count",
            i18n::MessageArgs().set("count", tab.log.rows.size()).set("more", tab.exhausted ? "" : "+"));
    if (running) return std::nullopt;
    return std::string(ZAND_CACHED_MESSAGE("git-log-loading"));
}

void draw_git_log_filter_bar(App& app, render::Canvas& canvas, const render::Rect& bar, const GitLogTab* tab,
                             std::vector<GitLogTargetArea>& targets) {
    const float fx = bar.x + 12, fy = bar.y + 6;

    // Must come before the field is drawn, or the first frame after a tab change would show the
    // other tab's filter.
    sync_field(app);
    const bool focused = app.focus == Focus::HistoryFilter;
    const render::Rect box{fx, fy, FIELD_WIDTH, CONTROL_HEIGHT};
    draw_field_frame(*app.theme, canvas, box, log_colour(app, ThemeSlot::EditorBackground), focused, false);
    // The handle starts 4.066 right of and below the circle's centre, which is 5.75 along the
    // diagonal and so just outside the circle's radius of 4.75.
    const render::Shape magnifier[] = {
        render::circle_shape(fx + 12.5f, fy + 10.5f, 4.75f),
        render::line_shape(fx + 12.5f + 4.065864f, fy + 10.5f + 4.065864f, fx + 20, fy + 18),
    };
    canvas.stroke_shapes(magnifier, log_colour(app, ThemeSlot::TextDim), box, 1.5f);
    const std::string placeholder = git_log_filter_placeholder(first_binding(Command::Find));
    const std::optional<render::Rect> caret =
        draw_text_field(app, canvas, {fx + FIELD_TEXT_INSET, fy, FIELD_WIDTH - 32, CONTROL_HEIGHT},
                        app.git_fields.history_filter, placeholder, focused);
    // Tells the platform's input method where the caret is, so its window can open beside it. An
    // unfocused field leaves the area to whichever field has the focus.
    if (focused && caret) app.frame.ime_area = ImeArea{caret->x, caret->y, caret->width, caret->height};
    record_git_log_target(targets, box, box, git_log_target(GitLogTargetKind::FilterField));
    // Without a tab there is no filter or status to show, so the field alone is painted and
    // recorded.
    if (!tab) return;

    canvas.fill_rect_in_clip({bar.x, bar.y + 35, bar.width, 1}, log_colour(app, ThemeSlot::Separator), {},
                             bar);

    const git::GitLogFilter& filter = tab->filter;
    const std::string_view all = ZAND_CACHED_MESSAGE("git-log-filter-all");
    // From here on `right` is the right edge of the last item painted. It positions the next one,
    // and finally the clear button.
    float right = draw_chip(app, canvas, fx + CHIPS_X, fy, ZAND_CACHED_MESSAGE("git-log-filter-branch"),
                            filter.branch ? std::string_view(*filter.branch) : all, filter.branch.has_value(),
                            GitLogTargetKind::BranchChip, targets);
    right = draw_chip(app, canvas, right + CHIP_GAP, fy, ZAND_CACHED_MESSAGE("git-log-filter-author"),
                      filter.author ? std::string_view(*filter.author) : all, filter.author.has_value(),
                      GitLogTargetKind::AuthorChip, targets);

    if (filter.path) {
        const std::string label = i18n::format_message_current(
            "git-log-filter-file",
            i18n::MessageArgs().set("path", repository_relative_path(*filter.path, app.git.repository_root)));
        // The text is capped at 320 and the 20 is its padding, so a long path is cut by the chip's
        // clip. The label is recorded as no target, so it takes no clicks or hover.
        const render::Rect chip{right + 2 * CHIP_GAP, fy, std::min(small_width(canvas, app, label), FILE_LABEL_MAX) + 20,
                                CONTROL_HEIGHT};
        canvas.fill_rect_in_clip(chip, log_colour(app, ThemeSlot::HoverFill), corners(CHIP_RADIUS), chip);
        draw_small(canvas, app, label, chip.x + 10,
                   ui_band_baseline(app, fy, CONTROL_HEIGHT, log_small_size(app)),
                   log_colour(app, ThemeSlot::TextSecondary), chip);
        right = chip.x + chip.width;
    }

    const render::Rect refresh{bar.x + bar.width - REFRESH_FROM_RIGHT, fy, CONTROL_HEIGHT, CONTROL_HEIGHT};
    const GitLogTarget refresh_target = git_log_target(GitLogTargetKind::Refresh);
    if (git_log_target_hovered(app, refresh_target))
        canvas.fill_rect_in_clip(refresh, log_colour(app, ThemeSlot::HoverFill), corners(CHIP_RADIUS),
                                 refresh);
    draw_refresh_icon(canvas, log_colour(app, ThemeSlot::TextSecondary), refresh, refresh.x + 12, fy + 12);
    record_git_log_target(targets, refresh, refresh, refresh_target);

    const float status_end = refresh.x - STATUS_GAP;
    // Without a status text the left edge stays at the status area's right end, so the clear
    // button may use that room as well.
    float status_left = status_end;
    if (const std::optional<std::string> status = git_log_status_text(*tab, deadline_running(app))) {
        status_left = status_end - small_width(canvas, app, *status);
        draw_small(canvas, app, *status, status_left,
                   ui_band_baseline(app, bar.y, bar.height, log_small_size(app)),
                   log_colour(app, ThemeSlot::TextDim), bar);
    }

    if (git_log_filter_chosen(filter)) {
        const std::string_view text = ZAND_CACHED_MESSAGE("git-log-clear-filter");
        const render::Rect clear{right + CLEAR_GAP, fy, small_width(canvas, app, text) + 20, CONTROL_HEIGHT};
        // The button is left out, with its target, when it would come within 8 of the status text.
        // If it ends at 680, it is drawn with the status starting at 690 but not at 688, as the
        // test is strict.
        if (clear.x + clear.width < status_left - CLEAR_GAP) {
            const GitLogTarget target = git_log_target(GitLogTargetKind::ClearFilter);
            const bool hovered = git_log_target_hovered(app, target);
            if (hovered)
                canvas.fill_rect_in_clip(clear, log_colour(app, ThemeSlot::HoverFill), corners(CHIP_RADIUS),
                                         clear);
            draw_small(canvas, app, text, clear.x + 10,
                       ui_band_baseline(app, fy, CONTROL_HEIGHT, log_small_size(app)),
                       log_colour(app, hovered ? ThemeSlot::Text : ThemeSlot::Accent), clear);
            record_git_log_target(targets, clear, clear, target);
        }
    }
}

} // namespace zand::app
