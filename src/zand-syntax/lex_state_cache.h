#pragma once
// The lexer state at the start of each line of a document. This package
// gives the record and its new state; the document layer walks lines and
// calls lex_line to fill it.

#include "zand-syntax/lex_state.h"

#include <cstdint>
#include <vector>

namespace zand::syntax {

struct Language;

struct LexStateCache {
    // Rope documents: states[i] is the state at the start of line i;
    // states[0] is the start state; never empty.
    std::vector<LexState> states;
    // Large documents: window[k] is the state at the start of line
    // window_start + k; window[0] is taken to be the start state.
    std::vector<LexState> window;
    // The buffer lex_line decodes a line into, kept between calls.
    std::vector<char32_t> scratch;
    const Language* language;
    uint64_t window_start = 0;

    // `new` is a keyword: a cache that knows one state, 0 for line 0, with
    // nothing lexed, an empty buffer and the language.
    static LexStateCache new_cache(const Language& language) {
        return LexStateCache{{LexState{0}}, {}, {}, &language, 0};
    }
};

} // namespace zand::syntax
