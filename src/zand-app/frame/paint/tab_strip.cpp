// App::draw_tab_strip: one tab per open document, followed by the new-tab
// button and, when the tabs overflow, the all-tabs button. Each frame fits
// the labels, animates opening, sliding and closing tabs, scrolls the
// active tab into view once per activation and records what pointer
// handling and tab dragging read.

#include "zand-app/frame/state/tab_strip.h"
#include "zand-app/frame/paint/tab_strip.h"

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/paint/tab_suffix.h"
#include "zand-app/frame/state/tab_strip_state.h"
#include "zand-app/input/state/menu_kind.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/kit/controls.h"
#include "zand-app/kit/file_icons.h"
#include "zand-app/kit/icons.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-editor/document_list.h"
#include "zand-platform/utf8.h"
#include "zand-render/canvas.h"
#include "zand-render/shape.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace zand::app {

namespace {

constexpr uint8_t UI_FONT = render::SLOT_INTERFACE;
constexpr float TAB_RADIUS = 8;
constexpr float BUTTON_RADIUS = 6;
constexpr float SEPARATOR_HEIGHT = 14;
constexpr float SEPARATOR_TOP = 6;
// Where a ghost's icon and name stand inside its box.
constexpr float GHOST_ICON_X = 10;
constexpr float GHOST_BRANCH_X = 16;
constexpr float GHOST_LABEL_X = 29;
// Subtracted from the tab's centre line to give the y of a file icon; the branch icon is given the
// centre line itself.
constexpr float ICON_HALF_HEIGHT = 7.5f;
// Gap between the visible tabs and the new-tab button when overflowing.
constexpr float OVERFLOW_BUTTON_GAP = 6;
// The room the all-tabs button and its gaps take from the tabs.
constexpr float OVERFLOW_RESERVE = 64;
// An opening tab shows itself in the last 30 % of its growth.
constexpr float OPENING_REVEAL_START = 0.7f;

float measure(std::string_view text, const CharAdvance& advance) {
    float width = 0;
    for (size_t i = 0; i < text.size();) {
        platform::Utf8Step step = platform::utf8_decode(text, i);
        width += advance(step.cp);
        // Moves on by at least one byte, so a decoding step of length 0 cannot loop forever.
        i += std::max<size_t>(step.len, 1);
    }
    return width;
}

// Has no clamp, so t must already lie in 0..1; 0.5 gives 0.5.
float smoothstep(float t) {
    return (3 - 2 * t) * t * t;
}

render::Rect intersect(const render::Rect& a, const render::Rect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    // Rectangles that do not meet give a size of 0, never a negative one, so callers can test the
    // result with paintable.
    return {x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
}

render::CornerRadii corners(float r) {
    return {r, r, r, r};
}

// Derives display names, suffixes and measured widths again when the tabs
// or the UI sizes changed; otherwise keeps them.
void refresh_label_cache(App& app, render::Canvas& canvas) {
    // Afterwards s.labels has one entry per document in the same order, which lets draw_tab_strip
    // index both with the same i.
    TabStripState& s = app.tab_strip;
    const auto& docs = app.documents.documents;
    float size = app.fonts.ui_font_size, small = app.fonts.ui_font_size_small;
    bool same = s.labels.size() == docs.size() && s.measured_size == size && s.measured_small_size == small;
    // Compared position by position, so moving a tab also counts as a change, as does a rename or
    // a new path.
    for (size_t i = 0; same && i < docs.size(); ++i)
        same = s.labels[i].id == docs[i].id && s.labels[i].name == docs[i].name &&
               s.labels[i].path == docs[i].path;
    if (same) return;

    s.labels.resize(docs.size());
    std::unordered_map<std::string, size_t> counts;
    for (size_t i = 0; i < docs.size(); ++i) {
        TabLabelCache& c = s.labels[i];
        c.id = docs[i].id;
        c.name = docs[i].name;
        c.path = docs[i].path;
        c.display_name = docs[i].display_name();
        ++counts[c.display_name];
        // No label width is negative, so −1 makes draw_tab_strip fit this label again.
        c.fitted_width = -1;
    }
    // A second pass, because a name's count is final only after all the documents are counted.
    // With two tabs named "main.cpp" the count is 2 and both ask for a suffix; a unique name gets
    // none.
    for (size_t i = 0; i < docs.size(); ++i) {
        TabLabelCache& c = s.labels[i];
        c.name_width = canvas.fonts.text_width(UI_FONT, c.display_name, size);
        c.suffix = counts[c.display_name] > 1 ? tab_distinguishing_suffix(docs, i) : std::nullopt;
        c.suffix_width = c.suffix ? canvas.fonts.text_width(UI_FONT, *c.suffix, small) : 0;
    }
    s.measured_size = size;
    s.measured_small_size = small;
}

// Opening animations: only a single tab that appeared since the last frame
// grows in; several at once (a restore, a folder's session) do not.
void update_openings(App& app) {
    TabStripState& s = app.tab_strip;
    const auto& docs = app.documents.documents;
    auto was_there = [&](uint64_t id) {
        return std::ranges::find(*s.previous_ids, id) != s.previous_ids->end();
    };
    // On the first frame there is no earlier list to compare with, so no tab counts as new.
    if (s.previous_ids) {
        const editor::Document* only_new = nullptr;
        size_t new_count = 0;
        for (const editor::Document& doc : docs)
            if (!was_there(doc.id)) {
                ++new_count;
                only_new = &doc;
            }
        if (new_count == 1) {
            uint64_t id = only_new->id;
            // An id can have only one opening, since opening_of returns the first match.
            std::erase_if(s.openings, [&](const TabOpening& o) { return o.tab == id; });
            Animation animation = start_animation(app, TAB_OPENING_TIME);
            // An animation that is not running is not stored, so the tab has its full width at
            // once.
            if (animation.running()) s.openings.push_back({id, animation});
        }
    }
    // Drops the openings of documents closed while still growing.
    std::erase_if(s.openings, [&](const TabOpening& o) {
        return std::ranges::find(docs, o.tab, &editor::Document::id) == docs.end();
    });
    if (!s.previous_ids) s.previous_ids.emplace();
    // Written last, after the comparison above has used the old list. Resizing and filling in
    // place reuses the buffer from frame to frame.
    s.previous_ids->resize(docs.size());
    for (size_t i = 0; i < docs.size(); ++i)
        (*s.previous_ids)[i] = docs[i].id;
}

// The pointer goes into s.openings and is valid only until that list changes. Null means the tab
// is not growing.
const Animation* opening_of(const TabStripState& s, uint64_t id) {
    for (const TabOpening& o : s.openings)
        if (o.tab == id) return &o.animation;
    return nullptr;
}

// The distance by which a tab is still drawn away from its laid-out position; a tab without a
// slide stands exactly there.
float slide_offset(const TabStripState& s, uint64_t id, Instant now) {
    for (const TabSlide& slide : s.slides)
        if (slide.tab == id) return slide.offset(now);
    return 0;
}

// Closed tabs fade where they stood; their slots shrink afterwards.
void draw_closing_tabs(App& app, render::Canvas& canvas, const render::Rect& strip, float tab_y,
                       Instant now) {
    const render::Theme& theme = *app.theme;
    float size = app.fonts.ui_font_size;
    float centre = tab_y + TAB_HEIGHT / 2;
    for (const ClosingTab& closing : app.tab_strip.closing) {
        // The fade and the collapse are separate animations: this one sets only the opacity, while
        // closing_slot gives the room still taken.
        float alpha = 1 - smoothstep(closing.fade.progress(now));
        if (!(alpha > 0)) continue;
        OpacityScope faded(canvas, alpha);
        // closing.x counts from the start of the tab content, like the positions of live tabs, so
        // a ghost scrolls along with them.
        render::Rect box{strip.x - app.tab_strip.scroll + closing.x, tab_y, closing.width, TAB_HEIGHT};
        render::Rect clip = intersect(box, strip);
        if (!paintable(clip)) continue;
        if (closing.was_active)
            canvas.fill_rect_in_clip(box, theme.color(ThemeSlot::ActiveTabFill), corners(TAB_RADIUS), clip);
        const render::Color& ink =
            theme.color(closing.was_active ? ThemeSlot::Text : ThemeSlot::TextSecondary);
        if (closing.history) {
            draw_branch_icon(canvas, ink, std::nullopt, clip, box.x + GHOST_BRANCH_X, centre, 0.7f, 1.25f);
        } else {
            FileIcon icon = file_icon_for_name(closing.display_name);
            draw_file_icon(canvas, icon, file_icon_color(icon, theme.dark != 0), clip, box.x + GHOST_ICON_X,
                           centre - ICON_HALF_HEIGHT);
        }
        canvas.draw_text(UI_FONT, false, false, closing.label, size, box.x + GHOST_LABEL_X,
                         ui_text_baseline(app, centre, size), ink, clip);
    }
}

// The part of a closing tab's slot the strip still counts: its width,
// shrinking as (1 − q)³ once the collapse starts.
float closing_slot(const ClosingTab& closing, Instant now) {
    // With a width of 120 and an eased value of 0.875, 15 are left.
    return closing.width * (1 - closing.collapse.eased(now));
}

// Must be drawn after the tabs, because it lays the background colour over them in columns one
// pixel wide, which makes their cut edges seem to dissolve.
void draw_edge_fades(render::Canvas& canvas, const render::Theme& theme, const render::Rect& visible,
                     float tab_y, float scroll, float total) {
    const render::Color& base = theme.color(ThemeSlot::EditorBackground);
    auto columns = [&](float strength, float left, bool fading_right) {
        // Nothing is hidden on this side, so there is nothing to fade.
        if (!(strength > 0)) return;
        OpacityScope faded(canvas, std::min(strength, 1.0f));
        for (int i = 0; i < int(TAB_STRIP_FADE); ++i) {
            // Taken at the middle of the column. The weight grows towards the outer edge: on the
            // right it is k², on the left (1 − k)², and both are 0.25 half-way.
            float k = (float(i) + 0.5f) / TAB_STRIP_FADE;
            float weight = fading_right ? k * k : (1 - k) * (1 - k);
            render::Color colour = base;
            colour.a = base.a * weight;
            canvas.fill_rect_in_clip({left + float(i), tab_y, 1, TAB_HEIGHT}, colour, {}, visible);
        }
    };
    // Each side's strength grows with the length hidden there and is full from TAB_STRIP_FADE on,
    // so a fade does not pop up with the first scrolled pixel. With a total of 900, 600 visible
    // and a scroll of 290, 10 are hidden on the right.
    columns(scroll / TAB_STRIP_FADE, visible.x, false);
    columns((std::max(total - visible.width, 0.0f) - scroll) / TAB_STRIP_FADE,
            visible.x + visible.width - TAB_STRIP_FADE, true);
}

void draw_strip_buttons(App& app, render::Canvas& canvas, const render::Rect& strip,
                        const TabStripLayout& geometry) {
    const render::Theme& theme = *app.theme;
    const PointerTarget& hover = app.frame.hover_target;
    const render::Rect& plus = geometry.new_tab_button;
    if (hover.kind == PointerTargetKind::NewTabButton)
        canvas.fill_rect_in_clip(plus, theme.color(ThemeSlot::HoverFill), corners(BUTTON_RADIUS), strip);
    float cx = plus.x + plus.width / 2, cy = plus.y + plus.height / 2;
    std::array<render::Shape, 2> cross{render::line_shape(cx - 4.5f, cy, cx + 4.5f, cy),
                                       render::line_shape(cx, cy - 4.5f, cx, cy + 4.5f)};
    canvas.stroke_shapes(cross, theme.color(ThemeSlot::TextSecondary), strip, 1.25f);

    // The all-tabs button has a rectangle even without overflow, but is drawn only when tabs are
    // hidden.
    if (!geometry.overflow) return;
    const render::Rect& all = geometry.all_tabs_button;
    // Another context menu may be open, so its kind is checked as well as the owner.
    bool menu_open = app.tab_strip.list_menu_owner && app.context_menu &&
                     app.context_menu->kind.tag == MenuKindTag::TabListMenu;
    bool hovered = hover.kind == PointerTargetKind::AllTabsButton;
    if (menu_open)
        canvas.fill_rect_in_clip(all, theme.color(ThemeSlot::PressedFill), corners(BUTTON_RADIUS),
                                 canvas.clip);
    // Drawn over the pressed fill, so a hovered button with its menu open shows both.
    if (hovered)
        canvas.fill_rect_in_clip(all, theme.color(ThemeSlot::HoverFill), corners(BUTTON_RADIUS), canvas.clip);
    float ax = all.x + all.width / 2, ay = all.y + all.height / 2;
    std::array<render::Shape, 2> chevron{render::line_shape(ax - 4, ay - 2, ax, ay + 2),
                                         render::line_shape(ax, ay + 2, ax + 4, ay - 2)};
    canvas.stroke_shapes(chevron,
                         theme.color(hovered || menu_open ? ThemeSlot::Text : ThemeSlot::TextSecondary),
                         canvas.clip, 1.2f);
}

} // namespace

float tab_label_width(float natural_width) {
    // A width that is infinite or NaN would spoil every position after this tab, so it becomes the
    // maximum.
    if (!std::isfinite(natural_width)) return TAB_MAX_WIDTH;
    // Rounded up to whole pixels so the name is not elided for a fraction. The maximum is applied
    // last and wins if the limits ever cross.
    return std::min(TAB_MAX_WIDTH, std::max(TAB_MIN_WIDTH, std::ceil(natural_width + TAB_CHROME_WIDTH)));
}

// Shares the room between name and suffix. The name is fitted first, with at most 40 % of the room
// held back for the suffix; the suffix then gets whatever the name really left.
TabLabel fit_tab_label(std::string_view name, std::optional<std::string_view> suffix, float width,
                       const CharAdvance& ui_advance, const CharAdvance& small_advance) {
    TabLabel out;
    out.width = width;
    float room = width - TAB_CHROME_WIDTH;
    if (!suffix) {
        out.label = elide_text(name, ElideMode::Middle, room, ui_advance).view();
        return out;
    }
    // With a room of 100 and a suffix of 60, 40 are held back and the name may take 60 −
    // TAB_SUFFIX_GAP. A suffix of 25 holds back only 25.
    float suffix_width = measure(*suffix, small_advance);
    out.label = elide_text(name, ElideMode::Middle,
                           room - TAB_SUFFIX_GAP - std::min(suffix_width, 0.4f * room), ui_advance)
                    .view();
    float rest = room - TAB_SUFFIX_GAP - measure(out.label, ui_advance);
    // A suffix is left out when less than TAB_SUFFIX_MIN_WIDTH remains, unless it is shorter than
    // that and fits whole.
    if (std::min(suffix_width, TAB_SUFFIX_MIN_WIDTH) <= rest)
        out.suffix = std::string(elide_text(*suffix, ElideMode::Middle, rest, small_advance).view());
    return out;
}

float tab_opening_progress(const Animation* opening, Instant now) {
    // No opening means a tab at its full width.
    return opening ? opening->eased(now) : 1.0f;
}

// Positions count from the start of the content, before scrolling. Every tab is followed by a gap,
// so `total` includes one after the last tab, which dragged_tab_x has to take off again.
TabStripLayout layout_tab_strip(const render::Rect& strip, std::span<const float> layout_widths,
                                float trailing_extra, std::span<float> positions) {
    TabStripLayout out;
    float p = 0;
    for (size_t i = 0; i < layout_widths.size(); ++i) {
        // A shorter `positions` gets only the entries it has room for; the total still counts
        // every tab.
        if (i < positions.size()) positions[i] = p;
        p += layout_widths[i] + TAB_GAP;
    }
    out.total = p;
    float button_y = strip.y + (strip.height - TAB_STRIP_BUTTON) / 2;
    // The new-tab button must fit behind the tabs as well, so overflow begins before the tabs
    // alone fill the strip.
    out.overflow = strip.width < out.total + TAB_STRIP_BUTTON;
    // An overflowing strip 600 wide shows 536 of tabs and puts the new-tab button at 542 from its
    // left edge. A strip narrower than the reserve shows no tabs rather than a negative width.
    out.visible_width = out.overflow ? std::max(0.0f, strip.width - OVERFLOW_RESERVE) : out.total;
    out.visible = {strip.x, strip.y, out.visible_width, strip.height};
    float button_x =
        strip.x + out.visible_width + (out.overflow ? OVERFLOW_BUTTON_GAP : std::max(trailing_extra, 0.0f));
    out.new_tab_button = {button_x, button_y, TAB_STRIP_BUTTON, TAB_STRIP_BUTTON};
    out.all_tabs_button = {strip.x + strip.width - TAB_STRIP_BUTTON, button_y, TAB_STRIP_BUTTON,
                           TAB_STRIP_BUTTON};
    return out;
}

// Moves the scroll by the least that shows the tab with `pad` on the side it was hidden. For a tab
// at 300, 120 wide, with a pad of 20 and 400 visible, a scroll of 0 becomes 40 and one of 350
// becomes 280. The result can be negative, as for the first tab with a pad, so the caller has to
// clamp it.
float reveal_tab_scroll(float scroll, float position, float width, float pad, float visible_width) {
    if (scroll > position - pad) return position - pad;
    if (position + width + pad > scroll + visible_width) return position + width + pad - visible_width;
    return scroll;
}

// Gives a content position, not a screen one. A pointer at 250, grabbed 30 into the tab, with the
// strip at 10 and a scroll of 100 gives 310.
float dragged_tab_x(float pointer_x, float grab_offset, float strip_x, float scroll, float visible_width,
                    float total, float width) {
    // The tab may go no further right than the visible edge or the end of the last tab, whichever
    // comes first.
    float upper = std::min(scroll + visible_width, total - TAB_GAP) - width;
    return total_clamp(pointer_x - grab_offset - strip_x + scroll, scroll, upper);
}

void App::draw_tab_strip(render::Canvas& canvas) {
    TabStripState& s = tab_strip;
    const auto& docs = documents.documents;
    const render::Theme& t = *theme;
    Instant now = shell::monotonic_now();
    size_t n = docs.size();

    // Both calls must precede the width loop: it indexes the label cache by document, and a new
    // tab needs its opening in place or it would flash at full width for one frame.
    refresh_label_cache(*this, canvas);
    update_openings(*this);

    // Labels and widths.
    float size = fonts.ui_font_size, small = fonts.ui_font_size_small;
    auto ui_advance = [&](char32_t c) { return canvas.fonts.glyph_advance(UI_FONT, false, c, size).advance; };
    auto small_advance = [&](char32_t c) {
        return canvas.fonts.glyph_advance(UI_FONT, false, c, small).advance;
    };
    const std::optional<TabWidthFreeze>& held = input_state.tab_width_freeze;
    s.tab_widths.resize(n);
    s.layout_widths.resize(n);
    s.positions.resize(n);
    for (size_t i = 0; i < n; ++i) {
        TabLabelCache& c = s.labels[i];
        float natural = c.suffix ? c.name_width + TAB_SUFFIX_GAP + c.suffix_width : c.name_width;
        // While a width is held for this index, it replaces the one the label asks for.
        float width = held && held->index == i && held->width ? *held->width : tab_label_width(natural);
        // Eliding measures glyph by glyph, so it is repeated only when the width or a font size
        // changed.
        if (c.fitted_width != width || c.fitted_size != size || c.fitted_small_size != small) {
            std::optional<std::string_view> suffix;
            if (c.suffix) suffix = *c.suffix;
            c.label = fit_tab_label(c.display_name, suffix, width, ui_advance, small_advance);
            c.fitted_width = width;
            c.fitted_size = size;
            c.fitted_small_size = small;
        }
        s.tab_widths[i] = width;
        // The label is fitted to the full width and only the layout uses the growing one, so an
        // opening tab does not elide its label anew each frame.
        s.layout_widths[i] = width * tab_opening_progress(opening_of(s, docs[i].id), now);
    }

    // Layout.
    float extra = n > 0 ? slide_offset(s, docs[n - 1].id, now) : 0;
    // The same sum as geometry.total, needed here already because the layout takes `extra` as an
    // input.
    float plain_total = 0;
    for (float w : s.layout_widths)
        plain_total += w + TAB_GAP;
    float closing_slots = 0;
    for (const ClosingTab& closing : s.closing) {
        closing_slots += closing_slot(closing, now);
        extra = std::max(extra, closing.x + closing_slot(closing, now) + TAB_GAP - plain_total);
    }
    const render::Rect& strip = layout.tab_strip;
    TabStripLayout geometry = layout_tab_strip(strip, s.layout_widths, extra, s.positions);
    float total = geometry.total;
    float visible_width = geometry.visible_width;
    s.visible = geometry.visible;
    s.new_tab_button = geometry.new_tab_button;
    s.all_tabs_button = geometry.all_tabs_button;
    s.overflow = geometry.overflow;
    s.content_width = total + closing_slots;

    // Runs until the active tab has been revealed once, so later scrolling by the user is not
    // undone. The pad keeps the tab clear of the edge fade when there is one.
    if (documents.active && *documents.active < n && s.last_revealed != docs[*documents.active].id) {
        size_t i = *documents.active;
        float pad = geometry.overflow ? TAB_STRIP_FADE : 0;
        s.scroll = reveal_tab_scroll(s.scroll, s.positions[i], s.tab_widths[i], pad, visible_width);
        // A tab still growing in is not yet part of the strip's length, so
        // the scroll below cannot reach it yet: it is revealed again each
        // frame until it has its full width.
        if (!opening_of(s, docs[i].id)) s.last_revealed = docs[i].id;
    }
    // Comes after the reveal, whose result may lie before the start or past the end. It also pulls
    // the scroll back when closed tabs shorten the content.
    s.scroll = total_clamp(std::isfinite(s.scroll) ? s.scroll : 0, 0, std::max(0.0f, total - visible_width));

    // Cleared before the early return, so a strip too small to paint leaves no old tabs for
    // pointer handling to find.
    s.records.clear();
    if (!paintable(strip)) return;
    const render::Rect& visible = geometry.visible;
    float tab_y = strip.y + (strip.height - TAB_HEIGHT) / 2;

    // Drawn before the live tabs, so tabs that slide into the freed place cover the ghosts.
    draw_closing_tabs(*this, canvas, strip, tab_y, now);

    std::optional<size_t> dragged;
    if (s.drag && s.drag->moved) {
        // Looked up by id, because the index changes as tabs are reordered; if the document is
        // gone, nothing is drawn as dragged.
        auto at = std::ranges::find(docs, s.drag->tab, &editor::Document::id);
        if (at != docs.end()) dragged = size_t(at - docs.begin());
    }
    std::optional<size_t> hovered;
    // Only compared with indexes and never used as one, so an outdated value does no harm.
    if (frame.hover_target.kind == PointerTargetKind::Tab) hovered = size_t(frame.hover_target.a);
    auto marked = [&](size_t i) { return documents.active == i || hovered == i || dragged == i; };

    for (size_t i = 0; i < n; ++i) {
        if (dragged == i) continue;
        float x = strip.x - s.scroll + s.positions[i] + slide_offset(s, docs[i].id, now);
        float layout_width = s.layout_widths[i];
        if (x + layout_width < strip.x) continue;
        if (x > visible.x + visible.width) break;
        // The separator stands in the gap before tab i and is left out when the tab on either side
        // is active, hovered or dragged.
        if (i > 0 && !marked(i) && !marked(i - 1))
            canvas.fill_rect_in_clip({x - 2.5f, tab_y + SEPARATOR_TOP, 1, SEPARATOR_HEIGHT},
                                     t.color(ThemeSlot::TabSeparator), {}, visible);
        float f = tab_opening_progress(opening_of(s, docs[i].id), now);
        if (f < 1) {
            // At f 0.85 the reveal is 0.5; up to 0.7 the tab only takes up room and stays
            // invisible.
            float reveal = total_clamp((f - OPENING_REVEAL_START) / (1 - OPENING_REVEAL_START), 0, 1);
            OpacityScope growing(canvas, smoothstep(reveal));
            // The tab is drawn at its full width and cut to the part grown so far, so its content
            // does not squeeze: at f 0.5 a layout width of 60 gives back 120. The floor of 0.01
            // avoids a division by zero at the very start.
            render::Rect clip = intersect(visible, {x, tab_y, layout_width, TAB_HEIGHT});
            s.records.push_back(draw_tab(*this, canvas, i,
                                         {x, tab_y, layout_width / std::max(f, 0.01f), TAB_HEIGHT},
                                         s.labels[i].label, clip));
        } else {
            s.records.push_back(
                draw_tab(*this, canvas, i, {x, tab_y, layout_width, TAB_HEIGHT}, s.labels[i].label, visible));
        }
    }
    // Drawn last to lie above its neighbours, so its record also comes last, out of index order.
    // Its slot in the layout stays open meanwhile.
    if (dragged) {
        size_t i = *dragged;
        // dragged_tab_x returns a content position, so the strip's left edge and the scroll turn
        // it into a screen one.
        float x = strip.x - s.scroll +
                  dragged_tab_x(frame.pointer_x, s.drag->grab_offset, strip.x, s.scroll, visible_width, total,
                                s.tab_widths[i]);
        s.records.push_back(
            draw_tab(*this, canvas, i, {x, tab_y, s.tab_widths[i], TAB_HEIGHT}, s.labels[i].label, visible));
    }

    draw_edge_fades(canvas, t, visible, tab_y, s.scroll, total);
    draw_strip_buttons(*this, canvas, strip, geometry);
}

} // namespace zand::app
