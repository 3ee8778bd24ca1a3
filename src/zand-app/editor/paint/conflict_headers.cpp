// Conflict section backgrounds, the change popup's hunk and the conflict
// headers with their buttons.

#include "zand-app/editor/paint/conflict_headers.h"

#include "zand-app/app/app.h"
#include "zand-app/frame/state/floating_bars.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/merge.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/kit/themes.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-editor/document.h"
#include "zand-i18n/format_message.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"
#include "zand-render/theme.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fmt/format.h>
#include <string>

namespace zand::app {

namespace {

// Replaces the theme fill's own alpha on a popup hunk's lines rather than multiplying it, so the
// tint comes out equally strong whatever alpha the slot has.
constexpr float POPUP_HUNK_ALPHA = 0.6f;
constexpr float DELETION_LINE_HEIGHT = 2;
constexpr float CLOSING_LINE_HEIGHT = 2;

constexpr float LABEL_INSET = 8;
constexpr float FIRST_BUTTON_GAP = 14;
constexpr float BUTTON_GAP = 2;
constexpr float BUTTON_PADDING = 6;
// The floor counts once the row height drops below 16: a 20 px row gives 16 px buttons, a 14 px
// row gives 12 px ones instead of 10.
constexpr float BUTTON_MIN_HEIGHT = 12;
constexpr float BUTTON_RADIUS = 6;
constexpr float POSITION_END_INSET = 14;
constexpr float POSITION_MIN_GAP = 10;

// What one button does. Both values travel through the hit list to the pointer code, so they must
// stay the pair that merge_card_labels was asked about.
struct HeaderButton {
    ConflictActionKind kind;
    uint8_t sub_choice;
};
// The order here is the order on screen, left to right; labels and widths are arrays parallel to
// it. Compare has no side to choose, hence its 0.
constexpr std::array<HeaderButton, 4> HEADER_BUTTONS = {{
    {ConflictActionKind::TakeSide, uint8_t(git::ConflictSide::Current)},
    {ConflictActionKind::TakeSide, uint8_t(git::ConflictSide::Incoming)},
    {ConflictActionKind::TakeSide, uint8_t(git::ConflictSide::Both)},
    {ConflictActionKind::Compare, 0},
}};

// Rects that don't overlap give zero width or height, never a negative size.
render::Rect intersect(const render::Rect& a, const render::Rect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
}

// Visible lines of [first, end) in order, hidden runs skipped in one step;
// stops below the text area.
template <class Visit>
void for_visible_lines(const EditorLineView& view, uint64_t first, uint64_t end, Visit visit) {
    const editor::Document& doc = *view.document;
    const editor::VisualRowMap& rows = doc.rows();
    // Callers pass line numbers from regions and hunks, so the end is held to the lines the text
    // has now.
    end = std::min(end, doc.text().len_lines());
    // Starting at the first row on screen keeps a region that began thousands of lines higher from
    // being walked line by line.
    first = std::max(first, doc.line_at_visual_row(view.first_row).line);
    const float bottom = view.text_clip.y + view.text_clip.height;
    for (uint64_t line = first; line < end; ++line) {
        if (auto hidden = rows.hidden_range_of(line)) {
            line = hidden->last;
            continue;
        }
        // Rows past the animation band are drawn higher; without that raise
        // the top only grows, so it tells when to stop.
        const float unraised =
            float(double(rows.row_of_line(line)) - double(view.first_row)) * view.row_height +
            view.text_clip.y - view.scroll_offset;
        const float raise = view.fold_band ? view.fold_band->raise : 0;
        if (unraised - raise >= bottom) return;
        if (auto box = visible_line_box(view, line)) visit(line, *box);
    }
}

} // namespace

// Top and height of a line on screen, or nothing when it is past the text, folded away or wholly
// outside the text area. The height takes in wrapped rows: 20 px rows and two extra ones give 60.
// The box is not cut to the text area, so callers clip when they fill.
std::optional<LineBox> visible_line_box(const EditorLineView& view, uint64_t line) {
    if (!view.document || !(view.row_height > 0)) return std::nullopt;
    const editor::Document& doc = *view.document;
    if (line >= doc.text().len_lines()) return std::nullopt;
    const editor::VisualRowMap& rows = doc.rows();
    if (rows.is_hidden(line)) return std::nullopt;
    const float top = visual_row_top(view, rows.row_of_line(line));
    const float height = view.row_height * float(1 + rows.extra_rows_of(line));
    const render::Rect& text = view.text_clip;
    if (top >= text.y + text.height || top + height <= text.y) return std::nullopt;
    return LineBox{top, height};
}

// Tints the lines between the markers of each conflict. The marker lines themselves are left out,
// since draw_conflict_headers paints those after the text.
void draw_conflict_backgrounds(render::Canvas& canvas, const EditorLineView& view,
                               std::span<const git::ConflictRegion> regions) {
    if (!view.app || !view.document) return;
    const render::Theme& theme = *view.app->theme;
    const render::Rect& text = view.text_clip;
    for (const git::ConflictRegion& region : regions) {
        const uint64_t current_end = region.base_line ? *region.base_line : region.separator_line;
        for_visible_lines(view, region.start_line + 1, region.end_line, [&](uint64_t line, LineBox box) {
            // An absent base_line compares unequal to every line, so it needs no check of its own.
            if (line == region.separator_line || line == region.base_line) return;
            const ThemeSlot slot = line < current_end             ? ThemeSlot::ModifiedFill
                                   : line > region.separator_line ? ThemeSlot::AddedFill
                                                                  : ThemeSlot::DeletedFill;
            canvas.fill_rect_in_clip({text.x, box.top, text.width, box.height}, theme.color(slot), {}, text);
        });
    }
}

// Marks one hunk by its two ranges: lines on both sides count as modified, new lines alone as
// added, and an empty new range as a deletion, which has no line to tint and gets a thin stripe
// instead.
void draw_change_popup_hunk(render::Canvas& canvas, const EditorLineView& view, const core::DiffHunk& hunk,
                            bool popup_open) {
    if (!popup_open || !view.app || !view.document) return;
    const render::Theme& theme = *view.app->theme;
    const render::Rect& text = view.text_clip;
    if (hunk.new_start < hunk.new_end) {
        render::Color tint =
            theme.color(hunk.old_start < hunk.old_end ? ThemeSlot::ModifiedFill : ThemeSlot::AddedFill);
        tint.a = POPUP_HUNK_ALPHA;
        for_visible_lines(view, hunk.new_start, hunk.new_end, [&](uint64_t, LineBox box) {
            canvas.fill_rect_in_clip({text.x, box.top, text.width, box.height}, tint, {}, text);
        });
        return;
    }
    // Deleted lines: a line on the top edge of the line that followed them,
    // or under the last line when they were at the end.
    const uint64_t line_count = view.document->text().len_lines();
    const bool after_last = hunk.new_start >= line_count;
    const uint64_t line = after_last ? line_count - 1 : hunk.new_start;
    const std::optional<LineBox> box = visible_line_box(view, line);
    if (!box) return;
    const float edge = after_last ? box->top + box->height : box->top;
    // The stripe straddles the edge, one pixel on each side; at the very top of the text area the
    // clip leaves only the lower one.
    canvas.fill_rect_in_clip({text.x, edge - 1, text.width, DELETION_LINE_HEIGHT},
                             theme.color(ThemeSlot::DeletedStrong), {}, text);
}

void draw_conflict_headers(render::Canvas& canvas, const EditorLineView& view,
                           std::span<const git::ConflictRegion> regions,
                           std::vector<ConflictButtonHit>& hits) {
    // Cleared before the early return, so buttons of a conflict that is gone don't stay clickable.
    hits.clear();
    if (!view.app || !view.document || regions.empty()) return;
    App& app = *view.app;
    const render::Theme& theme = *app.theme;
    const render::Rect& text = view.text_clip;
    const float L = view.row_height;
    const float small = app.fonts.ui_font_size_small;
    // Measures with the font and size the labels are drawn in; button widths and the right-aligned
    // place depend on that match.
    auto width_of = [&](std::string_view s) {
        return canvas.fonts.text_width(render::SLOT_INTERFACE, s, small);
    };

    const std::string current = i18n::format_message_current("git-merge-side-current", {});
    const std::string base = i18n::format_message_current("git-merge-side-base", {});
    const std::string incoming = i18n::format_message_current("git-merge-side-incoming", {});
    std::array<std::string, HEADER_BUTTONS.size()> labels;
    std::array<float, HEADER_BUTTONS.size()> widths{};
    for (size_t i = 0; i < HEADER_BUTTONS.size(); ++i) {
        labels[i] = merge_card_labels(uint8_t(HEADER_BUTTONS[i].kind), HEADER_BUTTONS[i].sub_choice);
        widths[i] = width_of(labels[i]) + 2 * BUTTON_PADDING;
    }
    auto side_label = [](const std::string& side, const std::string& label) {
        return label.empty() ? side : side + " · " + label;
    };

    const uint64_t n = regions.size();
    for (uint64_t k = 0; k < n; ++k) {
        const git::ConflictRegion& region = regions[k];
        // Paints one marker line's band and gives back its top, or nothing when the line is off
        // screen. The band is a single row high even if the line wraps. A null label stops after
        // the fill, and only the start line goes on to the buttons.
        auto header = [&](uint64_t line, ThemeSlot fill, const std::string* label) -> std::optional<float> {
            const std::optional<LineBox> box = visible_line_box(view, line);
            if (!box) return std::nullopt;
            const render::Rect band{text.x, box->top, text.width, L};
            canvas.fill_rect_in_clip(band, theme.color(fill), {}, text);
            if (!label) return box->top;
            const float baseline = ui_text_baseline(app, box->top + L / 2, small);
            const float end =
                canvas.draw_text(render::SLOT_INTERFACE, false, false, *label, small, text.x + LABEL_INSET,
                                 baseline, theme.color(ThemeSlot::Text), text);
            if (line != region.start_line) return box->top;
            // The start header's buttons and the conflict's place.
            const render::Rect row_clip = intersect(band, text);
            const float height = std::max(L - 4, BUTTON_MIN_HEIGHT);
            const float button_y = box->top + (L - height) / 2;
            float x = end + FIRST_BUTTON_GAP;
            float last_end = x;
            for (size_t i = 0; i < HEADER_BUTTONS.size(); ++i) {
                const render::Rect rect{x, button_y, widths[i], height};
                // The index k ties the button to its conflict, so hovering one doesn't light the
                // same button in another header. It is valid only for this list of regions.
                const ConflictActionRef ref{HEADER_BUTTONS[i].kind, HEADER_BUTTONS[i].sub_choice, k};
                if (PointerTarget::eq(view.hover, PointerTarget::conflict_action(ref)))
                    canvas.fill_rect_in_clip(rect, theme.color(ThemeSlot::HoverFill),
                                             {BUTTON_RADIUS, BUTTON_RADIUS, BUTTON_RADIUS, BUTTON_RADIUS},
                                             row_clip);
                canvas.draw_text(render::SLOT_INTERFACE, false, false, labels[i], small, x + BUTTON_PADDING,
                                 baseline, theme.color(ThemeSlot::Accent), row_clip);
                // Only the part of the button that shows can be hit; one pushed past the right
                // edge leaves an empty rect.
                hits.push_back({intersect(rect, row_clip), uint8_t(ref.kind), ref.side, k});
                last_end = x + widths[i];
                x = last_end + BUTTON_GAP;
            }
            const std::string place = fmt::format("{} / {}", k + 1, n);
            const float place_x = text.x + text.width - POSITION_END_INSET - width_of(place);
            // The place gives way to the buttons in a narrow area. With the right edge at 800 and
            // a 30 px text it would start at 756, so it shows only if the last button ends before
            // 746.
            if (place_x > last_end + POSITION_MIN_GAP)
                canvas.draw_text(render::SLOT_INTERFACE, false, false, place, small, place_x, baseline,
                                 theme.color(ThemeSlot::TextSecondary), row_clip);
            return box->top;
        };

        const std::string start_label = side_label(current, region.current_label);
        header(region.start_line, ThemeSlot::ModifiedHeader, &start_label);
        if (region.base_line) header(*region.base_line, ThemeSlot::DeletedHeader, &base);
        const std::string incoming_label = side_label(incoming, region.incoming_label);
        header(region.separator_line, ThemeSlot::AddedHeader, &incoming_label);
        // The end marker's row is filled with the plain background and closed by a stripe through
        // its middle: a 20 px row at 100 gets it from 109 to 111. Rounding keeps the stripe on
        // whole pixels while scrolling.
        if (std::optional<float> top = header(region.end_line, ThemeSlot::EditorBackground, nullptr))
            canvas.fill_rect_in_clip({text.x, std::round(*top + L / 2 - 1), text.width, CLOSING_LINE_HEIGHT},
                                     theme.color(ThemeSlot::AddedHeader), {}, text);
    }
}

} // namespace zand::app
