// The terminal panel's tab strip: tabs as wide as their labels within limits,
// squeezed to a common width when they do not fit, scrolled so that the
// active tab shows; tabs that open grow, closed ones fade and close their
// gap, moved ones glide, and a dragged one follows the pointer on top.

#include "zand-app/kit/theme_slot.h"
#include "zand-app/terminal/paint/panel_view.h"

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/kit/controls.h"
#include "zand-app/kit/text_drawing.h"
#include "zand-app/kit/text_field_painting.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/terminal/state/terminal_ops.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-config/app_state.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-render/canvas.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

namespace {

using render::Rect;
// Limits on a tab's natural width. The lower TAB_SQUEEZED_MIN_WIDTH applies only once the tabs no
// longer fit together.
constexpr float TAB_MIN_WIDTH = 120;
constexpr float TAB_MAX_WIDTH = 220;
constexpr float TAB_SQUEEZED_MIN_WIDTH = 72;
// 10 before the label, 26 after it for the close button.
constexpr float LABEL_PADDING = 36;
constexpr float TAB_RADIUS = 8;
constexpr float CLOSE_BOX = 16;

render::CornerRadii corners(float r) {
    return {r, r, r, r};
}

// Eases in and out with zero slope at both ends: 0.25 gives 0.0625 * 2.5 = 0.156, 0.5 gives 0.5.
// Input outside 0..1 is clamped, which the opacity of an opening tab relies on.
float smoothstep(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

float cube(float v) {
    return v * v * v;
}

// Null unless this very tab is being renamed. The pointer leads into panel.rename and dies when
// that is reset.
TextField* rename_field_of(TerminalPanel& panel, const TerminalTab& tab) {
    return panel.rename && panel.rename->first == tab.id ? &panel.rename->second : nullptr;
}

// The tab (or its close button) under the pointer.
std::optional<uint64_t> hovered_tab(const App& app) {
    // Here `a` holds the kind of strip item and `b` the tab's index in panel.tabs, not its id, so
    // the result compares directly with loop indices.
    const PointerTarget& hover = app.frame.hover_target;
    if (hover.kind != PointerTargetKind::TerminalStripItem) return std::nullopt;
    if (hover.a != uint64_t(TerminalStripKind::Tab) && hover.a != uint64_t(TerminalStripKind::Close))
        return std::nullopt;
    return hover.b;
}

// Every tab adds a gap and the last one is taken off again, so three tabs count two gaps. An empty
// strip must return 0, or it would come out as minus one gap.
float strip_length(std::span<const float> widths) {
    float total = 0;
    for (float w : widths)
        total += w + TERMINAL_TAB_GAP;
    return widths.empty() ? 0 : total - TERMINAL_TAB_GAP;
}

// Fraction of `duration` elapsed since `from`, clamped to 0..1.
float elapsed_fraction(Instant now, Instant from, std::chrono::nanoseconds duration) {
    // A start still in the future counts as 0, which lets a second phase be timed from the end of
    // the first.
    if (now <= from) return 0;
    return std::min(float(double((now - from).count()) / double(duration.count())), 1.0f);
}

} // namespace

// Shrinks the widths in place when the strip is too long. The cap starts as an equal share, then
// the room that narrower tabs leave unused goes to the wider ones. With 400 left after gaps, 120,
// 120 and 220 start at a cap of 133.3; the two narrow tabs take 240, the cap rises to 160, and the
// result is 120, 120, 160.
void fit_terminal_tab_widths(std::vector<float>& widths, float available) {
    const size_t n = widths.size();
    if (n == 0) return;
    const float gaps = TERMINAL_TAB_GAP * float(n - 1);
    if (!(strip_length(widths) > available)) return;
    float cap = (available - gaps) / float(n);
    // The cap only rises, so each useful round finds more tabs below it, and n + 1 rounds are
    // enough to settle.
    for (size_t round = 0; round <= n; ++round) {
        size_t narrower = 0;
        float narrower_sum = 0;
        for (float w : widths)
            if (w < cap) {
                ++narrower;
                narrower_sum += w;
            }
        if (narrower == n) break;
        const float next = (available - gaps - narrower_sum) / float(std::max<size_t>(n - narrower, 1));
        if (!(next > cap)) break;
        cap = next;
    }
    // Rounding down keeps the sum from creeping past the room. The minimum wins over the cap, so
    // with many tabs the strip can still be too long, and terminal_strip_scroll then takes over.
    for (float& w : widths)
        w = std::floor(std::max(std::min(w, cap), TAB_SQUEEZED_MIN_WIDTH));
}

// How far the strip shifts left: just enough to bring the active tab's right edge into view, and
// no further than the strip's own end. Leaving gaps aside, three tabs of 100 in 150 scroll by 0,
// 50 or 150 as the first, second or third is active. An index out of range shows the end of the
// strip.
float terminal_strip_scroll(std::span<const float> widths, size_t active, float available) {
    const float length = strip_length(widths);
    float active_end = length;
    if (active < widths.size()) {
        active_end = 0;
        for (size_t i = 0; i <= active; ++i)
            active_end += widths[i];
        active_end += TERMINAL_TAB_GAP * float(active);
    }
    return std::min(std::max(length - available, 0.0f), std::max(active_end - available, 0.0f));
}

// Compares the tabs with the ids noted by the previous call and starts the growing animation for a
// single newcomer. On the first call there is nothing to compare with, so nothing animates.
void start_terminal_tab_openings(App& app) {
    TerminalPanel& panel = app.terminal;
    if (panel.painted_tab_ids) {
        const std::vector<uint16_t>& old = *panel.painted_tab_ids;
        size_t fresh = 0;
        uint16_t fresh_id = 0;
        for (const TerminalTab& tab : panel.tabs)
            if (std::find(old.begin(), old.end(), tab.id) == old.end()) {
                ++fresh;
                fresh_id = tab.id;
            }
        // Several new tabs at once (a restored session) appear as they are.
        if (fresh == 1)
            panel.opening_tabs.emplace_back(fresh_id, start_animation(app, TERMINAL_TAB_ANIMATION));
    }
    // Animations are keyed by id, so those whose tab has since closed are dropped here.
    std::erase_if(panel.opening_tabs,
                  [&](const std::pair<uint16_t, Animation>& o) { return !panel.tab_by_id(o.first); });
    std::erase_if(panel.tab_slides, [&](const TerminalTabSlide& s) { return !panel.tab_by_id(s.terminal); });
    std::vector<uint16_t>& ids =
        panel.painted_tab_ids ? *panel.painted_tab_ids : panel.painted_tab_ids.emplace();
    // The ids are noted only after the comparison above; noting them earlier would make each new
    // tab look already painted.
    ids.clear();
    for (const TerminalTab& tab : panel.tabs)
        ids.push_back(tab.id);
}

// Measures and fits the tabs, then paints them left to right with `x` as the running edge, which
// closing and opening tabs move only partly. Returns the edge after the last slot, its trailing
// gap included, so whatever is placed there moves along with the animations.
float paint_terminal_tab_strip(App& app, render::Canvas& canvas, float origin, float available, float tab_top,
                               const Rect& header) {
    TerminalPanel& panel = app.terminal;
    const render::Theme& theme = *app.theme;
    const float size = app.fonts.ui_font_size;
    const size_t n = panel.tabs.size();

    // Widths: natural ones, squeezed when they do not fit.
    std::vector<float>& widths = panel.tab_widths;
    // The widths stay in the panel between paints because close_terminal_tab takes a fading tab's
    // width from them. Resizing brings them back in step with the tabs.
    widths.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const TerminalTab& tab = panel.tabs[i];
        const TextField* rename = rename_field_of(panel, tab);
        const std::string shown = rename ? std::string() : terminal_tab_shown_label(panel, i);
        const float label = canvas.fonts.text_width(
            render::SLOT_INTERFACE, rename ? std::string_view(rename->text) : std::string_view(shown), size);
        // A label 60 wide gives 96 and is raised to 120, one of 150 gives 186, and one of 300 is
        // held at 220 and elided when drawn. During a rename the typed text sets the width.
        widths[i] = std::clamp(label + LABEL_PADDING, TAB_MIN_WIDTH, TAB_MAX_WIDTH);
    }
    fit_terminal_tab_widths(widths, available);
    const float length = strip_length(widths);
    // Scrolling is worked out from the fitted widths, so it must follow the fit. `left` may lie
    // before `origin`; the clip cuts off what sticks out.
    const float left = origin - terminal_strip_scroll(widths, panel.active, available);
    panel.strip_origin = left;
    const Rect clip =
        render::intersect_clip(header, {origin, header.y, std::max(available, 0.0f), header.height});

    // One instant serves the whole paint, so all the strip's animations agree.
    const Instant now = shell::monotonic_now();
    const std::optional<uint64_t> hovered = hovered_tab(app);
    // The drag remembers an id, since the tab's index may change on the way. If that tab has
    // closed, no index is found and nothing is painted as dragged.
    std::optional<size_t> dragged;
    if (panel.tab_drag.state == TERMINAL_TAB_DRAGGING)
        for (size_t i = 0; i < n; ++i)
            if (panel.tabs[i].id == panel.tab_drag.terminal) dragged = i;
    // Neither a divider's left nor its right tab is raised.
    auto plain = [&](size_t i) { return i != panel.active && hovered != i && dragged != i; };
    std::optional<Rect> caret;

    float x = left;
    // The extra pass at i == n paints no open tab, only the closing ones that stood at the end.
    for (size_t i = 0; i <= n; ++i) {
        // Closed tabs fade where they stood, then close their gap; one that
        // was last stands after the remaining tabs.
        for (const TerminalClosingTab& closing : panel.closing_tabs) {
            if (i < n ? closing.index != i : closing.index < n) continue;
            const float fade = elapsed_fraction(now, closing.closed_at, CLOSING_TAB_FADE);
            // Stays 0 until the fade is over, so the gap keeps its full width while the label
            // disappears.
            const float collapse =
                elapsed_fraction(now, closing.closed_at + CLOSING_TAB_FADE, CLOSING_TAB_COLLAPSE);
            {
                OpacityScope opacity(canvas, 1 - smoothstep(fade));
                draw_terminal_tab_label(
                    app, canvas, {x, tab_top, closing.width, TERMINAL_HEADER_CONTROL}, clip, closing.label,
                    closing.was_active, false,
                    theme.color(closing.was_active ? ThemeSlot::Text : ThemeSlot::TextSecondary));
            }
            // Later tabs move in by the cube of what is left: halfway through the collapse only an
            // eighth of the width and gap remains.
            x += cube(1 - collapse) * (closing.width + TERMINAL_TAB_GAP);
        }
        if (i == n) break;
        const TerminalTab& tab = panel.tabs[i];
        float growth = 1;
        for (const auto& [id, animation] : panel.opening_tabs)
            if (id == tab.id) growth = ease_out_cubic(animation.progress(now));
        float offset = 0;
        for (const TerminalTabSlide& slide : panel.tab_slides)
            if (slide.terminal == tab.id) offset = terminal_tab_slide_offset(slide, now);
        if (i > 0 && plain(i) && plain(i - 1))
            canvas.fill_rect_in_clip({x + offset - 2.5f, tab_top + 6.5f, 1, 13},
                                     theme.color(ThemeSlot::TabSeparator), {}, clip);
        // The dragged tab is skipped here but still advances `x` below, which leaves its slot open
        // among the others.
        if (dragged != i) {
            // An opening tab stays invisible until it has 70% of its width, is half opaque at 85%
            // and fully opaque at 100%.
            OpacityScope opacity(canvas, smoothstep((growth - 0.7f) / 0.3f));
            const Rect rect{x + offset, tab_top, widths[i] * growth, TERMINAL_HEADER_CONTROL};
            if (std::optional<Rect> c = terminal_tab_strip_view(app, canvas, i, rect, clip, panel.hits,
                                                                rename_field_of(panel, tab)))
                caret = c;
        }
        // The slot and its gap grow together, so the tabs to the right are pushed aside gradually
        // instead of jumping.
        x += (widths[i] + TERMINAL_TAB_GAP) * growth;
    }
    // The dragged tab follows the pointer within the strip, on top.
    if (dragged) {
        const size_t i = *dragged;
        // The pointer, less the point where the tab was grabbed, in strip coordinates. In a strip
        // of 500 a tab of 120 can move from 0 to 380. The inner max keeps the upper bound from
        // going negative, which std::clamp does not allow.
        const float at = std::clamp(app.frame.pointer_x - panel.tab_drag.grab_offset - left, 0.0f,
                                    std::max(length - widths[i], 0.0f));
        const Rect rect{left + at, tab_top, widths[i], TERMINAL_HEADER_CONTROL};
        if (std::optional<Rect> c = terminal_tab_strip_view(app, canvas, i, rect, clip, panel.hits,
                                                            rename_field_of(panel, panel.tabs[i])))
            caret = c;
    }
    // Only a focused rename field yields a caret, so otherwise the frame's input method area is
    // left as it is.
    if (caret) app.frame.ime_area = ImeArea{caret->x, caret->y, caret->width, caret->height};
    return x;
}

// Paints one tab and records its hit areas, clipped so that scrolled-off parts take no pointer.
// Returns the caret only while the tab's rename field has focus.
std::optional<Rect> terminal_tab_strip_view(App& app, render::Canvas& canvas, size_t index, const Rect& tab,
                                            const Rect& clip, std::vector<TerminalPanelHit>& hits,
                                            TextField* rename) {
    const TerminalPanel& panel = app.terminal;
    const render::Theme& theme = *app.theme;
    if (index >= panel.tabs.size()) return std::nullopt;
    const TerminalTab& t = panel.tabs[index];
    const Rect tab_clip = render::intersect_clip(clip, tab);
    if (rename) {
        const bool focused = app.focus == Focus::TerminalTabRename;
        canvas.fill_rect_in_clip(tab, theme.color(ThemeSlot::ActiveTabFill), corners(TAB_RADIUS), clip);
        // The row highlight: the tab inset by 3, grown by 1.
        canvas.fill_rect_in_clip({tab.x + 2, tab.y + 2, tab.width - 4, tab.height - 4},
                                 theme.color(focused ? ThemeSlot::SelectionFocused : ThemeSlot::HoverFill),
                                 corners(7), clip);
        // A tab being renamed has no close button, so its whole area counts as the tab.
        hits.push_back({tab_clip, uint64_t(TerminalStripKind::Tab), index});
        std::optional<Rect> caret = draw_text_field(
            app, canvas, {tab.x + 9, tab.y + 3, tab.width - 18, tab.height - 6}, *rename, {}, focused);
        return focused ? caret : std::nullopt;
    }
    const bool active = index == panel.active;
    // hovered_tab also accepts the close button, so the tab stays highlighted while the pointer is
    // on the cross.
    const bool hovered = hovered_tab(app) == index;
    // An exited program dims the label even on the active tab.
    const render::Color& label_color = theme.color(t.exit_status ? ThemeSlot::TextDim
                                                   : active      ? ThemeSlot::Text
                                                                 : ThemeSlot::TextSecondary);
    draw_terminal_tab_label(app, canvas, tab, clip, terminal_tab_shown_label(panel, index), active, hovered,
                            label_color);
    // Only 0 and 1 show a dot, a circle 5 across. Activating the tab or showing the panel sets 2,
    // which clears it.
    if (t.activity == 0 || t.activity == 1)
        canvas.fill_rect_in_clip({tab.x + 3, tab.y + 3, 5, 5},
                                 theme.color(t.activity == 0 ? ThemeSlot::Accent : ThemeSlot::Error),
                                 corners(2.5f), clip);
    // Starts 22 from the right edge and is 16 wide, leaving a margin of 6.
    const Rect close{tab.x + tab.width - 22, tab.y + 5, CLOSE_BOX, CLOSE_BOX};
    if (hovered || active) {
        const bool on_close =
            PointerTarget::eq(app.frame.hover_target, {PointerTargetKind::TerminalStripItem,
                                                       uint64_t(TerminalStripKind::Close), uint64_t(index)});
        if (on_close)
            canvas.fill_rect_in_clip(close, theme.color(ThemeSlot::HoverFill), corners(8), tab_clip);
        const float cx = close.x + 8, cy = close.y + 8, d = 3.25f;
        const render::Shape cross[] = {render::line_shape(cx - d, cy - d, cx + d, cy + d),
                                       render::line_shape(cx - d, cy + d, cx + d, cy - d)};
        canvas.stroke_shapes(cross, theme.color(on_close ? ThemeSlot::TextSecondary : ThemeSlot::TextDim),
                             tab_clip, 1.25f);
    }
    // The close area is recorded even when no cross is drawn. It lies inside the tab's area, so
    // both cover it, and it is pushed first.
    hits.push_back({render::intersect_clip(clip, close), uint64_t(TerminalStripKind::Close), index});
    hits.push_back({tab_clip, uint64_t(TerminalStripKind::Tab), index});
    return std::nullopt;
}

// Shared by open and closing tabs, which is why the label, state and colour are passed in rather
// than read from the panel.
void draw_terminal_tab_label(const App& app, render::Canvas& canvas, const Rect& tab, const Rect& clip,
                             std::string_view label, bool active, bool hovered,
                             const render::Color& label_color) {
    const render::Theme& theme = *app.theme;
    if (active)
        canvas.fill_rect_in_clip(tab, theme.color(ThemeSlot::ActiveTabFill), corners(TAB_RADIUS), clip);
    else if (hovered)
        canvas.fill_rect_in_clip(tab, theme.color(ThemeSlot::HoverFill), corners(TAB_RADIUS), clip);
    const float size = app.fonts.ui_font_size;
    // The text gets 10 before it and 22 after. That is 4 less than LABEL_PADDING, so a label in a
    // tab of its natural width is not elided.
    const ElidedText text = elide_text(canvas, label, ElideMode::Middle, size, tab.width - 32);
    canvas.draw_text(render::SLOT_INTERFACE, false, false, text.view(), size, tab.x + 10,
                     ui_text_baseline(app, tab.y + 13, size), label_color, render::intersect_clip(clip, tab));
}

} // namespace zand::app
