#pragma once
// A document's indentation: guessed from its first lines, combined with the
// user's choice, the .editorconfig properties and the language's default.

#include "zand-editor/document_text.h"
#include "zand-editor/large_line_scan.h"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace zand::editor {

class Document;

enum class IndentKind : uint8_t { Tabs, Spaces };

// Tabs, or spaces of a width from 1 to 8.
struct Indentation {
    IndentKind kind = IndentKind::Spaces;
    uint64_t width = 4; // spaces only
    static Indentation tabs() { return {IndentKind::Tabs, 0}; }
    static Indentation spaces(uint64_t width) { return {IndentKind::Spaces, width}; }
    bool operator==(const Indentation&) const = default;
};

// Lines that vote, and the bytes of each line looked at.
inline constexpr uint64_t INDENT_VOTE_LINES = 2000;
inline constexpr uint64_t INDENT_VOTE_BYTES = 128;

// The votes of one detection run.
struct IndentVote {
    uint64_t tab_lines = 0;
    uint64_t space_lines = 0;
    uint64_t smallest_spaces = std::numeric_limits<uint64_t>::max();
    std::optional<uint64_t> previous;      // indentation of the last voting line
    std::array<uint64_t, 9> differences{}; // [2..8] used
    uint64_t lines_seen = 0;               // for tests of the 2,000-line bound

    // The visitor of DocumentText::visit_lines.
    ScanStep operator()(uint64_t line, uint64_t line_start, std::string_view text);
};

// Counts one line's vote; true (stop) from line INDENT_VOTE_LINES on.
bool indent_vote_line(IndentVote& vote, uint64_t line, std::string_view text);
// The decision over the votes.
std::optional<Indentation> decide_indentation(const IndentVote& vote);
// The first INDENT_VOTE_LINES lines of the text, at most INDENT_VOTE_BYTES each.
std::optional<Indentation> detect_indentation(const DocumentText& text);

// The language's default indentation text as an indentation: tabs when it
// starts with a tab, else spaces of its length clamped to 1..8.
Indentation language_default_indentation(std::string_view default_indent);

// How many columns one level of indentation takes in the document.
uint64_t effective_indent_width(const Document& doc, uint64_t default_width);

} // namespace zand::editor
