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
// line's start state, until the line `stop_at` is reached. With `join`, a
// state equal to the cache's stale one for its line (a rope document's
// window) takes in the stale states from there and stops the walk.
struct LineLexer {
    LexStateCache& cache;
    std::vector<LexState>& states;
    uint64_t stop_at;
    bool join = false;
    bool joined = false;
    uint64_t lexed = 0;

    ScanStep operator()(uint64_t line, uint64_t, std::string_view text) {
        if (line >= stop_at) return ScanStep::Stop;
        const LexState next = syntax::lex_line(*cache.language, cache.scratch, text, states.back());
        states.push_back(next);
        ++lexed;
        if (join && line + 1 >= cache.window_start) {
            const uint64_t k = line + 1 - cache.window_start;
            if (k >= cache.window.size()) {
                // Past the stale states without meeting them: they are of no use.
                cache.window.clear();
                join = false;
            } else if (cache.window[size_t(k)] == next) {
                states.insert(states.end(), cache.window.begin() + ptrdiff_t(k + 1), cache.window.end());
                cache.window.clear();
                joined = true;
                return ScanStep::Stop;
            }
        }
        return ScanStep::Continue;
    }
};

} // namespace

LexState state_at(LexStateCache& cache, const platform::Rope& rope, uint64_t line, uint64_t lookahead) {
    line = std::min<uint64_t>(line, rope.len_line_breaks());
    if (cache.states.empty()) cache.states.push_back(START_STATE);
    uint64_t budget = lookahead;
    bool grew = false;
    for (;;) {
        const uint64_t known = cache.states.size() - 1; // the last line whose start state is known
        if (line <= known || budget == 0) break;
        LineLexer lexer{
            cache, cache.states, known + std::min(budget, line - known), !cache.window.empty(), false, 0};
        visit_rope_lines(rope, known, VISIT_LINE_LIMIT, lexer);
        grew = grew || lexer.lexed > 0;
        budget -= std::min(budget, lexer.lexed);
        if (!lexer.joined) break;
    }
    // Lexed to the end: the list will not grow before the next edit.
    if (grew && cache.states.size() == rope.len_lines()) cache.states.shrink_to_fit();
    return line < cache.states.size() ? cache.states[size_t(line)] : syntax::LEX_STATE_UNKNOWN;
}

StaleLexStates take_states_after_change(LexStateCache& cache, const platform::Rope& rope, uint64_t offset,
                                        uint64_t end, uint64_t old_lines) {
    // The buffer of the last stale states, so that a keystroke allocates nothing.
    StaleLexStates stale{std::move(cache.window), 0};
    stale.states.clear();
    cache.window.clear();
    const uint64_t len = rope.len_chars();
    if (offset > end) return stale;
    const uint64_t lines = rope.len_lines();
    const uint64_t first_line = rope.char_to_line(size_t(std::min(offset, len)));
    const uint64_t end_line = rope.char_to_line(size_t(std::min(end, len)));
    // The lines after the change's end are the text's lines after its old
    // end, numbered `lines - old_lines` further on.
    if (end_line + old_lines < lines + first_line) return stale;
    const uint64_t old_from = end_line + old_lines - lines + 1;
    if (old_from >= cache.states.size()) return stale;
    const auto from = ptrdiff_t(old_from);
    const auto to = ptrdiff_t(std::min<uint64_t>(cache.states.size(), old_from + STALE_LEX_LINES));
    stale.states.assign(cache.states.begin() + from, cache.states.begin() + to);
    stale.first_line = end_line + 1;
    return stale;
}

void keep_stale_states(LexStateCache& cache, StaleLexStates stale) {
    cache.window = std::move(stale.states);
    cache.window_start = stale.first_line;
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
        LineLexer lexer{cache, cache.window, line, false, false, 0};
        visit_large_lines(text, start + count - 1, VISIT_LINE_LIMIT, lexer);
    }
    uint64_t k = line - start;
    return k < cache.window.size() ? cache.window[size_t(k)] : START_STATE;
}

} // namespace zand::editor
