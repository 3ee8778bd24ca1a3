#pragma once
// What a worksheet cell shows: shared strings, cell styles classified as
// general, date/time or percent, dates from serial numbers, and numbers in
// the general format.

#include "zand-platform/xml/xml.h"
#include "zand-preview/table/table_sheet.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zand::preview {

enum class CellFormatKind : uint8_t { General = 0, DateTime = 1, Percent = 2 };

struct CellFormat {
    CellFormatKind kind = CellFormatKind::General;
    bool has_date = false;
    bool has_time = false;
    bool has_seconds = false;
    uint64_t decimals = 0; // Percent: digits after the point
    bool operator==(const CellFormat&) const = default;
};

// Digits a percent shows at most; a format code with more zeros shows this
// many.
inline constexpr uint64_t MAX_PERCENT_DECIMALS = 65535;

using CustomNumberFormats = std::map<uint32_t, std::string>;

CellFormat classify_number_format(uint32_t id, const CustomNumberFormats& custom);
CellFormat classify_format_code(std::string_view code);
// One CellFormat per xf of the first cellXfs.
std::vector<CellFormat> parse_xlsx_styles(const platform::XmlDocument& styles);

// The shared-string table: texts in one buffer.
class SharedStrings {
  public:
    size_t size() const { return m_ends.size(); }
    std::string_view at(size_t i) const {
        uint32_t begin = i == 0 ? 0 : m_ends[i - 1];
        return std::string_view(m_text).substr(begin, m_ends[i] - begin);
    }
    // False (nothing added) when `budget` cannot take the text.
    bool push_back(std::string_view text, TableBudget& budget);
    // Some strings did not fit the workbook's budget.
    bool truncated = false;

  private:
    std::string m_text;
    std::vector<uint32_t> m_ends;
};

// The text of a string item (si, or a cell's is): every t below it that is
// not inside a phonetic run (rPh), in document order.
std::string xlsx_shared_string(platform::XmlNode item);
// One string per si child of the root.
SharedStrings read_shared_strings(const platform::XmlDocument& part, TableBudget& budget);

// The same reading of a string item as its events arrive: fed every event
// inside the item (not the item's own start and end).
class XlsxStringCollector {
  public:
    void start_element(std::string_view local_name);
    void end_element();
    void text(std::string_view piece);
    // A comment or processing instruction.
    void other();
    std::string& result() { return m_text; }
    void reset();

  private:
    struct Frame {
        bool collecting; // a t whose first child is the text arriving now
        bool phonetic;
    };
    std::vector<Frame> m_frames;
    int m_phonetic_depth = 0;
    std::string m_text;
};

// A cell as read: its t and s attributes, the text of its first v child,
// and the text of its first is child when it has one.
struct XlsxCell {
    std::optional<std::string_view> type;
    std::optional<std::string_view> style;
    std::string_view value;
    std::optional<std::string_view> inline_string;
};

std::string cell_value_text(const XlsxCell& cell, const SharedStrings& strings, std::span<const CellFormat> formats,
                            bool date1904);

std::string format_general_number(double value);
// value × 100 with exactly `decimals` digits after the point, then "%".
std::string format_percent(double value, uint64_t decimals);
// A serial date in [0, 2958466) as the format's date and time parts.
std::string format_serial_date(double serial, const CellFormat& format, bool date1904);

} // namespace zand::preview
