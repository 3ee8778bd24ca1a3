#pragma once
// Line lexing: one line at a time, from the state the previous line ended in,
// into coloured tokens and the state this line ends in.

#include "zand-syntax/lex_state.h"
#include "zand-syntax/token.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace zand::syntax {

struct Language;

// Lines longer than this are not lexed by lex_line: minified or generated
// files must not stall the state cache.
inline constexpr size_t LEX_LINE_CHAR_LIMIT = 10'000;

// LexContext::pending_state before a heredoc opener sets it.
inline constexpr LexState NO_PENDING_STATE = 255;

// The working state of one lexing run over one line (or a slice of one).
struct LexContext {
    std::span<const char32_t> chars;
    // Absent when only the end state is wanted: rules that only colour are
    // skipped then, every rule that moves the position or the state runs.
    std::vector<Token>* tokens = nullptr;
    // Added to every token position (a slice lexed for an embedded language).
    uint64_t base = 0;
    const Language* language = nullptr;
    // The line's end state when nothing else is left open: set by the first
    // heredoc opener of the line. NO_PENDING_STATE (low byte 255): none.
    LexState pending_state = NO_PENDING_STATE;
    uint8_t interpolation_depth = 0;
    bool interpolation_replay = false;
    // Style-sheet mode.
    bool in_selector = false;
    bool in_declaration = false;
    bool value_pending = false;
    // The current Markdown line is a table row.
    bool table_row = false;
    // Chars scanned inside string interpolations on this line. Openers found
    // once the budget (a few passes over the line) is spent are text, so
    // lines of unclosed nested interpolations cannot take exponential time.
    size_t interpolation_steps = 0;
    // Chars read by scans that may find no end on the line; once a few
    // passes over it are spent such scans find nothing (lookahead_allowed).
    // Mutable: the variable rules see the context as read-only.
    mutable size_t lookahead_steps = 0;

    bool has_pending_state() const { return (pending_state & 0xFF) != NO_PENDING_STATE; }

    LexContext(std::span<const char32_t> line, const Language& lang, std::vector<Token>* out = nullptr)
        : chars(line), tokens(out), language(&lang) {}
};

// Lexes the line from `prev` and gives its end state; appends tokens when the
// context has a list. No length cut.
LexState lex_chars(LexContext& ctx, LexState prev);

// The end state of a UTF-8 line (without its line break) for the state cache;
// `scratch` is reused between calls. A line over LEX_LINE_CHAR_LIMIT chars is
// not lexed: `prev` is returned.
LexState lex_line(const Language& lang, std::vector<char32_t>& scratch, std::string_view text, LexState prev);

// Appends [start, end) + base when start < end and the list is present.
inline void push_token(LexContext& ctx, size_t start, size_t end, TokenKind kind) {
    if (ctx.tokens && start < end) ctx.tokens->push_back(Token{ctx.base + start, ctx.base + end, kind});
}

// Decodes UTF-8 into chars (lossy), replacing the list's content: a line, or
// several with their line feeds (a line feed always decodes to itself).
void decode_line(std::string_view text, std::vector<char32_t>& out);

} // namespace zand::syntax
