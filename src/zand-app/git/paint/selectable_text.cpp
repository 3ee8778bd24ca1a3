// draw_selectable_text and draw_key_hints: the details pane's text lines
// that the pointer can select, and its chips of keys.

#include "zand-app/app/app.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/git/paint/details_parts.h"
#include "zand-app/git/paint/paint_basics.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-platform/utf8.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

namespace {

// Draws lines of selectable text and a row of key chips with labels, both in the interface font.
// Each text line is measured character by character, gets its part of the current selection
// painted behind it, is drawn, and is then appended to the caller's list with its geometry and
// copy text. Selection positions refer to indices in that list, so the order of the drawing calls
// decides which line a selection covers. The chips record nothing and depend only on the given
// rectangle and hints.
constexpr uint8_t UI_FONT = render::SLOT_INTERFACE;
constexpr float SELECTION_RADIUS = 2;
constexpr float CHIP_HEIGHT = 18, CHIP_RADIUS = 4, CHIP_PADDING = 6;
constexpr float KEY_TO_LABEL = 5, BETWEEN_HINTS = 14;

} // namespace

float draw_selectable_text(App& app, render::Canvas& canvas, std::vector<DetailsTextLine>& lines,
                           const SelectableTextBox& box, std::string_view text, SelectableTextStyle style,
                           const render::Rect& clip) {
    DetailsTextLine line;
    // Bytes that are not UTF-8 would count chars differently from copying.
    line.text =
        platform::utf8_valid_up_to(text) == text.size() ? std::string(text) : platform::utf8_lossy(text);
    line.top = box.y;
    line.height = box.height;
    line.first_x = box.text_x;
    line.copy_text = std::move(style.copy_text);
    line.continues_previous = style.continues_previous;
    float x = box.text_x;
    // One entry per code point, not per byte: xs[i] is the right edge of character i. With first_x
    // 10 and advances 7, 7 and 8, xs becomes 17, 24, 32.
    for (size_t at = 0; at < line.text.size();) {
        const platform::Utf8Step step = platform::utf8_decode(line.text, at);
        x += canvas.fonts.glyph_advance(UI_FONT, false, step.cp, style.size).advance;
        line.xs.push_back(x);
        at += step.len;
    }
    line.chars = line.xs.size();

    const DetailsTextSelection& selection = app.git_log.git_details_selection;
    // The line is appended only at the end, so the list's size now is the index it will get.
    const size_t index = lines.size();
    if (selection.selecting) {
        const DetailsTextPosition start = std::min(selection.anchor, selection.head);
        const DetailsTextPosition end = std::max(selection.anchor, selection.head);
        if (index >= start.line && index <= end.line) {
            const size_t from = std::min(index == start.line ? start.column : 0, line.chars);
            const size_t to = std::min(index == end.line ? end.column : line.chars, line.chars);
            // Boundary 0 has no entry in xs, so it comes from first_x; boundary k is the right
            // edge of character k - 1.
            auto x_of = [&](size_t k) { return k == 0 ? line.first_x : line.xs[k - 1]; };
            if (from < to)
                canvas.fill_rect_in_clip(
                    {x_of(from), box.y + 1, x_of(to) - x_of(from), box.height - 2},
                    log_colour(app, ThemeSlot::TextSelection),
                    {SELECTION_RADIUS, SELECTION_RADIUS, SELECTION_RADIUS, SELECTION_RADIUS}, clip);
        }
    }
    // Drawn after the highlight so that the glyphs lie on top of it.
    const float end_x =
        canvas.draw_text(UI_FONT, false, false, line.text, style.size, box.text_x,
                         ui_band_baseline(app, box.y, box.height, style.size), style.colour, clip);
    // Moves the text away, so this has to follow the drawing.
    lines.push_back(std::move(line));
    return end_x;
}

void draw_key_hints(App& app, render::Canvas& canvas, const render::Rect& rect,
                    std::span<const KeyHint> hints, const render::Rect& clip) {
    const float size = log_small_size(app);
    auto width_of = [&](std::string_view s) { return canvas.fonts.text_width(UI_FONT, s, size); };
    auto key_width = [&](const KeyHint& hint) {
        // A hint without a key still gets a chip, 12 px wide from the padding alone.
        return hint.key.empty() ? 2 * CHIP_PADDING : width_of(hint.key) + 2 * CHIP_PADDING;
    };
    // Whole hints only: drop from the end until the rest fit.
    size_t shown = 0;
    float total = 0;
    for (const KeyHint& hint : hints) {
        // The gap counts only from the second hint on. Two hints of 77 px need 77 + 91 = 168, so a
        // width of 160 shows just the first.
        const float w =
            key_width(hint) + KEY_TO_LABEL + width_of(hint.label) + (shown > 0 ? BETWEEN_HINTS : 0);
        if (!(total + w <= rect.width)) break;
        total += w;
        ++shown;
    }
    // Keeps the chip's top on a whole coordinate: y 10 and height 25 give 13.5, rounded to 14. The
    // label centres on the unrounded middle instead.
    const float chip_y = round_half_away(rect.y + (rect.height - CHIP_HEIGHT) / 2);
    const float middle = rect.y + rect.height / 2;
    float x = rect.x;
    for (const KeyHint& hint : hints.first(shown)) {
        const float kw = key_width(hint);
        canvas.fill_rect_in_clip({x, chip_y, kw, CHIP_HEIGHT}, log_colour(app, ThemeSlot::PressedFill),
                                 {CHIP_RADIUS, CHIP_RADIUS, CHIP_RADIUS, CHIP_RADIUS}, clip);
        canvas.draw_text(UI_FONT, false, false, hint.key, size, x + CHIP_PADDING,
                         capital_baseline(app, chip_y + CHIP_HEIGHT / 2, size),
                         log_colour(app, ThemeSlot::TextSecondary), clip);
        const float label_end =
            canvas.draw_text(UI_FONT, false, false, hint.label, size, x + kw + KEY_TO_LABEL,
                             ui_line_baseline(app, middle, size), log_colour(app, ThemeSlot::TextDim), clip);
        x = label_end + BETWEEN_HINTS;
    }
}

} // namespace zand::app
