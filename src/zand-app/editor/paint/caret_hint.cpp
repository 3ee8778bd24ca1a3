// App::draw_caret_hint: the editor hint as a bubble beside the caret, with a
// pointer towards the caret's line.

#include "zand-app/app/app.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/kit/controls.h"
#include "zand-app/kit/text_drawing.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-editor/document.h"
#include "zand-platform/unicode.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"
#include "zand-render/shape.h"
#include "zand-render/theme.h"
#include "zand-syntax/lexer.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zand::app {

namespace {

constexpr uint8_t UI_FONT = render::SLOT_INTERFACE;
constexpr float TEXT_PADDING = 8;
constexpr float BUBBLE_HEIGHT = 34;
// The text's left inset and the box's margins around it.
constexpr float TEXT_INSET = 14;
constexpr float SIDE_ROOM = 28;
// The narrowest area keeps 8 px on the left and 20 px on the right.
constexpr float AREA_MARGINS = 28;
// How far the bubble travels while it fades in.
constexpr float APPEAR_TRAVEL = 3;
// The pointer: half its base, its height, the tip's offset from the caret
// and the tip's least distance from the bubble's ends.
constexpr float POINTER_HALF = 6;
constexpr size_t POINTER_ROWS = 13;
constexpr float POINTER_TIP_SHIFT = 6;
constexpr float POINTER_END_ROOM = 16;

// Columns of a char as the editor paints it: tabs to the next stop, every
// other char at least one cell.
uint64_t painted_columns(char32_t c, uint64_t column, uint64_t tab_width) {
    if (c == U'\t') return tab_width - column % tab_width;
    return uint64_t(std::max(platform::char_width(c), 1));
}

} // namespace

std::optional<App::CaretSpot> App::active_cursor_position(uint64_t offset, float line_height) const {
    const editor::Document* doc = active_document();
    if (!doc || !(line_height > 0)) return std::nullopt;
    const editor::DocumentText& text = doc->text();
    offset = std::min(offset, text.len_chars());
    uint64_t line = text.char_to_line(offset);
    if (doc->rows().is_hidden(line)) return std::nullopt;
    const Rect& area = layout.text_area;
    uint64_t row = doc->visual_position_of_char(offset);
    float top = area.y + (float(row) - std::max(doc->scroll_y, 0.0f)) * line_height;
    if (top + line_height <= area.y || top >= area.y + area.height) return std::nullopt;

    // The column within the caret's visual row, counted as the painter does.
    std::vector<char32_t> chars;
    syntax::decode_line(text.line_text(line), chars);
    size_t until = std::min<size_t>(size_t(offset - text.line_to_char(line)), chars.size());
    size_t from = 0;
    uint64_t column = 0;
    uint64_t segment = row - std::min(row, doc->rows().row_of_line(line));
    if (segment > 0 && doc->rows().has_wrap_table()) {
        editor::WrapBreaks breaks = doc->wrap_breaks(line);
        if (segment - 1 < breaks.breaks.size()) {
            from = std::min<size_t>(breaks.breaks[segment - 1], until);
            column = breaks.indent;
        }
    }
    uint64_t tab_width = document_tab_width(*doc);
    for (size_t i = from; i < until; ++i)
        column += painted_columns(chars[i], column, tab_width);
    float x = area.x + TEXT_PADDING - doc->scroll_x + float(column) * editor_char_width;
    if (x < area.x || x > area.x + area.width) return std::nullopt;
    return CaretSpot{x, top};
}

void App::draw_caret_hint(render::Canvas& canvas) {
    const EditorHint& hint = notices.hint;
    if (!hint.text || !hint_visible()) return;
    const float L = fonts.editor_line_height;
    std::optional<CaretSpot> caret = active_cursor_position(hint.anchor, L);
    if (!caret) return;
    const Rect& area = layout.editor_area;
    const float line_bottom = caret->line_top + L;
    if (caret->line_top < area.y || line_bottom > area.y + area.height) return;

    const render::Theme& t = *theme;
    const float size = fonts.ui_font_size;
    // A text wider than the area is cut so the bubble stays inside it.
    ElidedText label = elide_text(canvas, *hint.text, ElideMode::End, size,
                                  std::max(area.width - AREA_MARGINS - SIDE_ROOM, 0.0f));
    const float text_width = canvas.fonts.text_width(UI_FONT, label.view(), size);
    HintBox box = place_hint_box(area, caret->x, caret->line_top, line_bottom, text_width);
    const float x = std::round(box.x);
    const float W = text_width + SIDE_ROOM;
    const bool above = box.y < caret->line_top;
    float y = box.y;

    const Instant now = shell::monotonic_now();
    float opacity = 1;
    if (hint.closing) {
        float fade = std::min(animation_progress(*hint.closing, now), 1.0f);
        opacity = 1 - fade * fade;
    } else if (hint.appear.running()) {
        float e = 1 - animation_progress(hint.appear, now);
        opacity = 1 - e * e;
        float travel = APPEAR_TRAVEL * e * e * e;
        y = std::round(above ? y + travel : y - travel);
    }
    OpacityScope fade(canvas, total_clamp(opacity, 0, 1));

    draw_card(canvas, t, {x, y, W, BUBBLE_HEIGHT}, t.color(ThemeSlot::PopupBackground));

    // The pointer: a triangle of thin rows, then its two outer edges.
    const float tip =
        std::round(total_clamp(caret->x + POINTER_TIP_SHIFT, x + POINTER_END_ROOM, x + W - POINTER_END_ROOM));
    const float base = above ? y + BUBBLE_HEIGHT : y;
    for (size_t k = 0; k < POINTER_ROWS; ++k) {
        float half = POINTER_HALF - float(k) / 2;
        float row_y = above ? base + float(k) / 2 - 1 : base - float(k) / 2 + 0.5f;
        canvas.fill_rect_in_clip({tip - half, row_y, 2 * half, 0.5f}, t.color(ThemeSlot::PopupBackground), {},
                                 canvas.clip);
    }
    const float point_y = above ? base + POINTER_HALF : base - POINTER_HALF;
    const std::array<render::Shape, 2> edges{
        render::line_shape(tip - POINTER_HALF, base, tip, point_y),
        render::line_shape(tip, point_y, tip + POINTER_HALF, base),
    };
    canvas.stroke_shapes(edges, t.color(ThemeSlot::BoxRing), canvas.clip, 1);

    canvas.draw_text(UI_FONT, false, false, label.view(), size, x + TEXT_INSET,
                     ui_text_baseline(*this, y + BUBBLE_HEIGHT / 2, size), t.color(ThemeSlot::Text),
                     {x, y, W, BUBBLE_HEIGHT});
}

} // namespace zand::app
