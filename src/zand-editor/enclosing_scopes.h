#pragma once
// Where the blocks of a text begin and end, found without parsing: from
// indentation, with comment lines and lines that start inside a multi-line
// string or comment set aside, and in Markdown from headings outside fenced
// code blocks. The scope list of a whole document (Document::enclosing_scopes,
// cached per version and tab width), the test whether one line opens a scope
// (the gutter's fold markers), a walk of that test over a line range (the
// painter), and the line predicates they share.
//
// Main thread only; a scope list once made is immutable and shared.

#include "zand-platform/function_ref.h"
#include "zand-syntax/lex_state_cache.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zand::syntax {
struct Language;
}

namespace zand::editor {

class DocumentText;

struct ScopeRange {
    uint64_t header_line = 0;
    uint64_t last_line = 0; // the last line of the scope, after the header
    uint64_t depth = 0;     // 1 for a scope no other encloses
    bool operator==(const ScopeRange&) const = default;
};

// Sorted by header line; no two share one.
using ScopeList = std::shared_ptr<const std::vector<ScopeRange>>;

// A document's last scope list with what it was computed for.
struct ScopesCache {
    ScopeList list;
    uint64_t version = 0;
    uint64_t tab_width = 0;
};

// A document's last answer of enclosing_scope_headers.
struct ScopeHeadersCache {
    bool valid = false;
    uint64_t version = 0;
    uint64_t tab_width = 0;
    uint64_t line = 0;
    std::vector<uint64_t> headers;
};

// The parity of the code-fence lines before `line`, reused along a walk.
struct FenceCache {
    uint64_t line = 0;
    uint8_t parity = 2; // 0 even, 1 odd, 2 nothing cached
};

// Whether a line starts inside a multi-line string or comment.
using ScopeStateProbe = platform::FunctionRef<bool(uint64_t)>;

// Lines further than this below a line are not looked at by the one-line test.
inline constexpr uint64_t SCOPE_LOOKAHEAD_LINES = 64;
// Fence lines are counted at most this many lines back.
inline constexpr uint64_t FENCE_LOOKBACK_LINES = 10000;
// The scopes around one line are looked for at most this many lines above it.
inline constexpr uint64_t SCOPE_LOOKBACK_LINES = 10000;
// Chars of a line that the per-line tests read.
inline constexpr uint64_t SCOPE_LINE_CHARS = 10000;

// ---- line predicates, each on a line's text without its break
// Every char is White_Space (an empty line is blank).
bool is_blank_line(std::string_view line);
// After leading White_Space, three "`" or three "~".
bool is_code_fence_line(std::string_view line);
// 1 to 6 "#" at the line's first char, then a space, a tab or the end.
std::optional<uint8_t> markdown_heading_level(std::string_view line);
// The first four chars after the leading spaces and tabs.
std::string_view first_chars_after_indent(std::string_view line);
// `first` (from first_chars_after_indent) starts with one of the language's
// line-comment tokens, "#", "*" or "/*".
bool starts_with_comment(const syntax::Language& language, std::string_view first);
// The display width of the leading spaces and tabs.
uint64_t line_indent_width(std::string_view line, uint64_t tab_width);
// The first SCOPE_LINE_CHARS chars of a line, without its break.
std::string scope_line_text(const DocumentText& text, uint64_t line);

// Whether the line starts inside an unfinished lexer construct: the state at
// its start is not the plain one. A rope line whose state is not computed
// yet answers false; nothing new is lexed for a rope.
bool starts_in_open_construct(syntax::LexStateCache& cache, const DocumentText& text, uint64_t line);

// Whether line L is a scope header (Markdown rules when the language is
// "markdown", else indentation looking at most SCOPE_LOOKAHEAD_LINES ahead).
bool line_opens_scope(const DocumentText& text, const syntax::Language& language, uint64_t line,
                      uint64_t tab_width, ScopeStateProbe probe);

// The Markdown test with the fence parity carried in `cache` along a walk.
bool markdown_heading_opens_section(const DocumentText& text, uint64_t line, FenceCache& cache);

// The header lines among [next, end), one per call.
struct ScopeHeaderWalk {
    enum class Answer : uint8_t { Header, Exhausted, Done };
    struct Step {
        Answer answer;
        uint64_t line = 0; // the header line, for Answer::Header
    };

    const DocumentText& text;
    const syntax::Language& language;
    uint64_t tab_width;
    ScopeStateProbe probe;
    uint64_t line_count;
    uint64_t next = 0;
    uint64_t end = 0;
    bool done = false; // the walk reached the line count
};
ScopeHeaderWalk::Step scope_header_walk(ScopeHeaderWalk& walk);

// The scopes of a whole text, sorted by header line; `in_construct` tells
// which lines start inside a multi-line string or comment.
std::vector<ScopeRange> compute_scopes(const DocumentText& text, const syntax::Language& language,
                                       uint64_t tab_width,
                                       platform::FunctionRef<bool(uint64_t)> in_construct);

// The header lines of the scopes that hold `line` (header above it, the line
// not past the scope's last line), outermost first: what compute_scopes'
// list gives for the line, found from the lines near it alone. The headers
// are looked for at most SCOPE_LOOKBACK_LINES above the line, and where the
// innermost ones end at most SCOPE_LOOKAHEAD_LINES below it; within those
// bounds the answer is the whole text's.
std::vector<uint64_t> scope_headers_around(const DocumentText& text, const syntax::Language& language,
                                           uint64_t line, uint64_t tab_width,
                                           platform::FunctionRef<bool(uint64_t)> in_construct);

// Lines the scope computations have read on this thread, for tests that
// guard their cost.
uint64_t scope_lines_read();

} // namespace zand::editor
