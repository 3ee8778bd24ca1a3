// Block comments, nesting or not, and those still open at the start of a line.

#include "zand-syntax/lex_rules.h"

#include <algorithm>

namespace zand::syntax::detail {

namespace {

// Finds block comments in one line and carries an unclosed one to the next line as a state holding
// the rule's index and the nesting depth. A comment starts at its opener in block_comment_at, or
// goes on from column 0 in resume_block_comment. Both use the same scan, which returns the
// position after the closer, or the line's end with `open` set. Languages whose comments stand at
// line starts skip the scan and colour whole lines.
size_t scan_block_comment(LexContext& ctx, size_t idx, size_t a, size_t i, uint32_t depth, LexState& open) {
    Chars s = ctx.chars;
    size_t n = s.size();
    const BlockComment& bc = ctx.language->block_comments[idx];
    const bool nested = ctx.language->nested_block_comments;
    const size_t olen = text_chars(bc.open), clen = text_chars(bc.close);
    const char32_t open0 = first_char(bc.open), close0 = first_char(bc.close);
    while (i < n) {
        const char32_t c = s[i];
        if (c != open0 && c != close0) {
            ++i;
        } else if (nested && c == open0 && match_at(s, i, bc.open)) {
            // Depth stops at 255, so 300 openers in a row need only 255 closers.
            depth = std::min<uint32_t>(depth + 1, 255);
            i += olen;
        } else if (c == close0 && match_at(s, i, bc.close)) {
            i += clen;
            if (depth <= 1) {
                push_token(ctx, a, i, TokenKind::Comment);
                return i;
            }
            --depth;
        } else {
            ++i;
        }
    }
    push_token(ctx, a, n, TokenKind::Comment);
    open = make_state(LexStateKind::BlockComment, uint32_t(idx), depth);
    return n;
}

} // namespace

size_t block_comment_at(LexContext& ctx, size_t p, LexState& open) {
    const Language& L = *ctx.language;
    Chars s = ctx.chars;
    if (L.block_comments_at_line_start && p != 0) return NO_MATCH;
    size_t count = std::min<size_t>(L.block_comments.size(), 256);
    for (size_t idx = 0; idx < count; ++idx) {
        const BlockComment& bc = L.block_comments[idx];
        if (!match_at(s, p, bc.open)) continue;
        if (L.block_comments_at_line_start) {
            push_token(ctx, p, s.size(), TokenKind::Comment);
            open = make_state(LexStateKind::BlockComment, uint32_t(idx), 1);
            return s.size();
        }
        return scan_block_comment(ctx, idx, p, p + text_chars(bc.open), 1, open);
    }
    return NO_MATCH;
}

Resume resume_block_comment(LexContext& ctx, LexState prev) {
    const Language& L = *ctx.language;
    size_t idx = state_param(prev);
    // An index the language does not have resumes nothing, and the line is lexed as code from
    // column 0.
    if (idx >= L.block_comments.size()) return {false, 0, 0};
    Chars s = ctx.chars;
    if (L.block_comments_at_line_start) {
        push_token(ctx, 0, s.size(), TokenKind::Comment);
        // The closer's own line is still comment, so it is coloured before this test.
        if (match_at(s, 0, L.block_comments[idx].close)) return {true, 0, 0};
        return {true, prev, 0};
    }
    uint32_t depth = std::max<uint32_t>(state_param2(prev), 1);
    LexState open = 0;
    size_t r = scan_block_comment(ctx, idx, 0, 0, depth, open);
    if (open) return {true, open, 0};
    return {false, 0, r};
}

} // namespace zand::syntax::detail
