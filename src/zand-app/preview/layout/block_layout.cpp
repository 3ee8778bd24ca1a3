// Block layout: paragraphs, headings, quotes, lists, tables, math, rules,
// footnote definitions and details, stacked with collapsed margins, and the
// caret's block shown as editable source.

#include "zand-app/preview/layout/block_layout.h"

#include "zand-app/preview/layout/block_internal.h"
#include "zand-app/preview/layout/code_layout.h"
#include "zand-app/preview/layout/diagram_layout.h"
#include "zand-app/preview/layout/inline_layout.h"
#include "zand-app/preview/layout/preview_layout.h"
#include "zand-platform/hash.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"
#include "zand-preview/markdown/markdown_hash.h"
#include "zand-preview/markdown/markdown_reveal.h"
#include "zand-preview/markdown/markdown_table_cells.h"
#include "zand-preview/math/math_parser.h"
#include "zand-render/font_set.h"

#include <algorithm>
#include <array>

namespace zand::app {

using namespace block_detail;
namespace block = preview::block;

namespace {

constexpr Color rgb(uint32_t hex) {
    return Color{float((hex >> 16) & 0xFF) / 255.0f, float((hex >> 8) & 0xFF) / 255.0f,
                 float(hex & 0xFF) / 255.0f, 1};
}

// Title and colours of one alert kind, the colours as 0xRRGGBB for light and dark themes.
struct AlertLook {
    std::string_view title;
    uint32_t light;
    uint32_t dark;
};
// Indexed by the numeric value of AlertKind, so the entries must stay in the order of its
// enumerators.
constexpr std::array<AlertLook, 5> ALERTS = {{
    {"Note", 0x0969DA, 0x4493F8},
    {"Tip", 0x1A7F37, 0x3FB950},
    {"Important", 0x8250DF, 0xAB7DF8},
    {"Warning", 0x9A6700, 0xD29922},
    {"Caution", 0xD1242F, 0xF85149},
}};

float heading_scale(uint8_t level) {
    static constexpr std::array<float, 6> SCALES = {2.0f, 1.5f, 1.25f, 1.0f, 0.875f, 0.85f};
    // Levels outside 1 to 6 take the nearest one: 0 scales like 1 and 9 like 6. At a base of 16,
    // level 3 gives 20.
    return SCALES[std::clamp<uint8_t>(level, 1, 6) - 1];
}

InlineStyle paragraph_style(const MarkdownLayoutContext& context, Color color) {
    return InlineStyle{color, context.font_size, 1.5f, TextAlign::None, 0};
}

// Stacks blocks from y with the gap rule; the first baseline and the
// stack's height.
BlockMetrics stack_blocks(MarkdownLayoutContext& context, const preview::MarkdownBlocks& blocks,
                          const BlockStyle& style, LayoutOutput& output, float x, float y, float width) {
    const float base = context.font_size;
    BlockMetrics result;
    float bottom = y;
    float previous_margin = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        BlockMargins margins = block_margins(blocks[i], base, style.depth);
        // Of two touching margins only the larger counts. At a base of 16 a top-level paragraph
        // (bottom 16) before a heading (top 24) leaves 24 between them, not 40. The first block's
        // top margin and the last one's bottom margin are left out.
        float top = i == 0 ? y : bottom + std::max(previous_margin, margins.top);
        BlockMetrics m = layout_markdown_blocks(blocks[i], style, output, x, top, width, context);
        // Only the first baseline found is kept, for the marker of an enclosing list item or
        // footnote to sit on. The height is filled in after the loop.
        if (!result.has_baseline && m.has_baseline) result = BlockMetrics{1, m.baseline, 0};
        bottom = top + m.height;
        previous_margin = margins.bottom;
    }
    result.height = bottom - y;
    return result;
}

// The source offset a block starts at, for finding the caret's block.
std::optional<uint64_t> first_source_offset(const preview::MarkdownBlock& b) {
    // Quotes, lists and other containers give no offset. They are laid out as usual, and their
    // children are asked in turn when layout_markdown_blocks reaches them.
    if (const auto* p = b.get<block::Paragraph>()) return p->text.source_anchor;
    if (const auto* h = b.get<block::Heading>()) return h->text.source_anchor;
    if (const auto* t = b.get<block::Table>()) {
        // Rows without cells are skipped, so the offset is that of the first cell written.
        for (const auto& row : t->rows)
            if (!row.empty()) return row.front().source_anchor;
        return std::nullopt;
    }
    if (const auto* c = b.get<block::CodeBlock>()) {
        if (c->source_map.empty()) return std::nullopt;
        return c->source_map.front().source_offset;
    }
    return std::nullopt;
}

std::string_view trim_trailing_space(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r' ||
                          s.back() == '\f' || s.back() == '\v'))
        s.remove_suffix(1);
    return s;
}

bool is_blank(std::string_view line) {
    return trim_trailing_space(line).empty();
}

std::optional<std::string_view> preedit_of(const RevealTarget& target) {
    if (!target.preedit) return std::nullopt;
    return std::string_view(*target.preedit);
}

// A source text revealed for editing: the caret at `caret` (relative),
// offsets counted from `anchor`.
preview::MarkdownBlock reveal_source(MarkdownLayoutContext& context, std::string_view source,
                                     bool caret_inside, uint64_t caret, uint64_t anchor) {
    // The context must hold a reveal target here; callers check that or run only when it is set.
    const RevealTarget& target = *context.reveal;
    source = trim_trailing_space(source);
    std::optional<std::string_view> preedit = caret_inside ? preedit_of(target) : std::nullopt;
    // The caret may have stood in the trailing space that was just cut off, so it is held to the
    // end of the shortened source.
    preview::MarkdownBlock revealed = preview::reveal_markdown_block(
        source, caret_inside, std::min<uint64_t>(caret, source.size()), preedit);
    // Noted only when the preedit text went into this block, which needs the caret inside it.
    if (preedit) context.preedit_shown = 1;
    preview::InlineText* text = nullptr;
    if (auto* p = revealed.get<block::Paragraph>()) text = &p->text;
    if (auto* h = revealed.get<block::Heading>()) text = &h->text;
    // Anything but a paragraph or heading shows as plain source text.
    if (!text) {
        revealed = block::Paragraph{preview::plain_inline_text(source)};
        text = &revealed.get<block::Paragraph>()->text;
    }
    // Makes the block's offsets count from its place in the document, since the revealed text was
    // parsed on its own and starts at zero.
    text->source_anchor = anchor;
    return revealed;
}

// The table cell that holds the caret, or none when the source and the
// table's rows are out of step.
std::optional<TableCaretCell> find_caret_cell(const RevealTarget& target, const block::Table& table) {
    std::string_view text = reveal_range_text(target);
    // The subtraction below is unsigned, so a caret before the range has to leave first.
    if (target.caret < target.source_start) return std::nullopt;
    const uint64_t caret = target.caret - target.source_start;
    uint64_t rows = 0;
    std::optional<TableCaretCell> found;
    bool caret_line_seen = false;
    size_t pos = 0;
    // The bound includes text.size(), so that the empty line after a final newline is visited too
    // and can hold the caret.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        size_t end = nl == std::string_view::npos ? text.size() : nl;
        std::string_view line = text.substr(pos, end - pos);
        // A caret on the newline belongs to the line before it, as the next line starts one
        // further on. So a caret matches one line at most.
        const bool caret_here = !caret_line_seen && caret >= pos && caret <= end;
        if (caret_here) caret_line_seen = true;
        // Blank lines and the delimiter row have no row in the parsed table. Leaving them out of
        // the count keeps `rows` in step with table.rows, the header being row 0.
        if (!is_blank(line) && !preview::is_table_delimiter_row(line)) {
            if (caret_here) {
                auto cells = preview::split_table_cells(line);
                const uint64_t column_caret = caret - pos;
                for (size_t j = 0; j < cells.size(); ++j) {
                    // The first cell that ends at or after the caret is taken, so a caret between
                    // two cells goes to the right one. Behind the last cell none is found.
                    if (cells[j].end >= column_caret) {
                        // Cell positions are relative to the line, so the line's start and the
                        // range's start are added: a cell at 2 in a line at 20 of a range at 100
                        // starts at 122.
                        found = TableCaretCell{rows, j, target.source_start + pos + cells[j].start,
                                               target.source_start + pos + cells[j].end};
                        break;
                    }
                }
            }
            ++rows;
        }
        if (nl == std::string_view::npos) break;
        pos = nl + 1;
    }
    // Equal row counts also prove that the found row exists in the table; the column needs its own
    // check, as rows may differ in length.
    if (rows != table.rows.size() || !found || found->column >= table.rows[found->row].size())
        return std::nullopt;
    return found;
}

// The cell being edited and the text shown in it instead of the table's own.
struct RevealedCell {
    TableCaretCell cell;
    preview::InlineText text;
};

BlockMetrics layout_table(MarkdownLayoutContext& context, const block::Table& table, const BlockStyle& style,
                          LayoutOutput& output, float x, float y, float width, const RevealedCell* revealed) {
    const float base = context.font_size;
    // Padding at the sides and above and below a cell, in whole units so that the text keeps to
    // the grid: 13 and 6 at a base of 16.
    const float hp = round_half_away(0.8125f * base);
    const float vp = round_half_away(0.375f * base);
    // A row may have more cells than the table has alignments, so the longest row sets the number
    // of columns; cells beyond the alignments get none.
    size_t columns = table.alignments.size();
    for (const auto& row : table.rows)
        columns = std::max(columns, row.size());
    if (columns == 0) return {};

    auto alignment = [&](size_t j) {
        return j < table.alignments.size() ? TextAlign(table.alignments[j]) : TextAlign::None;
    };
    auto cell_style = [&](size_t r, size_t j) {
        return InlineStyle{style.color, base, 1.5f, alignment(j), uint8_t(table.header && r == 0)};
    };
    // Both the measuring and the layout read cells through this, so the columns are sized for the
    // source text while a cell is being edited.
    auto cell_text = [&](size_t r, size_t j) -> const preview::InlineText& {
        if (revealed && revealed->cell.row == r && revealed->cell.column == j) return revealed->text;
        return table.rows[r][j];
    };

    // Column widths: written cells only; a short row leaves its missing
    // cells out.
    std::vector<float> min_width(columns, 0), nat_width(columns, 0);
    for (size_t r = 0; r < table.rows.size(); ++r) {
        for (size_t j = 0; j < table.rows[r].size(); ++j) {
            auto [mn, nat] = measure_inline_cached(context, cell_text(r, j), cell_style(r, j));
            min_width[j] = std::max(min_width[j], mn + 2 * hp);
            nat_width[j] = std::max(nat_width[j], nat + 2 * hp);
        }
    }
    float sum_min = 0, sum_nat = 0;
    for (size_t j = 0; j < columns; ++j)
        sum_min += min_width[j], sum_nat += nat_width[j];
    std::vector<float> widths;
    // With room enough every column gets its natural width and the table stays narrower than the
    // page. Below the sum of the minimums the columns stop shrinking and the table is wider than
    // `width`.
    if (width >= sum_nat) {
        widths = nat_width;
    } else if (width <= sum_min) {
        widths = min_width;
    } else {
        // The divisor is above zero here, since sum_min < width < sum_nat. With minimums 50 and
        // 50, natural widths 100 and 200 and a width of 200, f is 0.5 and the columns become 75
        // and 125. Rounding down keeps their sum within the width.
        const float f = (width - sum_min) / (sum_nat - sum_min);
        widths.resize(columns);
        for (size_t j = 0; j < columns; ++j)
            widths[j] = std::floor(min_width[j] + (nat_width[j] - min_width[j]) * f);
    }
    // Starts at 1 for the vertical border that closes the last column.
    float table_width = 1;
    for (float w : widths)
        table_width += w;

    const float mono_size = 0.85f * base;
    render::FontMetrics mono = context.fonts->metrics(render::SLOT_MONOSPACE, mono_size);
    std::vector<float> row_heights;
    row_heights.reserve(table.rows.size());
    std::vector<float> row_bottoms;
    row_bottoms.reserve(table.rows.size());
    BlockMetrics result;
    float top = y;
    for (size_t r = 0; r < table.rows.size(); ++r) {
        const size_t row_start = output.pieces.size();
        float tallest = 0, cell_x = x;
        for (size_t j = 0; j < table.rows[r].size(); ++j) {
            const float inner = widths[j] - 2 * hp;
            const preview::InlineText& text = cell_text(r, j);
            BlockMetrics m;
            // An empty cell has no text to lay out. An empty code line takes its place and carries
            // the cell's source anchor; it is at least one monospace size wide, even in a very
            // narrow column.
            if (text.text.empty()) {
                CodeLineStyle caret_line{std::max(inner, mono_size), mono_size, round_half_away(1.5f * base),
                                         mono.ascent, mono.descent};
                uint32_t state = 0;
                auto line = layout_code_line(context, {}, text.source_anchor, {}, nullptr, state, caret_line);
                reserve_pieces(output.pieces, line->pieces.size());
                append_cached_pieces(context, *line, text.source_anchor, output, cell_x + hp, top + vp);
                m = BlockMetrics{1, top + vp + line->metrics.baseline, line->metrics.height};
            } else {
                m = layout_paragraph_cached(context, text, cell_style(r, j), output, cell_x + hp, top + vp,
                                            inner);
            }
            // Only the first row may give the table its baseline, so that a marker beside the
            // table lines up with its top.
            if (r == 0 && !result.has_baseline && m.has_baseline) result = BlockMetrics{1, m.baseline, 0};
            tallest = std::max(tallest, m.height);
            cell_x += widths[j];
        }
        // At least one text line high, which also covers a row with no cells: 36 at a base of 16
        // (2 * 6 + 24).
        const float row_height = 2 * vp + std::max(tallest, 1.5f * base);
        // For a header row r - 1 wraps round, but the test below leaves row 0 out before the value
        // matters. Stripes count from the first body row and fall on every second one.
        const size_t body_row = table.header ? r - 1 : r;
        if ((!table.header || r > 0) && body_row % 2 == 1) {
            RectPiece stripe{x, top, table_width, row_height, context.stripe_background, 0};
            // The stripe's height is known only once the cells are laid out, so it is inserted in
            // front of the row's pieces instead of appended behind them.
            output.pieces.insert(output.pieces.begin() + ptrdiff_t(row_start),
                                 PreviewPiece{PieceTag::Rect, stripe});
        }
        row_heights.push_back(row_height);
        top += row_height;
        row_bottoms.push_back(top);
    }

    const float height = top - y;
    // The borders follow once all row heights are known: the top line, one line under each row,
    // the left line and one after each column.
    output.pieces.push_back(PreviewPiece{PieceTag::Rect, RectPiece{x, y, table_width, 1, context.border, 0}});
    for (float b : row_bottoms)
        output.pieces.push_back(
            PreviewPiece{PieceTag::Rect, RectPiece{x, b, table_width, 1, context.border, 0}});
    output.pieces.push_back(PreviewPiece{PieceTag::Rect, RectPiece{x, y, 1, height, context.border, 0}});
    float column_x = x;
    for (float w : widths) {
        column_x += w;
        output.pieces.push_back(
            PreviewPiece{PieceTag::Rect, RectPiece{column_x, y, 1, height, context.border, 0}});
    }
    TableGridPiece grid;
    // The widths are moved out here, so nothing after this point may read them; the border loop
    // above was their last use.
    grid.column_widths = std::make_shared<const std::vector<float>>(std::move(widths));
    grid.row_heights = std::make_shared<const std::vector<float>>(std::move(row_heights));
    // The extra unit is the bottom border, which lies below the last row. The width already has
    // its own from table_width.
    grid.x = x, grid.y = y, grid.width = table_width, grid.height = height + 1;
    if (revealed) grid.caret_alignment = uint8_t(alignment(size_t(revealed->cell.column)));
    output.pieces.push_back(PreviewPiece{PieceTag::TableGrid, std::move(grid)});
    result.height = height + 1;
    return result;
}

BlockMetrics layout_quote(MarkdownLayoutContext& context, const block::Quote& quote, const BlockStyle& style,
                          LayoutOutput& output, float x, float y, float width) {
    const float base = context.font_size;
    const float bar = round_half_away(0.25f * base);
    // The content starts behind the bar and one base of space: 20 to the right at a base of 16,
    // where the bar is 4 wide.
    const float content_x = x + bar + base;
    // Deep nesting can use up the width, so at least 1 is kept for the children's layout.
    const float content_width = std::max(width - bar - base, 1.0f);
    Color text_color = context.muted, bar_color = context.border;
    float children_top = y, bottom = y;
    BlockMetrics result;
    // An alert colours its bar and title and leaves its children in the surrounding colour, while
    // in a plain quote the children are muted.
    if (quote.alert) {
        const Color color = alert_color(*quote.alert, context.dark != 0);
        bar_color = color;
        text_color = style.color;
        preview::InlineText title = preview::plain_inline_text(alert_title(*quote.alert));
        InlineStyle title_style{color, base, 1.5f, TextAlign::None, 1};
        BlockMetrics t =
            layout_paragraph_cached(context, title, title_style, output, content_x, y, content_width);
        children_top = y + t.height + 0.25f * base;
        bottom = children_top;
    }
    if (!quote.children.empty()) {
        BlockMetrics m = stack_blocks(context, quote.children, BlockStyle{text_color, style.depth}, output,
                                      content_x, children_top, content_width);
        if (m.has_baseline) result = BlockMetrics{1, m.baseline, 0};
        bottom = children_top + m.height;
    }
    result.height = bottom - y;
    // The bar comes last because it spans the final height, title and children together.
    output.pieces.push_back(PreviewPiece{PieceTag::Rect, RectPiece{x, y, bar, result.height, bar_color, 0}});
    return result;
}

BlockMetrics layout_list(MarkdownLayoutContext& context, const block::List& list, const BlockStyle& style,
                         LayoutOutput& output, float x, float y, float width) {
    const float base = context.font_size;
    const float content_x = x + 2 * base;
    const float content_width = std::max(width - 2 * base, 1.0f);
    const float box = round_half_away(0.85f * base);
    static constexpr std::array<std::string_view, 3> BULLETS = {"\u2022", "\u25E6", "\u25AA"};
    BlockMetrics result;
    float top = y, bottom = y;
    for (size_t k = 0; k < list.items.size(); ++k) {
        const preview::ListItem& item = list.items[k];
        if (k > 0) top = bottom + 0.25f * base;
        // The raised depth does two things: block_margins drops the space around paragraphs and
        // nested lists, and a nested list takes the next bullet. The item is laid out before its
        // marker, which needs the item's baseline.
        BlockMetrics m = stack_blocks(context, item.children, BlockStyle{style.color, style.depth + 1},
                                      output, content_x, top, content_width);
        if (!result.has_baseline && m.has_baseline) result = BlockMetrics{1, m.baseline, 0};
        if (item.task != preview::TaskState::None) {
            const float centre = m.has_baseline ? m.baseline - 0.35f * base : top + 0.75f * base;
            TaskBoxPiece task{content_x - box - 0.45f * base,
                              centre - 0.5f * box,
                              box,
                              box,
                              offset32(item.task_offset, NO_SOURCE_OFFSET),
                              uint8_t(item.task == preview::TaskState::Checked)};
            output.pieces.push_back(PreviewPiece{PieceTag::TaskBox, task});
        } else if (list.start_number) {
            // Numbers count on from the list's start, whatever the source wrote for later items: a
            // list that starts at 3 labels its third item "5.".
            std::string marker = std::to_string(*list.start_number + k) + ".";
            push_marker_text(*context.fonts, marker, m.has_baseline, m.baseline, style.color, output, base,
                             content_x, top);
        } else {
            // Depths 0, 1 and 2 have a bullet each; deeper lists repeat the last one.
            std::string_view bullet = BULLETS[std::min<uint64_t>(style.depth, 2)];
            push_marker_text(*context.fonts, bullet, m.has_baseline, m.baseline, style.color, output, base,
                             content_x - 0.15f * base, top);
        }
        // An item without children still takes one line, so that its marker has room and the next
        // item does not overlap it.
        bottom = top + std::max(m.height, item.children.empty() ? 1.5f * base : 0.0f);
    }
    result.height = list.items.empty() ? 0 : bottom - y;
    return result;
}

BlockMetrics layout_display_math(MarkdownLayoutContext& context, const block::Math& math,
                                 const BlockStyle& style, LayoutOutput& output, float x, float y,
                                 float width) {
    const float base = context.font_size;
    MathBox box = layout_math_block_at(context, math.tex, style.color, base);
    // A formula that is too wide is laid out again at a smaller size, not scaled as drawn. A box
    // of 400 in a width of 300 shrinks a base of 16 to 12. The factor stops at 0.5, so a very wide
    // formula may still stick out.
    if (box.width > width && box.width > 0)
        box = layout_math_block_at(context, math.tex, style.color, std::max(width / box.width, 0.5f) * base);
    // Centred when there is room; otherwise it starts at the left edge and runs over on the right.
    const float left = x + std::max((width - box.width) / 2, 0.0f);
    // Half a base of space stands above the formula and half below it, which is the `base` in the
    // returned height.
    const float baseline = y + 0.5f * base + box.height;
    output.pieces.reserve(output.pieces.size() + box.pieces.size());
    // The box's pieces are placed relative to the start of its baseline, hence the shift to left
    // and baseline.
    for (const PreviewPiece& piece : box.pieces)
        output.pieces.push_back(translate_piece(piece, 0, left, baseline));
    // The TeX source stands for the formula in the plain text. The char count has to grow along
    // with it, as text offsets are counted in chars, and the newline parts it from the next block.
    context.text.append(math.tex);
    context.text_chars += platform::utf8_char_count(math.tex);
    if (context.text.empty() || context.text.back() != '\n') {
        context.text.push_back('\n');
        ++context.text_chars;
    }
    return BlockMetrics{1, baseline, base + box.height + box.depth};
}

BlockMetrics layout_footnote(MarkdownLayoutContext& context, const block::FootnoteDefinition& note,
                             const BlockStyle& style, LayoutOutput& output, float x, float y, float width) {
    const float base = context.font_size;
    // The name that a reference's "#fn-" link leads to. jump_to_preview_anchor compares it with
    // the wanted name in full.
    output.anchors.push_back(PreviewAnchor{"fn-" + note.label, y});
    BlockMetrics m = stack_blocks(context, note.children, BlockStyle{context.muted, style.depth}, output,
                                  x + 2 * base, y, width - 2 * base);
    // The label follows the children because it sits on their first baseline; it is set to the
    // left of the content's edge.
    push_marker_text(*context.fonts, note.label + ".", m.has_baseline, m.baseline, context.muted, output,
                     base, x + 2 * base, y);
    return m;
}

BlockMetrics layout_details(MarkdownLayoutContext& context, const preview::MarkdownBlock& block,
                            const block::Details& details, const BlockStyle& style, LayoutOutput& output,
                            float x, float y, float width) {
    const float base = context.font_size;
    // The hash of the whole block is its identity. When the text inside changes, the hash changes
    // as well and the block falls back to the state written in the source.
    platform::SipHasher13 hasher;
    preview::hash_markdown_block(block, hasher);
    const uint64_t h = hasher.finish();
    const bool toggled = context.open_details && context.open_details->contains(h);
    // open_details holds the blocks whose state was switched, not those that are open: a block
    // written as open and found in the set is shown closed.
    const bool open = details.open != toggled;
    const float indent = round_half_away(1.25f * base);
    BlockMetrics summary =
        layout_paragraph_cached(context, details.summary, paragraph_style(context, style.color), output,
                                x + indent, y, width - indent);
    push_marker_text(*context.fonts, open ? "\u25BE" : "\u25B8", summary.has_baseline, summary.baseline,
                     style.color, output, base, x + indent, y);
    auto action = std::make_shared<const std::string>(details_action(h));
    // Covers the summary line over the full width, so the space beside the text and the arrow
    // react as well. The target is an action that carries the hash.
    output.pieces.push_back(
        PreviewPiece{PieceTag::Link, LinkPiece{std::move(action), x, y, width, summary.height}});
    BlockMetrics result{summary.has_baseline, summary.baseline, summary.height};
    // Children of a closed block are not laid out at all, so they add no pieces, anchors or plain
    // text.
    if (open) {
        const float children_top = y + summary.height + 0.5f * base;
        BlockMetrics m =
            layout_details_children(context, details.children, style, output, x, children_top, width);
        result.height = summary.height + 0.5f * base + m.height;
    }
    return result;
}

BlockMetrics layout_heading(MarkdownLayoutContext& context, const block::Heading& heading,
                            const BlockStyle& style, LayoutOutput& output, float x, float y, float width) {
    const float size = context.font_size * heading_scale(heading.level);
    const uint8_t level = std::clamp<uint8_t>(heading.level, 1, 6);
    InlineStyle text_style{level == 6 ? context.muted : style.color, size, 1.25f, TextAlign::None, 1};
    // The slug is known only after the layout, but its anchor has to stand before those the
    // heading's own text may add. The place is remembered here and used by the insert below.
    const size_t anchor_at = output.anchors.size();
    const size_t text_before = context.text.size();
    BlockMetrics m = layout_paragraph_cached(context, heading.text, text_style, output, x, y, width);
    // The slug is made from the plain text this heading has just appended, so marks such as
    // emphasis do not get into it.
    std::string slug = heading_slug(std::string_view(context.text).substr(text_before));
    output.anchors.insert(output.anchors.begin() + ptrdiff_t(anchor_at), PreviewAnchor{std::move(slug), y});
    // Only levels 1 and 2 have a line under them. At a base of 16 a level 1 heading has size 32,
    // so the line lies 9.6 below the text and adds 10.6 to the height.
    if (level <= 2) {
        const float rule_y = y + m.height + 0.3f * size;
        output.pieces.push_back(
            PreviewPiece{PieceTag::Rect, RectPiece{x, rule_y, width, 1, context.border, 0}});
        m.height = m.height + 0.3f * size + 1;
    }
    return m;
}

// The kind-specific layout.
BlockMetrics layout_block_kind(const preview::MarkdownBlock& b, const BlockStyle& style, LayoutOutput& output,
                               float x, float y, float width, MarkdownLayoutContext& context,
                               const RevealedCell* revealed_cell) {
    if (const auto* p = b.get<block::Paragraph>())
        return layout_paragraph_cached(context, p->text, paragraph_style(context, style.color), output, x, y,
                                       width);
    if (const auto* h = b.get<block::Heading>())
        return layout_heading(context, *h, style, output, x, y, width);
    if (const auto* c = b.get<block::CodeBlock>())
        return layout_code_block(context, b, style, output, x, y, width, std::string_view(c->language));
    if (const auto* q = b.get<block::Quote>()) return layout_quote(context, *q, style, output, x, y, width);
    if (const auto* l = b.get<block::List>()) return layout_list(context, *l, style, output, x, y, width);
    if (const auto* t = b.get<block::Table>())
        return layout_table(context, *t, style, output, x, y, width, revealed_cell);
    if (const auto* m = b.get<block::Math>())
        return layout_display_math(context, *m, style, output, x, y, width);
    // A rule is a filled bar a quarter of a base high. It reports no baseline, so a marker beside
    // it works out its own.
    if (b.get<block::Rule>()) {
        const float r = round_half_away(0.25f * context.font_size);
        output.pieces.push_back(PreviewPiece{PieceTag::Rect, RectPiece{x, y, width, r, context.border, 0}});
        return BlockMetrics{0, 0, r};
    }
    if (const auto* f = b.get<block::FootnoteDefinition>())
        return layout_footnote(context, *f, style, output, x, y, width);
    if (const auto* d = b.get<block::Details>())
        return layout_details(context, b, *d, style, output, x, y, width);
    // A kind not handled above takes no room and draws nothing.
    return {};
}

// The caret's paragraph or heading, revealed with the blank lines of its
// range under it.
BlockMetrics layout_revealed_inline(MarkdownLayoutContext& context, const BlockStyle& style,
                                    LayoutOutput& output, float x, float y, float width) {
    const RevealTarget& target = *context.reveal;
    std::string_view source = reveal_range_text(target);
    // Both ends count as inside, so a caret right after the block's last char still shows in it.
    const bool caret_inside = target.caret >= target.source_start && target.caret <= target.source_end;
    const uint64_t caret = target.caret > target.source_start ? target.caret - target.source_start : 0;
    preview::MarkdownBlock revealed =
        reveal_source(context, source, caret_inside, caret, target.source_start);
    std::vector<uint64_t> blank_lines;
    // The blank lines lie behind the text that reveal_source trims, so they are found separately
    // in the whole document.
    if (target.text)
        blank_lines =
            blank_line_starts_after_block(*target.text, target.source_start, target.source_end, target.caret);

    // The revealed block has an anchor inside the target's range. Left in place, the target would
    // make the nested call see a claimed reveal and return an empty layout.
    std::optional<RevealTarget> saved = std::move(context.reveal);
    // Moving from an optional leaves it engaged, so it has to be emptied explicitly.
    context.reveal.reset();
    BlockMetrics m = layout_markdown_blocks(revealed, style, output, x, y, width, context);
    context.reveal = std::move(saved);
    // The blank lines add to the height, so the blocks below move down while the caret is in this
    // one.
    m.height += layout_blank_caret_lines(context, blank_lines, output, x, y + m.height, width);
    return m;
}

} // namespace

BlockMargins block_margins(const preview::MarkdownBlock& b, float base, uint64_t depth) {
    // Paragraphs and lists touch their neighbours inside a list.
    if (b.get<block::Paragraph>() || b.get<block::List>()) return {0, depth == 0 ? base : 0.0f};
    if (b.get<block::Heading>()) return {1.5f * base, base};
    if (b.get<block::Rule>()) return {1.5f * base, 1.5f * base};
    if (b.get<block::FootnoteDefinition>()) return {0, 0.5f * base};
    return {0, base};
}

std::string heading_slug(std::string_view text) {
    std::string slug;
    slug.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        // Works char by char: ASCII letters are lower-cased, spaces become hyphens, other letters
        // and digits are kept in lower case, and the rest drops out. "Größe 2.0" gives "größe-20".
        // Equal headings get equal slugs, and a jump then finds the first of them.
        platform::Utf8Step step = platform::utf8_decode(text, at);
        char32_t c = step.cp;
        if (c < 0x80) {
            if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')
                slug.push_back(char(c));
            else if (c >= 'A' && c <= 'Z')
                slug.push_back(char(c - 'A' + 'a'));
            else if (c == ' ')
                slug.push_back('-');
        } else if (step.valid && platform::is_alphanumeric(c)) {
            slug += platform::to_lower(text.substr(at, step.len));
        }
        at += step.len;
    }
    return slug;
}

std::string_view alert_title(preview::AlertKind kind) {
    // A value beyond the table takes the last entry instead of reading past the end.
    return ALERTS[std::min<size_t>(size_t(kind), ALERTS.size() - 1)].title;
}

Color alert_color(preview::AlertKind kind, bool dark) {
    const AlertLook& look = ALERTS[std::min<size_t>(size_t(kind), ALERTS.size() - 1)];
    return rgb(dark ? look.dark : look.light);
}

BlockMetrics layout_paragraph_cached(MarkdownLayoutContext& context, const preview::InlineText& text,
                                     const InlineStyle& style, LayoutOutput& output, float x, float y,
                                     float width) {
    // Text with images, or a context without caches, is laid out directly at its final place, and
    // nothing is stored.
    if (!text.images.empty() || !context.caches) {
        InlineLayoutResult r = layout_inline_text(context, text, style, output.pieces, x, y, width);
        return BlockMetrics{r.has_baseline ? 1u : 0u, r.baseline, r.height};
    }
    platform::SipHasher13 hasher;
    preview::hash_inline_text(text, hasher);
    // Width and style affect the line breaks and the look, so they belong to the key. The position
    // does not, so the same paragraph is found again after moving up or down the page.
    hasher.write_u32_le(float_bits(width));
    hash_text_style(style, hasher);
    const uint64_t key = hasher.finish();
    LayoutCaches& caches = *context.caches;
    // Recorded on hits as well as misses, so that the list names every entry this layout relies
    // on.
    caches.used_keys.push_back(key);
    auto hit = caches.paragraphs.find(key);
    std::shared_ptr<const CachedInlineLayout> laid;
    if (hit != caches.paragraphs.end()) {
        laid = hit->second;
    } else {
        // Laid out at (0, 0) with a plain-text buffer of its own.
        std::string saved_text = std::move(context.text);
        const uint64_t saved_chars = context.text_chars;
        context.text.clear();
        context.text_chars = 0;
        auto fresh = std::make_shared<CachedInlineLayout>();
        InlineLayoutResult r = layout_inline_text(context, text, style, fresh->pieces, 0, 0, width);
        fresh->text = std::move(context.text);
        fresh->chars = context.text_chars;
        fresh->metrics = BlockMetrics{r.has_baseline ? 1u : 0u, r.baseline, r.height};
        fresh->source_offset = text.source_anchor;
        // Kept for as long as the preview lives: no growth slack.
        fresh->pieces.shrink_to_fit();
        fresh->text.shrink_to_fit();
        context.text = std::move(saved_text);
        context.text_chars = saved_chars;
        laid = fresh;
        caches.paragraphs.emplace(key, laid);
    }
    reserve_pieces(output.pieces, laid->pieces.size());
    // A hit and a fresh layout take the same path from here on. The caller's own source anchor is
    // passed, as the entry may have been made for equal text elsewhere in the document.
    append_cached_pieces(context, *laid, text.source_anchor, output, x, y);
    // The stored baseline counts from the top of the entry, so y is added; the height needs no
    // shift.
    return BlockMetrics{laid->metrics.has_baseline, y + laid->metrics.baseline, laid->metrics.height};
}

std::pair<float, float> measure_inline_cached(MarkdownLayoutContext& context, const preview::InlineText& text,
                                              const InlineStyle& style) {
    if (!text.images.empty() || !context.caches) return measure_inline_text(context, text, style);
    // The key has no width, since both results, the minimum and the natural width, are those of
    // the text itself. layout_table measures each cell on every layout, which makes this lookup
    // worth having.
    platform::SipHasher13 hasher;
    preview::hash_inline_text(text, hasher);
    hash_text_style(style, hasher);
    const uint64_t key = hasher.finish();
    LayoutCaches& caches = *context.caches;
    caches.used_keys.push_back(key);
    auto hit = caches.measurements.find(key);
    if (hit != caches.measurements.end()) return hit->second;
    auto widths = measure_inline_text(context, text, style);
    caches.measurements.emplace(key, widths);
    return widths;
}

float push_marker_text(render::FontSet& fonts, std::string_view text, bool has_baseline, float baseline,
                       Color color, LayoutOutput& output, float size, float right_x, float top) {
    // The width is needed first because the marker is set flush right: longer numbers grow to the
    // left and their dots line up.
    float width = 0;
    for (size_t at = 0; at < text.size();) {
        platform::Utf8Step step = platform::utf8_decode(text, at);
        width += fonts.glyph_advance(render::SLOT_INTERFACE, false, step.cp, size).advance;
        at += step.len;
    }
    if (!has_baseline) {
        render::FontMetrics m = fonts.metrics(render::SLOT_INTERFACE, size);
        baseline = top + (1.5f * size - m.ascent - m.descent) / 2 + m.ascent;
    }
    TextRunPiece label;
    label.text = std::make_shared<const std::string>(text);
    label.color = color;
    // Leaves 0.4 sizes of space before right_x: at size 16, a marker 10 wide with right_x at 100
    // starts at 83.6.
    label.x = right_x - 0.4f * size - width;
    label.baseline = baseline;
    label.size = size;
    label.family = render::SLOT_INTERFACE;
    output.pieces.push_back(PreviewPiece{PieceTag::Label, std::move(label)});
    return baseline;
}

BlockMetrics layout_details_children(MarkdownLayoutContext& context, const preview::MarkdownBlocks& children,
                                     const BlockStyle& style, LayoutOutput& output, float x, float y,
                                     float width) {
    return stack_blocks(context, children, style, output, x, y, width);
}

MathBox layout_math_block_at(MarkdownLayoutContext& context, std::string_view tex, Color color, float size) {
    preview::MathNode root = preview::parse_tex_math(tex);
    // Formulas are set a tenth larger than the size asked for. The caller's shrinking in
    // layout_display_math still holds, as it passes a smaller size.
    return layout_math(context, 1.1f * size, root, MathStyleRecord{color, MathLayoutStyle::Display});
}

DiagramLayoutResult mermaid_block_layout_closure(MarkdownLayoutContext& context, std::string_view source,
                                                 const BlockStyle& style, LayoutOutput& output, float x,
                                                 float y, float width) {
    return layout_mermaid_diagram(context, source, style, output, x, y, width);
}

BlockMetrics layout_markdown_blocks(const preview::MarkdownBlock& b, const BlockStyle& style,
                                    LayoutOutput& output, float x, float y, float width,
                                    MarkdownLayoutContext& context) {
    if (context.reveal) {
        const RevealTarget& target = *context.reveal;
        std::optional<uint64_t> first = first_source_offset(b);
        // Both ends are included. A block without a source offset is not matched here and goes on
        // to its normal layout.
        if (first && *first >= target.source_start && *first <= target.source_end) {
            // The first block in the range shows the source for all of it, so later ones draw
            // nothing, or their text would appear twice. For an Html target they keep their normal
            // layout.
            if (context.reveal_claimed) {
                if (target.kind != RevealTarget::Html) return {};
            } else {
                context.reveal_claimed = 1;
                if (const auto* table = b.get<block::Table>()) {
                    // With a cell found, only that cell turns into source and the rest of the
                    // table stays as it is. Otherwise the table falls through to the plain source
                    // view below.
                    if (auto cell = find_caret_cell(target, *table)) {
                        context.caret_cell = *cell;
                        std::string_view text = *target.text;
                        // Guards substr, which throws when the start lies beyond the text.
                        std::string_view source = cell->end <= text.size()
                                                      ? text.substr(cell->start, cell->end - cell->start)
                                                      : std::string_view{};
                        const uint64_t caret = target.caret >= cell->start ? target.caret - cell->start : 0;
                        preview::MarkdownBlock shown =
                            reveal_source(context, source, true, caret, cell->start);
                        RevealedCell revealed{*cell, {}};
                        // reveal_source returns a paragraph or a heading, and the cell needs only
                        // its inline text.
                        if (auto* p = shown.get<block::Paragraph>())
                            revealed.text = std::move(p->text);
                        else if (auto* h = shown.get<block::Heading>())
                            revealed.text = std::move(h->text);
                        // With no text to show, the anchor of the table's own cell is used for the
                        // empty line that layout_table sets there.
                        if (revealed.text.text.empty())
                            revealed.text.source_anchor = table->rows[cell->row][cell->column].source_anchor;
                        return layout_table(context, *table, style, output, x, y, width, &revealed);
                    }
                } else if ((b.get<block::Paragraph>() || b.get<block::Heading>()) &&
                           (target.kind == RevealTarget::Inline ||
                            target.kind == RevealTarget::OtherSource)) {
                    // A paragraph's first line classifies as other source:
                    // either kind shows it revealed inline.
                    return layout_revealed_inline(context, style, output, x, y, width);
                }
                // The general case: code blocks, tables whose cell was not found, and paragraphs
                // or headings with another kind of target are shown as their source.
                BlockMetrics metrics;
                layout_revealed_source(metrics, context, b, style, output, x, y, width);
                return metrics;
            }
        }
    }
    return layout_block_kind(b, style, output, x, y, width, context, nullptr);
}

} // namespace zand::app
