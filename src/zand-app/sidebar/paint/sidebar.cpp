// The sidebar frame: background, view switcher and the panel header's title
// button and branch pill; the views themselves paint in their own files.

#include "zand-app/sidebar/paint/sidebar.h"

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/paint/status_bar.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/kit/controls.h"
#include "zand-app/kit/hit_rect.h"
#include "zand-app/kit/icons.h"
#include "zand-app/kit/text_drawing.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/kit/themes.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/paint/sidebar_pictograms.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-config/app_state.h"
#include "zand-i18n/cached_message.h"
#include "zand-platform/path_components.h"
#include "zand-platform/path_display.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"
#include "zand-render/canvas.h"
#include "zand-render/shape.h"
#include "zand-workspace/worktree_paths.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zand::app {

namespace {

using render::Color;
using render::Rect;

constexpr uint8_t UI_FONT = render::SLOT_INTERFACE;

// The title button and the branch pill.
constexpr float TITLE_MARGIN = 8;
constexpr float BUTTON_HEIGHT = 24;
constexpr float BUTTON_RADIUS = 6;
// The title text starts this far into the button, so the value has to stay equal to BADGE_MARGIN +
// BADGE_SIZE + gap. Changing the badge's size or margin alone would let the letters run into the
// badge.
constexpr float INSET_WITH_BADGE = 34; // 6 margin, 20 badge, 8 gap
constexpr float INSET_WITHOUT_BADGE = 6;
constexpr float CHEVRON_ROOM = 18;
// Half of CHEVRON_ROOM, measured from where the text ends, so the chevron sits in the middle of
// the room reserved for it.
constexpr float CHEVRON_OFFSET = 9;
constexpr float PILL_GAP = 2;
constexpr float PILL_LABEL_INSET = 20;
constexpr float PILL_ICON_INSET = 11;
constexpr float LIMIT_GAP = 4;
constexpr float CHEVRON_STROKE = 1.2f;
constexpr float ICON_STROKE = 1.25f;
constexpr float PILL_ICON_SCALE = 0.56f;

// The folder badge and the linked-worktree marker on its corner.
constexpr float BADGE_MARGIN = 6;
constexpr float BADGE_SIZE = 20;
constexpr float BADGE_RADIUS = 6;
// Both the x and y offset from the badge's top left corner to the marker's centre. With a 20 px
// badge the centre lies 1 px inside the bottom right corner, and the 6 px ring reaches 25 px from
// the badge's left edge, or 31 px into the button, still short of the title at 34.
constexpr float MARKER_CORNER = 19;
constexpr float MARKER_RING = 6;
constexpr float MARKER_DISC = 4.75f;
constexpr float MARKER_ICON_SCALE = 0.27f;
constexpr float MARKER_ICON_STROKE = 1;
// A name without letters or digits.
constexpr std::string_view FALLBACK_INITIAL = "F";
constexpr size_t INITIALS = 2;
// The theme must hold this many background and letter colour pairs in a row from BadgeFirst,
// because draw_badge computes the slot from the pair number.
constexpr size_t BADGE_PAIRS = 10;
constexpr size_t SHORT_COMMIT_ID = 7;

// The view switcher.
constexpr float TRACK_GROWTH = 2;
constexpr float TRACK_RADIUS = 8;
constexpr float PILL_RADIUS = 6;
constexpr float PILL_INNER_INSET = 0.5f;
constexpr float DARK_PILL_LIFT = 0.09f, DARK_PILL_BORDER_LIFT = 0.14f, LIGHT_PILL_BORDER_DROP = 0.08f;
constexpr float FILES_SCALE = 0.93f;
constexpr float COMMIT_SCALE = 0.651f;
// The commit pictogram grows from this share of its scale.
constexpr float COMMIT_GROWTH_START = 0.6f;
// LEFT and UP are the offsets from the button's centre to the circles' top left corners. Both
// circles share one centre, 11.5 right and 6.5 up (7.5 + 8/2 and 9 + 5/2; 10.5 - 8/2 and 9 - 5/2),
// which leaves a 1.5 px ring around the dot. A new diameter needs new offsets to stay concentric.
constexpr float DOT_RING = 8, DOT_RING_LEFT = 7.5f, DOT_RING_UP = 10.5f;
constexpr float DOT = 5, DOT_LEFT = 9, DOT_UP = 9;

render::CornerRadii radii(float r) {
    return {r, r, r, r};
}

const Color& color(const App& app, ThemeSlot slot) {
    return app.theme->color(slot);
}

// Linear blend whose alpha is forced to 1. With `t` set to the alpha of `to`, it gives the solid
// colour seen when a translucent fill lies over an opaque `from`, which is how the switcher uses
// it for its track.
Color opaque_mix(const Color& from, const Color& to, float t) {
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t, 1};
}

// Adds up the advance of each code point in the regular interface font. The result is only right
// for text drawn at the same `size`, so the title and branch label must be drawn in the sizes they
// were measured in.
float text_width(render::FontSet& fonts, std::string_view text, float size) {
    float width = 0;
    for (size_t i = 0; i < text.size();) {
        platform::Utf8Step step = platform::utf8_decode(text, i);
        width += fonts.glyph_advance(UI_FONT, false, step.cp, size).advance;
        // A step of at least one byte keeps the loop moving even if the decoder reports a length
        // of zero.
        i += std::max<size_t>(step.len, 1);
    }
    return width;
}

// The first `count` chars of `text`.
std::string_view first_chars(std::string_view text, size_t count) {
    // Counts decoded code points but cuts by bytes, so a multi-byte character is not split. Text
    // shorter than `count` comes back whole. The result is a view into `text` and must not outlive
    // it.
    size_t i = 0;
    for (size_t n = 0; n < count && i < text.size(); ++n)
        i += std::max<size_t>(platform::utf8_decode(text, i).len, 1);
    return text.substr(0, i);
}

// Points down: the arms start half_height above cy and meet half_height below it, so (cx, cy) is
// the middle of the chevron's box and not its apex.
void stroke_chevron(render::Canvas& canvas, const Color& c, const Rect& clip, float cx, float cy,
                    float half_width, float half_height) {
    const std::array<render::Shape, 2> shapes = {
        render::line_shape(cx - half_width, cy - half_height, cx, cy + half_height),
        render::line_shape(cx, cy + half_height, cx + half_width, cy - half_height),
    };
    canvas.stroke_shapes(shapes, c, clip, CHEVRON_STROKE);
}

// `x` and `y` are the top left corner of the circle's box, so callers that know the centre
// subtract the radius first.
void fill_circle(render::Canvas& canvas, float x, float y, float diameter, const Color& c, const Rect& clip) {
    canvas.fill_rect_in_clip({x, y, diameter, diameter}, c, radii(diameter / 2), clip);
}

// Compares the kind only. Targets that share a kind, such as the view switcher's buttons, must
// also compare the target's `a` with their id.
bool hovered(const App& app, PointerTargetKind kind) {
    return app.frame.hover_target.kind == kind;
}

// Whose name and colours the badge shows: the open folder's, or for a
// linked worktree the main worktree's.
struct BadgeSource {
    // The path picks the colour pair and the name gives the letters, so a linked worktree looks
    // like its main worktree and differs only by the corner marker.
    std::filesystem::path path;
    std::string name;
    bool linked_worktree = false;
};

BadgeSource badge_source(const App& app, const SidebarTitle& title) {
    const std::filesystem::path folder = app.folder.value_or(std::filesystem::path());
    // The worktree list has the main worktree first.
    const std::vector<git::GitWorktree>& worktrees = app.git.worktrees;
    const std::optional<std::filesystem::path>& workdir = app.git.repository_root;
    if (workdir && worktrees.size() > 1) {
        // Starts at 1 because the main worktree needs no marker: when the repository root is entry
        // 0, or matches no entry, the open folder's own path and title are used.
        for (size_t i = 1; i < worktrees.size(); ++i)
            if (platform::paths_equal(worktrees[i].path, workdir->native()))
                return {worktrees.front().path, workspace::repo_name_from_path(worktrees.front().path), true};
    }
    return {folder, title.title, false};
}

void draw_badge(App& app, render::Canvas& canvas, const SidebarTitle& title, float x, float y,
                const Rect& clip) {
    const BadgeSource source = badge_source(app, title);
    const size_t pair = folder_badge_color_index(app.state.badges, source.path);
    // Slots alternate background and letters, so pair 3 reads BadgeFirst + 6 and BadgeFirst + 7.
    // The index is below BADGE_PAIRS, which keeps both reads inside the badge slots.
    const Color& background = color(app, ThemeSlot::BadgeFirst + 2 * pair);
    const Color& letters = color(app, ThemeSlot::BadgeFirst + 2 * pair + 1);
    const float bx = x + BADGE_MARGIN;
    const float by = y + (BUTTON_HEIGHT - BADGE_SIZE) / 2;
    canvas.fill_rect_in_clip({bx, by, BADGE_SIZE, BADGE_SIZE}, background, radii(BADGE_RADIUS), clip);
    const std::string initials = badge_initials(source.name);
    const float size = app.fonts.ui_font_size_smaller;
    const float width = text_width(canvas.fonts, initials, size);
    canvas.draw_text(UI_FONT, false, false, initials, size, bx + (BADGE_SIZE - width) / 2,
                     ui_text_baseline(app, by + BADGE_SIZE / 2, size), letters, clip);
    if (!source.linked_worktree) return;
    const float cx = bx + MARKER_CORNER, cy = by + MARKER_CORNER;
    // The larger disc in the panel's colour goes down first and cuts a gap 1.25 px wide (6 - 4.75)
    // between badge and marker. Without it the marker would merge with the badge, since both use
    // the same background colour.
    fill_circle(canvas, cx - MARKER_RING, cy - MARKER_RING, 2 * MARKER_RING,
                color(app, ThemeSlot::PanelBackground), clip);
    fill_circle(canvas, cx - MARKER_DISC, cy - MARKER_DISC, 2 * MARKER_DISC, background, clip);
    draw_branch_icon(canvas, letters, std::nullopt, clip, cx, cy, MARKER_ICON_SCALE, MARKER_ICON_STROKE);
}

// The active view's pill, sliding from the previous view's button while
// the switch runs.
void draw_active_pill(App& app, render::Canvas& canvas, const std::vector<HitRect>& buttons,
                      const Color& pill, const Color& border, const Rect& sidebar) {
    // Returns a pointer into `buttons`, or null when the view has no button in this frame.
    auto find = [&](SidebarView view) -> const HitRect* {
        for (const HitRect& b : buttons)
            if (b.id == uint8_t(view)) return &b;
        return nullptr;
    };
    const HitRect* current = find(app.sidebar.view);
    if (!current) return;
    Rect r = current->rect;
    // Only x is interpolated; y and size come from the current button. With the previous button at
    // x 10, the current one at 40 and e at 0.5, the pill is drawn at 25. If the previous view has
    // no button, the pill goes straight to its final place.
    if (const HitRect* previous = find(app.sidebar.previous_view)) {
        const float e = ease_out_cubic(app.sidebar.view_switch.progress(shell::monotonic_now()));
        r.x = previous->rect.x + (current->rect.x - previous->rect.x) * e;
    }
    canvas.fill_rect_in_clip(r, border, radii(PILL_RADIUS), sidebar);
    // The border is the rim left visible around this smaller fill: an inset of 0.5 on each side
    // takes 1 off width and height, and the corner radius shrinks by the same 0.5 so the rim keeps
    // an even thickness.
    const Rect inner{r.x + PILL_INNER_INSET, r.y + PILL_INNER_INSET, std::max(r.width - 1, 0.0f),
                     std::max(r.height - 1, 0.0f)};
    canvas.fill_rect_in_clip(inner, pill, radii(PILL_RADIUS - PILL_INNER_INSET), sidebar);
}

// Paints back to front: track, sliding pill, hover fill, then pictogram. The pill goes down before
// the button loop so that it passes beneath the pictograms while it slides.
void draw_view_switcher(App& app, render::Canvas& canvas, const Rect& sidebar) {
    const std::vector<HitRect> buttons = app.sidebar_view_buttons();
    if (buttons.empty()) return;
    const Color& background = color(app, ThemeSlot::PanelBackground);
    const Color& hover = color(app, ThemeSlot::HoverFill);
    const Rect& first = buttons.front().rect;
    const Rect& last = buttons.back().rect;
    // Spans from the first button's left edge to the last one's right edge, so the buttons must be
    // ordered left to right. With first.x 10, last.x 70 and last.width 30, the track starts at 8
    // and is 94 wide.
    const Rect track{first.x - TRACK_GROWTH, first.y - TRACK_GROWTH,
                     last.x + last.width - first.x + 2 * TRACK_GROWTH, first.height + 2 * TRACK_GROWTH};
    canvas.fill_rect_in_clip(track, hover, radii(TRACK_RADIUS), sidebar);

    // The track's colour as it appears on screen, with the translucent hover fill flattened onto
    // the panel. The pill, its border and the dot's ring derive from it because they are painted
    // opaque.
    const Color t = opaque_mix(background, hover, hover.a);
    Color pill, border;
    if (app.theme->dark) {
        pill = opaque_mix(t, {1, 1, 1, 1}, DARK_PILL_LIFT);
        border = opaque_mix(t, {1, 1, 1, 1}, DARK_PILL_BORDER_LIFT);
    } else {
        pill = {1, 1, 1, 1};
        border = opaque_mix(t, {0, 0, 0, 1}, LIGHT_PILL_BORDER_DROP);
    }
    draw_active_pill(app, canvas, buttons, pill, border, sidebar);

    // How far the repository's presence has been revealed, from 0 to 1. Below 1 the commit button
    // is drawn in its growing, fading form.
    const float presence = std::clamp(app.panel_flags.repository.peek(shell::monotonic_now()), 0.0f, 1.0f);
    for (const HitRect& button : buttons) {
        const Rect& r = button.rect;
        const bool active = button.id == uint8_t(app.sidebar.view);
        const bool over = app.frame.hover_target.kind == PointerTargetKind::SidebarViewButton &&
                          app.frame.hover_target.a == button.id;
        // The active button already has the pill behind it, so it gets no hover fill, though its
        // ink still changes.
        if (over && !active) canvas.fill_rect_in_clip(r, hover, radii(PILL_RADIUS), sidebar);
        const Color& ink = color(app, over ? ThemeSlot::Text : ThemeSlot::TextSecondary);
        const float cx = r.x + r.width / 2, cy = r.y + r.height / 2;
        switch (SidebarView(button.id)) {
        case SidebarView::Files:
            draw_files_pictogram(canvas, ink, sidebar, cx, cy, FILES_SCALE);
            break;
        case SidebarView::Search:
            draw_magnifier_pictogram(canvas, ink, sidebar, cx, cy);
            break;
        case SidebarView::Commit: {
            if (presence < 1) {
                // Runs linearly from 60 % of the final scale to all of it: presence 0 gives 0.391,
                // 0.5 gives 0.521 and 1 gives 0.651, so the switch to the settled drawing below
                // does not jump in size.
                const float scale =
                    ((1 - COMMIT_GROWTH_START) * presence + COMMIT_GROWTH_START) * COMMIT_SCALE;
                // The fade is bound to this block's scope, so the icon has to be drawn before the
                // block ends. Leaving through `break` also skips the change dot until the reveal
                // is complete.
                OpacityScope fade(canvas, panel_reveal_alpha(app.panel_flags.repository,
                                                             app.git.repository_root.has_value()));
                draw_branch_icon(canvas, ink, std::nullopt, render::intersect_clip(sidebar, r), cx, cy, scale,
                                 ICON_STROKE);
                break;
            }
            draw_branch_icon(canvas, ink, std::nullopt, sidebar, cx, cy, COMMIT_SCALE, ICON_STROKE);
            if (!app.git_change_count_badge()) break;
            // The ring must match whatever lies under the dot, or it would show as a halo: the
            // pill on the active button, the track with a second layer of hover fill on a hovered
            // one, and the bare track otherwise.
            const Color ring = active ? pill : over ? opaque_mix(t, hover, hover.a) : t;
            fill_circle(canvas, cx + DOT_RING_LEFT, cy - DOT_RING_UP, DOT_RING, ring, sidebar);
            fill_circle(canvas, cx + DOT_LEFT, cy - DOT_UP, DOT, color(app, ThemeSlot::Accent), sidebar);
            break;
        }
        }
    }
}

} // namespace

// Measures the texts in full, before any eliding, and leaves the fitting to draw_sidebar_title.
// `branch_label` is set only with a folder open, the commit view showing and a branch status
// known; its absence is what keeps the pill from being drawn.
SidebarTitle sidebar_title_model(const App& app, render::FontSet& fonts) {
    SidebarTitle title;
    title.x = app.layout.sidebar_header.x + TITLE_MARGIN;
    if (!app.folder) {
        title.title = std::string(ZAND_CACHED_MESSAGE("workspace-sidebar-no-folder"));
    } else {
        title.has_folder = true;
        title.title = platform::path_file_name_lossy(*app.folder);
        const std::optional<GitBranchStatus> branch = git_branch_status(app);
        if (app.sidebar.view == SidebarView::Commit && branch) {
            const std::string name = platform::utf8_lossy(branch->name);
            // The shortened id is a view into `name`, so it is copied into a string here while
            // `name` is still alive.
            title.branch_label =
                branch->detached ? "(" + std::string(first_chars(name, SHORT_COMMIT_ID)) + ")" : name;
            title.branch_width = text_width(fonts, *title.branch_label, app.fonts.ui_font_size_small);
        }
    }
    title.title_width = text_width(fonts, title.title, app.fonts.ui_font_size);
    return title;
}

// The background is painted first because everything after it lies on top. Of the three views,
// only the commit view has its title drawn from here; the other two are handed the canvas straight
// away.
void draw_sidebar(App& app, render::Canvas& canvas) {
    const Rect sidebar = render::intersect_clip(canvas.clip, app.layout.sidebar);
    canvas.fill_rect_in_clip(app.layout.sidebar, color(app, ThemeSlot::PanelBackground), {}, canvas.clip);
    draw_view_switcher(app, canvas, sidebar);
    switch (app.sidebar.view) {
    case SidebarView::Files:
        draw_file_tree_view(app, canvas);
        break;
    case SidebarView::Search:
        draw_search_view(app, canvas);
        break;
    case SidebarView::Commit: {
        // No commit layout yet: its header tools take no room.
        const Rect& header = app.layout.sidebar_header;
        draw_sidebar_title(app, canvas, sidebar_title_model(app, canvas.fonts),
                           header.x + header.width - TITLE_MARGIN);
        app.draw_commit_panel(canvas);
        break;
    }
    }
}

// Shares the header's width between button and pill. The pill is shown at full width or dropped,
// and the title is shortened only once the pill is gone. With a title of 100 and a branch label of
// 60, the button wants 34 + 100 + 18 = 152 and the pill 60 + 20 + 18 = 98, so both show from 252
// px of room (2 px gap included). At 251 the pill goes and the title stays whole; at 120 the title
// text is elided to 120 - 18 - 34 = 68.
void draw_sidebar_title(App& app, render::Canvas& canvas, const SidebarTitle& title, float right_limit) {
    const Rect& header = app.layout.sidebar_header;
    const Rect clip = render::intersect_clip(header, app.layout.sidebar);
    const float x = title.x;
    const float y = header.y + (header.height - BUTTON_HEIGHT) / 2;
    const float inset = title.has_folder ? INSET_WITH_BADGE : INSET_WITHOUT_BADGE;
    const float natural = inset + title.title_width + CHEVRON_ROOM;
    float width = natural;
    // Clamped so that a limit left of the title yields a button of zero width and not a negative
    // one.
    const float available = std::max(right_limit - LIMIT_GAP - x, 0.0f);
    std::optional<float> pill_width;
    if (title.branch_label) {
        const float pill_natural = title.branch_width + PILL_LABEL_INSET + CHEVRON_ROOM;
        if (available >= PILL_GAP + width + pill_natural) pill_width = pill_natural;
    }
    if (!pill_width) width = std::min(width, available);

    const Rect button{x, y, width, BUTTON_HEIGHT};
    if (app.sidebar.menu_opener == MENU_OPENER_TITLE)
        canvas.fill_rect_in_clip(button, color(app, ThemeSlot::PressedFill), radii(BUTTON_RADIUS), clip);
    if (hovered(app, PointerTargetKind::SidebarTitleButton))
        canvas.fill_rect_in_clip(button, color(app, ThemeSlot::HoverFill), radii(BUTTON_RADIUS), clip);
    if (title.has_folder) draw_badge(app, canvas, title, x, y, clip);

    const float size = app.fonts.ui_font_size;
    // A button at its natural width holds the whole title: the room taken
    // back out of that width can round below the width it was made of.
    const ElidedText text = width >= natural ? ElidedText(std::string_view(title.title))
                                             : elide_text(canvas, title.title, ElideMode::End, size,
                                                          width - CHEVRON_ROOM - inset);
    const float baseline = ui_text_baseline(app, y + BUTTON_HEIGHT / 2, size);
    // draw_text returns the x where the text ended, so the chevron follows the text as drawn, even
    // when eliding left it narrower than its room.
    const float end =
        canvas.draw_text(UI_FONT, false, false, text.view(), size, x + inset, baseline,
                         color(app, title.has_folder ? ThemeSlot::Text : ThemeSlot::TextSecondary), clip);
    const float centre = pictogram_centre(app, baseline, size);
    stroke_chevron(canvas, color(app, ThemeSlot::TextSecondary), clip, end + CHEVRON_OFFSET, centre, 3.25f,
                   1.625f);
    // Clipped like the painting, so the pointer cannot hit a part of the button that lies outside
    // the header or the sidebar.
    app.hits.sidebar_title = render::intersect_clip(clip, button);

    if (!pill_width) return;
    // A shown pill means the button kept its natural width, so this position relies on `width` not
    // having been reduced above.
    const Rect pill{x + width + PILL_GAP, y, *pill_width, BUTTON_HEIGHT};
    const bool open = app.sidebar.menu_opener == MENU_OPENER_BRANCH;
    const bool over = hovered(app, PointerTargetKind::BranchPill);
    if (open) canvas.fill_rect_in_clip(pill, color(app, ThemeSlot::PressedFill), radii(BUTTON_RADIUS), clip);
    if (over) canvas.fill_rect_in_clip(pill, color(app, ThemeSlot::HoverFill), radii(BUTTON_RADIUS), clip);
    const Color& ink = color(app, open || over ? ThemeSlot::Text : ThemeSlot::TextSecondary);
    const float small = app.fonts.ui_font_size_small;
    const float label_baseline = ui_text_baseline(app, y + BUTTON_HEIGHT / 2, small);
    const float label_centre = pictogram_centre(app, label_baseline, small);
    draw_branch_icon(canvas, ink, std::nullopt, clip, pill.x + PILL_ICON_INSET, label_centre, PILL_ICON_SCALE,
                     ICON_STROKE);
    const float label_end = canvas.draw_text(UI_FONT, false, false, *title.branch_label, small,
                                             pill.x + PILL_LABEL_INSET, label_baseline, ink, clip);
    stroke_chevron(canvas, color(app, ThemeSlot::TextDim), clip, label_end + CHEVRON_OFFSET, label_centre,
                   2.75f, 1.375f);
    app.hits.branch_pill = render::intersect_clip(clip, pill);
}

std::string badge_initials(std::string_view name) {
    std::string initials;
    // Counted apart from the string's size, which is in bytes: one accented letter may take two or
    // more.
    size_t taken = 0;
    for (size_t i = 0; i < name.size() && taken < INITIALS;) {
        const platform::Utf8Step step = platform::utf8_decode(name, i);
        const size_t len = std::max<size_t>(step.len, 1);
        // Separators are skipped and do not end the search, so "a_b" gives "AB", "my-app" gives
        // "MY" and "-x-" gives just "X".
        if (platform::is_alphanumeric(step.cp)) {
            initials += platform::to_upper(platform::utf8_encode(step.cp));
            ++taken;
        }
        i += len;
    }
    return initials.empty() ? std::string(FALLBACK_INITIAL) : initials;
}

// The first stored entry for the folder wins. The modulo brings stored numbers and hashes alike
// into the theme's range, so a stored 13 selects pair 3.
uint8_t folder_badge_color_index(std::span<const config::FolderBadge> badges,
                                 const std::filesystem::path& folder) {
    for (const config::FolderBadge& badge : badges)
        if (platform::paths_equal(badge.folder.native(), folder.native()))
            return uint8_t(badge.badge % BADGE_PAIRS);
    return uint8_t(config::badge_hash(folder) % BADGE_PAIRS);
}

void draw_empty_state(App& app, render::Canvas& canvas, const Rect& rect, const Rect& clip,
                      std::string_view title, std::string_view hint) {
    // An empty hint is passed as no hint at all, so callers can give "" when they only have a
    // title.
    draw_wrapped_text(app, canvas, {clip, rect}, title,
                      hint.empty() ? std::nullopt : std::optional<std::string_view>(hint));
}

// Finds the middle of the text's visible height: half the average of x-height and capital height
// above the baseline. With heights 7 and 10 at the interface size, the lift is 17 / 4 = 4.25; a
// baseline of 20.1 gives 15.85, which snaps to 16.
float pictogram_centre(const App& app, float baseline, float size) {
    // The stored metrics belong to the interface font size and are scaled by size / ui. If that
    // size is not set, `size` stands in, which makes the ratio 1 and avoids dividing by zero.
    const float ui = app.fonts.ui_font_size > 0 ? app.fonts.ui_font_size : size;
    const float lift = (app.ui_font_metrics.x_height + app.ui_font_metrics.cap_height) * (size / ui) / 4;
    return std::round((baseline - lift) * 2) / 2;
}

} // namespace zand::app
