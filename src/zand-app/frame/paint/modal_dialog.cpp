// draw_modal_dialog: the Git create form's card. It reads the form and
// changes only the name field's view state and the input method's area;
// the form's pointer handling works from the same layout.

#include "zand-app/frame/state/overlay_layer.h"
#include "zand-app/frame/paint/overlay_layer.h"

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/git/state/git_form.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_form_target.h"
#include "zand-app/kit/controls.h"
#include "zand-app/kit/icons.h"
#include "zand-app/kit/text_drawing.h"
#include "zand-app/kit/text_field_painting.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-config/app_state.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-i18n/cached_message.h"
#include "zand-platform/path_display.h"
#include "zand-platform/utf8.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"
#include "zand-render/shape.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <string_view>

namespace zand::app {

namespace {

// Paints the Git create form's card from back to front, so each part may cover the ones before it
// and the focus ring comes last. Positions come from the GitFormLayout the caller passes in, while
// texts and states come from the form itself and from one GitFormView taken near the start, so all
// rows of a frame agree with each other. The helpers ahead of draw_modal_dialog measure or shorten
// text, mix colours, or draw one part of the card. Text that may be too long is elided to a
// measured width before it is drawn.
constexpr uint8_t UI_FONT = render::SLOT_INTERFACE;
constexpr float CARD_RADIUS = 12;
constexpr float SHADOW_BLUR = 16;
constexpr float SHADOW_DROP = 4;
constexpr float TITLE_INSET = 24;
constexpr float CONTROL_RADIUS = 6;
constexpr float BROWSE_RADIUS = 4;
constexpr float STROKE = 1.25f;
constexpr float CHEVRON_STROKE = 1.2f;
// Measured from the button's centre, so the cross spans 7 by 7.
constexpr float CROSS_HALF = 3.5f;
constexpr float TEXT_PADDING = 10;
// The base row's text leaves room for its chevrons.
constexpr float CHEVRON_ROOM = 20;
// A note inside the name field takes at most this share of its text area.
constexpr float NOTE_SHARE = 0.6f;
constexpr float NOTE_GAP = 12;
constexpr float COPY_LIST_GAP = 8;
constexpr float ERROR_LINE_HEIGHT = 16;
constexpr float ERROR_GAP = 16;
// Added on each side: a 100 by 28 button gets a ring path of 104 by 32.
constexpr float RING_GROWTH = 2;
constexpr float RING_MAX_RADIUS = 8;
constexpr float RING_STROKE = 1.5f;
constexpr float CHECK_RING_SIZE = 14;
constexpr float PI = std::numbers::pi_v<float>;

render::CornerRadii all_corners(float r) {
    return {r, r, r, r};
}

float text_width(render::Canvas& canvas, std::string_view text, float size) {
    return canvas.fonts.text_width(UI_FONT, text, size);
}

// Trimmed, with every run of white space one space.
std::string collapse_spaces(std::string_view text) {
    // Working byte by byte keeps UTF-8 text whole, as none of the six bytes tested can occur
    // inside a multi-byte character.
    std::string out;
    out.reserve(text.size());
    bool space = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            space = true;
            continue;
        }
        // A run of white space is only remembered, and written once a visible byte follows. A
        // leading run is dropped because `out` is still empty, a trailing one because nothing
        // follows it: "  a \n b " becomes "a b".
        if (space && !out.empty()) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// The byte offset where a first line of `width` ends: the chars that fit.
size_t first_line_end(render::Canvas& canvas, std::string_view text, float size, float width) {
    // Adds up glyph advances and stops before the character that would pass the width. With
    // advances of 7 and a width of 20, two characters fit (14) and the third (21) does not.
    // Stepping by decoded characters lets the caller cut at the result; the cut can fall inside a
    // word. The result is 0 when not even the first character fits, and text.size() when all of
    // them do.
    float x = 0;
    size_t byte = 0;
    while (byte < text.size()) {
        const platform::Utf8Step step = platform::utf8_decode(text, byte);
        x += canvas.fonts.glyph_advance(UI_FONT, false, step.cp, size).advance;
        if (x > width) break;
        byte += step.len;
    }
    return byte;
}

// The outline is built from four lines and four quarter arcs, all stroked in one call. It lies
// outside `around`, so the element itself stays uncovered.
void stroke_focus_ring(render::Canvas& canvas, const render::Color& color, const Rect& around) {
    const float l = around.x - RING_GROWTH, t = around.y - RING_GROWTH;
    const float w = around.width + 2 * RING_GROWTH, h = around.height + 2 * RING_GROWTH;
    // Half the shorter side is the largest radius at which the arcs do not overlap. The check box
    // square of 14 grows to 18, half of that is 9, so the limit of 8 applies. The outer max keeps
    // a negative size from giving a negative radius.
    const float r = std::max(std::min({w / 2, h / 2, RING_MAX_RADIUS}), 0.0f);
    const float right = l + w, bottom = t + h;
    // Each line stops one radius short of the corners, where an arc takes over. With y growing
    // downwards, PI points left and 1.5 PI points up, so the first arc is the top left corner.
    const std::array ring{
        render::line_shape(l + r, t, right - r, t),
        render::line_shape(right, t + r, right, bottom - r),
        render::line_shape(right - r, bottom, l + r, bottom),
        render::line_shape(l, bottom - r, l, t + r),
        render::arc_shape(l + r, t + r, r, PI, 1.5f * PI),
        render::arc_shape(right - r, t + r, r, 1.5f * PI, 2 * PI),
        render::arc_shape(right - r, bottom - r, r, 0, 0.5f * PI),
        render::arc_shape(l + r, bottom - r, r, 0.5f * PI, PI),
    };
    canvas.stroke_shapes(ring, color, canvas.clip, RING_STROKE);
}

// The default stands for the checkout option. A new option needs its own case both here and in
// option_checked, or its row would show the label and the tick of checkout.
std::string_view option_label(GitFormTarget code) {
    switch (code) {
    case GitFormTarget::CopyIgnored:
        return ZAND_CACHED_MESSAGE("common-dialog-copy-ignored");
    case GitFormTarget::OpenInNewWindow:
        return ZAND_CACHED_MESSAGE("common-dialog-open-in-new-window");
    default:
        return ZAND_CACHED_MESSAGE("common-dialog-checkout-after-create");
    }
}

// Falls back to the same option as option_label, so the label and the tick of a row stay in step.
bool option_checked(const GitForm& form, GitFormTarget code) {
    switch (code) {
    case GitFormTarget::CopyIgnored:
        return form.copy_ignored;
    case GitFormTarget::OpenInNewWindow:
        return form.open_in_new_window;
    default:
        return form.checkout_after_create;
    }
}

// The row background of the base and location rows: the card colour
// tinted like a hovered control, opaque.
render::Color row_background(const render::Theme& theme) {
    const render::Color& base = theme.color(ThemeSlot::EditorBackground);
    const render::Color& tint = theme.color(ThemeSlot::HoverFill);
    // Moves each channel from the base towards the tint by the tint's alpha: 0.2 towards 1 at
    // alpha 0.1 gives 0.28.
    auto mix = [&](float a, float b) { return a + (b - a) * tint.a; };
    return {mix(base.r, tint.r), mix(base.g, tint.g), mix(base.b, tint.b), 1};
}

// Shows a dash when the plan has no location, the whole path once the name holds visible text, and
// otherwise the parent folder followed by a dimmed placeholder. Call it only when the layout has a
// location row, as it uses `location` and `browse` unchecked.
void draw_location_row(App& app, render::Canvas& canvas, const GitFormLayout& l, const GitFormView& plan,
                       const GitForm& form) {
    const render::Theme& theme = *app.theme;
    const float size = app.fonts.ui_font_size;
    const Rect& row = l.location;
    canvas.fill_rect_in_clip(row, row_background(theme), all_corners(CONTROL_RADIUS), l.dialog);
    // The text runs from the row's padding to a gap before the browse button. With the row at 100
    // and the button at 400 that is 400 - 8 - 100 - 10 = 282. A row too narrow for both gives 0,
    // not a negative width.
    const float room = std::max(l.browse.x - COPY_LIST_GAP - row.x - TEXT_PADDING, 0.0f);
    const float x = row.x + TEXT_PADDING;
    const float baseline = ui_text_baseline(app, row.y + row.height / 2, size);
    if (!plan.location) {
        canvas.draw_text(UI_FONT, false, false, "—", size, x, baseline, theme.color(ThemeSlot::TextDim),
                         l.dialog);
    } else if (!collapse_spaces(form.name.text).empty()) {
        const std::string shown = platform::path_for_display(*plan.location);
        const ElidedText text = elide_text(canvas, shown, ElideMode::Middle, size, room);
        canvas.draw_text(UI_FONT, false, false, text.view(), size, x, baseline,
                         theme.color(ThemeSlot::TextSecondary), l.dialog);
    } else {
        // Without a name the folder's own name is still to come.
        const std::string_view placeholder = ZAND_CACHED_MESSAGE("common-dialog-branch-name");
        // parent_path() takes off the last part of the planned path, and the slash sets the
        // placeholder apart from the folder before it.
        const std::string parent =
            platform::path_for_display(std::filesystem::path(*plan.location).parent_path()) + "/";
        // The placeholder's width is set aside first, so a long path shortens the parent and
        // leaves the placeholder whole.
        const ElidedText text = elide_text(canvas, parent, ElideMode::Middle, size,
                                           std::max(room - text_width(canvas, placeholder, size), 0.0f));
        // draw_text returns where the text ended, and the placeholder continues from there in its
        // own colour.
        const float end = canvas.draw_text(UI_FONT, false, false, text.view(), size, x, baseline,
                                           theme.color(ThemeSlot::TextSecondary), l.dialog);
        canvas.draw_text(UI_FONT, false, false, placeholder, size, end, baseline,
                         theme.color(ThemeSlot::TextDim), l.dialog);
    }
    // The hover target is the location, but just the browse button lights up, the same area that
    // gets the focus ring.
    if (form.hovered == GitFormTarget::Location)
        canvas.fill_rect_in_clip(l.browse, theme.color(ThemeSlot::HoverFill), all_corners(BROWSE_RADIUS),
                                 l.dialog);
    draw_folder_icon(canvas, false, theme.color(ThemeSlot::TextDim), l.dialog,
                     std::round(l.browse.x + l.browse.width / 2 - 7.5f),
                     std::round(l.browse.y + l.browse.height / 2 - 6));
}

// Puts the error to the left of the cancel button in at most two lines. The first takes the
// characters that fit, the second takes the rest and is elided in the middle. An error of nothing
// but white space draws nothing.
void draw_error_lines(App& app, render::Canvas& canvas, const GitFormLayout& l, std::string_view error) {
    const std::string text = collapse_spaces(error);
    if (text.empty()) return;
    const float size = app.fonts.ui_font_size_small;
    // With the card at 100 and the cancel button at 400, the lines get 400 - 16 - 124 = 260.
    const float width = std::max(l.cancel.x - ERROR_GAP - (l.dialog.x + TITLE_INSET), 0.0f);
    const size_t split = first_line_end(canvas, text, size, width);
    std::array<std::string_view, 2> lines{std::string_view(text).substr(0, split),
                                          std::string_view(text).substr(split)};
    const size_t n = lines[1].empty() ? 1 : 2;
    // `text` and `last` have to live until the loop is done, because `lines` holds only views.
    const ElidedText last = elide_text(canvas, lines[n - 1], ElideMode::Middle, size, width);
    lines[n - 1] = last.view();
    // Centres the block on the cancel button. For a button 28 high, one line starts 6 below its
    // top, while two lines take 32 and start 2 above it.
    const float top = l.cancel.y + (l.cancel.height - ERROR_LINE_HEIGHT * float(n)) / 2;
    for (size_t i = 0; i < n; ++i) {
        const float centre = top + ERROR_LINE_HEIGHT * float(i) + ERROR_LINE_HEIGHT / 2;
        canvas.draw_text(UI_FONT, false, false, lines[i], size, l.dialog.x + TITLE_INSET,
                         ui_text_baseline(app, centre, size), app.theme->color(ThemeSlot::Error), l.dialog);
    }
}

} // namespace

// draw_modal_layer hands this over as the painter for paint_with_open_animation, so it always
// draws the card at full size and knows nothing of the zoom. The layout has to be made for the
// form now in app.git_form, since the location and option rows are drawn from it.
void draw_modal_dialog(App& app, render::Canvas& canvas, const GitFormLayout& l) {
    const render::Theme& theme = *app.theme;
    const Rect& card = l.dialog;
    // 1. Shadow and ring around the card, never under it.
    const render::DeviceRoundedRect hole = render::snap_rounded_rect(card, canvas.scale, CARD_RADIUS);
    canvas.draw_shadow(card, theme.color(ThemeSlot::BoxShadow), hole, CARD_RADIUS, SHADOW_BLUR, SHADOW_DROP);
    // One unit larger than the card on each side, with the card's shape left out, so a band 1 wide
    // remains. The radius grows by the same 1 to follow the corners.
    canvas.fill_rounded_rect({card.x - 1, card.y - 1, card.width + 2, card.height + 2},
                             theme.color(ThemeSlot::BoxRing), hole, CARD_RADIUS + 1);
    // The shadow and the ring need only the layout; everything after this reads the form.
    if (!app.git_form) return;
    GitForm& form = *app.git_form;
    const bool worktree = form.kind == GitFormKind::NewWorktree;
    const float size = app.fonts.ui_font_size;
    const float small = app.fonts.ui_font_size_small;
    // 2.
    const GitFormView plan = app.git_form_view();
    // 3, 4.
    canvas.fill_rect_in_clip(card, theme.color(ThemeSlot::EditorBackground), all_corners(CARD_RADIUS),
                             canvas.clip);
    const std::string_view title = worktree ? ZAND_CACHED_MESSAGE("common-dialog-new-worktree")
                                            : ZAND_CACHED_MESSAGE("common-dialog-new-branch");
    canvas.draw_text(UI_FONT, false, false, title, size, l.header.x + TITLE_INSET,
                     ui_text_baseline(app, l.header.y + l.header.height / 2, size),
                     theme.color(ThemeSlot::Text), card);
    // 5. Close button.
    if (form.hovered == GitFormTarget::Close)
        canvas.fill_rect_in_clip(l.close, theme.color(ThemeSlot::HoverFill), all_corners(CONTROL_RADIUS),
                                 canvas.clip);
    const float cx = l.close.x + l.close.width / 2, cy = l.close.y + l.close.height / 2;
    const std::array cross{
        render::line_shape(cx - CROSS_HALF, cy - CROSS_HALF, cx + CROSS_HALF, cy + CROSS_HALF),
        render::line_shape(cx - CROSS_HALF, cy + CROSS_HALF, cx + CROSS_HALF, cy - CROSS_HALF)};
    canvas.stroke_shapes(cross, theme.color(ThemeSlot::TextSecondary), l.close, STROKE);
    // 6. Captions, right-aligned.
    const std::array<std::string_view, 3> captions{
        worktree ? ZAND_CACHED_MESSAGE("common-dialog-branch") : ZAND_CACHED_MESSAGE("common-dialog-name"),
        ZAND_CACHED_MESSAGE("common-dialog-base"), ZAND_CACHED_MESSAGE("common-dialog-location")};
    // Stops at the shorter of the two lists. The location caption stands last, so a layout with
    // two cells leaves out just that one.
    for (size_t i = 0; i < l.labels.size() && i < captions.size(); ++i) {
        const Rect& cell = l.labels[i];
        // A caption 50 wide in a cell from 100 to 180 starts at 130.
        canvas.draw_text(UI_FONT, false, false, captions[i], size,
                         cell.x + cell.width - text_width(canvas, captions[i], size),
                         ui_text_baseline(app, cell.y + cell.height / 2, size),
                         theme.color(ThemeSlot::TextSecondary), card);
    }
    // 7. Name field, with the plan's note at its right end.
    const bool name_focused = app.focus == Focus::GitCreateForm && form.focused == GitFormTarget::Name;
    // The last argument is set only while the field has the focus, but the note below is drawn
    // with or without it.
    draw_field_frame(theme, canvas, l.name, theme.color(ThemeSlot::EditorBackground), name_focused,
                     name_focused && plan.error.has_value());
    Rect text_area{l.name.x + TEXT_PADDING, l.name.y, std::max(l.name.width - 2 * TEXT_PADDING, 0.0f),
                   l.name.height};
    // This is the plan's error, drawn inside the field; form.error is a separate text that goes
    // beside the buttons. In a text area of 300 the note may take 180. If it measures 100, the
    // name keeps 300 - 100 - 12 = 188.
    if (plan.error) {
        const ElidedText note = elide_text(canvas, *plan.error, ElideMode::Middle, small,
                                           std::round(text_area.width * NOTE_SHARE));
        const float w = text_width(canvas, note.view(), small);
        canvas.draw_text(UI_FONT, false, false, note.view(), small, text_area.x + text_area.width - w,
                         ui_text_baseline(app, l.name.y + l.name.height / 2, small),
                         theme.color(ThemeSlot::Error), l.name);
        // Has to come before draw_text_field, so that the typed name ends ahead of the note and
        // does not run under it.
        text_area.width = std::max(text_area.width - w - NOTE_GAP, 0.0f);
    }
    const std::string_view placeholder = worktree ? ZAND_CACHED_MESSAGE("common-dialog-worktree-placeholder")
                                                  : ZAND_CACHED_MESSAGE("common-dialog-branch-placeholder");
    // When no caret rectangle comes back, the input method's area stays as it was.
    if (std::optional<Rect> caret =
            draw_text_field(app, canvas, text_area, form.name, placeholder, name_focused))
        app.frame.ime_area = ImeArea{caret->x, caret->y, caret->width, caret->height};
    // 8. Base row.
    const Rect& base = l.base;
    canvas.fill_rect_in_clip(base, row_background(theme), all_corners(CONTROL_RADIUS), card);
    const float inner = std::max(base.width - 2 * TEXT_PADDING, 0.0f);
    // A base that cannot be chosen gets no hover fill and no chevrons, and its label is dimmed.
    // The room for the chevrons is kept either way, so the label is cut at the same width in both
    // cases.
    if (plan.base_selectable) {
        if (form.hovered == GitFormTarget::Base)
            canvas.fill_rect_in_clip(base, theme.color(ThemeSlot::HoverFill), all_corners(CONTROL_RADIUS),
                                     card);
        // `u` is the middle of the chevrons, 3 in from the padding. For a row at 100 that is 300
        // wide it is 387, and the chevrons span 384 to 390.
        const float u = base.x + TEXT_PADDING + inner - 3, m = base.y + base.height / 2;
        // The first two lines point up, the last two down, with a gap of 3 between the pairs.
        const std::array chevrons{
            render::line_shape(u - 3, m - 1.5f, u, m - 4), render::line_shape(u, m - 4, u + 3, m - 1.5f),
            render::line_shape(u - 3, m + 1.5f, u, m + 4), render::line_shape(u, m + 4, u + 3, m + 1.5f)};
        canvas.stroke_shapes(chevrons, theme.color(ThemeSlot::TextDim), card, CHEVRON_STROKE);
    }
    const ElidedText base_text =
        elide_text(canvas, plan.base_label, ElideMode::End, size, std::max(inner - CHEVRON_ROOM, 0.0f));
    canvas.draw_text(UI_FONT, false, false, base_text.view(), size, base.x + TEXT_PADDING,
                     ui_text_baseline(app, base.y + base.height / 2, size),
                     theme.color(plan.base_selectable ? ThemeSlot::Text : ThemeSlot::TextDim), card);
    // 9.
    if (l.has_location) draw_location_row(app, canvas, l, plan, form);
    // 10. Check boxes; the patterns to copy follow their option.
    for (const auto& [code, row] : l.options) {
        // The check box returns where its label ends, and the patterns start from there.
        const float end =
            draw_labeled_checkbox(app, canvas, row, option_label(code), option_checked(form, code));
        if (code != GitFormTarget::CopyIgnored || app.settings.git.worktree_copy.empty()) continue;
        std::string patterns;
        const std::string_view separator = ZAND_CACHED_MESSAGE("common-list-separator");
        for (const std::string& pattern : app.settings.git.worktree_copy) {
            if (!patterns.empty()) patterns += separator;
            patterns += pattern;
        }
        // Gets what is left of the row: with the row ending at 400 and the label at 250, that is
        // 142.
        const ElidedText shown = elide_text(canvas, patterns, ElideMode::Middle, small,
                                            std::max(row.x + row.width - end - COPY_LIST_GAP, 0.0f));
        canvas.draw_text(UI_FONT, false, false, shown.view(), small, end + COPY_LIST_GAP,
                         ui_text_baseline(app, row.y + row.height / 2, small),
                         theme.color(ThemeSlot::TextDim), card);
    }
    // 11. Buttons.
    draw_button(app, canvas, l.cancel, ZAND_CACHED_MESSAGE("common-cancel"), ButtonKind::Normal, true,
                form.hovered == GitFormTarget::Cancel);
    // While the form is creating, the button is passed as disabled with a fixed label, whatever
    // the plan says about submitting.
    if (form.creating)
        draw_button(app, canvas, l.create, ZAND_CACHED_MESSAGE("common-dialog-creating"), ButtonKind::Primary,
                    false, form.hovered == GitFormTarget::Create);
    else
        draw_button(app, canvas, l.create, plan.button_label, ButtonKind::Primary, plan.can_submit,
                    form.hovered == GitFormTarget::Create);
    // 12.
    if (form.error) draw_error_lines(app, canvas, l, *form.error);
    // 13. Focus ring; an element the form does not show gets none.
    const render::Color& ring = theme.color(ThemeSlot::Accent);
    // The name field has no case here, as draw_field_frame is already told about its focus.
    switch (form.focused) {
    case GitFormTarget::Cancel:
        stroke_focus_ring(canvas, ring, l.cancel);
        break;
    case GitFormTarget::Create:
        stroke_focus_ring(canvas, ring, l.create);
        break;
    case GitFormTarget::Base:
        stroke_focus_ring(canvas, ring, l.base);
        break;
    case GitFormTarget::Location:
        // The ring goes around the browse button, not the whole row.
        if (l.has_location) stroke_focus_ring(canvas, ring, l.browse);
        break;
    default:
        // The ring surrounds the box at the row's left end, not its label. In a row at y 200 that
        // is 24 high, the square runs from 205 to 219 before stroke_focus_ring widens it.
        for (const auto& [code, row] : l.options)
            if (code == form.focused)
                stroke_focus_ring(canvas, ring,
                                  {row.x - 1, row.y + row.height / 2 - CHECK_RING_SIZE / 2, CHECK_RING_SIZE,
                                   CHECK_RING_SIZE});
        break;
    }
}

} // namespace zand::app
