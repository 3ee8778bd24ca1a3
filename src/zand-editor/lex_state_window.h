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

namespace zand::editor {

// The lookahead of the painter and of Document::lex_state_at.
inline constexpr uint64_t PAINT_LEX_LOOKAHEAD = 20000;
// No limit: lex as far as the line asked for.
inline constexpr uint64_t UNLIMITED_LEX_LOOKAHEAD = UINT64_MAX;
// Lines a large document's window starts before the line asked for.
inline constexpr uint64_t LARGE_LEX_LEAD = 256;

// The state at the start of `line` (clamped to the last line) of a rope
// document, lexing at most `lookahead` lines not lexed yet; LEX_STATE_UNKNOWN
// when the line lies beyond them.
syntax::LexState state_at(syntax::LexStateCache& cache, const platform::Rope& rope, uint64_t line,
                          uint64_t lookahead);

// The state at the start of `line` of a large document from its window,
// which restarts (in the plain state) when the line lies before it or more
// than LARGE_LEX_LEAD lines past its end; the plain state for a line beyond
// the text.
syntax::LexState state_at_large(syntax::LexStateCache& cache, const LargeText& text, uint64_t line);

} // namespace zand::editor
