/*
 * Turns a selected rectangle into clipboard text in two independent steps: one widens the
 * rectangle until it cuts through no merged range, the other writes its cells out. Both work on
 * plain values and leave the sheet untouched.
 */
#include "zand-preview/table/table_copy.h"

#include <algorithm>

namespace zand::preview {

CellRange expand_selection_to_merges(std::span<const CellRange> merges, CellRange selection) {
    for (bool changed = true; changed;) {
        // Tests use the selection as it stood when the pass began, so a range met only through
        // this growth waits for the next pass. From cell (0,0), a merge over columns 0 to 1 of row
        // 0 widens the selection first; a merge over rows 0 to 1 of column 1 then adds row 1.
        CellRange grown = selection;
        for (const CellRange& m : merges) {
            bool meets = m.first_row <= selection.last_row && m.last_row >= selection.first_row &&
                         m.first_col <= selection.last_col && m.last_col >= selection.first_col;
            if (!meets) continue;
            grown.first_row = std::min(grown.first_row, m.first_row);
            grown.first_col = std::min(grown.first_col, m.first_col);
            grown.last_row = std::max(grown.last_row, m.last_row);
            grown.last_col = std::max(grown.last_col, m.last_col);
        }
        changed = grown != selection;
        selection = grown;
    }
    return selection;
}

std::string table_selection_to_tsv(const TableSheet& sheet, CellRange selection) {
    bool single = selection.first_row == selection.last_row && selection.first_col == selection.last_col;
    // This path adds neither quotes nor a line end, so one cell pastes as bare text.
    if (single || std::find(sheet.merges().begin(), sheet.merges().end(), selection) != sheet.merges().end())
        return std::string(sheet.cell(selection.first_row, selection.first_col));
    std::string out;
    for (uint64_t r = selection.first_row; r <= selection.last_row; ++r) {
        for (uint64_t c = selection.first_col; c <= selection.last_col; ++c) {
            if (c != selection.first_col) out += '\t';
            std::string_view text = sheet.cell(r, c);
            if (text.find_first_of("\t\n\r\"") == std::string_view::npos) {
                out += text;
                continue;
            }
            out += '"';
            for (char ch : text) {
                if (ch == '"') out += '"';
                out += ch;
            }
            out += '"';
        }
        out += '\n';
    }
    return out;
}

} // namespace zand::preview
