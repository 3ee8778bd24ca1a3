// The aligned-column layout of CSV and TSV documents, measuring lines through
// it, and box selection, which measures with the same rules so that a box
// over an aligned table takes whole cells.

#include "zand-core/display_width.h"
#include "zand-core/rope_slice.h"
#include "zand-core/table_layout.h"
#include "zand-editor/document.h"
#include "zand-editor/text_columns.h"

#include <algorithm>

namespace zand::editor {

// Gives the cell separator, or none when the document is not laid out as a table: another
// language, a text without a rope, or one over the size limit. For CSV the first line decides:
// `a;b;c,d` has two semicolons against one comma and gives the semicolon, while a tie gives the
// comma.
std::optional<char32_t> table_separator(const Document& doc) {
    std::string_view id = doc.language().id;
    if (id != "csv" && id != "tsv") return std::nullopt;
    const Rope* rope = doc.text().rope();
    if (!rope || rope->len_bytes() > core::TABLE_TEXT_LIMIT) return std::nullopt;
    if (id == "tsv") return U'\t';
    uint64_t semicolons = 0, commas = 0;
    core::RopeSlice::line(*rope, 0).for_each_chunk([&](std::string_view piece) {
        semicolons += uint64_t(std::count(piece.begin(), piece.end(), ';'));
        commas += uint64_t(std::count(piece.begin(), piece.end(), ','));
        return true;
    });
    return semicolons > commas ? U';' : U',';
}

// Reuses the previous cell widths when separator and tab width match and they can be brought up to
// the current text; otherwise scans it all. The text must have a rope, which a result from
// `table_separator` guarantees. The member is left empty, so the caller has to store what is
// returned.
core::TableState Document::table_state_for(char32_t separator, uint64_t tab_width) {
    const Rope& current = *m_text.rope();
    std::optional<core::TableState> state = std::move(table_state);
    table_state.reset();
    if (state && state->separator == separator && state->tab_width == tab_width && state->update(current))
        return std::move(*state);
    return core::TableState::scan(current, separator, tab_width);
}

std::shared_ptr<const core::TableLayout> Document::build_table_layout(uint64_t tab_width) {
    // Raised to 1 before the comparison, so widths 0 and 1 share a cache entry.
    tab_width = std::max<uint64_t>(tab_width, 1);
    TableLayoutCache& cache = table_layout_cache;
    if (cache.valid && cache.version == m_version && cache.tab_width == tab_width) return cache.layout;
    std::optional<char32_t> separator = table_separator(*this);
    std::shared_ptr<const core::TableLayout> layout;
    if (!separator) {
        table_state.reset();
    } else {
        table_state = table_state_for(*separator, tab_width);
        layout = std::make_shared<const core::TableLayout>(
            core::TableLayout::from_widths(table_state->widths, *separator));
    }
    // A missing layout is cached too, so a document that is no table is not examined again until
    // its version or the tab width changes.
    cache = {true, m_version, tab_width, layout};
    return layout;
}

// Being const, this cannot fill the cache: each miss scans the whole text again. Calling
// `build_table_layout` first makes later calls with the same version and tab width cheap.
std::shared_ptr<const core::TableLayout> Document::table_layout(uint64_t tab_width) const {
    tab_width = std::max<uint64_t>(tab_width, 1);
    const TableLayoutCache& cache = table_layout_cache;
    if (cache.valid && cache.version == m_version && cache.tab_width == tab_width) return cache.layout;
    std::optional<char32_t> separator = table_separator(*this);
    if (!separator) return nullptr;
    std::vector<uint64_t> widths, counts;
    core::scan_table_cells(core::RopeSlice(*m_text.rope()), *separator, tab_width, widths, counts);
    return std::make_shared<const core::TableLayout>(core::TableLayout::from_widths(widths, *separator));
}

// Without a layout the line is measured as plain text. With one, a rope line is read in place, and
// a line past the end is taken as the last.
uint64_t Document::line_prefix_width(const core::TableLayout* layout, uint64_t line, uint64_t count,
                                     uint64_t tab_width) const {
    const size_t tab = size_t(std::max<uint64_t>(tab_width, 1));
    if (!layout) return editor::line_prefix_width(m_text, line, count, tab);
    if (const Rope* rope = m_text.rope())
        return core::table_prefix_width(
            *layout, core::RopeSlice::line(*rope, size_t(std::min(line, m_text.len_lines() - 1))), count,
            tab);
    return core::table_prefix_width(*layout, m_text.line_text(line), count, tab);
}

// The inverse lookup, from a column to a char, choosing between plain text, rope and copied line
// just as `line_prefix_width` does so that the two agree.
uint64_t Document::line_char_at_column(const core::TableLayout* layout, uint64_t line, uint64_t column,
                                       uint64_t tab_width) const {
    const size_t tab = size_t(std::max<uint64_t>(tab_width, 1));
    if (!layout) return editor::line_char_at_column(m_text, line, column, tab);
    if (const Rope* rope = m_text.rope())
        return core::table_char_at_column(
            *layout, tab, core::RopeSlice::line(*rope, size_t(std::min(line, m_text.len_lines() - 1))),
            column);
    return core::table_char_at_column(*layout, tab, m_text.line_text(line), column);
}

// Makes one selection per line between the two corners, with the one on the head line as primary.
// Each runs from the anchor column to the head column, so a box dragged leftwards gives backward
// selections.
void Document::box_selection(uint64_t anchor_line, uint64_t anchor_column, uint64_t head_line,
                             uint64_t head_column, uint64_t tab_width) {
    const uint64_t last_line = m_text.len_lines() - 1;
    const uint64_t from_line = std::min(anchor_line, last_line);
    const uint64_t head = std::min(head_line, last_line);
    const uint64_t left = std::min(anchor_column, head_column);
    // Built once for all lines, and held here so that it outlives the loop's use of the raw
    // pointer.
    std::shared_ptr<const core::TableLayout> layout = build_table_layout(tab_width);

    std::vector<Selection> made;
    uint64_t primary_index = 0;
    for (uint64_t line = std::min(from_line, head), end = std::max(from_line, head); line <= end; ++line) {
        const uint64_t length = m_text.line_len_chars(line);
        // The head line skips the tests below, so there is a primary even when that line is short,
        // hidden or past the limit.
        if (line == head) {
            primary_index = made.size();
        } else {
            if (made.size() >= BOX_SELECTION_LIMIT || m_rows.is_hidden(line)) continue;
            if (line_prefix_width(layout.get(), line, length, tab_width) < left) continue;
        }
        const uint64_t start = m_text.line_to_char(line);
        made.push_back(
            {start + std::min(length, line_char_at_column(layout.get(), line, anchor_column, tab_width)),
             start + std::min(length, line_char_at_column(layout.get(), line, head_column, tab_width))});
    }
    std::vector<GoalColumn> no_goals(made.size());
    store_selections(made, no_goals, primary_index);
    // Set after storing, because it records the primary selection that resulted, along with the
    // text version it was made for.
    box_selection_state =
        BoxSelectionState{anchor_line, head, anchor_column, head_column, primary(), m_version};
}

} // namespace zand::editor
