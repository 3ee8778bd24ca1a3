// App::draw_popup_layer: the context menu, then the confirmation dialog,
// topmost in every frame.

#include "zand-app/app/app.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/frame/paint/confirm_dialog.h"
#include "zand-app/frame/state/overlay_layer.h"
#include "zand-app/input/state/menu_kind.h"
#include "zand-app/kit/controls.h"
#include "zand-app/kit/icons.h"
#include "zand-app/kit/text_drawing.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-editor/document_list.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"
#include "zand-render/theme.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

namespace zand::app {

namespace {

// Measures, places and paints the open menu's levels, then the confirmation dialog with its
// backdrop. The menu is laid out anew on each painting: a level gets its width, position and entry
// rectangles, and its entries are drawn from those rectangles, clipped to the card. A submenu is
// placed from its parent's finished rectangles, so levels must be handled in index order, root
// first. The dialog wraps its texts before it can know its height, and its height before it can be
// centred. Its fade in and out is driven by the slot it owns in closing_snapshots.
constexpr uint8_t UI_FONT = render::SLOT_INTERFACE;

// ---- Context menu.

constexpr float GUTTER = 24;
// Equals GUTTER plus ICON_COLUMN_WIDTH (24 + 22). draw_entry compares a level's gutter with this
// value to decide whether labels move right, so the three must change together.
constexpr float ICON_GUTTER = 46;
constexpr float LEVEL_PADDING = 12;
constexpr float MIN_LEVEL_WIDTH = 160;
constexpr float MAX_LEVEL_WIDTH = 420;
// Room for a shortcut's or chevron's gap beside the label when measuring.
constexpr float TRAILING_ROOM = 28;
// The entries start 5 px below the card's top and end 5 px above its bottom.
constexpr float LEVEL_INSET = 5;
constexpr float WINDOW_MARGIN = 8;
// A submenu overlaps its parent level by this much.
constexpr float SUBMENU_OVERLAP = 2;

constexpr float ROW_HEIGHT = 24;
// Two text lines centred at 12 and 28 leave 12 px above the first centre and 12 px below the
// second.
constexpr float DETAIL_ROW_HEIGHT = 40;
constexpr float SEPARATOR_HEIGHT = 9;
// The label's row centre lies 12 px below an entry's top, its detail's 28.
constexpr float LABEL_CENTRE = 12;
constexpr float DETAIL_CENTRE = 28;
constexpr float RIGHT_INSET = 12;
constexpr float ICON_COLUMN = 24;
// A label moves past the icon column when the level has one.
constexpr float ICON_COLUMN_WIDTH = 22;
// The label gives up this much beside a shortcut or a chevron.
constexpr float LABEL_GAP = 14;
constexpr float HIGHLIGHT_RADIUS = 6;

// Secondary texts of a highlighted entry keep this share of its text's alpha.
constexpr float HIGHLIGHT_SECONDARY_ALPHA = 0.8f;

constexpr float CHECK_STROKE = 1.25f;
constexpr float CHEVRON_STROKE = 1.2f;
constexpr float BRANCH_SCALE = 0.56f;
constexpr float BRANCH_STROKE = 1.25f;

// ---- Confirmation dialog.

constexpr float DIALOG_MARGIN = 32;
constexpr float DIALOG_MIN_WIDTH = 160;
// Reached once the window is 492 px wide (460 + 32). Below 192 px the minimum of 160 takes over.
constexpr float DIALOG_MAX_WIDTH = 460;
// The text gets the card's width less its two 24 px margins.
constexpr float DIALOG_TEXT_INSET = 48;
constexpr float DIALOG_RADIUS = 12;

// Both the level's total height and the position of each row come from this function, so a new
// kind of entry needs its height here only. A description that is present makes the row tall, even
// if its text is empty.
float entry_height(const MenuItem& entry) {
    if (const auto* action = std::get_if<MenuItem::Action>(&entry.kind))
        return action->description ? DETAIL_ROW_HEIGHT : ROW_HEIGHT;
    if (std::holds_alternative<MenuItem::Separator>(entry.kind)) return SEPARATOR_HEIGHT;
    return ROW_HEIGHT;
}

// Tells which entry an aligned popup should put at its anchor. Separators never count.
bool is_current(const MenuItem& entry) {
    if (const auto* action = std::get_if<MenuItem::Action>(&entry.kind)) return action->checked;
    if (const auto* submenu = std::get_if<MenuItem::Submenu>(&entry.kind)) return submenu->checked;
    if (const auto* path = std::get_if<MenuItem::FolderEntry>(&entry.kind)) return path->is_current;
    return false;
}

// Returns a view into `path`, which must outlive the result. Trailing slashes are dropped first,
// so "/a/b//" gives "b", while a path without a slash comes back whole.
std::string_view last_component(std::string_view path) {
    // Stops at one character, so that "/" keeps its name instead of becoming empty.
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos || path.size() == 1 ? path : path.substr(slash + 1);
}

// One entry with an icon widens the gutter of the whole level, which keeps all its labels in one
// column. Submenu entries have no icon and do not ask for room.
float level_gutter(const PopupLevel& level) {
    for (const MenuItem& entry : level.items) {
        if (std::holds_alternative<MenuItem::FolderEntry>(entry.kind)) return ICON_GUTTER;
        if (const auto* action = std::get_if<MenuItem::Action>(&entry.kind))
            if (action->icon != MenuIcon::NoIcon) return ICON_GUTTER;
    }
    return GUTTER;
}

// The widest entry decides. In a level without icons, a 100 px label with a 40 px shortcut needs
// 100 + 40 + 28 + 24 + 12 = 204 px. A level without entries, or with separators only, falls to the
// minimum width.
float level_width(render::FontSet& fonts, const App& app, const PopupLevel& level, float gutter) {
    const float ui = app.fonts.ui_font_size, small = app.fonts.ui_font_size_small;
    auto ui_width = [&](std::string_view s) { return fonts.text_width(UI_FONT, s, ui); };
    auto small_width = [&](std::string_view s) { return fonts.text_width(UI_FONT, s, small); };
    float widest = 0;
    for (const MenuItem& entry : level.items) {
        float content = 0;
        if (const auto* a = std::get_if<MenuItem::Action>(&entry.kind)) {
            // The description has a line of its own, so it competes with the label instead of
            // adding to it. The shortcut is added to the wider of the two, because draw_entry
            // shortens both texts beside it.
            content = std::max(ui_width(a->label), a->description ? small_width(*a->description) : 0.0f);
            if (!a->shortcut.empty()) content += small_width(a->shortcut) + TRAILING_ROOM;
        } else if (const auto* s = std::get_if<MenuItem::Submenu>(&entry.kind)) {
            content = ui_width(s->title) + TRAILING_ROOM;
        } else if (const auto* p = std::get_if<MenuItem::FolderEntry>(&entry.kind)) {
            content = ui_width(last_component(p->path)) + (p->is_folder ? TRAILING_ROOM : 0);
        } else {
            continue;
        }
        widest = std::max(widest, content + gutter + LEVEL_PADDING);
    }
    return total_clamp(widest, MIN_LEVEL_WIDTH, MAX_LEVEL_WIDTH);
}

// Sizes, places and scrolls `level` (index `index` of `levels`, the ones
// below it already laid out) and writes its entry rectangles.
void lay_out_level(App& app, render::FontSet& fonts, const Popup& popup, std::vector<PopupLevel>& levels,
                   size_t index, float gutter) {
    PopupLevel& level = levels[index];
    const render::Rect& window = app.layout.window;
    level.width = level_width(fonts, app, level, gutter);
    // Two plain rows and a separator make 10 + 24 + 24 + 9 = 67 px.
    float content = 2 * LEVEL_INSET;
    for (const MenuItem& entry : level.items)
        content += entry_height(entry);
    level.content_height = content;

    float x = 0, y = 0;
    if (index == 0) {
        // A popup that opens leftward has its right edge at the anchor, so the width must be known
        // by now.
        x = popup.anchor_x - (popup.open_leftward ? level.width : 0);
        y = popup.anchor_y;
        // Moves the level up until the middle of its first current entry lies on the anchor. With
        // the anchor at 200 and the third plain row current, y becomes 200 - (5 + 48 + 12) = 135.
        // Without a current entry the level opens at the anchor, and the clamp below may still
        // move either result.
        if (popup.align_checked) {
            float above = 0;
            for (const MenuItem& entry : level.items) {
                const float h = entry_height(entry);
                if (is_current(entry)) {
                    y -= LEVEL_INSET + above + h / 2;
                    break;
                }
                above += h;
            }
        }
    } else {
        const PopupLevel& parent = levels[index - 1];
        x = parent.x + parent.width - SUBMENU_OVERLAP;
        // A submenu that would cross the right margin flips to its parent's left side, with the
        // same overlap. If that side is too narrow as well, the clamp below pushes it back into
        // the window.
        if (x + level.width > window.x + window.width - WINDOW_MARGIN)
            x = parent.x - level.width + SUBMENU_OVERLAP;
        y = parent.y - LEVEL_INSET;
        // The parent's rectangles already include its scroll. Taking off the inset puts the
        // submenu's first entry level with the row that opened it. Without a valid parent index
        // the submenu starts near the parent's top instead.
        if (level.parent && *level.parent < parent.item_rects.size())
            y = parent.item_rects[*level.parent].y - LEVEL_INSET;
    }
    // A level taller than the window less both margins is cut to that height, and the rest is
    // reached by scrolling.
    level.height = std::max(std::min(content, window.height - 2 * WINDOW_MARGIN), 0.0f);
    // Where the window is too small for the level, it keeps to the left and
    // top margins.
    level.x = total_clamp(x, window.x + WINDOW_MARGIN, window.x + window.width - WINDOW_MARGIN - level.width);
    level.y =
        total_clamp(y, window.y + WINDOW_MARGIN, window.y + window.height - WINDOW_MARGIN - level.height);
    // The kept scroll may be too large after the entries or the window have changed. With 610 px
    // of content in a 500 px level it is held between 0 and 110.
    level.scroll = total_clamp(level.scroll, 0, std::max(content - level.height, 0.0f));

    level.item_rects.resize(level.items.size());
    // Rectangles are stored with the scroll taken off, so some can lie above or below the card.
    // Painting has to clip them.
    float top = level.y + LEVEL_INSET - level.scroll;
    for (size_t i = 0; i < level.items.size(); ++i) {
        const float h = entry_height(level.items[i]);
        level.item_rects[i] = {level.x, top, level.width, h};
        top += h;
    }
}

// `label` also colours the check mark. `secondary` colours the shortcut, the chevron and the
// description.
struct EntryInk {
    render::Color label;
    render::Color secondary;
};

// Strokes two segments through three points, given as x, y pairs, with the middle point shared.
void draw_polyline(render::Canvas& canvas, const std::array<float, 6>& p, const render::Color& color,
                   const render::Rect& clip, float width) {
    const std::array shapes{render::line_shape(p[0], p[1], p[2], p[3]),
                            render::line_shape(p[2], p[3], p[4], p[5])};
    canvas.stroke_shapes(shapes, color, clip, width);
}

void draw_entry_icon(App& app, render::Canvas& canvas, const MenuItem& entry, const render::Rect& clip,
                     float ex, float c) {
    const render::Theme& theme = *app.theme;
    const bool dark = theme.dark != 0;
    auto file_icon = [&](const FileIcon& icon) {
        draw_file_icon(canvas, icon, file_icon_color(icon, dark), clip, ex + 26, c - 7.5f);
    };
    // With the half sizes of 7.5 and 6 that the start page uses for this icon, its middle falls on
    // ex + 32, c, the point the branch icon is given.
    auto folder = [&] {
        draw_folder_icon(canvas, false, theme.color(ThemeSlot::FolderIcon), clip, ex + 24.5f, c - 6);
    };
    if (const auto* path = std::get_if<MenuItem::FolderEntry>(&entry.kind)) {
        if (path->is_folder)
            folder();
        else
            file_icon(file_icon_for_name(last_component(path->path)));
        return;
    }
    const auto* action = std::get_if<MenuItem::Action>(&entry.kind);
    if (!action) return;
    switch (action->icon) {
    case MenuIcon::NoIcon:
        break;
    case MenuIcon::FolderIcon:
        folder();
        break;
    case MenuIcon::WorktreeIcon:
        draw_branch_icon(canvas, theme.color(ThemeSlot::TextSecondary), std::nullopt, clip, ex + 32, c,
                         BRANCH_SCALE, BRANCH_STROKE);
        break;
    case MenuIcon::OpenTabIcon:
        // A tab that has closed meanwhile shows no icon.
        if (action->tab_index < app.documents.documents.size())
            file_icon(file_icon_for_name(app.documents.documents[action->tab_index].display_name()));
        break;
    }
}

// Needs the rectangles lay_out_level has just written, and the same gutter that was used to
// measure the level, or the labels would not fit the width.
void draw_entry(App& app, render::Canvas& canvas, const PopupLevel& level, size_t i, const render::Rect& clip,
                float gutter) {
    const render::Theme& theme = *app.theme;
    const MenuItem& entry = level.items[i];
    const render::Rect& e = level.item_rects[i];
    const float ui = app.fonts.ui_font_size, small = app.fonts.ui_font_size_small;

    if (std::holds_alternative<MenuItem::Separator>(entry.kind)) {
        // Rounding keeps the 1 px line on whole pixels: an entry at y 100 has its middle at 104.5,
        // and the line goes to 105.
        canvas.fill_rect_in_clip({e.x + 10, std::round(e.y + e.height / 2), e.width - 20, 1},
                                 theme.color(ThemeSlot::Separator), {}, clip);
        return;
    }
    const auto* action = std::get_if<MenuItem::Action>(&entry.kind);
    const auto* path = std::get_if<MenuItem::FolderEntry>(&entry.kind);
    // Only actions can be disabled.
    const bool enabled = !action || action->enabled;
    EntryInk ink;
    // The highlight is tested before `enabled`, so its accent colours replace the dim ones.
    if (level.highlight == i) {
        canvas.fill_rect_in_clip(
            {e.x + 4, e.y + 1, e.width - 8, e.height - 2}, theme.color(ThemeSlot::AccentStrong),
            {HIGHLIGHT_RADIUS, HIGHLIGHT_RADIUS, HIGHLIGHT_RADIUS, HIGHLIGHT_RADIUS}, clip);
        ink.label = ink.secondary = theme.color(ThemeSlot::TextOnAccent);
        ink.secondary.a *= HIGHLIGHT_SECONDARY_ALPHA;
    } else {
        ink.label = theme.color(enabled ? ThemeSlot::Text : ThemeSlot::TextDim);
        ink.secondary = theme.color(ThemeSlot::TextDim);
    }

    const float right = e.x + e.width - RIGHT_INSET;
    // Half the mean of the x-height and the cap height, the distance from the baseline up to the
    // text's visual middle.
    const float o = (app.ui_font_metrics.x_height + app.ui_font_metrics.cap_height) / 4;
    const float b = std::round(e.y + LABEL_CENTRE + o);
    // The middle is taken back from the rounded baseline and snapped to half pixels, so that marks
    // and icons follow the label. With heights of 7 and 10 and the entry at 100, o is 4.25, b is
    // 116 and c is 112.
    const float c = std::round(2 * (b - o)) / 2;

    const auto* submenu = std::get_if<MenuItem::Submenu>(&entry.kind);
    if ((action && action->checked) || (submenu && submenu->checked))
        draw_polyline(canvas, {e.x + 8.5f, c, e.x + 11.65f, c + 2.925f, e.x + 17.5f, c - 3.15f}, ink.label,
                      clip, CHECK_STROKE);
    draw_entry_icon(app, canvas, entry, clip, e.x, c);

    const float label_x = e.x + ICON_COLUMN + (gutter == ICON_GUTTER ? ICON_COLUMN_WIDTH : 0);
    float space = right - label_x;
    if (action && !action->shortcut.empty()) {
        // Measured at the small size, as in level_width. For the 204 px level above, the label's
        // space is 192 - 24 - 40 - 14 = 114, enough for its 100 px.
        const float w = canvas.fonts.text_width(UI_FONT, action->shortcut, small);
        canvas.draw_text(UI_FONT, false, false, action->shortcut, small, right - w,
                         ui_text_baseline(app, e.y + LABEL_CENTRE, small), ink.secondary, clip);
        space -= w + LABEL_GAP;
    }
    // Only actions have shortcuts, and an action gets no chevron, so LABEL_GAP is taken off at
    // most once.
    if (std::holds_alternative<MenuItem::Submenu>(entry.kind) || (path && path->is_folder)) {
        draw_polyline(canvas, {right - 4.5f, c - 3, right - 1.5f, c, right - 4.5f, c + 3}, ink.secondary,
                      clip, CHEVRON_STROKE);
        space -= LABEL_GAP;
    }
    // In a level held to the maximum width, a long shortcut could leave less than nothing for the
    // label.
    space = std::max(space, 0.0f);
    // Separators have returned above, so an entry that is neither an action nor a folder entry
    // must be a submenu. A further kind would need its own case here, or `submenu` would be null.
    std::string_view label = action ? action->label : path ? last_component(path->path) : submenu->title;
    ElidedText shown = elide_text(canvas, label, ElideMode::Middle, ui, space);
    canvas.draw_text(UI_FONT, false, false, shown.view(), ui, label_x, b, ink.label, clip);
    if (action && action->description) {
        ElidedText detail = elide_text(canvas, *action->description, ElideMode::Middle, small, space);
        canvas.draw_text(UI_FONT, false, false, detail.view(), small, label_x,
                         ui_text_baseline(app, e.y + DETAIL_CENTRE, small), ink.secondary, clip);
    }
}

// Lays out and paints level by level, so that each submenu finds its parent finished and covers it
// where they overlap. Until the levels are put back, popup.levels must not be relied on by
// anything called from here.
void draw_context_menu(App& app, render::Canvas& canvas) {
    if (!app.context_menu) return;
    Popup& popup = app.context_menu->popup;
    render::FontSet& fonts = canvas.fonts;
    // Painting goes through the App, so the levels are held apart meanwhile.
    std::vector<PopupLevel> levels = std::move(popup.levels);
    for (size_t i = 0; i < levels.size(); ++i) {
        const float gutter = level_gutter(levels[i]);
        lay_out_level(app, fonts, popup, levels, i, gutter);
        const PopupLevel& level = levels[i];
        const render::Rect card{level.x, level.y, level.width, level.height};
        draw_card(canvas, *app.theme, card, app.theme->color(ThemeSlot::PopupBackground));
        for (size_t e = 0; e < level.items.size(); ++e) {
            const render::Rect& r = level.item_rects[e];
            // Rows scrolled fully out of the card are skipped, including those that only touch its
            // edge. Partly visible ones are cut by the clip.
            if (r.y + r.height <= card.y || r.y >= card.y + card.height) continue;
            draw_entry(app, canvas, level, e, card, gutter);
        }
    }
    // Hands back the new rectangles and the clamped scroll with the levels. An early return above
    // this line would lose the menu's entries.
    popup.levels = std::move(levels);
}

// ---- Confirmation dialog.

float eased(const ClosingSnapshot& slot) {
    // Callers check that the slot has a duration before they ask for its progress.
    Animation animation{slot.started, slot.duration};
    return animation.eased(shell::monotonic_now());
}

// `alpha` scales the theme colour's own alpha, so 1 gives the scrim at its normal strength.
void fill_backdrop(App& app, render::Canvas& canvas, float alpha) {
    render::Color colour = app.theme->color(ThemeSlot::Scrim);
    colour.a *= alpha;
    canvas.fill_rect_in_clip(app.layout.window, colour, {}, canvas.clip);
}

void draw_confirm_layer(App& app, render::Canvas& canvas) {
    ClosingSnapshot& slot = app.closing_snapshots[OVERLAY_SLOT_CONFIRM];
    // The slot is held by reference, so the tests below see whatever this call changes in it. It
    // therefore has to come first.
    app.track_overlay_transition(OVERLAY_SLOT_CONFIRM, app.dialog.has_value());
    if (!app.dialog) {
        // The dialog's texts are gone by now, so the closing phase relies on the slot's image. The
        // backdrop fades the other way: at an eased progress of 0.25 it still has 0.75 of its
        // strength.
        if (slot.duration && slot.image && !slot.opening && !slot.shown) {
            fill_backdrop(app, canvas, 1 - eased(slot));
            draw_overlay_closing(app, canvas, OVERLAY_SLOT_CONFIRM);
        }
        return;
    }

    const render::Rect& window = app.layout.window;
    // A window 400 px wide gives a card of 368 px, and one of 1000 px gives the maximum of 460,
    // which leaves 412 px for the text.
    const float w = total_clamp(window.width - DIALOG_MARGIN, DIALOG_MIN_WIDTH, DIALOG_MAX_WIDTH);
    ConfirmCard card;
    card.message_lines =
        wrap_text_lines(canvas.fonts, app.dialog->title, app.fonts.ui_font_size, w - DIALOG_TEXT_INSET);
    // Without a detail the list stays empty, and the card's height is computed for zero detail
    // lines.
    if (!app.dialog->detail.empty())
        card.detail_lines = wrap_text_lines(canvas.fonts, app.dialog->detail, app.fonts.ui_font_size_small,
                                            w - DIALOG_TEXT_INSET);
    const float h = confirm_card_height(card.message_lines.size(), card.detail_lines.size());
    // The corner is rounded to whole pixels: 460 px in a window 1001 px wide starts at 271 instead
    // of 270.5.
    card.rect = {std::round(window.x + (window.width - w) / 2),
                 std::round(window.y + (window.height - h) / 2), w, h};

    const bool opening = slot.opening && slot.duration;
    const float e = opening ? eased(slot) : 1;
    fill_backdrop(app, canvas, e);
    // The card is painted through the canvas handed to the lambda, which need not be the outer
    // one. The backdrop stays outside, as it covers the window and not just the card.
    app.paint_with_open_animation(canvas, OVERLAY_SLOT_CONFIRM, card.rect, DIALOG_RADIUS,
                                  [&](render::Canvas& c) { draw_confirm_dialog(card, app, c); });
}

} // namespace

// The dialog's backdrop fills the whole window, so a menu that is still open is dimmed with the
// rest.
void App::draw_popup_layer(render::Canvas& canvas) {
    draw_context_menu(*this, canvas);
    draw_confirm_layer(*this, canvas);
}

} // namespace zand::app
