#pragma once
// Copying a selection of a table as tab-separated text, which pastes into a
// spreadsheet as cells. Pure functions of the sheet and the range.

#include "zand-preview/table/table_sheet.h"

#include <span>
#include <string>

namespace zand::preview {

// The selection grown, pass after pass until nothing changes, over every
// merged range that meets it.
CellRange expand_selection_to_merges(std::span<const CellRange> merges, CellRange selection);

// A single cell (or exactly one merged range) is its top-left text as it
// stands; otherwise rows of TAB-separated cells, each row ending in LF, a
// cell holding TAB, LF, CR or '"' quoted with inner quotes doubled.
std::string table_selection_to_tsv(const TableSheet& sheet, CellRange selection);

} // namespace zand::preview
