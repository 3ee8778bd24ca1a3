// The table pane: the grid of one sheet, its selection and merged cells,
// the header row and gutter, the popup of a long cell and the sheet tabs.
// Only what the scroll shows is painted: rows found by division, columns by
// a walk over their edges.

#include "zand-app/preview/paint/table_pane.h"

#include "zand-app/app/app.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/kit/text_drawing.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/preview/paint/cell_popup.h"
#include "zand-app/preview/state/table_cursor_state.h"
#include "zand-app/settings/state/layout.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"
#include "zand-preview/table/table_sheet.h"
#include "zand-pty/wire_types.h"
#include "zand-render/canvas.h"
#include "zand-render/theme.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <variant>

namespace zand::app {

using render::Rect;

namespace {

constexpr uint8_t UI_FONT = 1;
constexpr float GUTTER_MIN_WIDTH = 40;
constexpr float TAB_HEIGHT = 24;
constexpr float TAB_TOP = 6;
constexpr float TAB_LABEL_MAX = 200;
constexpr float TAB_PADDING = 10;
constexpr float TAB_GAP = 4;
constexpr float TAB_RADIUS = 6;
constexpr float EMPTY_NOTE_DROP = 24;

float ui_size(const App& app) {
    // A size that is zero, negative or NaN falls back to 13.
    return app.fonts.ui_font_size > 0 ? app.fonts.ui_font_size : 13;
}
float small_size(const App& app) {
    return std::max(ui_size(app) - 1, 8.0f);
}

// A scroll for painting: within [0, most]; NaN scrolls to the start.
double clamp_scroll(float value, double most) {
    if (!(value > 0)) return 0;
    return std::min(double(value), most);
}

// A cell range as a rectangle in pane coordinates.
struct GridFrame {
    // The left edge of each column from the sheet's start plus one closing entry, so column c
    // spans edges[c] to edges[c + 1]. It is a reference: the vector must outlive the frame.
    const std::vector<float>& edges;
    Rect area;
    double scroll_x = 0, scroll_y = 0;
    float row_height = 0;

    // Positions are worked out in double and narrowed only after the scroll is subtracted. Row
    // 1,000,000 at height 26 lies at 26,000,000, where a float can no longer hold every whole
    // number. `r.last_col` must be a column of the sheet.
    Rect rect_of(const preview::CellRange& r) const {
        const double left = double(area.x) + edges[r.first_col] - scroll_x;
        const double top = double(area.y) + double(r.first_row) * row_height - scroll_y;
        return {float(left), float(top), edges[r.last_col + 1] - edges[r.first_col],
                float(double(r.last_row - r.first_row + 1) * row_height)};
    }
};

bool contains(const preview::CellRange& r, uint64_t row, uint64_t column) {
    // Both ends of a range belong to it, here and in the helpers below.
    return row >= r.first_row && row <= r.last_row && column >= r.first_col && column <= r.last_col;
}

bool overlaps(const preview::CellRange& a, const preview::CellRange& b) {
    return a.first_row <= b.last_row && b.first_row <= a.last_row && a.first_col <= b.last_col &&
           b.first_col <= a.last_col;
}

bool inside(const preview::CellRange& inner, const preview::CellRange& outer) {
    return inner.first_row >= outer.first_row && inner.last_row <= outer.last_row &&
           inner.first_col >= outer.first_col && inner.last_col <= outer.last_col;
}

// Merged ranges as the grid can draw them: within the sheet's columns (rows
// may end early, the grid only paints those it has).
std::optional<preview::CellRange> usable_merge(const preview::CellRange& m, uint64_t columns) {
    // Reversed ranges and ranges starting past the last column are dropped. The last test also
    // catches a sheet without columns, so `columns - 1` below cannot wrap.
    if (m.first_row > m.last_row || m.first_col > m.last_col || m.first_col >= columns) return std::nullopt;
    preview::CellRange r = m;
    // With 5 columns, a merge over columns 3 to 8 becomes 3 to 4.
    r.last_col = std::min(r.last_col, columns - 1);
    return r;
}

// The selection grown until it holds every merged range it overlaps.
preview::CellRange grown_selection(preview::CellRange sel, std::span<const preview::CellRange> merges,
                                   uint64_t columns) {
    // Repeats until a pass changes nothing, since growing over one merge can reach another earlier
    // in the list. Take row 0, columns 0 to 1, with merges of column 1, rows 1 to 2, and then
    // column 0, rows 0 to 1. The first pass grows the selection to row 1 through the second merge,
    // and the next pass reaches row 2 through the first.
    bool changed = true;
    while (changed) {
        changed = false;
        for (const preview::CellRange& raw : merges) {
            std::optional<preview::CellRange> m = usable_merge(raw, columns);
            // Skipping merges already inside is what ends the loop: each remaining one makes the
            // selection larger.
            if (!m || !overlaps(sel, *m) || inside(*m, sel)) continue;
            sel.first_row = std::min(sel.first_row, m->first_row);
            sel.first_col = std::min(sel.first_col, m->first_col);
            sel.last_row = std::max(sel.last_row, m->last_row);
            sel.last_col = std::max(sel.last_col, m->last_col);
            changed = true;
        }
    }
    return sel;
}

// The first line of a cell for measuring: up to its first line break, a
// carriage return before it dropped.
std::string_view first_text_line(std::string_view text) {
    // "ab\r\ncd" gives "ab"; a text without a line break is returned whole.
    size_t end = text.find('\n');
    if (end == std::string_view::npos) return text;
    if (end > 0 && text[end - 1] == '\r') --end;
    return text.substr(0, end);
}

// The width of a text, but stopping once it passes `enough`.
float capped_width(render::FontSet& fonts, std::string_view text, float size, float enough) {
    // The result can pass `enough` by one glyph, which is harmless to a caller that caps it. Long
    // cells are thus not measured to their end.
    float width = 0;
    for (size_t at = 0; at < text.size() && width <= enough;) {
        platform::Utf8Step step = platform::utf8_decode(text, at);
        width += fonts.glyph_advance(UI_FONT, false, step.cp, size).advance;
        at += step.len;
    }
    return width;
}

// Gives each column the width of its widest measured first line plus padding, between the minimum
// and maximum column width. Rows past TABLE_MEASURED_ROWS have no influence, which bounds the work
// on long sheets.
std::vector<float> measure_columns(render::FontSet& fonts, const preview::TableSheet& sheet, float size) {
    const uint64_t columns = sheet.columns();
    std::vector<float> widths(columns, TABLE_MIN_COLUMN_WIDTH);
    // The text room in a column of the greatest width; a wider text could not widen the column
    // further.
    const float enough = TABLE_MAX_COLUMN_WIDTH - 2 * TABLE_CELL_PADDING;
    const uint64_t rows = std::min(sheet.row_count(), TABLE_MEASURED_ROWS);
    // A range over several columns would widen only its first one: its
    // cells are not measured.
    std::vector<preview::CellRange> wide;
    // Merges within a single column stay out of this list, so their cells still count towards that
    // column's width.
    for (const preview::CellRange& m : sheet.merges())
        if (m.first_col != m.last_col && m.first_row < rows) wide.push_back(m);
    for (uint64_t r = 0; r < rows; ++r) {
        // Rows can be shorter than the sheet is wide, so cells are read only up to the row's own
        // length.
        const uint64_t length = std::min(sheet.row_length(r), columns);
        for (uint64_t c = 0; c < length; ++c) {
            std::string_view line = first_text_line(sheet.cell(r, c));
            if (line.empty()) continue;
            if (std::any_of(wide.begin(), wide.end(),
                            [&](const preview::CellRange& m) { return contains(m, r, c); }))
                continue;
            const float w = capped_width(fonts, line, size, enough);
            widths[c] =
                std::max(widths[c], std::ceil(std::min(w + 2 * TABLE_CELL_PADDING, TABLE_MAX_COLUMN_WIDTH)));
        }
    }
    return widths;
}

// Measures again only when the document, workbook, sheet or number of columns differs from the
// cached one. The returned reference points into `app.table_cursor` and holds until that cache is
// replaced.
const std::vector<float>& column_widths(App& app, render::FontSet& fonts, uint64_t document,
                                        const std::shared_ptr<const void>& workbook, uint64_t sheet_index,
                                        const preview::TableSheet& sheet) {
    std::optional<TableColumnWidths>& cache = app.table_cursor.column_widths;
    // The cache does not keep the workbook alive. Once that is gone, lock() gives null, which
    // cannot equal the live workbook passed in.
    if (!cache || cache->document != document || cache->sheet != sheet_index ||
        cache->workbook.lock() != workbook || cache->widths.size() != sheet.columns())
        cache =
            TableColumnWidths{document, workbook, sheet_index, measure_columns(fonts, sheet, ui_size(app))};
    return cache->widths;
}

std::string sheet_label(const preview::TableSheet& sheet, uint64_t index) {
    if (!sheet.name().empty()) return sheet.name();
    // An unnamed sheet is numbered from 1: index 0 shows as 1.
    return i18n::format_message_current("preview-table-sheet", i18n::MessageArgs().set("number", index + 1));
}

// Everything one paint works with.
struct TablePaint {
    App& app;
    render::Canvas& canvas;
    const render::Theme& theme;
    const preview::TableSheet& sheet;
    // The layout stored in `app.table_cursor`, filled in while painting.
    TableLayout& layout;
    GridFrame grid;
    float u = 13;
    uint64_t rows = 0, columns = 0;
    // Visible rows, end exclusive like the columns.
    uint64_t first_row = 0, end_row = 0;
    uint64_t first_col = 0, end_col = 0; // visible columns, end exclusive
};

// Draws the single cells and the grid lines. Cells under a merge are left out; paint_sheet draws
// the merges afterwards, and their fill hides the lines running through them.
void paint_cells(TablePaint& p, const std::vector<preview::CellRange>& merges) {
    const Rect area = p.layout.body;
    for (uint64_t r = p.first_row; r < p.end_row; ++r) {
        const float top = float(double(r) * p.grid.row_height + area.y - p.grid.scroll_y);
        // A short row ends its texts early but still gets its full separator line below.
        const uint64_t length = std::min(p.sheet.row_length(r), p.end_col);
        for (uint64_t c = p.first_col; c < length; ++c) {
            std::string_view text = p.sheet.cell(r, c);
            if (text.empty()) continue;
            if (std::any_of(merges.begin(), merges.end(),
                            [&](const preview::CellRange& m) { return contains(m, r, c); }))
                continue;
            draw_table_cell(p.app, p.canvas, p.grid.rect_of({r, c, r, c}), text, area);
        }
        p.canvas.fill_rect_in_clip({area.x, top + p.grid.row_height - 1, area.width, 1},
                                   p.theme.color(ThemeSlot::Separator), {}, area);
    }
    // Where the column lines stop, measured from the body's top: the end of the last row or the
    // body's height, whichever comes first. The lines start at the pane's top, so the header's
    // height is added: 3 rows of 26 in a tall body give 78 + 26 = 104.
    const double grid_bottom =
        std::min(double(p.rows) * p.grid.row_height - p.grid.scroll_y, double(area.height));
    for (uint64_t c = p.first_col; c < p.end_col; ++c) {
        const Rect col = p.grid.rect_of({0, c, 0, c});
        p.canvas.fill_rect_in_clip(
            {col.x + col.width - 1, p.layout.pane.y, 1, float(grid_bottom) + p.grid.row_height},
            p.theme.color(ThemeSlot::Separator), {}, p.layout.pane);
    }
}

// Four bars 2 thick, centred on the cell's edges, so half of the outline lies outside the cell. It
// must therefore come after the neighbouring fills.
void paint_active_outline(TablePaint& p, const Rect& a) {
    const render::Color color = p.theme.color(ThemeSlot::Accent);
    const Rect clip = p.layout.body;
    p.canvas.fill_rect_in_clip({a.x - 1, a.y - 1, a.width + 1, 2}, color, {}, clip);
    p.canvas.fill_rect_in_clip({a.x - 1, a.y + a.height - 1, a.width + 1, 2}, color, {}, clip);
    p.canvas.fill_rect_in_clip({a.x - 1, a.y - 1, 2, a.height + 1}, color, {}, clip);
    // One taller than the left bar, because the horizontal bars stop at the cell's right edge and
    // leave the lower right corner open.
    p.canvas.fill_rect_in_clip({a.x + a.width - 1, a.y - 1, 2, a.height + 2}, color, {}, clip);
}

// Paints the bands over the top and left of the grid, with the labels of the visible columns and
// rows. The selection passed in is the grown one, so headers light up for whole merges.
void paint_headers(TablePaint& p, const std::optional<preview::CellRange>& selection, float grid_height) {
    const Rect header = p.layout.top_band, gutter = p.layout.left_band;
    const Rect corner{p.layout.pane.x, p.layout.pane.y, gutter.width, header.height};
    p.canvas.fill_rect_in_clip(header, p.theme.color(ThemeSlot::PanelBackground), {}, p.canvas.clip);
    for (uint64_t c = p.first_col; c < p.end_col; ++c) {
        // Only x and width follow the grid; y is pinned to the band, so column headers scroll
        // sideways but not down.
        Rect cell = p.grid.rect_of({0, c, 0, c});
        cell.y = header.y;
        const bool selected = selection && c >= selection->first_col && c <= selection->last_col;
        draw_table_header_cell(p.app, p.canvas, cell, header, table_column_label(c), selected, true);
    }
    p.canvas.fill_rect_in_clip(gutter, p.theme.color(ThemeSlot::PanelBackground), {}, p.canvas.clip);
    for (uint64_t r = p.first_row; r < p.end_row; ++r) {
        // The reverse of the column headers: y and height follow the grid, while x and width come
        // from the gutter.
        Rect cell = p.grid.rect_of({r, 0, r, 0});
        cell.x = gutter.x;
        cell.width = gutter.width;
        const bool selected = selection && r >= selection->first_row && r <= selection->last_row;
        draw_table_header_cell(p.app, p.canvas, cell, gutter, std::to_string(r + 1), selected, false);
    }
    // The header starts right of the gutter and the gutter below the header, so neither fill
    // reaches this corner.
    p.canvas.fill_rect_in_clip(corner, p.theme.color(ThemeSlot::PanelBackground), {}, p.canvas.clip);
    const render::Color line = p.theme.color(ThemeSlot::Divider);
    // Lies on the header's last pixel row, just above the body.
    p.canvas.fill_rect_in_clip({p.layout.pane.x, p.layout.body.y - 1, p.layout.pane.width, 1}, line, {},
                               p.canvas.clip);
    p.canvas.fill_rect_in_clip({p.layout.body.x - 1, p.layout.pane.y, 1, grid_height}, line, {},
                               p.canvas.clip);
}

// Paints the bar along the pane's bottom. The note about a truncated sheet takes its room at the
// right first, and the tabs are clipped to what is left.
void paint_tab_bar(TablePaint& p, const std::vector<preview::TableSheet>& sheets, uint64_t shown) {
    const Rect pane = p.layout.pane;
    const float top = pane.y + pane.height - TABLE_TAB_BAR_HEIGHT;
    const Rect bar{pane.x, top, pane.width, TABLE_TAB_BAR_HEIGHT};
    const float s = small_size(p.app);
    p.canvas.fill_rect_in_clip(bar, p.theme.color(ThemeSlot::PanelBackground), {}, p.canvas.clip);
    p.canvas.fill_rect_in_clip({pane.x, top, pane.width, 1}, p.theme.color(ThemeSlot::Divider), {},
                               p.canvas.clip);
    float right = pane.x + pane.width - 12;
    const float bar_baseline = ui_text_baseline(p.app, top + TABLE_TAB_BAR_HEIGHT / 2, s);
    if (p.sheet.truncated()) {
        std::string_view note = ZAND_CACHED_MESSAGE("preview-table-truncated");
        const float start = right - p.canvas.fonts.text_width(UI_FONT, note, s);
        p.canvas.draw_text(UI_FONT, false, false, note, s, start, bar_baseline,
                           p.theme.color(ThemeSlot::TextDim), bar);
        // Keeps 16 free between the note and the tabs.
        right = start - 16;
    }
    // In a narrow pane the note can reach past the left edge; the width then becomes 0 instead of
    // negative.
    const Rect clip{pane.x, top, std::max(right - pane.x, 0.0f), TABLE_TAB_BAR_HEIGHT};
    const float tab_top = top + TAB_TOP;
    const float label_baseline = ui_text_baseline(p.app, tab_top + TAB_HEIGHT / 2, s);
    float x = pane.x + 8;
    for (uint64_t i = 0; i < sheets.size(); ++i) {
        const std::string label = sheet_label(sheets[i], i);
        ElidedText shown_label = elide_text(p.canvas, label, ElideMode::End, s, TAB_LABEL_MAX);
        // The label's width after eliding, so that the tab fits the text it shows.
        const float width = p.canvas.fonts.text_width(UI_FONT, shown_label.view(), s) + 2 * TAB_PADDING;
        const Rect tab{x, tab_top, width, TAB_HEIGHT};
        const bool current = i == shown;
        if (current)
            p.canvas.fill_rect_in_clip(tab, p.theme.color(ThemeSlot::SelectionFocused),
                                       {TAB_RADIUS, TAB_RADIUS, TAB_RADIUS, TAB_RADIUS}, clip);
        p.canvas.draw_text(UI_FONT, false, false, shown_label.view(), s, x + TAB_PADDING, label_baseline,
                           p.theme.color(current ? ThemeSlot::Text : ThemeSlot::TextSecondary), clip);
        // Added for every sheet, also for tabs beyond the clip, so the index in `sheet_tabs`
        // equals the sheet's index. The rectangles are not clipped.
        p.layout.sheet_tabs.push_back(tab);
        x += width + TAB_GAP;
    }
}

// Shows the popup of the active cell when its text does not fit on the
// cell's one line.
void paint_popup(TablePaint& p, const editor::Document& doc, const std::shared_ptr<const void>& workbook,
                 const preview::CellRange& active, const Rect& active_rect) {
    const editor::TableViewState& view = doc.table_preview->view;
    // No popup once it was dismissed or while the table is pressed.
    if (view.detail_dismissed || p.app.table_cursor.pressed) return;
    std::string_view text = p.sheet.cell(active.first_row, active.first_col);
    if (text.empty()) return;
    const Rect area = p.layout.body;
    // A cell scrolled fully out of the body shows no popup; one merely touching the edge counts as
    // out.
    if (!(active_rect.x < area.x + area.width && active_rect.x + active_rect.width > area.x &&
          active_rect.y < area.y + area.height && active_rect.y + active_rect.height > area.y))
        return;
    // Uses the same font size and inner width as draw_table_cell, so the popup appears for the
    // texts that the cell itself has to shorten.
    CellFirstLine line =
        cell_first_line(p.canvas.fonts, text, p.u, active_rect.width - 2 * TABLE_CELL_PADDING);
    if (!line.cut && !line.more) return;
    CellPopupIdentity identity{doc.id, workbook, view.sheet, active.first_row, active.first_col};
    draw_cell_popup(p.app, p.canvas, {area, active_rect}, identity, text, view.detail_scroll);
}

// Paints one sheet from back to front and records its geometry in `app.table_cursor.layout`. The
// steps build on each other: column widths give the edges, edges and pane give the scroll limits,
// and the limited scroll gives the visible range that the painting helpers use. The caller must
// have checked that `view.sheet` is a valid index.
void paint_sheet(App& app, render::Canvas& canvas, const editor::Document& doc,
                 const std::shared_ptr<const void>& workbook_ref,
                 const std::vector<preview::TableSheet>& sheets, const Rect& pane) {
    const editor::TableViewState& view = doc.table_preview->view;
    const preview::TableSheet& sheet = sheets[view.sheet];
    const render::Theme& theme = *app.theme;
    render::FontSet& fonts = canvas.fonts;
    const float u = ui_size(app);
    // Twice the font size, 26 for size 13. The lower bound of 1 keeps the divisions by the row
    // height below defined.
    const float row_height = std::max(std::round(2 * u), 1.0f);
    const uint64_t rows = sheet.row_count(), columns = sheet.columns();

    // Starts from an empty layout, so the edges and tabs pushed below do not pile up over frames.
    TableLayout& layout = app.table_cursor.layout.emplace();
    layout.pane = pane;
    layout.row_height = row_height;
    layout.row_count = rows;
    layout.column_count = columns;

    canvas.fill_rect_in_clip(pane, theme.color(ThemeSlot::EditorBackground), {}, canvas.clip);
    // A truncated sheet gets the bar even when it is the only one, because the note is shown
    // there.
    const bool tab_bar = sheets.size() > 1 || sheet.truncated();
    const float grid_height = std::max(pane.height - (tab_bar ? TABLE_TAB_BAR_HEIGHT : 0), 0.0f);

    // The gutter is sized for the last row's number; an empty sheet measures "1".
    const float digits = fonts.text_width(UI_FONT, std::to_string(std::max<uint64_t>(rows, 1)), u);
    const float gutter = std::round(std::max(digits + 16, GUTTER_MIN_WIDTH));
    const std::vector<float>& widths = column_widths(app, fonts, doc.id, workbook_ref, view.sheet, sheet);
    layout.column_edges.reserve(columns + 1);
    // Running sums: widths 80 and 120 give the edges 0, 80 and 200.
    layout.column_edges.push_back(0);
    for (float w : widths)
        layout.column_edges.push_back(layout.column_edges.back() + w);

    const Rect area{pane.x + gutter, pane.y + row_height, std::max(pane.width - gutter, 0.0f),
                    std::max(grid_height - row_height, 0.0f)};
    layout.body = area;
    layout.view_width = area.width;
    layout.view_height = area.height;
    layout.top_band = {area.x, pane.y, area.width, row_height};
    layout.left_band = {pane.x, area.y, gutter, area.height};
    // Content smaller than the body cannot scroll; without the bound the limit would be negative.
    const double most_x = std::max(double(layout.column_edges.back()) - area.width, 0.0);
    const double most_y = std::max(double(rows) * row_height - area.height, 0.0);
    layout.max_scroll_x = float(most_x);
    layout.max_scroll_y = float(most_y);

    TablePaint p{app, canvas, theme,  sheet, layout, {layout.column_edges, area, 0, 0, row_height},
                 u,   rows,   columns};
    // Limits only what is painted; the scroll stored in the view is left as it is.
    p.grid.scroll_x = clamp_scroll(view.scroll_x, most_x);
    p.grid.scroll_y = clamp_scroll(view.scroll_y, most_y);

    // Visible columns: those ending past the area's left edge and starting
    // before its right edge.
    const double right = double(area.x) + area.width;
    // `columns` stands for "none found yet", as no column has that index.
    p.first_col = columns;
    for (uint64_t c = 0; c < columns; ++c) {
        const double left = double(area.x) + layout.column_edges[c] - p.grid.scroll_x;
        // The edges only grow, so nothing further right can be visible either.
        if (left >= right) break;
        if (left + widths[c] <= area.x) continue;
        if (p.first_col == columns) p.first_col = c;
        p.end_col = c + 1;
    }
    if (p.first_col == columns) p.first_col = p.end_col = 0;
    // Compared in double before converting: a huge pane must not overflow.
    p.first_row = uint64_t(std::min(std::floor(p.grid.scroll_y / row_height), double(rows)));
    // Floor for the first row and ceil for the end include partly visible rows: height 26, scroll
    // 40 and a body of 100 give rows 1 to 5, with the end at 6.
    p.end_row = uint64_t(std::min(std::ceil((p.grid.scroll_y + area.height) / row_height), double(rows)));

    std::optional<preview::CellRange> selection, active;
    const bool has_cells = rows > 0 && columns > 0;
    if (has_cells) {
        // The stored cursor and anchor may lie beyond this sheet; they are pulled to its last row
        // and column. With 4 rows, row 10 becomes 3.
        const uint64_t head_row = std::min(view.cursor_row, rows - 1);
        const uint64_t head_col = std::min(view.cursor_column, columns - 1);
        const uint64_t anchor_row = std::min(view.anchor_row, rows - 1);
        const uint64_t anchor_col = std::min(view.anchor_column, columns - 1);
        // The anchor can lie on either side of the cursor, so the corners are sorted before
        // growing.
        selection = grown_selection({std::min(anchor_row, head_row), std::min(anchor_col, head_col),
                                     std::max(anchor_row, head_row), std::max(anchor_col, head_col)},
                                    sheet.merges(), columns);
        // The active range is the cursor's cell, or the first merge that holds it. It lies within
        // the selection, which has already grown over that merge.
        active = preview::CellRange{head_row, head_col, head_row, head_col};
        for (const preview::CellRange& raw : sheet.merges())
            if (std::optional<preview::CellRange> m = usable_merge(raw, columns);
                m && contains(*m, head_row, head_col)) {
                active = *m;
                break;
            }
    }
    // False when just one cell or one merge is selected; the outline alone marks it then.
    const bool selection_fill = has_cells && *selection != *active;
    if (selection_fill) {
        canvas.fill_rect_in_clip(p.grid.rect_of(*selection), theme.color(ThemeSlot::TextSelection), {}, area);
        // Painted over the selection so that the active cell stands out in the plain background.
        canvas.fill_rect_in_clip(p.grid.rect_of(*active), theme.color(ThemeSlot::EditorBackground), {}, area);
    }

    // The merged ranges the visible rows and columns touch.
    std::vector<preview::CellRange> merges;
    // With an empty range, the `- 1` on the ends below could wrap.
    if (p.end_row > p.first_row && p.end_col > p.first_col) {
        const preview::CellRange visible{p.first_row, p.first_col, p.end_row - 1, p.end_col - 1};
        for (const preview::CellRange& raw : sheet.merges())
            if (std::optional<preview::CellRange> m = usable_merge(raw, columns); m && overlaps(*m, visible))
                merges.push_back(*m);
    }
    // The order matters from here: merges cover the grid lines inside them, the outline goes over
    // the merges, and the headers cover the part of the outline's surroundings that belongs to the
    // bands.
    paint_cells(p, merges);
    for (const preview::CellRange& m : merges) {
        // The whole merge, even where parts are scrolled away, so its text keeps its place while
        // scrolling.
        Rect r = p.grid.rect_of(m);
        const bool selected = selection_fill && inside(m, *selection) && m != *active;
        // One pixel short at the right and bottom, which leaves the separator lines there visible.
        canvas.fill_rect_in_clip(
            {r.x, r.y, r.width - 1, r.height - 1},
            theme.color(selected ? ThemeSlot::TextSelection : ThemeSlot::EditorBackground), {}, area);
        // A merge shows the text of its top left cell; texts in the cells it covers are not drawn.
        std::string_view text = sheet.cell(m.first_row, m.first_col);
        if (!text.empty()) draw_table_cell(app, canvas, r, text, area);
    }
    if (has_cells) paint_active_outline(p, p.grid.rect_of(*active));
    paint_headers(p, selection, grid_height);

    if (columns == 0) {
        std::string_view note = ZAND_CACHED_MESSAGE("preview-table-empty");
        const float width = fonts.text_width(UI_FONT, note, u);
        const float band = area.y + EMPTY_NOTE_DROP;
        canvas.draw_text(UI_FONT, false, false, note, u, std::round(area.x + (area.width - width) / 2),
                         ui_text_baseline(app, band + row_height / 2, u), theme.color(ThemeSlot::TextDim),
                         canvas.clip);
    }

    // These values stand when paint_popup returns early, so no popup is recorded then.
    layout.detail = {};
    layout.detail_max_scroll = 0;
    // Only for a single active cell or merge, not for a wider selection.
    if (has_cells && !selection_fill) paint_popup(p, doc, workbook_ref, *active, p.grid.rect_of(*active));
    if (tab_bar) paint_tab_bar(p, sheets, view.sheet);
}

} // namespace

// Column 0 is A, 25 is Z and 26 is AA. For 27 the remainder 1 gives B, then 27 / 26 - 1 = 0 puts A
// before it: AB.
std::string table_column_label(uint64_t column) {
    std::string label;
    // Bijective base 26: after Z comes AA, not BA.
    uint64_t n = column;
    while (true) {
        label.insert(label.begin(), char('A' + n % 26));
        if (n < 26) break;
        n = n / 26 - 1;
    }
    return label;
}

// Decides whether a cell is aligned as a number. White space around it, one percent sign at the
// end and all commas are ignored, so "1,234.5%" is read as 1234.5. The place of the commas is not
// checked: "1,2,3" counts as well.
bool table_cell_is_number(std::string_view line) {
    size_t start = 0, end = line.size();
    while (start < end) {
        platform::Utf8Step step = platform::utf8_decode(line, start);
        if (!platform::is_white_space(step.cp)) break;
        start += step.len;
    }
    while (end > start) {
        const size_t len = platform::utf8_prev_len(line, end);
        if (!platform::is_white_space(platform::utf8_decode(line, end - len).cp)) break;
        end -= len;
    }
    std::string_view trimmed = line.substr(start, end - start);
    if (trimmed.ends_with('%')) trimmed.remove_suffix(1);
    std::string digits;
    digits.reserve(trimmed.size());
    for (char c : trimmed)
        if (c != ',') digits += c;
    if (digits.empty()) return false;
    // Not strtod: it would also take hexadecimal numbers and infinities.
    double value = 0;
    auto [ptr, ec] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::general);
    // The whole text must be used up, so "12 kg" fails, as does a value too large for a double.
    // The last test refuses "inf" and "nan", which from_chars accepts.
    return ec == std::errc() && ptr == digits.data() + digits.size() && std::isfinite(value);
}

// Takes the first line grapheme by grapheme as far as it fits into `width`. The result says
// whether the width cut it or whether more text follows its line break. The prefix is a view into
// `text`.
CellFirstLine cell_first_line(render::FontSet& fonts, std::string_view text, float size, float width) {
    float used = 0;
    size_t at = 0;
    while (at < text.size()) {
        const size_t next = platform::next_grapheme_boundary(text, at);
        // "\r\n" is one grapheme, so the carriage return stays out of the prefix too. A line break
        // at the very end does not count as more text.
        if (text[next - 1] == '\n') return {text.substr(0, at), false, next < text.size()};
        // Adds up all code points of the grapheme before the check, so a letter is not separated
        // from its combining marks.
        for (size_t i = at; i < next;) {
            platform::Utf8Step step = platform::utf8_decode(text, i);
            used += fonts.glyph_advance(UI_FONT, false, step.cp, size).advance;
            i += step.len;
        }
        if (used > width) return {text.substr(0, at), true, false};
        at = next;
    }
    return {text, false, false};
}

void draw_table_cell(App& app, render::Canvas& canvas, const Rect& cell, std::string_view text,
                     const Rect& clip) {
    const float room = cell.width - 2 * TABLE_CELL_PADDING;
    // Stops for a cell no wider than its padding, and for a NaN width.
    if (!(room > 0)) return;
    const float u = ui_size(app);
    CellFirstLine line = cell_first_line(canvas.fonts, text, u, room);
    // Declared out here because `shown` may point into it until the text is drawn.
    std::string marked;
    std::string_view shown = line.prefix;
    if (line.cut || line.more) {
        marked = std::string(line.prefix) + "…";
        shown = marked;
    }
    // The added ellipsis can make a line that just fitted too wide, so it is fitted again.
    ElidedText fitted = elide_text(canvas, shown, ElideMode::End, u, room);
    float x = cell.x + TABLE_CELL_PADDING;
    // Numbers are set flush right. One cut by the width stays left, as its prefix is not the whole
    // number; one followed by further lines still goes right.
    if (!line.cut && table_cell_is_number(line.prefix))
        x = cell.x + cell.width - TABLE_CELL_PADDING - canvas.fonts.text_width(UI_FONT, fitted.view(), u);
    canvas.draw_text(UI_FONT, false, false, fitted.view(), u, x,
                     ui_text_baseline(app, cell.y + cell.height / 2, u), app.theme->color(ThemeSlot::Text),
                     clip);
}

// Serves both bands: column letters are centred and get a divider at their right edge, row numbers
// are set flush right without one.
void draw_table_header_cell(App& app, render::Canvas& canvas, const Rect& cell, const Rect& clip,
                            std::string_view text, bool selected, bool centred) {
    const render::Theme& theme = *app.theme;
    if (selected) canvas.fill_rect_in_clip(cell, theme.color(ThemeSlot::SelectionFocused), {}, clip);
    const float s = small_size(app);
    const float width = canvas.fonts.text_width(UI_FONT, text, s);
    const float x = centred ? std::round(cell.x + (cell.width - width) / 2)
                            : cell.x + cell.width - TABLE_CELL_PADDING - width;
    canvas.draw_text(UI_FONT, false, false, text, s, x, ui_text_baseline(app, cell.y + cell.height / 2, s),
                     theme.color(selected ? ThemeSlot::Text : ThemeSlot::TextSecondary), clip);
    if (centred)
        canvas.fill_rect_in_clip({cell.x + cell.width - 1, cell.y, 1, cell.height},
                                 theme.color(ThemeSlot::Divider), {}, clip);
}

// Checks that the tab holds a loaded table with a valid sheet, then hands over to paint_sheet; in
// any other case nothing is painted.
void paint_table_preview(App& app, render::Canvas& canvas, size_t tab, const Rect& pane) {
    // Cleared before the checks, so that an early return does not leave the geometry of an earlier
    // paint behind.
    app.table_cursor.layout.reset();
    if (tab >= app.documents.documents.size()) return;
    // Positions and limits are all derived from the pane, so one value that is not finite would
    // spread through the layout.
    if (!std::isfinite(pane.x) || !std::isfinite(pane.y) || !std::isfinite(pane.width) ||
        !std::isfinite(pane.height))
        return;
    const editor::Document& doc = app.documents.documents[tab];
    if (!doc.table_preview) return;
    const auto* loaded = std::get_if<editor::TableLoaded>(&doc.table_preview->source);
    if (!loaded || !loaded->workbook) return;
    // Our own reference: the workbook stays while this paint reads it.
    const std::shared_ptr<const void> workbook_ref = loaded->workbook;
    // The cast relies on the loader having stored a TableWorkbook behind this untyped pointer.
    const auto& workbook = *static_cast<const preview::TableWorkbook*>(workbook_ref.get());
    // The workbook is itself tested before its sheets are counted, and the sheet index is checked
    // here because paint_sheet uses it unchecked.
    if (!workbook || doc.table_preview->view.sheet >= workbook->size()) return;
    paint_sheet(app, canvas, doc, workbook_ref, *workbook, pane);
}

} // namespace zand::app
