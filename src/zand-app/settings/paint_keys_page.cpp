// The Shortcuts page: its search field with the record button, and the
// grouped list of commands with their key caps, only the lines in view.

#include "zand-app/app/app.h"
#include "zand-app/input/state/key_bindings.h"
#include "zand-app/kit/controls.h"
#include "zand-app/kit/icons.h"
#include "zand-app/kit/text_field_painting.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/keys_page.h"
#include "zand-app/settings/state/keys_page_state.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/settings/paint.h"
#include "zand-app/settings/paint_text.h"
#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"
#include "zand-i18n/ui_language.h"
#include "zand-render/canvas.h"
#include "zand-render/theme.h"

#include <algorithm>

namespace zand::app {

namespace {

using render::Canvas;
using render::Color;

// The comparisons are strict, so rectangles that merely share an edge do not count: a line ending
// at y 100 is outside a view starting at 100 and is not painted.
bool intersects(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The formatted text is returned as a view into a static string, which outlives the call. An entry
// is written only while it is empty, so a view handed out earlier is not disturbed by later calls.
std::string_view search_placeholder(bool recording) {
    if (recording) return ZAND_CACHED_MESSAGE("settings-keys-recording");
    // The record command's key is fixed for the process; the language is
    // not, so the text is formatted once per language.
    static std::array<std::string, i18n::UI_LANGUAGE_COUNT> texts;
    std::string& text = texts[i18n::ui_language_index(i18n::current_ui_language())];
    if (text.empty()) {
        // Without a binding for the record command, the text that mentions no key is used.
        const KeyBinding* record = first_binding(Command::RecordKeys);
        text = record ? i18n::format_message_current("settings-keys-search-record",
                                                     i18n::MessageArgs().set("key", binding_text(*record)))
                      : i18n::format_message_current("settings-keys-search");
    }
    return text;
}

// Works from the right edge inwards: the key caps first, then the command's label in what they
// leave, then the `when` text in what the label leaves. The caps are thus drawn whole, and a
// narrow line shortens the texts instead.
void draw_line(App& app, Canvas& canvas, const PaintText& text, const KeysPageLine& line, const Rect& clip) {
    const render::Theme& theme = *app.theme;
    const Rect& r = line.rect;
    const float size = text.normal();
    float cap_right = r.x + r.width - 14;
    // The value for a line without keys. The 16 added here is taken off again by `limit`, so the
    // label may then run to 24 before the right edge; with keys, the loop replaces it by the left
    // edge of the leftmost cap.
    float leftmost = r.x + r.width - 24 + 16;
    const std::vector<std::string>& keys = line.entry->key_texts;
    // The caps are placed from right to left, so the keys are walked backwards to read in their
    // stored order.
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
        // 14 is the padding of 7 on both sides of the text. In a line ending at x 400 the last cap
        // ends at 386; with text 26 wide it is 40 wide and starts at 346, and the next cap to its
        // left ends at 340.
        const float w = text.width(*it, size) + 14;
        const Rect cap{cap_right - w, r.y + (r.height - 20) / 2, w, 20};
        fill_box(canvas, cap, theme.color(ThemeSlot::PressedFill), 6, clip);
        text.draw_on(*it, size, cap.x + 7, cap.y, cap.height, theme.color(ThemeSlot::TextSecondary), clip);
        leftmost = cap.x;
        cap_right = cap.x - 6;
    }
    const float limit = leftmost - 16;
    const float label_x = r.x + 14;
    const float label_end =
        text.draw_elided(command_label(line.entry->command), size, label_x, r.y, r.height,
                         std::max(limit - label_x, 0.0f), theme.color(ThemeSlot::Text), clip);
    const std::string_view when = binding_when_label(line.entry->when);
    const float room = limit - (label_end + 8);
    // With 24 pixels or less left there would be room for little more than an ellipsis, so the
    // text is dropped.
    if (!when.empty() && room > 24)
        text.draw_elided(when, size, label_end + 8, r.y, r.height, room, theme.color(ThemeSlot::TextDim),
                         clip);
}

} // namespace

// Paints the search field and record button, which stay in place, then the groups inside the
// viewport and the scrollbar. The positions come from the same shortcut_groups() that
// App::settings_scroll takes its limit from, so painting and scrolling agree on the content's
// height.
std::optional<Rect> draw_keys_page(App& app, Canvas& canvas, const SettingsLayout& layout) {
    const render::Theme& theme = *app.theme;
    auto c = [&](ThemeSlot i) -> const Color& { return theme.color(i); };
    const Rect& clip = canvas.clip;
    const KeysPageLayout keys = app.shortcut_groups();
    KeysPageState& page = app.keys_page;
    PaintText text{app, canvas};
    const bool focused = app.focus == Focus::ShortcutsSearch;

    const Rect& field = keys.search_field;
    if (focused) {
        // A border is a larger box behind the field: 1.5 wider on each side when focused, 1
        // otherwise. The radius grows by the same amount, 6 to 7.5 or 7, to keep the border even
        // around the corners.
        fill_box(canvas, {field.x - 1.5f, field.y - 1.5f, field.width + 3, field.height + 3},
                 c(ThemeSlot::Accent), 7.5f, clip);
        fill_box(canvas, field, c(ThemeSlot::EditorBackground), 6, clip);
    } else {
        fill_box(canvas, {field.x - 1, field.y - 1, field.width + 2, field.height + 2}, c(ThemeSlot::Divider),
                 7, clip);
        fill_box(canvas, field, c(ThemeSlot::EditorBackground), 6, clip);
    }
    const float mx = field.x + 14.5f, my = field.y + field.height / 2 - 1.5f;
    // The handle starts on the ring: 4.75 at 45 degrees is about 3.4 along both axes.
    const render::Shape magnifier[] = {render::circle_shape(mx, my, 4.75f),
                                       render::line_shape(mx + 3.4f, my + 3.4f, mx + 6, my + 6)};
    canvas.stroke_shapes(magnifier, c(ThemeSlot::TextDim), clip, 1.5f);

    const Rect& button = keys.record_button;
    const float bx = button.x + button.width / 2, by = button.y + button.height / 2;
    if (page.key_recording) {
        Color glow = c(ThemeSlot::Accent);
        glow.a *= 0.18f;
        fill_box(canvas, button, glow, 6, clip);
        draw_keyboard_icon(canvas, c(ThemeSlot::Accent), clip, bx, by);
    } else {
        if (settings_hovered_is(app, SettingsHit::of(SettingsHit::Kind::RecordKeys)))
            fill_box(canvas, button, c(ThemeSlot::HoverFill), 6, clip);
        draw_keyboard_icon(canvas, c(ThemeSlot::TextSecondary), clip, bx, by);
    }

    // Starts past the magnifier, which ends about 20 into the field, and stops 6 before the record
    // button. A field too narrow for both gets a width of 0, not a negative one.
    const Rect text_rect{field.x + 30, field.y, std::max(button.x - 6 - (field.x + 30), 0.0f), field.height};
    std::optional<Rect> caret =
        draw_text_field(app, canvas, text_rect, page.search, search_placeholder(page.key_recording), focused);

    const Rect& view = keys.viewport;
    if (keys.groups.empty()) {
        // An empty list after a recorded chord means that no command has these keys; otherwise the
        // typed text matched nothing. The search field is already painted, so its caret is still
        // returned.
        const std::string_view message = page.recorded_chord ? ZAND_CACHED_MESSAGE("settings-keys-no-command")
                                                             : ZAND_CACHED_MESSAGE("settings-keys-no-match");
        text.draw_on(message, text.normal(), view.x + 38, view.y, 34, c(ThemeSlot::TextDim), clip);
        return caret;
    }
    // Groups scroll beneath the search field; cut to the viewport, a half visible card does not
    // paint over it.
    const Rect list_clip = render::intersect_clip(clip, view);
    for (const KeysPageGroupLayout& group : keys.groups) {
        if (!intersects(group.card, view)) continue;
        fill_box(canvas, group.card, c(ThemeSlot::CardBackground), 10, list_clip);
        text.draw_on(command_group_label(group.group), text.small(), group.header.x, group.header.y,
                     group.header.height, c(ThemeSlot::TextDim), list_clip);
        for (const Rect& line : group.separators)
            if (intersects(line, view)) fill_box(canvas, line, c(ThemeSlot::Separator), 0, list_clip);
        for (const KeysPageLine& line : group.lines)
            if (intersects(line.rect, view)) draw_line(app, canvas, text, line, list_clip);
    }

    const float content = keys.content_height;
    // The track leaves 10 free at both ends of the view, so a view of 20 or less has no room for
    // one.
    if (content > view.height && view.height > 20) {
        const float track_top = view.y + 10, track = view.height - 20;
        // The thumb's share of the track is the view's share of the content, at least 24 long but
        // not longer than the track. A view of 420 on a content of 1000 has a track of 400 and a
        // thumb of 400 * 420 / 1000 = 168.
        const float length = std::min(track, std::max(24.0f, track * view.height / content));
        const float limit = content - view.height;
        // The clamp keeps the thumb inside the track if the scroll lies beyond the limit, as it
        // can when a search has just shortened the list. With the numbers above, a scroll of 290
        // out of 580 puts the thumb 116 below the track's top.
        const float ratio = limit > 0 ? std::clamp(app.settings_page.scroll / limit, 0.0f, 1.0f) : 0;
        const Rect thumb{view.x + view.width - 7, track_top + (track - length) * ratio, 4, length};
        ScrollbarLook look = scrollbar_opacity(app, SETTINGS_SCROLL_AREA, uint64_t(layout.page), view,
                                               app.settings_page.scroll);
        Color thumb_color =
            mix_color(c(ThemeSlot::ScrollbarThumb), c(ThemeSlot::ScrollbarThumbHover), look.hover);
        thumb_color.a *= look.opacity;
        fill_box(canvas, thumb, thumb_color, 2, clip);
    } else {
        // Called for its effect on the fade state, with no rectangle because no scrollbar is
        // shown; the returned look is not needed.
        scrollbar_opacity(app, SETTINGS_SCROLL_AREA, uint64_t(layout.page), std::nullopt,
                          app.settings_page.scroll);
    }
    return caret;
}

} // namespace zand::app
