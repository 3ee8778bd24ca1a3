// The terminal panel, once per frame: the header with its tabs, buttons and
// find box or banner, then the active tab's grid. The rows are bottom-aligned
// in the area under the header, which is the rectangle every terminal
// pointer operation and the sessions' sizes use too.

#include "zand-app/terminal/paint/panel_view.h"

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/kit/controls.h"
#include "zand-app/kit/terminal_palette.h"
#include "zand-app/kit/text_field_painting.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/terminal/paint/grid_view.h"
#include "zand-app/terminal/row_store.h"
#include "zand-app/terminal/row_text.h"
#include "zand-app/terminal/selection_text.h"
#include "zand-app/terminal/state/terminal_ops.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-config/app_state.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-render/canvas.h"

#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zand::app {

namespace {

using render::Rect;
constexpr float BUTTON_RADIUS = 6;
constexpr float FIND_BOX_WIDTH = 220;
// The find box and the gap right of it.
constexpr float FIND_ROOM = 224;
constexpr float ICON_STROKE = 1.25f;
constexpr float CHEVRON_STROKE = 1.3f;
// Handed to draw_scrollbar together with the tab's id.
constexpr uint8_t SCROLL_AREA_TERMINAL = 6;
constexpr std::string_view FOLD_ELLIPSIS = "\u22ef";

// Gives all four corners the same radius, in the form the canvas fills expect.
render::CornerRadii corners(float r) {
    return {r, r, r, r};
}

// Measures in the interface font slot, the one the header and fold marker texts are drawn with, so
// x positions computed from the result line up with what draw_text paints.
float text_width(render::Canvas& canvas, std::string_view text, float size) {
    return canvas.fonts.text_width(render::SLOT_INTERFACE, text, size);
}

// The kind and index pair has to match what the painters push into the panel's hits. The header
// buttons record index 0, which is why the default fits them.
bool strip_hovered(const App& app, TerminalStripKind kind, uint64_t index = 0) {
    return PointerTarget::eq(app.frame.hover_target,
                             {PointerTargetKind::TerminalStripItem, uint64_t(kind), index});
}

// Part 0 is the pinned command row. Part 1 is a block's gutter bar or fold marker, with `block` as
// the index into the tab's blocks rather than the block's id.
bool grid_hovered(const App& app, uint64_t part, uint64_t block = 0) {
    return PointerTarget::eq(app.frame.hover_target, {PointerTargetKind::TerminalGrid, part, block});
}

// A 26 × 26 header button: its hover box and its hit; the box.
Rect header_button(App& app, render::Canvas& canvas, const Rect& header, float x, float top,
                   TerminalStripKind kind) {
    const Rect box{x, top, TERMINAL_HEADER_CONTROL, TERMINAL_HEADER_CONTROL};
    // Only the hover box is painted here. The callers draw their icon into the returned box
    // afterwards, so the fill ends up beneath it.
    if (strip_hovered(app, kind))
        canvas.fill_rect_in_clip(box, app.theme->color(ThemeSlot::HoverFill), corners(BUTTON_RADIUS), header);
    // The hit is cut to the header, so a button pushed partly out of a narrow panel reacts only
    // where it can be seen.
    app.terminal.hits.push_back({render::intersect_clip(box, header), uint64_t(kind), 0});
    return box;
}

// The outline of a rounded rectangle as lines and quarter arcs.
void rounded_outline(std::vector<render::Shape>& shapes, float l, float t, float w, float h, float r) {
    // Appends eight shapes and does not clear the vector; a caller that reuses it must do so
    // first. The straight edges stop r short of each corner and the arcs fill the gaps. With y
    // pointing down the angles run clockwise: pi to 1.5 pi goes from the left edge to the top
    // edge, the top left corner.
    constexpr float pi = std::numbers::pi_v<float>;
    shapes.push_back(render::line_shape(l + r, t, l + w - r, t));
    shapes.push_back(render::line_shape(l + w, t + r, l + w, t + h - r));
    shapes.push_back(render::line_shape(l + w - r, t + h, l + r, t + h));
    shapes.push_back(render::line_shape(l, t + h - r, l, t + r));
    shapes.push_back(render::arc_shape(l + r, t + r, r, pi, 1.5f * pi));
    shapes.push_back(render::arc_shape(l + w - r, t + r, r, 1.5f * pi, 2 * pi));
    shapes.push_back(render::arc_shape(l + w - r, t + h - r, r, 0, 0.5f * pi));
    shapes.push_back(render::arc_shape(l + r, t + h - r, r, 0.5f * pi, pi));
}

// The colour of a command block's gutter bar: failed, succeeded, or not
// finished.
const render::Color& block_color(const App& app, const CommandBlock& block) {
    // Both the exit code and the end of the output must be known before a block counts as
    // finished. With only one of them it keeps the dim colour.
    if (block.exit_code && block.output_end)
        return app.theme->color(*block.exit_code != 0 ? ThemeSlot::Error : ThemeSlot::GitAdded);
    return app.theme->color(ThemeSlot::TextDim);
}

void gutter_bar(App& app, render::Canvas& canvas, const CommandBlock& block, float x, float width, float top,
                float bottom, const Rect& clip) {
    // Callers pass top and bottom edges with their insets already applied; the height is derived
    // here.
    canvas.fill_rect_in_clip({x, top, width, bottom - top}, block_color(app, block), {}, clip);
}

// The find's matches on `line` as highlights, the current one in its own
// colour; the matches are sorted.
void find_highlights(const App& app, const TerminalFind& find, uint64_t line, uint64_t columns,
                     std::vector<GridHighlight>& out) {
    const std::vector<TerminalFindMatch>& matches = find.matches;
    // Finds the first match that ends on or after this line by binary search, so a long match list
    // is not walked for each painted row. A match that began on an earlier line and reaches into
    // this one is found too, because the comparison uses the end line.
    auto first = std::lower_bound(matches.begin(), matches.end(), line,
                                  [](const TerminalFindMatch& m, uint64_t l) { return m.end_line < l; });
    for (auto it = first; it != matches.end() && it->start_line <= line; ++it) {
        if (it->end_line < line) continue;
        const uint64_t start = it->start_line == line ? it->start_column : 0;
        const uint64_t end = it->end_line == line ? it->end_column : columns;
        // The current match is stored as an index into the whole list, so the iterator's distance
        // from the beginning is compared, not its position on this row.
        const bool current = find.current && *find.current == size_t(it - matches.begin());
        out.push_back(
            {start, end, app.theme->color(current ? ThemeSlot::MatchCurrent : ThemeSlot::MatchHighlight)});
    }
}

// The find box: its field, the focus line and the match count.
void paint_find_box(App& app, render::Canvas& canvas, const Rect& header, float strip_right, float top) {
    // The find must be open: the optional is dereferenced without a test, and terminal_panel_view
    // calls this only after checking it.
    TerminalFind& find = *app.terminal.find;
    const render::Theme& theme = *app.theme;
    // The box is 220 wide but starts 224 left of the strip's right end, which leaves a gap of 4
    // before the dock button's side.
    const Rect box{strip_right - FIND_ROOM, top, FIND_BOX_WIDTH, TERMINAL_HEADER_CONTROL};
    canvas.fill_rect_in_clip(box, theme.color(ThemeSlot::HoverFill), corners(BUTTON_RADIUS), header);
    const bool focused = app.focus == Focus::TerminalFind;
    // The focus line fills the last unit of the 26 unit high box.
    if (focused)
        canvas.fill_rect_in_clip({box.x, top + 25, FIND_BOX_WIDTH, 1}, theme.color(ThemeSlot::Accent), {},
                                 header);
    const Rect field{box.x + 8, top, FIND_BOX_WIDTH - 16, TERMINAL_HEADER_CONTROL};
    std::optional<Rect> caret = draw_text_field(app, canvas, field, find.query,
                                                ZAND_CACHED_MESSAGE("terminal-find-placeholder"), focused);
    // The input method follows the field's caret. paint_grid sets the same area only while the
    // terminal has the focus, so the two do not compete.
    if (focused && caret) app.frame.ime_area = ImeArea{caret->x, caret->y, caret->width, caret->height};
    if (find.query.text.empty()) return;
    std::string status;
    // The index counts from 0 and the label from 1: index 1 among 17 matches shows "2/17". An
    // index beyond the list falls through to the plain total.
    if (find.current && *find.current < find.matches.size())
        status = std::to_string(*find.current + 1) + "/" + std::to_string(find.matches.size());
    else if (!find.matches.empty())
        status = std::to_string(find.matches.size());
    else
        status = find.scanning ? ZAND_CACHED_MESSAGE("terminal-find-searching")
                               : ZAND_CACHED_MESSAGE("terminal-find-no-results");
    const float size = app.fonts.ui_font_size;
    // The status is right-aligned, ending 10 units inside the box, so its left edge moves as the
    // text grows.
    const float end = box.x + box.width - 10;
    canvas.draw_text(render::SLOT_INTERFACE, false, false, status, size,
                     end - text_width(canvas, status, size),
                     ui_text_baseline(app, top + TERMINAL_HEADER_CONTROL / 2, size),
                     theme.color(ThemeSlot::TextSecondary), header);
}

// The banner from the right: the hint, the restart button, the text.
void paint_banner(App& app, render::Canvas& canvas, const Rect& header, const TerminalBanner& banner,
                  float strip_right, float top) {
    const render::Theme& theme = *app.theme;
    const float size = app.fonts.ui_font_size;
    const float baseline = ui_text_baseline(app, top + TERMINAL_HEADER_CONTROL / 2, size);
    // Everything is placed from right to left, each x derived from the item to its right. With
    // strip_right 800, a hint 100 wide, a label 44 wide and a text 120 wide, the hint starts at
    // 688, the button at 620 and the text at 490. Those 310 units are what terminal_panel_view
    // reserves, so a changed gap here must be changed there as well.
    float hint_x = strip_right - 12;
    if (banner.hint) {
        hint_x -= text_width(canvas, *banner.hint, size);
        canvas.draw_text(render::SLOT_INTERFACE, false, false, *banner.hint, size, hint_x, baseline,
                         theme.color(ThemeSlot::TextDim), header);
    }
    const std::string_view label = ZAND_CACHED_MESSAGE("terminal-restart");
    const float button_width = text_width(canvas, label, size) + 16;
    const Rect button{hint_x - 8 - button_width, top, button_width, TERMINAL_HEADER_CONTROL};
    const bool hovered = strip_hovered(app, TerminalStripKind::RestartHelper);
    // Unlike the icon buttons, this one has a fill even when it is not hovered.
    canvas.fill_rect_in_clip(button, theme.color(hovered ? ThemeSlot::HoverFill : ThemeSlot::ActiveTabFill),
                             corners(BUTTON_RADIUS), header);
    canvas.draw_text(render::SLOT_INTERFACE, false, false, label, size, button.x + 8, baseline,
                     theme.color(ThemeSlot::Text), header);
    // Recorded with the same kind that strip_hovered tests above, clipped to the header like the
    // other buttons.
    app.terminal.hits.push_back(
        {render::intersect_clip(button, header), uint64_t(TerminalStripKind::RestartHelper), 0});
    canvas.draw_text(render::SLOT_INTERFACE, false, false, banner.text, size,
                     button.x - 10 - text_width(canvas, banner.text, size), baseline, banner.color, header);
}

// A fold marker's pill: "⋯", the folded line count and its unit.
void paint_fold_marker(App& app, render::Canvas& canvas, const Rect& grid, float y, float line_height,
                       uint64_t lines, bool hovered) {
    const render::Theme& theme = *app.theme;
    const float size = app.fonts.ui_font_size;
    const std::string count = group_digits(lines);
    // The unit is a message of its own and receives the number, while the count is drawn
    // separately with its digits grouped.
    const std::string unit = i18n::format_message_current("terminal-folded-lines-unit",
                                                          i18n::MessageArgs().set("count", double(lines)));
    const float ellipsis_width = text_width(canvas, FOLD_ELLIPSIS, size);
    const float count_width = text_width(canvas, count, size);
    // The 25 is the sum of the gaps used below: 8 before the ellipsis, 6 after it, 3 between count
    // and unit, and 8 at the right end. Change them together or the text no longer sits evenly in
    // the pill.
    const Rect pill{grid.x, y + 2, count_width + text_width(canvas, unit, size) + ellipsis_width + 25,
                    line_height - 4};
    canvas.fill_rect_in_clip(pill, theme.color(hovered ? ThemeSlot::SelectionFocused : ThemeSlot::HoverFill),
                             corners(6), grid);
    const render::Color& color = theme.color(hovered ? ThemeSlot::Text : ThemeSlot::TextSecondary);
    const float baseline = ui_text_baseline(app, y + line_height / 2, size);
    float x = grid.x + 8;
    // draw_text returns the x where the text ended, so each piece starts from the previous one
    // plus its gap.
    x = canvas.draw_text(render::SLOT_INTERFACE, false, false, FOLD_ELLIPSIS, size, x, baseline, color,
                         grid) +
        6;
    x = canvas.draw_text(render::SLOT_INTERFACE, false, false, count, size, x, baseline, color, grid) + 3;
    canvas.draw_text(render::SLOT_INTERFACE, false, false, unit, size, x, baseline, color, grid);
}

// The pinned command row over the top grid row, with a soft shadow under it.
void paint_pinned_row(App& app, render::Canvas& canvas, const TerminalTab& tab, size_t k,
                      const GridStyle& style, const Rect& grid, const Rect& area, float line_height,
                      float baseline_offset) {
    const render::Theme& theme = *app.theme;
    // `k` must be a valid index into the tab's blocks; paint_grid passes what sticky_block
    // returned.
    const CommandBlock& block = tab.blocks[k];
    const Rect row{grid.x, grid.y, grid.width, line_height};
    // The shadow's rectangle is snapped to device pixels by rounding its edges in scaled units and
    // dividing back. At scale 1.5 a top of 41 becomes 61.5, rounds to 62 and gives about 41.33.
    // Right and bottom are rounded as edges, not as sizes, so they land on pixels too. A scale of
    // 0 or less counts as 1.
    const float s = canvas.scale > 0 ? canvas.scale : 1;
    const float left = std::round(row.x * s) / s, top = std::round(row.y * s) / s;
    const Rect snapped{left, top, std::round((row.x + row.width) * s) / s - left,
                       std::round((row.y + row.height) * s) / s - top};
    {
        // The shadow stays under the header.
        const Rect saved = canvas.clip;
        // draw_shadow takes no clip argument, so the canvas clip is narrowed for this one call and
        // then put back for whatever is painted next.
        canvas.clip = render::intersect_clip(saved, area);
        canvas.draw_shadow(snapped, theme.color(ThemeSlot::BoxShadow), std::nullopt, 0, 6, 0);
        canvas.clip = saved;
    }
    // Painted after the shadow and after the grid's own rows, so it covers both inside the pinned
    // row and leaves the shadow showing around it.
    canvas.fill_rect_in_clip(row, theme.color(ThemeSlot::EditorBackground), {}, area);
    // Reaches 4 units left of the grid, hence the clip to the area rather than to the grid.
    if (grid_hovered(app, 0))
        canvas.fill_rect_in_clip({grid.x - 4, grid.y, grid.width + 4, line_height},
                                 theme.color(ThemeSlot::HoverFill), corners(6), area);
    gutter_bar(app, canvas, block, app.layout.terminal_panel.x + 5, 3, grid.y + 2, grid.y + line_height - 2,
               area);
    // The row comes from the stored rows if they still have it, otherwise from the copy kept in
    // sticky_row. Comparing the block id keeps a copy made for another block from being shown
    // under this one.
    const TerminalRow* command = terminal_row_at(tab, block.command_line);
    if (!command && tab.sticky_row && tab.sticky_row->first == block.block_id)
        command = &tab.sticky_row->second;
    if (command) {
        // Painted without highlights: selection and find matches are not marked in the pinned row.
        // The baseline is rounded the same way as for ordinary rows.
        terminal_grid_view(app, canvas, style, *command, row, {}, std::round(grid.y + baseline_offset), grid);
        draw_command_block_status(app, canvas, block, command->text, row, grid);
        return;
    }
    // With no row to paint, the command's plain text stands in, in the interface font and without
    // the program's colours or a status.
    const float size = app.fonts.ui_font_size;
    const float baseline = ui_text_baseline(app, grid.y + line_height / 2, size);
    const float x = canvas.draw_text(render::SLOT_INTERFACE, false, false, "$ ", size, grid.x, baseline,
                                     theme.color(ThemeSlot::TextSecondary), grid);
    canvas.draw_text(render::SLOT_INTERFACE, false, false, block.command, size, x, baseline,
                     theme.color(ThemeSlot::TextSecondary), grid);
}

// The active tab's rows, pinned row, cursor and scrollbar.
void paint_grid(App& app, render::Canvas& canvas, const Rect& panel_rect, float header_height) {
    TerminalPanel& panel = app.terminal;
    const render::Theme& theme = *app.theme;
    // At least 1, so the rows in the loop below advance down the panel even if the font metrics
    // are not filled in.
    const float line_height = std::max(app.fonts.editor_line_height, 1.0f);
    const float cell = std::max(app.editor_font_metrics.zero_width, 1.0f);
    const Rect grid = terminal_grid_rect(panel_rect, line_height);
    // Takes off the header and a margin of 8 at the bottom. A panel shorter than that gives an
    // empty area instead of a negative height.
    const float area_height = std::max(panel_rect.height - header_height - 8, 0.0f);
    const Rect area{panel_rect.x, panel_rect.y + header_height, panel_rect.width, area_height};
    // A helper error takes the place of the whole grid: no rows, cursor or scrollbar are painted.
    if (panel.helper_error) {
        const float size = app.fonts.ui_font_size;
        canvas.draw_text(render::SLOT_INTERFACE, false, false, *panel.helper_error, size, grid.x,
                         ui_text_baseline(app, area.y + area_height / 2, size), theme.color(ThemeSlot::Error),
                         area);
        return;
    }
    const TerminalTab* tab = panel.active_tab();
    if (!tab) return;

    const config::TerminalSettings& settings = app.settings.terminal;
    // An unset setting falls back to the same values as the defaults in GridStyle. Reverse video
    // is a mode of the tab, not a setting.
    const GridStyle style{&theme, settings.minimum_contrast.value_or(3.0f),
                          (tab->modes & pty::mode::REVERSE_VIDEO) != 0,
                          settings.bold_is_bright.value_or(false)};
    // Centres ascent plus descent in the line and adds the ascent. A line height of 20 with ascent
    // 12 and descent 4 gives (20 - 16) / 2 + 12 = 14 below the row's top.
    const float baseline_offset =
        (line_height - (app.editor_font_metrics.ascent + app.editor_font_metrics.descent)) / 2 +
        app.editor_font_metrics.ascent;
    const DisplayMetrics metrics = display_metrics(*tab);
    // An index into display lines, where folds are already accounted for. display_line_at turns it
    // into a line number, which is what the cursor, selection, find and blocks are compared with.
    const uint64_t top = viewport_top_index(*tab);
    const uint64_t content_end = content_end_line(*tab);
    const uint64_t columns = tab->size.columns;
    // The cursor's row counts from the top of the screen; adding screen_top gives a line number
    // that stays comparable when the view is scrolled.
    const uint64_t cursor_line = tab->screen_top + tab->cursor.row;
    const std::optional<TerminalRange> selection = terminal_selection_range(*tab);
    const bool focused = app.focus == Focus::Terminal;
    // The find and the hovered link belong to one terminal, so they are ignored when another tab
    // is active.
    const TerminalFind* find = panel.find && panel.find->terminal_id == tab->id ? &*panel.find : nullptr;
    const TerminalLinkTarget* link =
        panel.hovered_link && panel.hovered_link->terminal_id == tab->id ? &*panel.hovered_link : nullptr;
    const float gutter_x = panel_rect.x + 5;
    // The rows' room without the hit-testing allowance.
    const float rows_bottom = grid.y + grid.height - 0.01f + 0.51f;
    // Declared outside the loop and cleared per row, so its memory is reused.
    std::vector<GridHighlight> highlights;
    // Stays empty when the cursor's line is scrolled out of view or folded away; then neither
    // cursor nor preedit is painted.
    std::optional<uint64_t> cursor_row;

    for (uint64_t r = 0;; ++r) {
        const float y = grid.y + float(r) * line_height;
        // Stops at the first row that would not fit completely, or after the last display line.
        if (y + line_height > rows_bottom || top + r >= metrics.total) break;
        const DisplayLine shown = display_line_at(*tab, metrics, top + r);
        if (shown.kind == DisplayLine::Kind::PastEnd) break;
        if (shown.kind == DisplayLine::Kind::FoldMarker) {
            const CommandBlock& block = tab->blocks[shown.block];
            const bool hovered = grid_hovered(app, 1, shown.block);
            gutter_bar(app, canvas, block, gutter_x, hovered ? 4 : 3,
                       y + (shown.line == block.prompt_line ? 2 : 0), y + line_height - 2, area);
            // `remaining` leaves out one line, so a marker with 41 remaining shows 42. The marker
            // has no terminal row, hence the jump to the next display line.
            paint_fold_marker(app, canvas, grid, y, line_height, shown.remaining + 1, hovered);
            continue;
        }
        const uint64_t line = shown.line;
        const std::optional<size_t> k = block_at_line(*tab, line, content_end);
        // A block without the start of its output gets no bar yet.
        if (k && tab->blocks[*k].output_start) {
            const CommandBlock& block = tab->blocks[*k];
            // The bar is inset by 2 at the prompt line and at the block's last line and runs full
            // height between. A block thus shows one unbroken bar, with 4 units between it and a
            // directly following one.
            const bool last = block_at_line(*tab, line + 1, content_end) != k;
            gutter_bar(app, canvas, block, gutter_x, grid_hovered(app, 1, *k) ? 4 : 3,
                       y + (line == block.prompt_line ? 2 : 0), y + line_height - (last ? 2 : 0), area);
        }
        // Noted before the row lookup, so the position is known even if the stored rows do not
        // have this line.
        if (line == cursor_line) cursor_row = r;
        const TerminalRow* row = terminal_row_at(*tab, line);
        if (!row) continue;
        highlights.clear();
        // Marks the focused block on its command line only, across all columns. Blocks are matched
        // by id here because focused_block holds an id, not an index.
        if (tab->focused_block && k && tab->blocks[*k].block_id == *tab->focused_block &&
            tab->blocks[*k].command_line == line)
            highlights.push_back({0, columns, theme.color(ThemeSlot::CurrentLine)});
        if (find) find_highlights(app, *find, line, columns, highlights);
        if (selection && selection->start_line <= line && line <= selection->end_line) {
            const uint64_t start = line == selection->start_line ? selection->start_column : 0;
            const uint64_t end =
                line == selection->end_line ? std::min(selection->end_column, columns) : columns;
            if (start < end)
                highlights.push_back(
                    {start, end, theme.color(focused ? ThemeSlot::TextSelection : ThemeSlot::PressedFill)});
        }
        const Rect row_rect{grid.x, y, grid.width, line_height};
        const float baseline = std::round(y + baseline_offset);
        terminal_grid_view(app, canvas, style, *row, row_rect, highlights, baseline, grid);
        // A line of 1 unit, 2 below the baseline. With cells 8 wide, columns 5 to 20 give a start
        // 40 units into the grid and a width of 120.
        if (link && link->row_line == line && link->end_column > link->start_column)
            canvas.fill_rect_in_clip({grid.x + float(link->start_column) * cell, baseline + 2,
                                      float(link->end_column - link->start_column) * cell, 1},
                                     theme.color(ThemeSlot::Accent), {}, grid);
        if (k && tab->blocks[*k].command_line == line)
            draw_command_block_status(app, canvas, tab->blocks[*k], row->text, row_rect, grid);
    }

    // Must come after the row loop, because it paints over the first grid row.
    if (std::optional<size_t> k = sticky_block(*tab))
        paint_pinned_row(app, canvas, *tab, *k, style, grid, area, line_height, baseline_offset);

    // The cursor's row also has to exist among the screen rows, since its text is read next.
    if (cursor_row && tab->cursor.row < tab->rows.size()) {
        // On a character two columns wide the cursor covers both. If no cell starts at the
        // cursor's column, the width stays 1.
        uint64_t width = 1;
        for (const RowCell& c : row_cells(tab->rows[tab->cursor.row].text))
            if (c.column == tab->cursor.column) {
                width = c.width == 2 ? 2 : 1;
                break;
            }
        // The y comes from the row found in the loop, not from the cursor's screen row, so
        // scrolling and folds are taken into account.
        const Rect cursor{grid.x + float(tab->cursor.column) * cell,
                          grid.y + float(*cursor_row) * line_height, float(width) * cell, line_height};
        // Set for a focused terminal even if the cursor itself is not painted below, so the input
        // method has a place to attach to.
        if (focused) app.frame.ime_area = ImeArea{cursor.x, cursor.y, cursor.width, cursor.height};
        // After the program or the helper has ended there is no cursor. Otherwise the preedit text
        // takes the cursor's place while the terminal has the focus, and the cursor is held back
        // as long as cursor_moved_at is set.
        if (!tab->exit_status && !panel.helper_exited) {
            if (focused && !app.input_state.preedit_editor.empty())
                draw_terminal_preedit(app, canvas, grid, cursor.x, cursor.y,
                                      std::round(cursor.y + baseline_offset));
            else if (tab->cursor.visible && !tab->cursor_moved_at)
                draw_terminal_cursor(app, canvas, *tab, cursor, focused, grid);
        }
    }

    // Painted last, over the rows. Without a geometry there is no scrollbar.
    if (std::optional<TerminalScrollbar> bar = app.terminal_scrollbar_geometry())
        draw_scrollbar(app, canvas, SCROLL_AREA_TERMINAL, tab->id, bar->view, bar->scroll, bar->content);
}

} // namespace

std::string group_digits(uint64_t n) {
    std::string digits = std::to_string(n);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    for (size_t i = 0; i < digits.size(); ++i) {
        // A blank goes before each digit that has a multiple of three digits from itself to the
        // end. 1234567 gets one at index 1 (6 left) and at index 4 (3 left), giving "1 234 567".
        // The test for i > 0 keeps 123456 from starting with a blank.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
        out += digits[i];
    }
    return out;
}

std::optional<TerminalBanner> terminal_banner(const App& app) {
    const TerminalPanel& panel = app.terminal;
    // The helper's end takes precedence over the tab's exit status and is reported even without an
    // active tab.
    if (panel.helper_exited)
        return TerminalBanner{std::string(ZAND_CACHED_MESSAGE("terminal-helper-exited")),
                              app.theme->color(ThemeSlot::Error), std::nullopt};
    const TerminalTab* tab = panel.active_tab();
    if (tab && tab->exit_status)
        return TerminalBanner{
            // The text is owned by the banner but the hint is only a view, so it has to refer to
            // text that outlives the banner.
            i18n::format_message_current("terminal-process-exited",
                                         i18n::MessageArgs().set("code", double(*tab->exit_status))),
            app.theme->color(ThemeSlot::TextDim), ZAND_CACHED_MESSAGE("terminal-close-hint")};
    return std::nullopt;
}

void terminal_panel_view(App& app, render::Canvas& canvas) {
    TerminalPanel& panel = app.terminal;
    // Cleared before the early return, so a panel without a size leaves no stale hits behind. The
    // painters below append to the list again.
    panel.hits.clear();
    const Rect p = app.layout.terminal_panel;
    // Written as negated comparisons so that a NaN size returns as well.
    if (!(p.width > 0) || !(p.height > 0)) return;
    const render::Theme& theme = *app.theme;
    canvas.fill_rect_in_clip(p, theme.color(ThemeSlot::EditorBackground), {}, canvas.clip);
    // Runs before the tab strip is painted, so a new tab's growth is set up for this same frame.
    start_terminal_tab_openings(app);

    // Header geometry: the buttons at the right, left of the window's own
    // controls when those reach into the header.
    const float header_height = terminal_header_height(p);
    const Rect header{p.x, p.y, p.width, header_height};
    const float top = p.y + (header_height - TERMINAL_HEADER_CONTROL) / 2;
    float right = p.x + p.width;
    const Rect& controls = app.layout.window_controls;
    // If the window's controls reach into the header's height, the buttons end 4 units left of
    // them instead of at the panel's edge.
    if (controls.width > 0 && controls.y < p.y + header_height && controls.x < right) right = controls.x - 4;
    // Laid out from the right: with `right` at 1000 the hide button starts at 968, the dock button
    // at 940, and the strip ends at 936.
    const float hide_x = right - 6 - TERMINAL_HEADER_CONTROL;
    const float dock_x = hide_x - 2 - TERMINAL_HEADER_CONTROL;
    const float strip_right = dock_x - 4;
    // An open find box hides the banner, since both use the same place.
    const std::optional<TerminalBanner> banner = panel.find ? std::nullopt : terminal_banner(app);
    const float size = app.fonts.ui_font_size;
    float reserved = 0;
    if (panel.find) {
        reserved = FIND_ROOM;
    } else if (banner) {
        // Has to add up to what paint_banner uses. The 16 is the button's padding, the 10 the gap
        // beside the text, and the 20 the 12 and 8 on either side of the hint.
        reserved = text_width(canvas, banner->text, size) + 10 +
                   text_width(canvas, ZAND_CACHED_MESSAGE("terminal-restart"), size) + 16 +
                   (banner->hint ? text_width(canvas, *banner->hint, size) : 0) + 20;
    }
    const float origin = p.x + 6;
    // Leaves room for the new-tab button, the 4 before it and 8 before the find box or banner.
    // With strip_right 936, the find open and the origin at 6, the tabs get 668. In a narrow panel
    // the result can be negative.
    const float available = strip_right - reserved - 8 - origin - 4 - TERMINAL_HEADER_CONTROL;

    // Header painting: tabs, new-tab, dock and hide buttons, then the find
    // box or the banner.
    const float strip_end = paint_terminal_tab_strip(app, canvas, origin, available, top, header);
    const render::Color& icon = theme.color(ThemeSlot::TextSecondary);
    std::vector<render::Shape> shapes;
    shapes.reserve(8);
    {
        // The button follows the last tab but goes no further than the tabs' room allows. In the
        // example above it starts at 678 at most and ends at 704, which is 8 before the find box.
        // A negative room counts as 0.
        const float x = std::min(strip_end, origin + std::max(available, 0.0f) + 4);
        const Rect box = header_button(app, canvas, header, x, top, TerminalStripKind::NewTerminal);
        // 13 is half of the 26 unit button, so this is its centre; the other two icons use the
        // same offset.
        const float cx = box.x + 13, cy = box.y + 13;
        shapes = {render::line_shape(cx - 4, cy, cx + 4, cy), render::line_shape(cx, cy - 4, cx, cy + 4)};
        canvas.stroke_shapes(shapes, icon, header, ICON_STROKE);
    }
    const bool docked_right = app.settings.terminal.position == config::TerminalPosition::Right;
    {
        header_button(app, canvas, header, dock_x, top, TerminalStripKind::SwitchDock);
        // Rounding first keeps the outline at the same fraction of a unit wherever the panel's
        // edge lies.
        const float l = std::round(dock_x + 5) + 0.75f, t = std::round(top + 13 - 7) + 1;
        const float w = 14.5f, h = 12;
        // rounded_outline only appends, so the plus sign's lines have to go first.
        shapes.clear();
        rounded_outline(shapes, l, t, w, h, 3);
        // Where the panel would go.
        if (docked_right)
            shapes.push_back(render::line_shape(l, t + h - 4, l + w, t + h - 4));
        else
            shapes.push_back(render::line_shape(l + w - 5, t, l + w - 5, t + h));
        canvas.stroke_shapes(shapes, icon, header, ICON_STROKE);
    }
    {
        header_button(app, canvas, header, hide_x, top, TerminalStripKind::HidePanel);
        // The chevron points the way the panel leaves: right when docked right, otherwise down, as
        // y grows downwards. At angle 0 the tip is at cx + 2 and the arms start at cx - 2, 4 above
        // and 4 below the centre; a quarter turn puts the tip at cy + 2.
        const float a = docked_right ? 0 : std::numbers::pi_v<float> / 2;
        const float cx = hide_x + 13, cy = top + 13;
        const float dx = std::cos(a), dy = std::sin(a);
        const float tip_x = cx + 2 * dx, tip_y = cy + 2 * dy;
        shapes = {render::line_shape(cx - 2 * dx - 4 * dy, cy - 2 * dy + 4 * dx, tip_x, tip_y),
                  render::line_shape(cx - 2 * dx + 4 * dy, cy - 2 * dy - 4 * dx, tip_x, tip_y)};
        canvas.stroke_shapes(shapes, icon, header, CHEVRON_STROKE);
    }
    if (panel.find)
        paint_find_box(app, canvas, header, strip_right, top);
    else if (banner)
        paint_banner(app, canvas, header, *banner, strip_right, top);

    // Runs even without an active tab, because paint_grid also shows the helper's error.
    paint_grid(app, canvas, p, header_height);
}

} // namespace zand::app
