#pragma once
// XLSX workbooks to tables: the visible worksheets in workbook order with
// their cell texts and merged ranges, or one failure text. Worksheets and
// shared strings are inflated in chunks into the XML push mode, which keeps
// only what the table needs and still checks the whole part; the small parts
// (relationships, workbook, styles) are read as trees, inflated to at most
// 64 MiB each. Runs on a worker thread on data it owns.

#include "zand-preview/table/table_sheet.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <utility>

namespace zand::preview {

// Largest workbook file read; a file of exactly this size is read.
inline constexpr uint64_t MAX_XLSX_FILE_BYTES = 268435456;
// The inflate limit of the parts read as trees.
inline constexpr uint64_t MAX_XLSX_TREE_PART_BYTES = uint64_t(64) << 20;

TableWorkbook read_xlsx_workbook(std::span<const uint8_t> bytes);

// An A1 reference as 0-based (row, column); "$" markers do not parse.
std::optional<std::pair<uint64_t, uint64_t>> parse_cell_reference(std::string_view reference);

// The preview job's work for a workbook file: its bytes read through one
// descriptor (see read_preview_file), then read_xlsx_workbook.
TableWorkbook load_xlsx_table(const std::filesystem::path& path);

} // namespace zand::preview
