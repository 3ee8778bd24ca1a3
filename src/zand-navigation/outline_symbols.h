#pragma once
// The outline of a document for quick open's "@": functions, methods, types,
// modules, variables, Markdown headings and configuration sections, found
// line by line with fifteen fixed patterns chosen by the language and a few
// rules of nesting by indentation. Nothing is parsed.
//
// Threads: the patterns are compiled once per process, each on first use
// under its own run-once guard, and then shared read-only; scans may run on
// any thread.

#include "zand-editor/enclosing_scopes.h"
#include "zand-platform/rope.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zand::syntax {
struct Language;
}

namespace zand::navigation {

enum class SymbolKind : uint8_t {
    Function = 0,
    Method = 1,
    Type = 2,
    Module = 3,
    Variable = 4,
    Heading = 5,
    Section = 6,
};

// The message id of the kind's label ("editor-symbol-function", ...).
std::string_view symbol_kind_label_id(SymbolKind kind);

struct OutlineSymbol {
    std::string name;
    std::optional<std::string> container; // the enclosing symbol's name; a Go method's receiver type
    uint64_t line = 0;
    uint64_t column = 0; // chars of the line before the name
    SymbolKind kind = SymbolKind::Function;
    bool operator==(const OutlineSymbol&) const = default;
};

// The fifteen patterns, in their fixed order.
enum class SymbolPattern : uint8_t {
    Declaration,
    ArrowFunction,
    IndentedMethod,
    CFunction,
    Define,
    Variable,
    Assignment,
    GoMethod,
    RustImpl,
    ShellFunction,
    MakefileTarget,
    SqlObject,
    TableHeader,
    YamlKey,
    MarkdownHeading,
};
inline constexpr size_t SYMBOL_PATTERN_COUNT = 15;

// A pattern's text as stored, before IDENT is written out.
std::string_view symbol_pattern_source(SymbolPattern pattern);
// The pattern as compiled: IDENT replaced by a first char that is a word
// char or "$" but no digit, then word chars or "$".
std::string symbol_pattern_text(SymbolPattern pattern);

// The symbols of a text, in line order, at most one per line.
std::vector<OutlineSymbol> document_symbols(const platform::Rope& text, const syntax::Language& language);

// The innermost scope that a function or method line opens and that holds
// `line` below its first line: (first line, last line). `scopes` is the
// document's scope list, sorted by header line.
std::optional<std::pair<uint64_t, uint64_t>>
enclosing_function_scope(const platform::Rope& text, const syntax::Language& language,
                         const std::vector<editor::ScopeRange>& scopes, uint64_t line);

} // namespace zand::navigation
