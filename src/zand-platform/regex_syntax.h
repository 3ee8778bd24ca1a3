#pragma once
// A parser of our own for the regular-expression syntax that the regex layer
// compiles (regex.h). It serves two purposes: it tells which constructs a
// pattern uses, so the plain role can refuse what a non-backtracking engine
// lacks; and it hands on a parse tree, from which callers derive other
// patterns (the find bar's line prefilter).
//
// It also writes the pattern back with class subtraction ("[X--Y]": a char of
// X that is not in Y) rewritten into a form the library reads with that
// meaning; the library itself would read "--" as literal hyphens or a range.
//
// The parser knows the library's syntax only as far as these purposes need:
// an input it cannot read is a parse error, and callers then let the library
// judge the pattern.

#include "zand-platform/error.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zand::platform {

// The inline options in force at a node.
struct RegexFlags {
    bool caseless = false;
    bool dot_all = false;
    bool multiline = false;
    bool extended = false; // whitespace and #-comments are ignored
    bool no_auto_capture = false;
    bool operator==(const RegexFlags&) const = default;
};

enum class RegexNodeKind : uint8_t {
    Empty,
    Piece,          // a literal, a class, ".", an escape for a char set: `text` in library syntax
    StartText,      // \A, or ^ outside multi-line mode
    EndText,        // \z, or $ outside multi-line mode
    EndTextOrBreak, // \Z
    StartLine,      // ^ in multi-line mode
    EndLine,        // $ in multi-line mode
    WordBoundary,   // \b, \B
    LookAround,     // look-ahead or look-behind, positive or negative; `children` holds the body
    Keep,           // \K
    Continue,       // \G
    Concat,
    Alternation,
    Group,     // `group` tells which; `children[0]` is the body
    Repeat,    // `children[0]` repeated `min` to `max` times
    Backref,   // by number, name or relative
    LineBreak, // \R
    Conditional,
    Subroutine, // a call of a group, or recursion
    Verb,       // backtracking control verbs and start-of-pattern settings
    Callout,
};

enum class RegexGroupKind : uint8_t { Capture, NonCapture, Atomic, BranchReset };
enum class RegexRepeatMode : uint8_t { Greedy, Lazy, Possessive };

inline constexpr uint32_t REGEX_UNBOUNDED = UINT32_MAX;

struct RegexNode {
    RegexNodeKind kind = RegexNodeKind::Empty;
    std::string text; // Piece: its source as written
    RegexFlags flags; // Piece: the options in force
    std::vector<RegexNode> children;
    RegexGroupKind group = RegexGroupKind::Capture;
    RegexRepeatMode mode = RegexRepeatMode::Greedy;
    uint32_t min = 0, max = 0; // Repeat
    bool negative = false;     // LookAround, and \B for WordBoundary
    bool behind = false;       // LookAround
};

struct RegexParse {
    RegexNode root;
    // The pattern as the library should compile it: the source with class
    // subtraction rewritten, everything else as written.
    std::string rewritten;
};

// Parses a pattern under the given starting options. The error is the
// parser's own short description; it is not meant for users (callers show
// the library's message for a pattern the parser cannot read).
ErrorOr<RegexParse> parse_regex(std::string_view pattern, RegexFlags flags = {});

// The first construct of the tree that an engine without backtracking lacks
// (look-around, backreferences, atomic groups and possessive repetition,
// conditionals, \K, \G, calls of groups and recursion, control verbs,
// callouts), as a short English name, or empty when there is none.
std::string_view regex_unsupported_construct(const RegexNode& node);

} // namespace zand::platform
