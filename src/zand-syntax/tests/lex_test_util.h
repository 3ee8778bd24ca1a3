#pragma once
// Helpers of the lexer tests: lex lines and show tokens as "Kind(text)".

#include "zand-platform/utf8.h"
#include "zand-syntax/language.h"
#include "zand-syntax/lexer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace zand::syntax::test {

inline const Language& lang(std::string_view id) {
    const Language* l = Language::by_name(id);
    EXPECT_NE(l, nullptr) << id;
    return l ? *l : PLAIN_TEXT;
}

struct LineResult {
    std::string shown;
    LexState end;
};

// Lexes one line from `prev` with tokens, checks that the end state matches a
// run without tokens and that tokens lie inside the line, and renders them.
inline LineResult lex_shown(const Language& l, std::string_view line, LexState prev) {
    std::u32string chars = platform::utf8_to_u32(line);
    std::vector<Token> tokens;
    LexContext ctx(chars, l, &tokens);
    LexState end = lex_chars(ctx, prev);
    LexContext dry(chars, l);
    EXPECT_EQ(lex_chars(dry, prev), end) << "end state differs without tokens: " << line;
    std::vector<char32_t> scratch;
    EXPECT_EQ(lex_line(l, scratch, line, prev), end) << "lex_line differs: " << line;
    if ((end & 0xFF) == 0) {
        EXPECT_EQ(end, 0u) << "a normal end state is 0: " << line;
    }
    std::string out;
    for (const Token& t : tokens) {
        EXPECT_LT(t.start, t.end) << line;
        EXPECT_LE(t.end, chars.size()) << line;
        if (t.end > chars.size() || t.start >= t.end) continue;
        if (!out.empty()) out += ' ';
        out += token_kind_name(t.kind);
        out += '(';
        out += platform::u32_to_utf8(std::u32string_view(chars).substr(t.start, t.end - t.start));
        out += ')';
    }
    return {out, end};
}

// The work counters of lexing one line from `prev`: the larger of the runs
// with and without tokens.
struct LexWork {
    size_t lookahead_steps = 0;
    size_t interpolation_steps = 0;
};
inline LexWork lex_work(const Language& l, std::string_view line, LexState prev) {
    std::u32string chars = platform::utf8_to_u32(line);
    std::vector<Token> tokens;
    LexContext with(chars, l, &tokens);
    (void)lex_chars(with, prev);
    LexContext without(chars, l);
    (void)lex_chars(without, prev);
    return {std::max(with.lookahead_steps, without.lookahead_steps),
            std::max(with.interpolation_steps, without.interpolation_steps)};
}

// Lexes one line as lex_shown does and checks that the work counters stay
// within a bound proportional to the line: a scan or interpolation retried
// from every opener of a long line (quadratic work) exceeds it many times
// over.
inline LineResult lex_linear(const Language& l, std::string_view line, LexState prev) {
    LineResult r = lex_shown(l, line, prev);
    size_t chars = platform::utf8_char_count(line);
    size_t bound = 40 * chars + 8192;
    LexWork work = lex_work(l, line, prev);
    EXPECT_LE(work.lookahead_steps, bound) << "look-ahead steps over " << chars << " chars of " << l.id;
    EXPECT_LE(work.interpolation_steps, bound)
        << "interpolation steps over " << chars << " chars of " << l.id;
    return r;
}

// Lexes the lines of `text` (split at '\n') from state 0; the tokens of all
// lines joined with " | ", and the last line's end state.
inline LineResult lex_text(const Language& l, std::string_view text) {
    LexState state = 0;
    std::string out;
    size_t start = 0;
    bool first = true;
    for (;;) {
        size_t nl = text.find('\n', start);
        std::string_view line =
            text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        LineResult r = lex_shown(l, line, state);
        if (!first) out += " | ";
        out += r.shown;
        first = false;
        state = r.end;
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return {out, state};
}

// One row of a table of lexing cases: `text` is split at '\n' and lexed from
// state 0; `expected` is the tokens as lex_text shows them and `end_kind` the
// low byte of the last line's end state.
struct LexCase {
    const char* lang;
    const char* text;
    const char* expected;
    uint32_t end_kind;
};

inline void expect_lexed(std::initializer_list<LexCase> cases) {
    for (const LexCase& c : cases) {
        LineResult r = lex_text(lang(c.lang), c.text);
        EXPECT_EQ(r.shown, c.expected) << c.lang << ": " << c.text;
        EXPECT_EQ(r.end & 0xFF, c.end_kind) << c.lang << ": " << c.text;
    }
}

} // namespace zand::syntax::test
