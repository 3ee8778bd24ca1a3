/*
 * Turns the bytes of an xlsx package into table sheets. The workbook part and its relationships
 * are found and parsed as trees first. Shared strings and styles come next, because a worksheet
 * cell refers to them and is turned into text as soon as its end tag arrives. Shared strings and
 * worksheets are streamed through push-parser handlers instead of being held as trees, and one
 * budget runs through them all. A sheet that goes past a limit is kept in shortened form and
 * marked truncated, while a damaged part fails the whole workbook.
 */
#include "zand-preview/table/xlsx_workbook.h"

#include "zand-i18n/cached_message.h"
#include "zand-platform/ascii.h"
#include "zand-platform/utf8.h"
#include "zand-platform/xml/xml.h"
#include "zand-preview/preview_file.h"
#include "zand-preview/table/xlsx_package.h"
#include "zand-preview/table/xlsx_values.h"
#include "zand-preview/table/zip_archive.h"

#include <algorithm>

namespace zand::preview {

using platform::Error;
using platform::ErrorOr;
using platform::XmlAttribute;
using platform::XmlNode;

namespace {

// Leading ASCII letters as a base-26 column number (A = 1); nothing when
// there is no letter or the number passes 64 bits. `rest` gets what follows.
std::optional<uint64_t> column_letters(std::string_view s, std::string_view* rest = nullptr) {
    // Each letter shifts the number so far by one base-26 place. "AB12" gives 1, then 1 * 26 + 2 =
    // 28, and leaves "12" in `rest`. Both cases of a letter count the same.
    uint64_t n = 0;
    size_t i = 0;
    for (; i < s.size(); ++i) {
        char c = platform::ascii_lower(s[i]);
        if (c < 'a' || c > 'z') break;
        uint64_t digit = uint64_t(c - 'a' + 1);
        // Tested before the multiplication, since unsigned arithmetic would wrap silently and a
        // very long run of letters would pass for a small column.
        if (n > (UINT64_MAX - digit) / 26) return std::nullopt;
        n = n * 26 + digit;
    }
    if (i == 0) return std::nullopt;
    if (rest) *rest = s.substr(i);
    return n;
}

// Finds an attribute by local name only when it has no namespace, so a prefixed attribute with the
// same local name is not taken for it.
std::optional<std::string_view> plain_attribute(std::span<const XmlAttribute> attributes, std::string_view name) {
    for (const XmlAttribute& a : attributes)
        if (a.namespace_uri.empty() && a.local_name == name) return a.value;
    return std::nullopt;
}

// Feeds a part to the push parser the way read_xml_part reads it whole:
// UTF-8 only (checked as the chunks arrive) and a byte-order mark dropped.
class PartFeeder {
  public:
    // `m_parser` is built on the caller's handler, so the handler has to outlive the feeder. Call
    // feed for each chunk in order, then finish once.
    explicit PartFeeder(platform::XmlHandler& handler) : m_parser(handler) {}

    ErrorOr<void> feed(std::string_view chunk) {
        if (m_first) {
            m_carry.append(chunk);
            // A byte-order mark is three bytes long and may be split over chunks, so nothing is
            // passed on until three bytes are there to compare.
            if (m_carry.size() < 3) return {};
            m_first = false;
            std::string held = std::move(m_carry);
            // `feed_checked` puts `m_carry` in front of its input, so it has to be empty here or
            // the opening bytes would be parsed twice.
            m_carry.clear();
            std::string_view view = held;
            if (view.starts_with("\xEF\xBB\xBF")) view.remove_prefix(3);
            return feed_checked(view);
        }
        return feed_checked(chunk);
    }

    ErrorOr<void> finish() {
        // Still set only when the whole part had fewer than three bytes. That is too short for a
        // byte-order mark, so the bytes go to the parser as they are.
        if (m_first) {
            m_first = false;
            std::string held = std::move(m_carry);
            m_carry.clear();
            TRY(feed_checked(held));
        }
        // Bytes left here are the start of a character whose remaining bytes never came.
        if (!m_carry.empty()) return std::unexpected(Error::from_string("invalid UTF-8"));
        if (!m_parser.finish()) return std::unexpected(Error::from_string("malformed XML"));
        return {};
    }

  private:
    ErrorOr<void> feed_checked(std::string_view chunk) {
        // Declared at function level because `chunk` may be pointed at it below and is read until
        // the end.
        std::string joined;
        if (!m_carry.empty()) {
            joined = std::move(m_carry) + std::string(chunk);
            m_carry.clear();
            chunk = joined;
        }
        // Splits off a character cut by the end of the chunk. If a chunk ends in C3 and the next
        // begins with A9, C3 waits in `m_carry` and the two are checked and parsed together on the
        // next call.
        size_t complete = platform::utf8_complete_len(chunk);
        std::string_view body = chunk.substr(0, complete);
        if (!platform::utf8_is_valid(body)) return std::unexpected(Error::from_string("invalid UTF-8"));
        m_carry.assign(chunk.substr(complete));
        if (!m_parser.feed(body)) return std::unexpected(Error::from_string("malformed XML"));
        return {};
    }

    platform::XmlPushParser m_parser;
    std::string m_carry;
    bool m_first = true;
};

// What to do with a part: its bytes, or nothing when it is missing; a
// failure is preview-table-damaged for the part.
std::expected<std::optional<std::string>, std::string> read_tree_part(std::span<const ZipEntry> entries,
                                                                      std::span<const uint8_t> bytes,
                                                                      std::string_view name) {
    auto part = zip_read_entry(entries, bytes, name, MAX_XLSX_TREE_PART_BYTES);
    if (!part) return std::unexpected(damaged_part_message(name));
    return std::move(*part);
}

// Streams a part into `handler`: false when it is missing.
std::expected<bool, std::string> stream_part(std::span<const ZipEntry> entries, std::span<const uint8_t> bytes,
                                             std::string_view name, platform::XmlHandler& handler) {
    PartFeeder feeder(handler);
    auto found = zip_read_entry_chunks(entries, bytes, name, MAX_ZIP_PART_BYTES,
                                       [&](std::string_view chunk) { return feeder.feed(chunk); });
    if (!found) return std::unexpected(damaged_part_message(name));
    // A missing part is answered before the feeder is finished, so `finish` judges only input that
    // was really there.
    if (!*found) return false;
    if (!feeder.finish()) return std::unexpected(damaged_part_message(name));
    return true;
}

// Collects the si elements directly below the root, which is depth 1, so an si is at depth 2.
// Deeper events go to the collector, while the start and end of the si itself stay here, as the
// collector requires.
class SharedStringsHandler final : public platform::XmlHandler {
  public:
    explicit SharedStringsHandler(TableBudget& budget) : m_budget(budget) {}

    void start_element(std::string_view, std::string_view local, std::span<const XmlAttribute>) override {
        ++m_depth;
        if (m_in_item) {
            m_collector.start_element(local);
        } else if (m_depth == 2 && local == "si") {
            m_in_item = true;
            m_collector.reset();
        }
    }
    void end_element(std::string_view, std::string_view) override {
        if (m_in_item) {
            // The depth is lowered only at the end of this method, so the end tag of an si still
            // sees the 2 its start tag saw.
            if (m_depth == 2) {
                m_in_item = false;
                // Cells name a string by its position. After the first string that does not fit,
                // none is added, even a shorter one that would fit, because it would take the
                // index of the one left out.
                if (!m_strings.truncated && !m_strings.push_back(m_collector.result(), m_budget))
                    m_strings.truncated = true;
            } else {
                m_collector.end_element();
            }
        }
        --m_depth;
    }
    void text(std::string_view piece) override {
        if (m_in_item) m_collector.text(piece);
    }
    void comment(std::string_view) override {
        if (m_in_item) m_collector.other();
    }
    void processing_instruction(std::string_view, std::string_view) override { comment({}); }

    SharedStrings take() { return std::move(m_strings); }

  private:
    TableBudget& m_budget;
    SharedStrings m_strings;
    XlsxStringCollector m_collector;
    int m_depth = 0;
    bool m_in_item = false;
};

// Follows its place in the part by depth relative to sheetData: rows are one level below it, cells
// two, and v and is three. The start events open a row or cell and the end events close it, and
// the `m_in_` flags stay false for a row or cell that was skipped, so its content and end tag have
// no effect.
class WorksheetHandler final : public platform::XmlHandler {
  public:
    WorksheetHandler(const SharedStrings& strings, std::span<const CellFormat> formats, bool date1904,
                     TableBudget& budget)
        : m_strings(strings), m_formats(formats), m_date1904(date1904), m_builder(budget) {}

    void start_element(std::string_view, std::string_view local, std::span<const XmlAttribute> attributes) override {
        const int depth = ++m_depth;
        // Any child element, comment or end tag closes the value, and `m_value_seen` keeps it from
        // opening again. For "12", a comment and "34" inside one v, the value is "12".
        m_value_open = false;
        if (local == "mergeCell") {
            if (auto ref = plain_attribute(attributes, "ref")) m_merge_refs.emplace_back(*ref);
        }
        // Inside an is element, everything belongs to the collector until the end tag at
        // `m_inline_depth`, so a nested element called v or c is not mistaken for part of the
        // sheet.
        if (m_inline_depth >= 0) {
            m_collector.start_element(local);
            return;
        }
        // Only the first sheetData is read; `m_data_seen` stays set after it has ended.
        if (m_data_depth < 0) {
            if (!m_data_seen && local == "sheetData") {
                m_data_seen = true;
                m_data_depth = depth;
            }
            return;
        }
        if (depth == m_data_depth + 1 && local == "row") {
            begin_row(attributes);
        } else if (m_in_row && depth == m_data_depth + 2 && local == "c") {
            begin_cell(attributes);
        } else if (m_in_cell && depth == m_data_depth + 3) {
            if (local == "v" && !m_value_seen) {
                m_value_seen = true;
                m_value_open = true;
            } else if (local == "is" && !m_inline_seen) {
                m_inline_seen = true;
                m_inline_depth = depth;
                m_collector.reset();
            }
        }
    }

    void end_element(std::string_view, std::string_view) override {
        const int depth = m_depth--;
        m_value_open = false;
        if (m_inline_depth >= 0) {
            // The is element's own end tag is not passed to the collector, which got no start for
            // it either.
            if (depth == m_inline_depth) {
                m_inline_depth = -1;
                m_inline_text = std::move(m_collector.result());
                m_has_inline = true;
            } else {
                m_collector.end_element();
            }
            return;
        }
        if (m_data_depth < 0) return;
        if (m_in_cell && depth == m_data_depth + 2) {
            end_cell();
        } else if (m_in_row && depth == m_data_depth + 1) {
            end_row();
        } else if (depth == m_data_depth) {
            m_data_depth = -1;
        }
    }

    void text(std::string_view piece) override {
        if (m_inline_depth >= 0)
            m_collector.text(piece);
        else if (m_value_open)
            m_value.append(piece);
    }
    void comment(std::string_view) override {
        m_value_open = false;
        if (m_inline_depth >= 0) m_collector.other();
    }
    void processing_instruction(std::string_view, std::string_view) override { comment({}); }

    TableSheet finish(std::string name, bool strings_truncated) && {
        // Merged ranges are cut to the rows the sheet really has, so they are kept as text until
        // all rows are in. The count is taken before the builder is moved from below.
        const uint64_t rows = m_builder.trimmed_row_count();
        std::vector<CellRange> merges;
        for (const std::string& ref : m_merge_refs) {
            size_t colon = ref.find(':');
            if (colon == std::string::npos) continue;
            auto a = parse_cell_reference(std::string_view(ref).substr(0, colon));
            auto b = parse_cell_reference(std::string_view(ref).substr(colon + 1));
            if (!a || !b) continue;
            // The two corners may come in any order. With 3 rows, "C5:A1" becomes rows 0 to 2 and
            // columns 0 to 2.
            uint64_t first_row = std::min(a->first, b->first), last_row = std::max(a->first, b->first);
            uint64_t first_col = std::min(a->second, b->second), last_col = std::max(a->second, b->second);
            // Ranges that start outside the table are dropped. This also covers a sheet without
            // rows, where `rows - 1` below would wrap.
            if (first_col > MAX_TABLE_COLUMNS - 1 || first_row >= rows) continue;
            merges.push_back({first_row, first_col, std::min(last_row, rows - 1), std::min(last_col, MAX_TABLE_COLUMNS - 1)});
        }
        return std::move(m_builder).finish(std::move(name), m_truncated || strings_truncated, std::move(merges));
    }

  private:
    void begin_row(std::span<const XmlAttribute> attributes) {
        if (m_rows_done) return;
        auto r = parse_unsigned_decimal<uint64_t>(plain_attribute(attributes, "r").value_or(""));
        // Row numbers in the part start at 1. A missing, unreadable or zero number means the row
        // after the previous one: after r="5" (index 4), a row without r gets index 5.
        uint64_t index = r && *r != 0 ? *r - 1 : m_next_row;
        if (index >= MAX_TABLE_ROWS) {
            m_truncated = true;
            // Ends the sheet for good: later rows are ignored even if their own number would be in
            // range.
            m_rows_done = true;
            return;
        }
        m_row_index = index;
        m_next_row = index + 1;
        m_next_column = 0;
        m_cells.clear();
        m_row_text.clear();
        m_cells_done = false;
        m_in_row = true;
    }

    void begin_cell(std::span<const XmlAttribute> attributes) {
        if (m_cells_done) return;
        auto r = plain_attribute(attributes, "r");
        auto letters = r ? column_letters(*r) : std::nullopt;
        // Only the letters of the reference count; the row is the one of the enclosing element.
        // "C7" gives column 2, and a following cell without a reference gets column 3.
        uint64_t column = letters ? *letters - 1 : m_next_column;
        if (column >= MAX_TABLE_COLUMNS) {
            m_truncated = true;
            // Skips the rest of this row only. The cells read so far are still committed, and the
            // next row starts afresh.
            m_cells_done = true;
            return;
        }
        m_next_column = column + 1;
        m_column = column;
        // The cell is evaluated at its end tag, so the attributes are copied rather than kept as
        // views from this event. The returned flag keeps an absent attribute apart from an empty
        // one.
        auto copy = [](std::optional<std::string_view> v, std::string& into) {
            if (v) into.assign(*v);
            return v.has_value();
        };
        m_has_type = copy(plain_attribute(attributes, "t"), m_type);
        m_has_style = copy(plain_attribute(attributes, "s"), m_style);
        m_value.clear();
        m_inline_text.clear();
        m_value_seen = m_inline_seen = m_has_inline = false;
        m_in_cell = true;
    }

    void end_cell() {
        m_in_cell = false;
        XlsxCell cell{m_has_type ? std::optional<std::string_view>(m_type) : std::nullopt,
                      m_has_style ? std::optional<std::string_view>(m_style) : std::nullopt, m_value,
                      m_has_inline ? std::optional<std::string_view>(m_inline_text) : std::nullopt};
        std::string text = cell_value_text(cell, m_strings, m_formats, m_date1904);
        // A cell without text is not recorded, so it shows as a gap and does not replace an
        // earlier cell of the same column.
        if (text.empty()) return;
        // Stores an offset, not a view, because `m_row_text` may move its buffer as it grows.
        m_cells.push_back({m_column, uint32_t(m_row_text.size()), uint32_t(text.size())});
        m_row_text += text;
    }

    // Hands the row to the builder from left to right, filling gaps with empty cells. Cells at
    // columns 4, 1, 1 are sorted to 1, 1, 4; the first 1 is skipped, then come one empty cell, the
    // text, two empty cells and the last text.
    void end_row() {
        m_in_row = false;
        // Later cells of one column replace earlier ones.
        std::stable_sort(m_cells.begin(), m_cells.end(), [](const Cell& a, const Cell& b) { return a.column < b.column; });
        uint64_t next = 0;
        bool ok = true;
        for (size_t i = 0; i < m_cells.size() && ok; ++i) {
            // The stable sort keeps equal columns in document order, so skipping a cell whose
            // neighbour has the same column leaves the last one. It also keeps `c.column - next`
            // from going below zero.
            if (i + 1 < m_cells.size() && m_cells[i + 1].column == m_cells[i].column) continue;
            const Cell& c = m_cells[i];
            ok = m_builder.add_empty_cells(c.column - next) &&
                 m_builder.append_text(std::string_view(m_row_text).substr(c.offset, c.length)) && m_builder.end_cell();
            next = c.column + 1;
        }
        // A row that does not fit is withdrawn as a whole instead of being shown in part, and no
        // further row is tried.
        if (!ok) {
            m_builder.abandon_row();
            m_truncated = true;
            m_rows_done = true;
            return;
        }
        m_builder.commit_row(m_row_index);
    }

    struct Cell {
        uint64_t column;
        uint32_t offset;
        uint32_t length;
    };

    // Held by reference, as the formats are by span, so both tables must outlive the handler.
    const SharedStrings& m_strings;
    std::span<const CellFormat> m_formats;
    bool m_date1904;
    TableSheetBuilder m_builder;
    bool m_truncated = false;
    int m_depth = 0;
    int m_data_depth = -1; // sheetData being read
    bool m_data_seen = false;
    bool m_rows_done = false;
    bool m_in_row = false;
    uint64_t m_row_index = 0;
    uint64_t m_next_row = 0;
    uint64_t m_next_column = 0;
    bool m_cells_done = false;
    std::vector<Cell> m_cells;
    std::string m_row_text;
    bool m_in_cell = false;
    uint64_t m_column = 0;
    std::string m_type, m_style, m_value, m_inline_text;
    bool m_has_type = false, m_has_style = false;
    bool m_value_seen = false, m_value_open = false;
    bool m_inline_seen = false, m_has_inline = false;
    int m_inline_depth = -1;
    XlsxStringCollector m_collector;
    std::vector<std::string> m_merge_refs;
};

bool ends_with(std::string_view s, std::string_view suffix) { return s.ends_with(suffix); }

// Compares only the end of the type, so the leading part of the URI may differ. The result points
// into `map` and is usable only as long as the map is.
const Relationship* relationship_of_type(const RelationshipMap& map, std::string_view suffix) {
    for (const auto& [id, rel] : map)
        if (ends_with(rel.type, suffix)) return &rel;
    return nullptr;
}

} // namespace

// Gives the row first and then the column, both counted from 0: "B3" becomes (2, 1). Row 0 is
// refused because subtracting 1 would wrap.
std::optional<std::pair<uint64_t, uint64_t>> parse_cell_reference(std::string_view reference) {
    std::string_view rest;
    auto letters = column_letters(reference, &rest);
    if (!letters) return std::nullopt;
    auto row = parse_unsigned_decimal<uint64_t>(rest);
    if (!row || *row == 0) return std::nullopt;
    return std::pair<uint64_t, uint64_t>(*row - 1, *letters - 1);
}

TableWorkbook read_xlsx_workbook(std::span<const uint8_t> bytes) {
    auto directory = read_zip_directory(bytes);
    if (!directory) return std::unexpected(std::move(directory).error());
    const std::vector<ZipEntry>& entries = *directory;

    // Stays in force when the package relationships are missing, damaged or unreadable, or name no
    // target; none of these is an error by itself.
    std::string workbook_name = "xl/workbook.xml";
    if (auto package = zip_read_entry(entries, bytes, "_rels/.rels", MAX_XLSX_TREE_PART_BYTES); package && *package) {
        if (auto rels = read_xml_part(**package, "_rels/.rels")) {
            for (XmlNode n : rels->document_node().descendants()) {
                if (!n.is_element() || n.local_name() != "Relationship" ||
                    !ends_with(n.attribute("Type").value_or(""), "/officeDocument"))
                    continue;
                if (auto target = n.attribute("Target")) workbook_name = resolve_part_path("", *target);
                break;
            }
        }
    }

    auto workbook_bytes = read_tree_part(entries, bytes, workbook_name);
    if (!workbook_bytes) return std::unexpected(std::move(workbook_bytes).error());
    if (!*workbook_bytes) return std::unexpected(std::string(ZAND_CACHED_MESSAGE("preview-table-invalid")));
    auto workbook = read_xml_part(**workbook_bytes, workbook_name);
    if (!workbook) return std::unexpected(std::move(workbook).error());
    // Only the parsed tree is needed from here on, so the raw text is released before other parts
    // are loaded.
    workbook_bytes->reset();

    size_t slash = workbook_name.rfind('/');
    // Relationship targets are resolved against the workbook's folder: "xl/workbook.xml" gives
    // "xl", and a name without a slash gives an empty folder.
    std::string folder = slash == std::string::npos ? std::string() : workbook_name.substr(0, slash);
    RelationshipMap relationships;
    std::string rels_name = relationships_part_path(workbook_name);
    auto rels_bytes = read_tree_part(entries, bytes, rels_name);
    if (!rels_bytes) return std::unexpected(std::move(rels_bytes).error());
    // Without a relationships part the map stays empty, no sheet can be located, and the call ends
    // in the no-sheets message.
    if (*rels_bytes) {
        auto rels = read_xml_part(**rels_bytes, rels_name);
        if (!rels) return std::unexpected(std::move(rels).error());
        relationships = read_relationships(*rels, folder);
    }

    XmlNode workbook_pr = first_element_named(workbook->document_node(), "workbookPr");
    std::string_view date1904_value = workbook_pr ? workbook_pr.attribute("date1904").value_or("") : "";
    const bool date1904 = date1904_value == "true" || date1904_value == "1";

    // Shared by the whole workbook: the shared strings draw on it first, then the visible sheets
    // in document order.
    TableBudget budget;
    SharedStrings strings;
    if (const Relationship* rel = relationship_of_type(relationships, "/sharedStrings")) {
        SharedStringsHandler handler(budget);
        auto read = stream_part(entries, bytes, rel->target, handler);
        if (!read) return std::unexpected(std::move(read).error());
        // A missing part leaves this table empty and is not an error; only a damaged one is.
        strings = handler.take();
    }

    std::vector<CellFormat> formats;
    if (const Relationship* rel = relationship_of_type(relationships, "/styles")) {
        auto styles_bytes = read_tree_part(entries, bytes, rel->target);
        if (!styles_bytes) return std::unexpected(std::move(styles_bytes).error());
        if (*styles_bytes) {
            auto styles = read_xml_part(**styles_bytes, rel->target);
            if (!styles) return std::unexpected(std::move(styles).error());
            formats = parse_xlsx_styles(*styles);
        }
    }

    std::vector<TableSheet> sheets;
    for (XmlNode sheet : workbook->document_node().descendants()) {
        if (!sheet.is_element() || sheet.local_name() != "sheet") continue;
        std::string_view state = sheet.attribute("state").value_or("");
        // Hidden sheets are passed over before their part is read, so they use none of the budget.
        if (state == "hidden" || state == "veryHidden") continue;
        // The id is matched by local name whatever its namespace, as it normally carries a prefix.
        // The separate sheetId attribute has another local name and does not match.
        std::optional<std::string_view> id;
        for (XmlAttribute a : sheet.attributes())
            if (a.local_name == "id") {
                id = a.value;
                break;
            }
        if (!id) continue;
        auto rel = relationships.find(*id);
        // Entries that lead to something other than a worksheet, such as a chart sheet, are left
        // out.
        if (rel == relationships.end() || !ends_with(rel->second.type, "/worksheet")) continue;
        WorksheetHandler handler(strings, formats, date1904, budget);
        auto read = stream_part(entries, bytes, rel->second.target, handler);
        if (!read) return std::unexpected(std::move(read).error());
        // A sheet whose part is missing is skipped, while a damaged one has already failed the
        // workbook above.
        if (!*read) continue;
        // A shortened string table marks each sheet as truncated, since any of them may refer to a
        // string that was left out.
        sheets.push_back(std::move(handler).finish(std::string(sheet.attribute("name").value_or("")), strings.truncated));
    }
    if (sheets.empty()) return std::unexpected(std::string(ZAND_CACHED_MESSAGE("preview-table-no-sheets")));
    return sheets;
}

TableWorkbook load_xlsx_table(const std::filesystem::path& path) {
    auto bytes = read_preview_file(path, MAX_XLSX_FILE_BYTES);
    if (!bytes) {
        // The error is either a refusal, which gets a message of its own, or a system error, whose
        // text is passed on.
        if (auto* refusal = std::get_if<PreviewFileRefusal>(&bytes.error()))
            return std::unexpected(std::string(*refusal == PreviewFileRefusal::TooLarge
                                                   ? ZAND_CACHED_MESSAGE("preview-table-too-large")
                                                   : ZAND_CACHED_MESSAGE("preview-image-not-regular-file")));
        return std::unexpected(std::get<Error>(bytes.error()).text());
    }
    return read_xlsx_workbook(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
}

} // namespace zand::preview
