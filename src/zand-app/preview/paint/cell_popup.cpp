// The table cell popup: its size and place beside the cell, the wrapping of
// the cell's text (kept while the cell, width and size stay), and its
// painting with a scroll thumb.

#include "zand-app/preview/paint/cell_popup.h"

#include "zand-app/app/app.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/preview/state/table_cursor_state.h"
#include "zand-app/settings/state/layout.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"
#include "zand-render/canvas.h"
#include "zand-render/theme.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace zand::app {

using render::Rect;

namespace {

constexpr uint8_t UI_FONT = 1;
constexpr float INSET = 4;    // from the area's edges and the cell
constexpr float PADDING = 12; // text from the popup's edges
constexpr float RADIUS = 8;
constexpr float SHADOW_BLUR = 12;
constexpr float SHADOW_DROP = 4;
constexpr float MAX_HEIGHT = 320;
constexpr float THUMB_WIDTH = 3;
constexpr float THUMB_MIN = 16;

// Marks that may not begin a line: they stay at the end of the one before.
constexpr std::u32string_view NO_LINE_START = U"，。、；：！？）」』》】〕,.;:!?)]}%";

// The canvas clip narrowed for a scope.
class ClipScope {
  public:
    // The new clip is intersected with the current one, so a scope can only narrow it. The
    // destructor puts the saved clip back on every way out.
    ClipScope(render::Canvas& canvas, const Rect& clip) : m_canvas(canvas), m_saved(canvas.clip) {
        canvas.clip = render::intersect_clip(m_saved, clip);
    }
    ~ClipScope() { m_canvas.clip = m_saved; }
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

  private:
    render::Canvas& m_canvas;
    Rect m_saved;
};

// A size of zero, a negative one or NaN falls back to 13.
float ui_size(const App& app) {
    return app.fonts.ui_font_size > 0 ? app.fonts.ui_font_size : 13;
}

// Adds up the same advances that wrap_piece does, so a remeasured line agrees with one built
// character by character.
float measure(render::FontSet& fonts, std::string_view text, float size) {
    float width = 0;
    for (size_t at = 0; at < text.size();) {
        platform::Utf8Step step = platform::utf8_decode(text, at);
        width += fonts.glyph_advance(UI_FONT, false, step.cp, size).advance;
        at += step.len;
    }
    return width;
}

// Expects a piece without line feeds and appends at least one line, so an empty piece still takes
// up a line.
void wrap_piece(render::FontSet& fonts, std::string_view piece, float size, float limit,
                std::vector<std::string>& lines) {
    std::string line;
    float width = 0;
    for (size_t at = 0; at < piece.size();) {
        const platform::Utf8Step step = platform::utf8_decode(piece, at);
        const std::string_view bytes = piece.substr(at, step.len);
        at += step.len;
        const float advance = fonts.glyph_advance(UI_FONT, false, step.cp, size).advance;
        // An empty line accepts any character, even one wider than the limit; otherwise a narrow
        // popup would produce empty lines.
        if (width + advance <= limit || line.empty() ||
            NO_LINE_START.find(step.cp) != std::u32string_view::npos) {
            line += bytes;
            width += advance;
            continue;
        }
        // With a limit of 8 and advances of 1, "the quick" overflows at "k": "the " is pushed,
        // "quic" is carried down and "k" joins it. A space at index 0 doesn't count, since
        // breaking there would leave a line holding just that space. When the overflowing
        // character is itself white space, the word is complete and the whole line ends as it is.
        const size_t space = line.rfind(' ');
        if (space != std::string::npos && space != 0 && !platform::is_white_space(step.cp)) {
            // The word being written moves down; the space ends the line.
            std::string carried = line.substr(space + 1);
            line.resize(space + 1);
            lines.push_back(std::move(line));
            line = std::move(carried);
            width = measure(fonts, line, size);
        } else {
            lines.push_back(std::move(line));
            line.clear();
            width = 0;
        }
        // The space that caused the break is dropped, so it doesn't indent the next line.
        if (line.empty() && step.cp == U' ') continue;
        line += bytes;
        width += advance;
    }
    lines.push_back(std::move(line));
}

// The text is not part of the key, so it must stay the same for as long as the workbook object
// does. The weak pointer yields null once its workbook is gone, so a new workbook at the same
// address doesn't match. Width and size are compared exactly; the smallest change wraps again.
bool cache_holds(const std::optional<TablePopupLines>& cache, const CellPopupIdentity& cell, float width,
                 float size) {
    return cache && cache->document == cell.document && cache->sheet == cell.sheet &&
           cache->row == cell.row && cache->column == cell.column && cache->width == width &&
           cache->size == size && cache->workbook.lock() == cell.workbook;
}

} // namespace

// Text with n line feeds gives n + 1 pieces, so "a\n" ends with an empty line and empty text gives
// one line.
std::vector<std::string> wrap_cell_text(render::FontSet& fonts, std::string_view text, float size,
                                        float limit) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        const size_t feed = text.find('\n', start);
        std::string_view piece =
            text.substr(start, feed == std::string_view::npos ? std::string_view::npos : feed - start);
        // Only a carriage return right before a line feed is removed; others stay in the text.
        if (feed != std::string_view::npos && piece.ends_with('\r')) piece.remove_suffix(1);
        wrap_piece(fonts, piece, size, limit, lines);
        if (feed == std::string_view::npos) break;
        start = feed + 1;
    }
    return lines;
}

size_t draw_cell_popup(App& app, render::Canvas& canvas, const CellPopupPlacement& placement,
                       const CellPopupIdentity& cell, std::string_view text, float requested_scroll) {
    const Rect area = placement.area;
    const Rect target = placement.cell;
    const float u = ui_size(app);
    const float line_height = std::round(1.5f * u);
    const float aw = std::max(area.width - 2 * INSET, 0.0f);
    // The area wins over the minimum width: in an area 200 wide the popup gets 192.
    const float width = std::min(std::clamp(target.width, CELL_POPUP_MIN_WIDTH, CELL_POPUP_MAX_WIDTH), aw);
    // NaN sizes fail these tests too.
    if (!(width > 2 * PADDING)) return 0;
    const float ah = std::max(area.height - 2 * INSET, 0.0f);
    if (!(ah > 0)) return 0;

    std::optional<TablePopupLines>& cache = app.table_cursor.popup_lines;
    if (!cache_holds(cache, cell, width, u))
        cache = TablePopupLines{cell.document,
                                cell.workbook,
                                cell.sheet,
                                cell.row,
                                cell.column,
                                width,
                                u,
                                wrap_cell_text(canvas.fonts, text, u, width - 2 * PADDING)};
    const std::vector<std::string>& lines = cache->lines;
    // Kept in double, as are the scroll and line positions, so that very long texts don't lose
    // precision.
    const double text_height = double(lines.size()) * line_height;
    // The height follows the text up to 60% of the usable area or MAX_HEIGHT, whichever is less,
    // but that cap is at least one line. With lines of 21 and 500 usable, 10 lines give 234, while
    // 20 lines would need 444 and get 300.
    const float height = float(
        std::round(std::min(2 * PADDING + text_height,
                            double(std::max(line_height + 2 * PADDING, std::min(0.6f * ah, MAX_HEIGHT))))));

    const float left = area.x + INSET, top = area.y + INSET;
    // Moves left when the cell is too near the right edge, but not past the area's left inset.
    const float x = std::round(std::max(std::min(target.x, left + aw - width), left));
    float y = target.y + target.height + INSET;
    // Tries below the cell, then above it, then rests on the area's bottom edge with the top edge
    // taking precedence. The negated tests send NaN down to that last choice as well.
    if (!(y + height <= top + ah)) {
        y = target.y - INSET - height;
        if (!(y >= top)) y = std::max(top + ah - height, top);
    }
    y = std::round(y);
    const float w = std::round(width);
    const Rect popup{x, y, w, height};

    const double largest = std::max(text_height - (height - 2 * PADDING), 0.0);
    // Negative and NaN requests become 0, and larger ones stop at the last line. The popup of 300
    // above shows 276 of its 420 of text, so the largest scroll is 144.
    const double scroll = requested_scroll > 0 ? std::min(double(requested_scroll), largest) : 0.0;
    if (app.table_cursor.layout) {
        app.table_cursor.layout->detail = popup;
        app.table_cursor.layout->detail_max_scroll = float(largest);
    }

    const render::Theme& theme = *app.theme;
    ClipScope clip(canvas, area);
    const render::DeviceRoundedRect hole = render::snap_rounded_rect(popup, canvas.scale, RADIUS);
    canvas.draw_shadow(popup, theme.color(ThemeSlot::BoxShadow), hole, RADIUS, SHADOW_BLUR, SHADOW_DROP);
    // The full rectangle is filled first and the background covers all but a border 1 wide; its
    // radius is 1 less to keep the corners parallel.
    canvas.fill_rect_in_clip(popup, theme.color(ThemeSlot::BoxRing), {RADIUS, RADIUS, RADIUS, RADIUS}, area);
    const float inner = RADIUS - 1;
    canvas.fill_rect_in_clip({x + 1, y + 1, w - 2, height - 2}, theme.color(ThemeSlot::PopupBackground),
                             {inner, inner, inner, inner}, area);

    // Scrolled text may run 4 into the padding but stops 8 from the top and bottom, where the
    // rounded corners begin.
    const Rect text_clip{x + 1, y + 8, w - 2, height - 16};
    const double first_top = double(y) + PADDING - scroll;
    // Lines wholly above the popup are skipped by division, not walked.
    size_t first = 0;
    // With lines of 21 and a scroll of 210, the first top is 198 above the popup and (198 - 21) /
    // 21 gives index 8. Truncation can leave one hidden line, which the loop skips.
    if (first_top + line_height < y) first = size_t((double(y) - first_top - line_height) / line_height);
    for (size_t i = first; i < lines.size(); ++i) {
        const double line_top = first_top + double(i) * line_height;
        if (line_top > y + height) break;
        if (line_top + line_height < y) continue;
        const float baseline = ui_text_baseline(app, float(line_top) + 0.5f * line_height, u);
        canvas.draw_text(UI_FONT, false, false, lines[i], u, x + PADDING, baseline,
                         theme.color(ThemeSlot::Text), text_clip);
    }

    if (largest > 0) {
        const double track = std::max(height - 12.0f, 0.0f);
        // The thumb's share of the track equals the visible share of the text, with a floor that
        // keeps it visible for long texts. Its travel is the track less the thumb, so at the
        // largest scroll it ends exactly at the track's end.
        const double thumb = std::max((height - 2 * PADDING) * track / text_height, double(THUMB_MIN));
        const double thumb_top = y + 6 + scroll * (track - thumb) / largest;
        canvas.fill_rect_in_clip({x + std::max(w - 6, 0.0f), float(thumb_top), THUMB_WIDTH, float(thumb)},
                                 theme.color(ThemeSlot::ScrollbarThumb), {1.5f, 1.5f, 1.5f, 1.5f}, popup);
    }
    // Counts all wrapped lines, including those scrolled out of view.
    return lines.size();
}

} // namespace zand::app
