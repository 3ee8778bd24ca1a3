#pragma once
// Sticky scroll: the header lines of the scopes that enclose the lines at the
// top of the view, pinned above the text while scrolling. Markdown headings
// above the top line, or in code the lines that open the enclosing indented
// blocks (a lone "{" named by its condition line, a closing ")" or "]" by its
// opening line). What is known about the scopes around a line is kept per
// line in the document's paint cache (at most STICKY_CACHE_ENTRIES, keyed by
// version and tab width), so scrolling resumes from a near line instead of
// walking up to STICKY_LOOKBACK_LINES lines again.
//
// Main thread only.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zand::syntax {
struct Language;
}

namespace zand::editor {

class Document;
class DocumentText;

inline constexpr uint64_t STICKY_LOOKBACK_LINES = 10000;
inline constexpr uint64_t STICKY_LOOKAHEAD_LINES = 64;
inline constexpr uint64_t STICKY_BRACE_LOOKUP_LINES = 64;
inline constexpr uint64_t STICKY_BRACKET_BUDGET = 100000;
inline constexpr size_t STICKY_CACHE_ENTRIES = 16;

struct MarkdownHeadingEntry {
    uint8_t level = 0;
    uint64_t line = 0;
    bool operator==(const MarkdownHeadingEntry&) const = default;
};

struct ScopeHeaderEntry {
    uint64_t line = 0; // the line that names the scope
    uint64_t indent = 0;
    bool operator==(const ScopeHeaderEntry&) const = default;
};

// The scopes around one line.
struct ScopeState {
    uint64_t line = 0;
    // Markdown: the headings above the line, and whether it lies in a fence.
    std::vector<MarkdownHeadingEntry> headings;
    bool in_fence = false;
    // Other languages: the indentation the line's scopes are measured from,
    // and the headers outermost first.
    uint64_t reference_indent = 0;
    std::vector<ScopeHeaderEntry> headers;
    bool operator==(const ScopeState&) const = default;
};

struct StickyRow {
    bool end_known = false;    // the scope's last line was found
    uint64_t last_line = 0;    // blank lines at its end excluded
    bool ends_in_view = false; // a later top-row line lies outside the scope
    uint64_t last_row = 0;     // the last top row whose line lies in the scope
    uint64_t header_line = 0;  // the line shown
    bool operator==(const StickyRow&) const = default;
};

struct StickyRows {
    std::vector<StickyRow> rows;
    bool states_available = false; // lexer states were known for the lines looked at
};

enum class IncludeOwnLine : uint8_t { No, Yes };

// The rows for the lines shown at the view's top rows (ascending, one per
// row), at most `max_rows`.
StickyRows sticky_scroll_rows(Document& doc, std::span<const uint64_t> top_lines, IncludeOwnLine own_line,
                              size_t max_rows, uint64_t tab_width);

// The scope state of line n from `cached`, the state of an earlier line.
ScopeState scope_state_for_line(Document& doc, uint64_t n, uint64_t tab_width, const ScopeState* cached);
// The header lines to show for the state's line, outermost first.
std::vector<uint64_t> scope_header_rows(Document& doc, const ScopeState& state, uint64_t tab_width);
// The header of the scope that line a opens itself, or none.
std::optional<uint64_t> scope_header_of_line_itself(Document& doc, uint64_t a, uint64_t tab_width);
// The line that names the scope that line L opens.
uint64_t scope_header_line(const DocumentText& text, uint64_t line, uint64_t tab_width);

} // namespace zand::editor
