#pragma once
// A table preview for the window's tests: a CSV tab showing its table alone,
// its workbook parsed from a text, and the grid layout its painter would
// have left.

#include "zand-app/app/app.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/preview/state/table_cursor_state.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-editor/document.h"
#include "zand-preview/table/delimited_table.h"
#include "zand-preview/table/table_sheet.h"

#include <memory>
#include <string>
#include <vector>

namespace zand::app::test {

// `sheet` again with `merges` added.
inline preview::TableSheet with_merges(const preview::TableSheet& sheet,
                                       std::vector<preview::CellRange> merges) {
    preview::TableBudget budget = preview::TableBudget::unlimited();
    preview::TableSheetBuilder builder(budget);
    for (uint64_t r = 0; r < sheet.row_count(); ++r) {
        for (uint64_t c = 0; c < sheet.row_length(r); ++c) {
            builder.append_text(sheet.cell(r, c));
            builder.end_cell();
        }
        builder.commit_row(r);
    }
    return std::move(builder).finish(sheet.name(), false, std::move(merges));
}

// Opens `csv` as the active tab showing its table, the editor focused.
inline editor::Document& open_table(App& app, std::string csv, std::vector<preview::CellRange> merges = {}) {
    editor::Document& doc = open_document(app, csv, "/tmp/table.csv");
    doc.set_preview_mode(editor::PreviewMode::Preview);
    preview::TableWorkbook workbook = preview::parse_delimited_table(csv, doc.path);
    if (!merges.empty()) (*workbook)[0] = with_merges((*workbook)[0], std::move(merges));
    doc.table_preview->source =
        editor::TableLoaded{std::make_shared<const preview::TableWorkbook>(std::move(workbook))};
    app.focus = Focus::Editor;
    return doc;
}

// A CSV of `rows` rows of `columns` cells each.
inline std::string csv_grid(uint64_t rows, uint64_t columns) {
    std::string csv;
    for (uint64_t r = 0; r < rows; ++r) {
        for (uint64_t c = 0; c < columns; ++c)
            csv += (c ? "," : "") + std::to_string(r) + ":" + std::to_string(c);
        csv += "\n";
    }
    return csv;
}

// The grid of a sheet `rows` × `columns` with columns 100 px wide and rows
// 20 px high: the pane at (80, 100), 40 px of row headers and 30 px of
// column headers, the body showing `view_rows` rows and 5 columns, and a
// detail box below it.
inline TableLayout grid_layout(uint64_t rows, uint64_t columns, float view_rows = 10) {
    TableLayout l;
    for (uint64_t c = 0; c <= columns; ++c)
        l.column_edges.push_back(100.0f * float(c));
    l.row_height = 20;
    l.view_width = 500;
    l.view_height = 20 * view_rows;
    l.max_scroll_x = std::max(0.0f, 100.0f * float(columns) - l.view_width);
    l.max_scroll_y = std::max(0.0f, 20.0f * float(rows) - l.view_height);
    l.pane = {80, 100, 540, 30 + l.view_height + 100};
    l.top_band = {120, 100, 500, 30};
    l.left_band = {80, 130, 40, l.view_height};
    l.body = {120, 130, 500, l.view_height};
    l.detail = {80, 130 + l.view_height, 540, 100};
    l.detail_max_scroll = 60;
    return l;
}

} // namespace zand::app::test
