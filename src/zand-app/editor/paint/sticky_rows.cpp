// The sticky scope rows: budget, cache, positions and painting.

#include "zand-app/editor/paint/sticky_rows.h"

#include "zand-app/app/app.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/kit/themes.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-config/app_state.h"
#include "zand-editor/document.h"
#include "zand-editor/lex_state_window.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"
#include "zand-render/theme.h"
#include "zand-syntax/lexer.h"
#include "zand-syntax/token.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace zand::app {

namespace {

constexpr float SHADOW_BLUR = 6;
constexpr float HOVER_INSET = 6;
constexpr float HOVER_RADIUS = 6;
// Line numbers end this far left of the gutter's right edge, as in the
// gutter itself.
constexpr float NUMBER_END_INSET = 18;

} // namespace

// Two fifths of the whole rows that fit, capped at STICKY_MAX_ROWS. A height of 100 with lines of
// 20 gives 5 rows and a budget of 2; with fewer than 3 rows the result is 0 and nothing sticks.
size_t sticky_row_budget(float text_height, float line_height) {
    // Written as negated comparisons so that NaN also ends here.
    if (!(line_height > 0) || !(text_height >= 0)) return 0;
    const double rows = std::max(std::floor(double(text_height) / double(line_height)), 1.0);
    return size_t(std::min(std::floor(2 * rows / 5), double(STICKY_MAX_ROWS)));
}

std::vector<uint64_t> sticky_header_lines(const editor::Document& doc, uint64_t first_row, size_t max_rows) {
    std::vector<uint64_t> lines;
    const uint64_t row_count = doc.visual_row_count();
    // Looks at one row more than the budget. A wrapped line fills several rows in succession, so
    // comparing with the last entry is enough to list it once.
    for (uint64_t row = first_row; row < row_count && row - first_row < max_rows + 1; ++row) {
        const uint64_t line = doc.line_at_visual_row(row).line;
        if (lines.empty() || lines.back() != line) lines.push_back(line);
    }
    return lines;
}

const std::vector<editor::StickyRow>& cached_sticky_rows(StickyRowCache& cache, editor::Document& doc,
                                                         const std::vector<uint64_t>& header_lines,
                                                         bool fraction, size_t max_rows, uint64_t tab_width) {
    // Everything the result depends on is part of the key, and the document version stands in for
    // its text. The returned reference points into the cache and shows new rows after the next
    // refill.
    if (cache.filled && cache.header_lines == header_lines && cache.document == doc.id &&
        cache.version == doc.version() && cache.tab_width == tab_width && cache.max_rows == max_rows &&
        cache.fraction == fraction)
        return cache.rows;
    editor::StickyRows found = editor::sticky_scroll_rows(
        doc, header_lines, fraction ? editor::IncludeOwnLine::Yes : editor::IncludeOwnLine::No, max_rows,
        tab_width);
    cache.header_lines = header_lines;
    cache.document = doc.id;
    cache.version = doc.version();
    cache.tab_width = tab_width;
    cache.max_rows = max_rows;
    cache.fraction = fraction;
    cache.rows = std::move(found.rows);
    // Scopes found before the lexer reached these lines may be wrong; the
    // key would not change once it does, so such a result is not kept.
    cache.filled = found.states_available;
    return cache.rows;
}

std::vector<StickyRow> sticky_row_positions(const editor::Document& doc,
                                            const std::vector<editor::StickyRow>& rows, uint64_t first_row,
                                            float scroll_offset, float line_height) {
    std::vector<StickyRow> out;
    for (size_t i = 0; i < rows.size(); ++i) {
        float y = float(i) * line_height;
        if (rows[i].end_known) {
            // The scope's last row relative to the first visible row; it may
            // lie above it.
            const double end = double(doc.rows().row_of_line(rows[i].last_line)) - double(first_row);
            // A scope that is about to end pushes its row up. With lines of 20, slot 1 and a last
            // row one below the first visible row, a scroll offset of 5 gives min(20, 20 - 5) =
            // 15. The difference is taken in double because large row numbers lose precision in
            // float.
            y = std::min(y, float(end * double(line_height) - double(scroll_offset)));
        }
        // Rows pushed wholly above the top are dropped, but the others keep their index in the
        // full list, so an index need not match the position in the result.
        if (y + line_height <= 0) continue;
        out.push_back({rows[i].header_line, uint64_t(i), y});
    }
    return out;
}

bool header_chars(editor::Document& doc, uint64_t line, std::vector<char32_t>& chars,
                  std::vector<syntax::Token>& tokens) {
    const editor::DocumentText& content = doc.text();
    const uint64_t start = content.line_to_char(line);
    // Caps the work on a very long header line; only this much of it is decoded, lexed and drawn.
    const uint64_t len = std::min<uint64_t>(content.line_len_chars(line), LINE_PAINT_CHAR_LIMIT);
    syntax::decode_line(content.slice_string(start, start + len), chars);
    tokens.clear();
    const syntax::LexState state =
        content.rope() ? editor::state_at(doc.lex, *content.rope(), line, editor::PAINT_LEX_LOOKAHEAD)
                       : editor::state_at_large(doc.lex, *content.large(), line);
    // The chars are already filled in and the tokens are empty, so the caller can still draw the
    // text without them.
    if (state == syntax::LEX_STATE_UNKNOWN) return false;
    syntax::LexContext context(chars, doc.language(), &tokens);
    (void)syntax::lex_chars(context, state);
    return true;
}

bool draw_sticky_rows(render::Canvas& canvas, editor::Document& doc, const EditorLineView& view,
                      const render::Rect& pane, bool enabled, StickyRowCache& cache,
                      std::vector<StickyRow>& hits) {
    // Emptied before the early returns, so rows from the previous paint do not linger when nothing
    // is drawn.
    hits.clear();
    const float L = view.row_height;
    if (!enabled || !view.app || !(L > 0)) return false;
    App& app = *view.app;
    const render::Rect& text = view.text_clip;
    const size_t max_rows = sticky_row_budget(text.height, L);
    if (max_rows == 0) return false;
    const std::vector<uint64_t> header_lines = sticky_header_lines(doc, view.first_row, max_rows);
    // Set when the first visible row is partly scrolled off; it decides whether a header's own
    // line is included in the search.
    const bool fraction = view.scroll_offset > 0;
    const std::vector<editor::StickyRow>& rows =
        cached_sticky_rows(cache, doc, header_lines, fraction, max_rows, view.tab_width);
    hits = sticky_row_positions(doc, rows, view.first_row, view.scroll_offset, L);
    if (hits.empty()) return false;

    const render::Theme& theme = *app.theme;
    const render::Rect saved_clip = canvas.clip;
    // Narrowed to the height of the text but the full width of the pane, so that the panel covers
    // the gutter too. There is no return between here and the restore at the end.
    canvas.clip = render::intersect_clip(saved_clip, {pane.x, text.y, pane.width, text.height});
    float panel_height = 0;
    for (const StickyRow& row : hits)
        panel_height = std::max(panel_height, row.y + L);
    // The shadow falls around the panel, never on it.
    const render::Rect panel{pane.x, text.y, pane.width, panel_height};
    canvas.draw_shadow(panel, theme.color(ThemeSlot::BoxShadow),
                       render::snap_rounded_rect(panel, canvas.scale, 0), 0, SHADOW_BLUR, 0);

    const render::Rect gutter_clip{view.gutter.x, text.y, view.gutter.width, text.height};
    const float font_size = app.fonts.editor_font_size;
    bool incomplete = false;
    std::vector<char32_t> chars;
    std::vector<syntax::Token> tokens;
    // Last to first: a row pushed up slides under the row above it.
    for (auto it = hits.rbegin(); it != hits.rend(); ++it) {
        const float y = text.y + it->y;
        // Each row lays down its own background first, which hides the editor text and any part of
        // a lower row that has slid beneath it.
        canvas.fill_rect_in_clip({pane.x, y, pane.width, L}, theme.color(ThemeSlot::EditorBackground), {},
                                 canvas.clip);
        // Compares the row's index in the full list, not its position in hits.
        if (view.hover.kind == PointerTargetKind::StickyRow && view.hover.a == it->index)
            canvas.fill_rect_in_clip({pane.x + HOVER_INSET, y, pane.width - 2 * HOVER_INSET, L},
                                     theme.color(ThemeSlot::HoverFill),
                                     {HOVER_RADIUS, HOVER_RADIUS, HOVER_RADIUS, HOVER_RADIUS}, canvas.clip);
        // Centres the font's height in the row: with L = 20, ascent 12 and descent 4 the baseline
        // is 2 + 12 = 14 below the row's top. Rounding puts it on a whole coordinate.
        const float baseline = std::round(y + (L - (view.ascent + view.descent)) / 2 + view.ascent);
        const std::string number = std::to_string(it->line + 1);
        // Right-aligns the number; digits are one byte each, so size() is also the count of
        // advances.
        const float number_x =
            view.gutter.x + view.gutter.width - NUMBER_END_INSET - float(number.size()) * view.advance;
        canvas.draw_text(render::SLOT_MONOSPACE, false, false, number, font_size, number_x, baseline,
                         theme.color(ThemeSlot::LineNumber), gutter_clip);

        // One header with an unknown lexer state is enough to make the result true; its row is
        // drawn all the same.
        if (!header_chars(doc, it->line, chars, tokens)) incomplete = true;
        draw_glyph_row(app, canvas, chars, tokens, view.text_left, baseline, view.tab_width, text, 0);
    }
    canvas.clip = saved_clip;
    return incomplete;
}

} // namespace zand::app
