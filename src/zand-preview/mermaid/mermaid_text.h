#pragma once
// Text helpers shared by the mermaid statement parsers. White space is the
// Unicode White_Space set; offsets are bytes.

#include "zand-preview/parse_cost.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zand::preview {

// Node and participant ids to indices, looked up by string_view.
struct IdHash {
    using is_transparent = void;
    size_t operator()(std::string_view id) const { return std::hash<std::string_view>{}(id); }
};
using IdIndex = std::unordered_map<std::string, uint32_t, IdHash, std::equal_to<>>;

// Length in bytes of the White_Space character at `pos`, or 0.
size_t white_space_len(std::string_view text, size_t pos);
// The first offset at or after `pos` that is not white space.
size_t skip_white_space(std::string_view text, size_t pos);
std::string_view trim_mermaid(std::string_view text);
// The text up to the first white space, and the rest after the word.
std::string_view first_word(std::string_view text);
// std::string_view::find that adds the bytes it looked at to `cost`.
size_t find_counted(std::string_view text, std::string_view needle, size_t from, ParseCost& cost);

// The texts a statement is searched for while its nodes and edges are read
// one after the other.
enum class Needle : uint8_t {
    TripleParen,      // )))
    DoubleParen,      // ))
    BracketParen,     // ])
    DoubleBracket,    // ]]
    ParenBracket,     // )]
    DoubleBrace,      // }}
    SlashBracket,     // /]
    BackslashBracket, // \]
    Brace,            // }
    Paren,            // )
    Bracket,          // ]
    Quote,            // "
    Pipe,             // |
    SlashOrBackslash, // / or \ (either)
    DashPair,         // one of - . = followed by one of - . = >
    Count,
};

// Searches one statement and remembers, per needle, where it was last found
// (or that it does not occur after a point). Each node of a long statement
// looks for its closing delimiter up to the statement's end; without the
// memory, a line of `A((x) & ` repeated would scan the rest of the line once
// per node, quadratic on the main thread.
class StatementSearch {
  public:
    StatementSearch(std::string_view text, ParseCost& cost) : m_text(text), m_cost(cost) {}
    // The first offset at or after `from` where the needle starts, or npos.
    size_t find(Needle needle, size_t from);

  private:
    bool matches(Needle needle, size_t at) const;

    // No occurrence starts in [from, found); one starts at found (npos: none
    // from `from` to the end). `from` npos: nothing known yet.
    struct Known {
        size_t from = std::string_view::npos;
        size_t found = std::string_view::npos;
    };
    std::string_view m_text;
    ParseCost& m_cost;
    std::array<Known, size_t(Needle::Count)> m_known{};
};

} // namespace zand::preview
