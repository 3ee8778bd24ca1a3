#include "zand-editor/lex_state_window.h"

#include "zand-editor/large_line_scan.h"
#include "zand-editor/rope_line_walk.h"
#include "zand-syntax/lexer.h"

#include <algorithm>

namespace zand::editor {

using syntax::LexState;
using syntax::LexStateCache;

namespace {

constexpr LexState START_STATE = LexState(syntax::LexStateKind::Normal);

// Lexes the walked lines into `states`, each line's end state being the next
// line's start state, until the line `stop_at` is reached.
struct LineLexer {
    LexStateCache& cache;
    std::vector<LexState>& states;
    uint64_t stop_at;

    ScanStep operator()(uint64_t line, uint64_t, std::string_view text) {
        if (line >= stop_at) return ScanStep::Stop;
        states.push_back(syntax::lex_line(*cache.language, cache.scratch, text, states.back()));
        return ScanStep::Continue;
    }
};

} // namespace

LexState state_at(LexStateCache& cache, const platform::Rope& rope, uint64_t line, uint64_t lookahead) {
    line = std::min<uint64_t>(line, rope.len_line_breaks());
    if (cache.states.empty()) cache.states.push_back(START_STATE);
    uint64_t known = cache.states.size() - 1; // the last line whose start state is known
    uint64_t missing = line > known ? line - known : 0;
    uint64_t stop = known + std::min(lookahead, missing);
    if (stop > known) {
        LineLexer lexer{cache, cache.states, stop};
        visit_rope_lines(rope, known, VISIT_LINE_LIMIT, lexer);
        // Lexed to the end: the list will not grow before the next edit.
        if (cache.states.size() == rope.len_lines()) cache.states.shrink_to_fit();
    }
    return line < cache.states.size() ? cache.states[size_t(line)] : syntax::LEX_STATE_UNKNOWN;
}

LexState state_at_large(LexStateCache& cache, const LargeText& text, uint64_t line) {
    uint64_t start = cache.window_start;
    uint64_t count = cache.window.size();
    if (line < start || count == 0 || line - start > count + LARGE_LEX_LEAD) {
        start = line > LARGE_LEX_LEAD ? line - LARGE_LEX_LEAD : 0;
        cache.window_start = start;
        cache.window.assign(1, START_STATE);
        count = 1;
    }
    if (line >= start + count) {
        LineLexer lexer{cache, cache.window, line};
        visit_large_lines(text, start + count - 1, VISIT_LINE_LIMIT, lexer);
    }
    uint64_t k = line - start;
    return k < cache.window.size() ? cache.window[size_t(k)] : START_STATE;
}

} // namespace zand::editor
