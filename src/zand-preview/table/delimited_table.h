#pragma once
// CSV and TSV text to a one-sheet table: the delimiter sniffed from the first
// line (or TAB for .tsv and .tab), quoting as spreadsheets write it, within
// the table limits. Runs on a worker thread; never fails.

#include "zand-preview/table/table_sheet.h"

#include <filesystem>
#include <optional>
#include <string>

namespace zand::preview {

// The delimiter of a text whose path gives none: ';' when it outnumbers both
// ',' and TAB on the first line (quoted parts not counted), else TAB when it
// outnumbers ',', else ','.
char sniff_delimiter(std::string_view text);

TableWorkbook parse_delimited_table(std::string text, const std::optional<std::filesystem::path>& path);

} // namespace zand::preview
