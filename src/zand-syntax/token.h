#pragma once
// Tokens: the coloured spans that the line lexers hand to painting, diffs,
// the places popup and find usages.

#include <cstdint>

namespace zand::syntax {

// One byte; the painter maps each kind to a theme colour.
enum class TokenKind : uint8_t {
    Plain = 0, // never emitted: the colour of uncovered text
    Keyword = 1,
    Builtin = 2,
    Type = 3,
    String = 4,
    Escape = 5,
    Number = 6,
    Comment = 7,
    Call = 8,
    Annotation = 9,
    Key = 10,
    Variable = 11,
    Tag = 12,
    Attribute = 13,
    Heading = 14,
    Emphasis = 15,
    Strong = 16,
    Link = 17,
    Added = 18,
    Removed = 19,
};

inline constexpr int TOKEN_KIND_COUNT = 20;

// A span [start, end) of a line in chars; start < end always.
struct Token {
    uint64_t start;
    uint64_t end;
    TokenKind kind;

    friend bool operator==(const Token&, const Token&) = default;
};

// Every visible line fills a vector of these on every frame; keep the record
// at three words so a long line's tokens stay in few cache lines.
static_assert(sizeof(Token) == 24, "Token layout is on the painting hot path");

const char* token_kind_name(TokenKind kind);

} // namespace zand::syntax
