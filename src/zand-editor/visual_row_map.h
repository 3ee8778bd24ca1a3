#pragma once
// VisualRowMap: how a document's lines become visual rows. Lines can be
// hidden (by folds, or by "Show only matching lines") and long lines can take
// several rows (soft wrap). The map holds the folds and the filter's ranges
// (its inputs), the merged hidden ranges with their prefix sums, the wrap
// table and the row table derived from it; every mapping between lines and
// rows is a binary search over those, independent of the document's size.
//
// Lines and rows count from 0. An "unwrapped row" counts every visible line
// as one row; a visual row adds the extra rows of the wrapped lines above.

#include "zand-core/soft_wrap.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zand::editor {

class DocumentText;

using core::LineWrap;
using core::WrapBreaks;

// One fold: it hides the lines header_line + 1 to last_line.
struct FoldRange {
    uint64_t header_line = 0;
    uint64_t last_line = 0;
    uint64_t header_end = 0; // char offset of the end of the header line's text
    uint64_t last_end = 0;   // char offset of the end of the last line's text
    bool operator==(const FoldRange&) const = default;
};
static_assert(sizeof(FoldRange) == 32);

// Lines first to last, both hidden.
struct HiddenRange {
    uint64_t first = 0;
    uint64_t last = 0;
    bool operator==(const HiddenRange&) const = default;
};

// A line that takes 1 + extra_rows visual rows.
struct WrapEntry {
    uint64_t line = 0;
    uint64_t extra_rows = 0;
    bool operator==(const WrapEntry&) const = default;
};

struct RowTableEntry {
    uint64_t line = 0;
    uint64_t unwrapped_row = 0; // the line's row when wrap is ignored
    uint64_t extra_before = 0;  // extra rows of the visible wrapped lines before it
    uint64_t extra_rows = 0;
    bool operator==(const RowTableEntry&) const = default;
};

// A visual row as a line and the row within that line.
struct LineRow {
    uint64_t line = 0;
    uint64_t row = 0;
    bool operator==(const LineRow&) const = default;
};

// Half-open [start, end) lines.
struct LineRun {
    uint64_t start = 0;
    uint64_t end = 0;
    bool operator==(const LineRun&) const = default;
};

// Half-open [first, end) visual rows.
struct RowSpan {
    uint64_t first = 0;
    uint64_t end = 0;
    bool operator==(const RowSpan&) const = default;
};

// Wrapping reads at most this many bytes and chars of a line.
inline constexpr size_t WRAP_LINE_BYTE_LIMIT = 40000;
inline constexpr size_t MAX_WRAP_CHARS = 10000;

// The breaks of one line's text (without its break) at `width` columns: empty
// when it fits. Only the first MAX_WRAP_CHARS chars are measured and wrapped;
// cheap byte bounds settle most lines without decoding. A tab width of 0
// counts as 1.
LineWrap wrap_of_line_text(std::string_view text, uint64_t width, uint64_t tab_width);
// Appends (line, breaks) to the table when the line wraps.
void record_line_wrap(uint64_t line, std::string_view text, uint64_t width, uint64_t tab_width,
                      std::vector<WrapEntry>& table);
// The same measurement for a line of a document's text.
LineWrap line_wrap_of(const DocumentText& text, uint64_t line, uint64_t width, uint64_t tab_width);

class VisualRowMap {
  public:
    // The inputs. The folds are ordered by header line, at most one per header
    // line; after changing either list, call rebuild_hidden.
    std::vector<FoldRange> folds;
    std::vector<HiddenRange> filter_hidden;

    // ---- derived state
    // Merged hidden ranges: sorted, disjoint, never touching.
    const std::vector<HiddenRange>& hidden() const { return m_hidden; }
    // hidden_prefix()[k]: lines hidden by hidden()[0..k); one entry more.
    const std::vector<uint64_t>& hidden_prefix() const { return m_hidden_prefix; }
    uint64_t hidden_line_count() const { return m_hidden_prefix.back(); }
    // One entry per visible wrapped line, by line.
    const std::vector<RowTableEntry>& row_table() const { return m_row_table; }

    // ---- the wrap table: absent while soft wrap is off
    const std::optional<std::vector<WrapEntry>>& wrap_table() const { return m_wrap_table; }
    bool has_wrap_table() const { return m_wrap_table.has_value(); }
    uint64_t wrap_width() const { return m_wrap_width; }
    uint64_t wrap_tab_width() const { return m_wrap_tab_width; }
    uint64_t wrap_version() const { return m_wrap_version; }
    bool rows_dirty() const { return m_rows_dirty; }
    // A table computed afresh (sorted by line), then rebuild_hidden.
    void set_wrap_table(std::vector<WrapEntry> table, uint64_t width, uint64_t tab_width, uint64_t version);
    // Soft wrap off: the table goes, then rebuild_hidden.
    void drop_wrap_table();
    // The text version the table belongs to (after an edit kept it in step).
    void set_wrap_version(uint64_t version) { m_wrap_version = version; }
    // Back to the state of a new document.
    void reset() { *this = VisualRowMap(); }

    void rebuild_hidden();
    void refresh_cache();

    // ---- mapping
    // The merged range that hides a line, if any.
    std::optional<HiddenRange> hidden_range_of(uint64_t line) const;
    bool is_hidden(uint64_t line) const { return hidden_range_of(line).has_value(); }
    uint64_t unwrapped_row_of_line(uint64_t line) const;
    uint64_t line_of_unwrapped_row(uint64_t row) const;
    // The first visual row of a line (a hidden line answers its header's row).
    uint64_t row_of_line(uint64_t line) const;
    // Not clamped: a row past the end gives a line past the end.
    LineRow line_of_row(uint64_t row) const;
    std::vector<LineRun> rows_in_range(uint64_t first_row, uint64_t count, uint64_t line_count) const;
    std::vector<LineRun> visible_line_runs(uint64_t first_unwrapped_row, uint64_t count,
                                           uint64_t line_count) const;
    // The rows of inclusive line ranges (ascending) when every hidden range
    // lies inside one of them and their visible parts are contiguous rows.
    std::optional<RowSpan> row_span_of_lines(std::span<const HiddenRange> ranges) const;
    // The row table's extra rows of a line (0 without an entry).
    uint64_t extra_rows_of(uint64_t line) const;

    // ---- keeping in step with a text change
    // Re-wraps lines first..new_last of the changed text and shifts the
    // entries after old_last by the line delta; sets rows_dirty when the
    // table changed.
    void update_wrap_rows(const DocumentText& text, uint64_t first, uint64_t old_last, uint64_t new_last);
    // Moves, grows, shrinks or drops the folds for `removed` chars at `at`
    // replaced by `inserted_chars` chars (`inserted_breaks`: whose text holds
    // a CR or LF), which changed the line count by `line_delta`. The filter's
    // ranges go: their lines no longer mean what the find bar matched.
    void move_folds_through_change(uint64_t at, uint64_t removed, uint64_t inserted_chars, bool inserted_breaks,
                                   int64_t line_delta);

  private:
    std::vector<HiddenRange> m_hidden;
    std::vector<uint64_t> m_hidden_prefix{0};
    std::vector<RowTableEntry> m_row_table;
    std::optional<std::vector<WrapEntry>> m_wrap_table;
    uint64_t m_wrap_width = 0;
    uint64_t m_wrap_tab_width = 0;
    uint64_t m_wrap_version = 0;
    bool m_rows_dirty = false;
};

} // namespace zand::editor
