// The places popup: a header with what is listed, how many and the filter
// query, 24 px rows of file, line and a syntax-coloured preview with the
// matched text boxed, and a footer with the selected place's path. Only the
// visible rows are laid out and lexed.

#include "zand-app/editor/paint/places_view.h"

#include "zand-app/app/app.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/definition/places_popup.h"
#include "zand-app/editor/go_to_line.h"
#include "zand-app/editor/state/navigation_state.h"
#include "zand-app/editor/paint/glyph_row.h"
#include "zand-app/kit/file_icons.h"
#include "zand-app/kit/icons.h"
#include "zand-app/kit/text_drawing.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-core/display_width.h"
#include "zand-i18n/cached_message.h"
#include "zand-navigation/places.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"
#include "zand-render/shape.h"
#include "zand-syntax/language.h"
#include "zand-syntax/lexer.h"
#include "zand-syntax/token.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace zand::app {

namespace {

using navigation::Place;
using navigation::PlaceKind;
using render::Rect;

constexpr uint8_t UI_FONT = render::SLOT_INTERFACE;

constexpr float HEADER = 36;
constexpr float FOOTER = 28;
// 6 px below the header. The other 6 px of LIST_MARGINS stay free between the list and the footer.
constexpr float LIST_TOP = 42;
constexpr float LIST_MARGINS = 12;
constexpr float RADIUS = 10;
constexpr float SHADOW_BLUR = 16;
constexpr float SHADOW_DROP = 4;
constexpr float EDGE = 14;
constexpr float CHIP_GAP = 12;
constexpr float CHIP_TOP = 7;
// CHIP_TEXT's 22 px on the left, which hold the magnifier, and 14 px right of the query.
constexpr float CHIP_PADDING = 36;
constexpr float CHIP_TEXT = 22;
constexpr float MIN_QUERY_ROOM = 60;
constexpr float QUERY_ROOM_SHARE = 0.3f;
constexpr float CARET_TOP = 11;
constexpr float CARET_WIDTH = 1.5f;
constexpr float TITLE_GAP = 16;
constexpr float DOCUMENT_TITLE_GAP = 10;
constexpr float MIN_DOCUMENT_TITLE_ROOM = 24;
constexpr float ROW_HEIGHT = 24;
constexpr float ROW_INSET = 6;
constexpr float ROW_RADIUS = 6;
constexpr float ICON_LEFT = 14;
constexpr float ICON_HALF_HEIGHT = 7.5f;
constexpr float TEXT_LEFT = 40;
constexpr float LINE_LABEL_GAP = 6;
constexpr float NAME_COLUMN_SHARE = 0.38f;
constexpr float PREVIEW_GAP = 16;
constexpr float PREVIEW_RIGHT = 12;
constexpr float MATCH_PAD = 2;
constexpr float MATCH_INSET = 3;
constexpr float MATCH_RADIUS = 3;
constexpr float PREVIEW_ALPHA = 0.72f;
constexpr size_t PREVIEW_TAB_WIDTH = 4;
constexpr float MAGNIFIER_X = 11.5f;
constexpr float MAGNIFIER_RISE = 1.5f;
constexpr float MAGNIFIER_RADIUS = 4.75f;
// 5.75 / √2: the handle starts a pixel outside the circle on its diagonal.
constexpr float MAGNIFIER_HANDLE_START = 4.0659f;
constexpr float MAGNIFIER_HANDLE_END_X = 19;
constexpr float MAGNIFIER_HANDLE_END_Y = 6;
constexpr float MAGNIFIER_STROKE = 1.5f;

// Rectangles that don't meet give a size of 0, not a negative one, so callers can test or use the
// result as it is.
Rect intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
}

render::CornerRadii corners(float r) {
    return {r, r, r, r};
}

// "src/ui/main.cpp" gives "main.cpp", and a path without a slash is returned whole. The result is
// a view into the argument, which must outlive it.
std::string_view file_name_of(std::string_view shown_path) {
    const size_t slash = shown_path.rfind('/');
    return slash == std::string_view::npos ? shown_path : shown_path.substr(slash + 1);
}

// The shared count-label messages know their kind by the editor's enum.
std::string count_label(PlaceKind kind, uint64_t total) {
    // The cast goes by number, so both enums must list the same kinds with the same values.
    return places_count_label(app::PlaceKind(uint8_t(kind)), total);
}

// Lives for one paint call and holds references to its inputs, so these must outlast it. The
// methods are const; the one thing they change is the name column's cache, which is passed in as a
// separate non-const popup.
struct Painter {
    const App& app;
    render::Canvas& canvas;
    const Rect& rect;
    const PlacesView& view;
    const PlacesPopup& popup;
    float ui = 0, small = 0;

    const render::Color& color(ThemeSlot slot) const { return app.theme->color(slot); }
    float width_of(std::string_view text, float size) const {
        return canvas.fonts.text_width(UI_FONT, text, size);
    }
    // Centres the text in a band given by its top and height, so text of both sizes can share a
    // row.
    float text(std::string_view t, float size, float x, float band_top, float band_height, ThemeSlot slot,
               const Rect& clip) const {
        return canvas.draw_text(UI_FONT, false, false, t, size, x,
                                ui_text_baseline(app, band_top + band_height / 2, size), color(slot), clip);
    }
    // Copied into a string because the elided text is a temporary that ends with this statement.
    // Negative room counts as 0.
    std::string elided(std::string_view t, float size, float room) const {
        return std::string(elide_text(canvas, t, ElideMode::End, size, std::max(room, 0.0f)).view());
    }

    void frame() const {
        // Half the shorter side at most, as corners of a very small popup would otherwise overlap.
        const float hole_radius = std::min(RADIUS, std::min(rect.width, rect.height) / 2);
        const render::DeviceRoundedRect hole = render::snap_rounded_rect(rect, canvas.scale, hole_radius);
        canvas.draw_shadow(rect, color(ThemeSlot::BoxShadow), hole, RADIUS, SHADOW_BLUR, SHADOW_DROP);
        // The ring is a rectangle 1 px larger on each side, with a radius 1 px larger so that its
        // corners run parallel to the popup's.
        canvas.fill_rounded_rect({rect.x - 1, rect.y - 1, rect.width + 2, rect.height + 2},
                                 color(ThemeSlot::BoxRing), hole, RADIUS + 1);
        canvas.fill_rect_in_clip(rect, color(ThemeSlot::PopupBackground), corners(RADIUS), canvas.clip);
    }

    // The header; returns the query caret's rectangle when there is a query.
    std::optional<Rect> header(float band) const {
        const Rect clip = intersect(rect, {rect.x, rect.y, rect.width, band});
        const uint64_t all = navigation::places_total(popup.items);
        std::string count = count_label(popup.kind, all);
        if (!view.query.empty()) {
            // While a filter is typed, the number of places that pass it stands before the full
            // count.
            count = std::to_string(navigation::places_total(popup.items, view.filtered)) + " / " + count;
        }
        const float count_x = rect.x + rect.width - EDGE - width_of(count, small);
        text(count, small, count_x, rect.y, band, ThemeSlot::TextDim, clip);

        float title_end = count_x - TITLE_GAP;
        std::optional<Rect> caret;
        if (!view.query.empty()) {
            const std::string query =
                elided(view.query, ui, std::max(QUERY_ROOM_SHARE * rect.width, MIN_QUERY_ROOM));
            const float query_width = width_of(query, ui);
            const float chip_width = query_width + CHIP_PADDING;
            const float chip_x = count_x - CHIP_GAP - chip_width;
            const float chip_height = std::max(band - 2 * CHIP_TOP, 0.0f);
            canvas.fill_rect_in_clip({chip_x, rect.y + CHIP_TOP, chip_width, chip_height},
                                     color(ThemeSlot::PressedFill), corners(chip_height / 2), clip);
            // The circle sits 1.5 px above the chip's middle to make room for the handle, which
            // ends 6 px below that middle.
            const float cx = chip_x + MAGNIFIER_X, cy = rect.y + CHIP_TOP + chip_height / 2 - MAGNIFIER_RISE;
            const std::array<render::Shape, 2> magnifier{
                render::circle_shape(cx, cy, MAGNIFIER_RADIUS),
                render::line_shape(cx + MAGNIFIER_HANDLE_START, cy + MAGNIFIER_HANDLE_START,
                                   chip_x + MAGNIFIER_HANDLE_END_X,
                                   cy + MAGNIFIER_RISE + MAGNIFIER_HANDLE_END_Y)};
            canvas.stroke_shapes(magnifier, color(ThemeSlot::TextDim), clip, MAGNIFIER_STROKE);
            const float query_x = chip_x + CHIP_TEXT;
            text(query, ui, query_x, rect.y, band, ThemeSlot::Text, clip);
            // Worked out even while the caret is blinked off, because the returned rectangle also
            // places the input method's window.
            caret = Rect{query_x + query_width + 1, rect.y + CARET_TOP, CARET_WIDTH,
                         std::max(band - 2 * CARET_TOP, 0.0f)};
            if (view.caret_visible) canvas.fill_rect_in_clip(*caret, color(ThemeSlot::Cursor), {}, clip);
            title_end = chip_x - TITLE_GAP;
        }

        const float title_x = rect.x + EDGE;
        // Long messages are cut off here before they reach the chip or the count. The width is 0
        // when those leave no room.
        const Rect title_clip = intersect(clip, {title_x, rect.y, std::max(title_end - title_x, 0.0f), band});
        const float room = title_clip.width;
        // Bookmarks have a fixed title. The other kinds show the searched name with a suffix, and
        // the name gets at most half the room so that some remains for what follows.
        const bool bookmarks = popup.kind == PlaceKind::Bookmarks;
        const std::string name = bookmarks ? std::string(ZAND_CACHED_MESSAGE("editor-places-bookmarks"))
                                           : elided(popup.name, ui, room / 2);
        float end = title_x + width_of(name, ui);
        text(name, ui, title_x, rect.y, band, ThemeSlot::Text, title_clip);
        if (!bookmarks) {
            const std::string_view suffix = popup.kind == PlaceKind::Usages
                                                ? ZAND_CACHED_MESSAGE("editor-places-usages-suffix")
                                                : ZAND_CACHED_MESSAGE("editor-places-definitions-suffix");
            // Starts right where the name ends, so a space between the two has to come from the
            // message itself.
            text(suffix, ui, end, rect.y, band, ThemeSlot::TextSecondary, title_clip);
            end += width_of(suffix, ui);
        }
        // The document's title is dropped altogether when 24 px or less remain, rather than shrunk
        // to a stub.
        const float rest = title_end - (end + DOCUMENT_TITLE_GAP);
        if (rest > MIN_DOCUMENT_TITLE_ROOM)
            text(elided(popup.document_title, small, rest), small, end + DOCUMENT_TITLE_GAP, rect.y, band,
                 ThemeSlot::TextDim, title_clip);
        return caret;
    }

    // Measures the widest name and line number over the whole list, not just the filtered rows, so
    // the previews don't shift sideways while the user types. The result is kept until a font size
    // changes or `valid` is cleared. The items themselves aren't compared, so code that replaces
    // them must clear `valid`.
    float name_column(PlacesPopup& cache) const {
        PlacesPopup::NameColumn& column = cache.name_column;
        if (!column.valid || column.ui_size != ui || column.ui_small_size != small) {
            float widest = 0;
            for (const Place& item : popup.items) {
                float w = width_of(std::to_string(item.line + 1), small);
                if (popup.kind != PlaceKind::Bookmarks) {
                    const std::string_view name = file_name_of(item.shown_path);
                    // The gap separates name and number, so it is left out along with an empty
                    // name.
                    if (!name.empty()) w += width_of(name, ui) + LINE_LABEL_GAP;
                }
                widest = std::max(widest, w);
            }
            column = {true, ui, small, widest};
        }
        // The cap is applied after the cache, so resizing the popup needs no new measuring. At 600
        // px wide the column gets at most 228 px.
        return std::min(column.width, NAME_COLUMN_SHARE * rect.width);
    }

    // Goes from a row through the filter's index to the item. Both steps are checked, and null
    // means there is nothing to show for that row.
    const Place* item_at(size_t row) const {
        if (row >= view.filtered.size()) return nullptr;
        const uint64_t index = view.filtered[row];
        return index < popup.items.size() ? &popup.items[index] : nullptr;
    }

    void row(size_t r, const Place& item, float top, const Rect& clip, float column) const {
        const bool selected = r == view.selected_row;
        // Selection wins over hover when both fall on the same row. An unset `hovered_row` equals
        // no row.
        if (selected || view.hovered_row == r)
            canvas.fill_rect_in_clip(
                {rect.x + ROW_INSET, top + 1, std::max(rect.width - 2 * ROW_INSET, 0.0f), ROW_HEIGHT - 2},
                color(selected ? ThemeSlot::SelectionFocused : ThemeSlot::HoverFill), corners(ROW_RADIUS),
                clip);
        const std::string_view name = file_name_of(item.shown_path);
        // The file name alone decides the icon, and further down also the language the preview is
        // lexed as.
        const FileIcon icon = file_icon_for_name(name);
        draw_file_icon(canvas, icon, file_icon_color(icon, app.theme->dark != 0), clip, rect.x + ICON_LEFT,
                       top + ROW_HEIGHT / 2 - ICON_HALF_HEIGHT);
        const std::string line = std::to_string(item.line + 1);
        const float line_width = width_of(line, small);
        float x = rect.x + TEXT_LEFT;
        if (popup.kind != PlaceKind::Bookmarks) {
            // The name gives way to the line number, which is shown in full. In a column of 228
            // px, a number 21 px wide leaves 201 px for the name.
            const std::string shown = elided(name, ui, column - line_width - LINE_LABEL_GAP);
            text(shown, ui, x, top, ROW_HEIGHT, selected ? ThemeSlot::Text : ThemeSlot::TextSecondary, clip);
            x += width_of(shown, ui) + LINE_LABEL_GAP;
        }
        // Lines are stored from 0 and shown from 1. The number follows the shortened name
        // directly; for bookmarks it stands alone at the start of the column.
        text(line, small, x, top, ROW_HEIGHT, ThemeSlot::TextDim, clip);
        // Based on the shared column and not on this row's text, so the previews of the rows line
        // up.
        const float preview_x = rect.x + TEXT_LEFT + column + PREVIEW_GAP;
        const float preview_right = rect.x + rect.width - PREVIEW_RIGHT;
        if (preview_right - preview_x > 0) preview(item, name, top, clip, preview_x, preview_right);
    }

    // One character of the preview that is in view: its index in the decoded line, its left edge
    // and how many columns it fills.
    struct Cell {
        uint64_t index = 0;
        float x = 0;
        uint64_t cells = 1;
    };

    // Paints one line of source in fixed columns: choose the first character, decode and lex from
    // the line's start, place the visible characters, then paint the match boxes and the glyphs
    // over them. Highlight ranges count decoded characters, not bytes, as they are compared with
    // indexes into `chars`.
    void preview(const Place& item, std::string_view file_name, float top, const Rect& clip, float left,
                 float right) const {
        const float advance = app.editor_char_width;
        // `advance` is the divisor just below, so a width of 0 or NaN leaves here.
        if (!(advance > 0)) return;
        const uint64_t visible = uint64_t(std::floor((right - left) / advance));
        // The first highlight decides how much of the line's start is skipped.
        const std::optional<navigation::PreviewRange> first =
            item.highlights.empty() ? std::nullopt : std::optional(item.highlights.front());
        const uint64_t skip = navigation::preview_skip(first, visible);

        // A line of any length costs only what can show: lexing reads it whole
        // up to the lexer's own line limit, and no further than shown beyond it.
        const uint64_t wanted = std::max<uint64_t>(syntax::LEX_LINE_CHAR_LIMIT, skip + visible + 1);
        std::vector<char32_t> chars;
        for (size_t byte = 0; byte < item.preview.size() && chars.size() < wanted;) {
            const platform::Utf8Step step = platform::utf8_decode(item.preview, byte);
            chars.push_back(step.cp);
            byte += step.len;
        }
        std::vector<syntax::Token> tokens;
        // Lexing starts at the first character even when the start is skipped, since what a
        // character means can depend on what stands before it, as inside a string or comment.
        syntax::LexContext context(chars, syntax::language_for_file_name(file_name), &tokens);
        (void)syntax::lex_chars(context, 0);

        const render::FontMetrics& metrics = app.editor_font_metrics;
        // Centres ascent plus descent in the row. With 12 and 4 px in a 24 px row, the baseline
        // lies 4 + 12 = 16 px below the top.
        const float baseline =
            std::round(top + (ROW_HEIGHT - (metrics.ascent + metrics.descent)) / 2 + metrics.ascent);
        const float size = app.fonts.editor_font_size;
        if (skip > 0)
            canvas.draw_char_centered(render::SLOT_MONOSPACE, 1, U'\u2026', color(ThemeSlot::TextDim), clip,
                                      size, left, baseline, advance);

        std::vector<Cell> shown;
        // The ellipsis takes column 0 when the start is skipped, so the text then begins in column
        // 1.
        uint64_t column = skip > 0 ? 1 : 0;
        for (uint64_t i = skip; i < chars.size(); ++i) {
            const float x = left + float(column) * advance;
            if (x > right) break;
            // At least one column, so that a character of zero width still gets a cell and doesn't
            // fall on its neighbour.
            const uint64_t cells =
                std::max<uint64_t>(core::char_display_width(chars[i], size_t(column), PREVIEW_TAB_WIDTH), 1);
            shown.push_back({i, x, cells});
            column += cells;
        }
        if (shown.empty()) return;

        // Boxes are painted before the glyphs so that the text stays on top. A range partly out of
        // view gets a box around its visible cells, and one wholly out of view gets none.
        for (const navigation::PreviewRange& range : item.highlights) {
            const auto in_range = [&](const Cell& c) {
                return c.index >= range.start && c.index < range.end;
            };
            const auto from = std::find_if(shown.begin(), shown.end(), in_range);
            if (from == shown.end()) continue;
            // The forward search found a cell, so this backward one does too and needs no check.
            const auto to = std::find_if(shown.rbegin(), shown.rend(), in_range);
            const float x0 = from->x - MATCH_PAD;
            // With `left` 100 and columns of 8 px, range [4, 7) starts at 132 and its last cell
            // ends at 156; the padding makes the box run from 130 to 158.
            const float x1 = to->x + float(to->cells) * advance + MATCH_PAD;
            canvas.fill_rect_in_clip({x0, top + MATCH_INSET, x1 - x0, ROW_HEIGHT - 2 * MATCH_INSET},
                                     color(ThemeSlot::MatchHighlight), corners(MATCH_RADIUS), clip);
        }

        // Both indexes move forward alone, alongside the ascending cells, so one pass serves the
        // whole line. This relies on tokens and highlights being sorted by position.
        size_t token = 0, range = 0;
        for (const Cell& cell : shown) {
            const char32_t c = chars[cell.index];
            if (platform::is_white_space(c)) continue;
            // Ends are exclusive, so a range ending at this character is already behind it.
            while (range < item.highlights.size() && item.highlights[range].end <= cell.index)
                ++range;
            while (token < tokens.size() && tokens[token].end <= cell.index)
                ++token;
            const bool matched = range < item.highlights.size() && item.highlights[range].start <= cell.index;
            // A character between two tokens gets the default style.
            const TokenStyle style = token < tokens.size() && tokens[token].start <= cell.index
                                         ? token_style(tokens[token].kind)
                                         : TokenStyle{};
            // Matched characters take the plain text colour at full strength. The others keep
            // their syntax colour at 72% opacity, so the match stands out.
            render::Color colour = color(matched ? ThemeSlot::Text : style.color);
            if (!matched) colour.a *= PREVIEW_ALPHA;
            canvas.draw_char_centered(style.italic ? render::SLOT_ITALIC : render::SLOT_MONOSPACE, cell.cells,
                                      c, colour, clip, size, cell.x, baseline, advance);
        }
    }

    void list(float top, float height, PlacesPopup& cache) const {
        const Rect list{rect.x, top, rect.width, height};
        if (view.filtered.empty()) {
            // The message takes a row's height, or less if the list is lower than that.
            text(ZAND_CACHED_MESSAGE("editor-places-no-match"), ui, rect.x + TEXT_LEFT, top,
                 std::min(height, ROW_HEIGHT), ThemeSlot::TextDim, list);
            return;
        }
        const float column = name_column(cache);
        // A NaN or infinite scroll would spoil the row arithmetic below, so it counts as 0.
        const float scroll = std::isfinite(view.scroll) ? view.scroll : 0;
        const size_t count = view.filtered.size();
        // Scrolled by 60 px in a list 240 px high, `first` is floor(2.5) = 2 and `last` is
        // ceil(12.5) = 13, so rows 2 to 12 are visited and row 2 starts 12 px above the list.
        const double first = std::max(std::floor(double(scroll) / ROW_HEIGHT), 0.0);
        const double last = std::max(std::ceil((double(height) + scroll) / ROW_HEIGHT), 0.0);
        // Both ends are capped at the row count while still doubles, because converting a value
        // too large for size_t is undefined.
        for (size_t r = size_t(std::min(first, double(count))); r < size_t(std::min(last, double(count)));
             ++r) {
            const Place* item = item_at(r);
            if (!item) continue;
            const float row_top = float(r) * ROW_HEIGHT + top - scroll;
            // Rows cut by the list's edge keep their full position and are trimmed by the clip,
            // which keeps them off the header and footer.
            const Rect clip = intersect({rect.x, row_top, rect.width, ROW_HEIGHT}, list);
            if (clip.width <= 0 || clip.height <= 0) continue;
            row(r, *item, row_top, clip, column);
        }
    }

    void footer(float band) const {
        const float top = rect.y + rect.height - band;
        // The line is drawn before the item is looked up, so it stays when no row is selected.
        canvas.fill_rect_in_clip({rect.x + 1, top, std::max(rect.width - 2, 0.0f), 1},
                                 color(ThemeSlot::Separator), {}, rect);
        const Place* item = item_at(view.selected_row);
        if (!item) return;
        const std::string where = item->shown_path + ":" + std::to_string(item->line + 1);
        text(elided(where, small, rect.width - 2 * EDGE), small, rect.x + EDGE, top, band, ThemeSlot::TextDim,
             intersect(rect, {rect.x, top, rect.width, band}));
    }
};

} // namespace

// Works from the height left over: the header comes first, then the footer, and the list gets the
// rest. The frame has to be painted first, since its background would cover the other parts. The
// returned caret is for the input method, so it is withheld without focus, though the header may
// still have drawn it.
std::optional<Rect> paint_places_popup(const App& app, render::Canvas& canvas, const Rect& rect,
                                       const PlacesView& view, bool focused) {
    if (!view.popup || !(rect.width > 0) || !(rect.height > 0)) return std::nullopt;
    const Painter p{
        app, canvas, rect, view, *view.popup, app.fonts.ui_font_size, app.fonts.ui_font_size_small};
    const float h = rect.height;
    const float header = std::min(h, HEADER);
    // At a height of 50 px the header keeps its 36, the footer gets 14 and the list 0.
    const float footer = std::min(std::max(h - HEADER, 0.0f), FOOTER);
    p.frame();
    const std::optional<Rect> caret = p.header(header);
    if (h > HEADER) {
        canvas.fill_rect_in_clip({rect.x + 1, rect.y + header, std::max(rect.width - 2, 0.0f), 1},
                                 p.color(ThemeSlot::Separator), {}, rect);
        // For a height of 400 px the list is 400 − 36 − 12 − 28 = 324 px high. It runs from 42 to
        // 366 and ends 6 px above the footer at 372.
        p.list(rect.y + LIST_TOP, std::max(h - HEADER - LIST_MARGINS - footer, 0.0f), *view.popup);
        if (footer > 0) p.footer(footer);
    }
    return focused ? caret : std::nullopt;
}

// The popup borrows its filter, query, selection and scroll from `quick_open`, while the places
// come from `places_popup`. The returned area tells where composed input belongs, and there is
// none while the query is empty or quick open is hidden or unfocused.
std::optional<ImeArea> App::draw_places_popup(render::Canvas& canvas, const Rect& rect,
                                              std::optional<size_t> hovered_row, bool caret_shown) {
    if (!places_popup) return std::nullopt;
    PlacesView view;
    view.hovered_row = hovered_row;
    view.popup = places_popup.get();
    view.filtered = quick_open.results;
    view.query = quick_open.query.text;
    view.selected_row = quick_open.selected;
    view.scroll = quick_open.scroll;
    view.caret_visible = caret_shown;
    const std::optional<Rect> caret =
        paint_places_popup(*this, canvas, rect, view, focus == Focus::QuickOpen && quick_open.visible);
    if (!caret) return std::nullopt;
    return ImeArea{caret->x, caret->y, caret->width, caret->height};
}

} // namespace zand::app
