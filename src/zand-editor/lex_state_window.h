#pragma once
// Filling a document's LexStateCache lazily. Rope documents keep the state at
// the start of every line from line 0 to the furthest line lexed and lex at
// most a lookahead of new lines per call, so a jump to the end of a long file
// costs several frames of bounded work instead of one stall. Large documents
// keep a window of states that begins at most LARGE_LEX_LEAD lines before the
// line asked for, lexed from the plain state at the window's first line.
//
// Lines are read up to VISIT_LINE_LIMIT bytes; lex_line looks at no more than
// its first 10,000 chars.

#include "zand-editor/large_text.h"
#include "zand-platform/rope.h"
#include "zand-syntax/lex_state.h"
#include "zand-syntax/lex_state_cache.h"

#include <cstdint>
#include <vector>

namespace zand::editor {

// The lookahead of the painter and of Document::lex_state_at.
inline constexpr uint64_t PAINT_LEX_LOOKAHEAD = 20000;
// No limit: lex as far as the line asked for.
inline constexpr uint64_t UNLIMITED_LEX_LOOKAHEAD = UINT64_MAX;
// Lines a large document's window starts before the line asked for.
inline constexpr uint64_t LARGE_LEX_LEAD = 256;
// Stale states an edit keeps after its lines: a screen of lines below the
// edit, with the scope search's lookahead, meets the old states in one lex of
// the edited lines; copying more would cost every keystroke.
inline constexpr uint64_t STALE_LEX_LINES = 1024;

// The state at the start of `line` (clamped to the last line) of a rope
// document, lexing at most `lookahead` lines not lexed yet; LEX_STATE_UNKNOWN
// when the line lies beyond them. A rope document's `window` holds stale
// states after an edit (take_states_after_change, keep_stale_states): where a lexed line's end
// state equals the stale state of the next line, the stale states from there
// are taken as they stand, since the lines after it are the same text as
// before, lexed from the same state; lexing goes on after them.
syntax::LexState state_at(syntax::LexStateCache& cache, const platform::Rope& rope, uint64_t line,
                          uint64_t lookahead);

// The states of the lines after one change of a rope document, taken before
// the change's line cuts the cache's states: `end` is the char where the
// change's text ends now, `old_lines` the line count before it. Empty when no
// state after the change was known.
struct StaleLexStates {
    std::vector<syntax::LexState> states;
    uint64_t first_line = 0; // of the new text
};
StaleLexStates take_states_after_change(syntax::LexStateCache& cache, const platform::Rope& rope,
                                        uint64_t offset, uint64_t end, uint64_t old_lines);
// Puts the taken states back as the cache's stale ones, once the cut is made.
void keep_stale_states(syntax::LexStateCache& cache, StaleLexStates stale);

// The state at the start of `line` of a large document from its window,
// which restarts (in the plain state) when the line lies before it or more
// than LARGE_LEX_LEAD lines past its end; the plain state for a line beyond
// the text.
syntax::LexState state_at_large(syntax::LexStateCache& cache, const LargeText& text, uint64_t line);

} // namespace zand::editor
