/*
 * Turns a text into outline symbols by testing each line against regular expressions picked by
 * language id and nesting the hits by indentation. document_symbols drives one OutlineScan over
 * the lines: it measures the indentation, drops lines inside comments, strings or fences, asks
 * symbol_of_line for a hit and passes that hit to nest. Fence, comment, quote and nesting state
 * carries from line to line, so lines must arrive in order from the top. enclosing_function_scope
 * builds on the same outline, using its function lines to choose among the scopes its caller
 * supplies.
 */
#include "zand-navigation/outline_symbols.h"

#include "zand-editor/large_line_scan.h"
#include "zand-editor/rope_line_walk.h"
#include "zand-platform/invariant.h"
#include "zand-platform/regex.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"
#include "zand-syntax/language.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace zand::navigation {

using namespace zand::editor;

namespace {

using platform::Regex;
using platform::RegexMatch;
using syntax::Language;

// IDENT: a word char or "$" that is not a digit, then word chars or "$". The
// class subtraction "[\w$--\d]" written without it, as the library reads it.
constexpr std::string_view IDENT = R"re((?:[^\W\d]|\$)[\w$]*)re";

// clang-format off
constexpr std::array<std::string_view, SYMBOL_PATTERN_COUNT> SOURCES = {
    // declaration
    R"re(^\s*(?:(?:pub(?:\s*\([^)]*\))?|export|default|declare|abstract|final|sealed|open|data|inline|value|private|public|protected|internal|static|async|unsafe|extern(?:\s+"[^"]*")?|const|override|suspend|partial|enum|annotation|companion)\s+)*(?P<kw>fn|def|func|function\*?|fun|class|struct|enum|trait|interface|type|union|mod|module|namespace|protocol|extension|object|record|macro_rules!)\s+(?:<[^>]*>\s*)?(?:IDENT\.)*(?P<name>IDENT))re",
    // arrow function
    R"re(^\s*(?:export\s+)?(?:const|let|var)\s+(?P<name>IDENT)\s*(?::[^=]+)?=\s*(?:async\s+)?(?:function\b|\([^()]*\)\s*(?::[^=]+)?=>|IDENT\s*=>))re",
    // indented method
    R"re(^\s+(?:(?:public|private|protected|static|async|override|abstract|final|synchronized|virtual|internal|open|readonly|get|set)\s+)*(?:[\w<>\[\],.?*&:]+\s+)?(?P<name>IDENT)\s*(?:<[^>]*>)?\s*\([^;()"'`]*\)\s*(?::\s*[^{;=]+)?(?:throws\s+[\w., ]+)?(?:const\s*)?\{\s*$)re",
    // C function
    R"re(^(?P<head>[A-Za-z_][\w:<>,*&\s]*[\s*&])(?P<name>[A-Za-z_~][\w:~]*)\s*\([^;]*$)re",
    // define
    R"re(^\s*#\s*define\s+(?P<name>IDENT))re",
    // variable
    R"re(^(?:export\s+)?(?:pub(?:\s*\([^)]*\))?\s+)?(?:const|static|let|var|val)\s+(?:mut\s+)?(?P<name>IDENT))re",
    // assignment
    R"re(^(?P<name>IDENT)\s*(?::[^=]*)?=(?:[^=]|$))re",
    // Go method
    R"re(^func\s*\(\s*(?:IDENT\s+)?\*?\s*(?P<recv>IDENT)(?:\[[^\]]*\])?\s*\)\s*(?P<name>IDENT))re",
    // Rust impl
    R"re(^\s*(?:unsafe\s+)?impl\b\s*(?:<[^{]*?>)?\s*(?P<name>[^{;<\s][^{;]*?)\s*(?:\bwhere\b.*|\{.*)?$)re",
    // shell function
    R"re(^\s*(?:function\s+(?P<name>[\w.:-]+)|(?P<bare>[\w.:-]+)\s*\(\)))re",
    // Makefile target
    R"re(^(?P<name>[\w./%$(){}-]+)\s*::?(?:[^=]|$))re",
    // SQL object
    R"re((?i)^\s*create\s+(?:or\s+replace\s+)?(?:temp(?:orary)?\s+)?(?P<kw>table|view|function|procedure|index|trigger|type|schema|sequence)\s+(?:if\s+not\s+exists\s+)?(?P<name>[\w."`\[\]]+))re",
    // table header
    R"re(^\s*\[\[?\s*(?P<name>[^\]]+?)\s*\]\]?)re",
    // YAML key
    R"re(^(?P<name>[\w.-]+|"[^"]+"|'[^']+')\s*:(?:\s|$))re",
    // Markdown heading
    R"re(^(?P<hashes>#{1,6})\s+(?P<name>.*?)\s*#*\s*$)re",
};
// clang-format on

struct CompiledPattern {
    Regex regex;
    // Group numbers are looked up once at compile time, so matching a line needs no lookup by
    // name. A number stays empty when the pattern has no group of that name.
    std::optional<uint32_t> name, kw, head, recv, bare, hashes;
};

// A once_flag can be neither copied nor moved, so the slots live in a fixed array and are filled
// in place.
struct PatternSlot {
    std::once_flag once;
    std::optional<CompiledPattern> compiled;
};

std::array<PatternSlot, SYMBOL_PATTERN_COUNT>& pattern_slots() {
    static std::array<PatternSlot, SYMBOL_PATTERN_COUNT> slots;
    return slots;
}

// Safe to call from several threads at once: call_once makes later callers wait until the slot is
// filled. The slots are static and never refilled, so the returned reference stays good for the
// rest of the process.
const CompiledPattern& pattern(SymbolPattern which) {
    PatternSlot& slot = pattern_slots()[size_t(which)];
    std::call_once(slot.once, [&] {
        auto regex = platform::compile_regex_role(symbol_pattern_text(which), platform::RegexRole::Plain,
                                                  platform::RegexSyntax::None);
        ZAND_INVARIANT(regex.has_value(), "符号的正则写错了");
        // The regex is moved into the slot first and the group numbers are then read from the
        // stored one, since the local result is moved from by this point.
        slot.compiled.emplace(CompiledPattern{std::move(*regex), {}, {}, {}, {}, {}, {}});
        CompiledPattern& c = *slot.compiled;
        c.name = c.regex.group_number("name");
        c.kw = c.regex.group_number("kw");
        c.head = c.regex.group_number("head");
        c.recv = c.regex.group_number("recv");
        c.bare = c.regex.group_number("bare");
        c.hashes = c.regex.group_number("hashes");
    });
    return *slot.compiled;
}

// The text of a group that took part in the match.
std::optional<std::pair<size_t, size_t>> group_of(const RegexMatch& match, std::optional<uint32_t> group) {
    // A group the pattern lacks and a group that took no part in the match both come back empty,
    // so callers need only one test.
    if (!group || *group >= match.groups.size()) return std::nullopt;
    return match.groups[*group];
}

// Gives an empty view both for a group without a match and for one that matched nothing; use
// group_of where the two must be told apart. The view points into `line`.
std::string_view group_text(std::string_view line, const RegexMatch& match, std::optional<uint32_t> group) {
    auto range = group_of(match, group);
    if (!range) return {};
    return line.substr(range->first, range->second - range->first);
}

bool is_one_of(std::string_view text, std::initializer_list<std::string_view> list) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

// Keywords that the method and C function patterns would take for a name: an indented "if (ready)
// {" fits the indented method pattern with the name "if".
constexpr std::array<std::string_view, 20> STOP_WORDS = {
    "if",  "for", "while", "switch", "catch",    "with",         "return", "else",  "do",    "try",
    "new", "function", "synchronized", "foreach", "using", "lock", "fixed", "when", "sizeof", "typeof",
};

bool is_stop_word(std::string_view name) {
    return std::find(STOP_WORDS.begin(), STOP_WORDS.end(), name) != STOP_WORDS.end();
}

bool is_c_family(std::string_view id) {
    return is_one_of(id, {"c", "cpp", "objective-c", "objective-cpp"});
}

bool is_class_language(std::string_view id) {
    return is_one_of(id, {"java", "javascript", "typescript", "vue", "groovy", "kotlin", "scala"});
}

bool has_no_symbols(std::string_view id) {
    return is_one_of(id, {"xml", "svg", "css", "text", "json", "html", "scss", "sass", "less", "dotenv", "ignore",
                          "dockerfile"});
}

// A symbol of one line before nesting.
struct Found {
    std::string name;
    std::optional<std::string> container;
    // A byte offset, as the regex reports it; the scan converts it to chars when it builds the
    // OutlineSymbol.
    size_t name_byte = 0;
    SymbolKind kind = SymbolKind::Function;
    std::optional<uint64_t> level; // replaces the indentation (Markdown headings)
};

// A match's symbol through its group "name"; none when the group took no part.
std::optional<Found> found_from(std::string_view line, const RegexMatch& match, const CompiledPattern& p,
                                SymbolKind kind) {
    auto name = group_of(match, p.name);
    if (!name) return std::nullopt;
    return Found{std::string(line.substr(name->first, name->second - name->first)), std::nullopt, name->first,
                 kind, std::nullopt};
}

// For patterns whose symbol is fully given by the group "name". Patterns that also need another
// group, such as a receiver or a heading's hashes, are run by hand in symbol_of_line.
std::optional<Found> run_simple(std::string_view line, SymbolPattern which, SymbolKind kind) {
    const CompiledPattern& p = pattern(which);
    RegexMatch m = p.regex.find(line);
    if (!m.matched()) return std::nullopt;
    return found_from(line, m, p, kind);
}

// Keywords in neither list, such as "fn", "def" or "macro_rules!", count as functions. The split
// matters to nest, which turns a function directly inside a Type or Module into a Method.
SymbolKind declaration_kind(std::string_view kw) {
    if (is_one_of(kw, {"mod", "module", "namespace", "extension"})) return SymbolKind::Module;
    if (is_one_of(kw, {"enum", "type", "class", "trait", "union", "struct", "object", "record", "protocol",
                       "interface"}))
        return SymbolKind::Type;
    return SymbolKind::Function;
}

// Tries the patterns in a fixed order and returns the first hit, so the order settles lines that
// fit several of them. The language id decides which of the later patterns are tried at all.
std::optional<Found> generic_chain(std::string_view line, std::string_view id) {
    {
        // "enum" is both a modifier and a keyword in this pattern: "enum class Color" matches with
        // the keyword "class", while "enum Color" backtracks and matches with "enum". Both give
        // the Type "Color".
        const CompiledPattern& p = pattern(SymbolPattern::Declaration);
        RegexMatch m = p.regex.find(line);
        if (m.matched())
            if (auto f = found_from(line, m, p, declaration_kind(group_text(line, m, p.kw)))) return f;
    }
    if (auto f = run_simple(line, SymbolPattern::ArrowFunction, SymbolKind::Function)) return f;
    bool c_family = is_c_family(id);
    if (c_family || is_class_language(id)) {
        auto f = run_simple(line, SymbolPattern::IndentedMethod, SymbolKind::Function);
        // A stop word does not end the search; the line goes on to the patterns below.
        if (f && !is_stop_word(f->name)) return f;
    }
    if (c_family) {
        const CompiledPattern& p = pattern(SymbolPattern::CFunction);
        RegexMatch m = p.regex.find(line);
        if (m.matched()) {
            // The head is all the text before the name. In "return compute(a," the name "compute"
            // looks fine and only the first word of the head, "return", shows that this is no
            // definition. A line with ";" after the parenthesis, such as "int add(int a, int b);",
            // does not match in the first place.
            std::string_view head = group_text(line, m, p.head);
            size_t word_start = head.find_first_not_of(" \t\v\f\r\n");
            std::string_view first_word;
            if (word_start != std::string_view::npos) {
                first_word = head.substr(word_start);
                first_word = first_word.substr(0, first_word.find_first_of(" \t\v\f\r\n"));
            }
            auto f = found_from(line, m, p, SymbolKind::Function);
            if (f && !is_stop_word(f->name) &&
                !is_one_of(first_word, {"if", "for", "while", "else", "case", "goto", "return", "switch", "typedef"}))
                return f;
        }
        // C languages stop here and never reach the variable pattern, which takes the word after
        // "static" or "const" as the name: "static int count" would be listed as "int".
        return run_simple(line, SymbolPattern::Define, SymbolKind::Variable);
    }
    // This pattern and the assignment pattern allow no leading white space, so indented local
    // variables stay out of the outline.
    if (auto f = run_simple(line, SymbolPattern::Variable, SymbolKind::Variable)) return f;
    // The pattern wants something other than "=" after the first "=", so "x = 1" and "x: int = 1"
    // give "x" while "x == 1" gives nothing.
    if (id == "python") return run_simple(line, SymbolPattern::Assignment, SymbolKind::Variable);
    return std::nullopt;
}

// Picks the patterns by language id. Go and Rust try their own pattern first and fall back to the
// generic chain; Markdown, SQL, configuration, shell and make files use only their own pattern;
// other ids get the generic chain unless they are listed as having no symbols.
std::optional<Found> symbol_of_line(std::string_view line, std::string_view id) {
    if (id == "markdown") {
        const CompiledPattern& p = pattern(SymbolPattern::MarkdownHeading);
        RegexMatch m = p.regex.find(line);
        if (!m.matched()) return std::nullopt;
        auto f = found_from(line, m, p, SymbolKind::Heading);
        // The name group can match nothing, as in a line of hashes and spaces alone; such a
        // heading has nothing to show.
        if (!f || f->name.empty()) return std::nullopt;
        // The number of hashes stands in for the indentation, so "## Setup" has level 2 and nests
        // under a preceding "# Guide" of level 1.
        f->level = group_text(line, m, p.hashes).size();
        return f;
    }
    if (id == "go") {
        const CompiledPattern& p = pattern(SymbolPattern::GoMethod);
        RegexMatch m = p.regex.find(line);
        if (m.matched()) {
            auto f = found_from(line, m, p, SymbolKind::Method);
            // "func (s *Server) Run()" gives the name "Run" and the container "Server". Setting
            // the container here keeps nest from putting an enclosing symbol's name in its place.
            if (f) f->container = std::string(group_text(line, m, p.recv));
            return f;
        }
        return generic_chain(line, id);
    }
    if (id == "rust") {
        const CompiledPattern& p = pattern(SymbolPattern::RustImpl);
        RegexMatch m = p.regex.find(line);
        if (m.matched()) {
            // The name is everything between "impl" with its generics and the body, such as
            // "Display for Point". As a Module it becomes the container of the functions indented
            // below it, which nest turns into methods.
            auto f = found_from(line, m, p, SymbolKind::Module);
            if (f) {
                size_t end = f->name.size();
                while (end > 0) {
                    // Steps back by whole UTF-8 characters, so trimming trailing white space
                    // cannot cut a multi-byte character in half.
                    size_t len = platform::utf8_prev_len(f->name, end);
                    if (!platform::is_white_space(platform::utf8_decode(f->name, end - len).cp)) break;
                    end -= len;
                }
                f->name.resize(end);
            }
            return f;
        }
        return generic_chain(line, id);
    }
    if (id == "sql") {
        const CompiledPattern& p = pattern(SymbolPattern::SqlObject);
        RegexMatch m = p.regex.find(line);
        if (!m.matched()) return std::nullopt;
        // The pattern ignores case, so "CREATE FUNCTION" matches too; the keyword has to be
        // lowered before it is compared with the lowercase list.
        std::string kw = platform::to_lower(group_text(line, m, p.kw));
        bool function = is_one_of(kw, {"function", "procedure", "trigger"});
        return found_from(line, m, p, function ? SymbolKind::Function : SymbolKind::Type);
    }
    if (is_one_of(id, {"ini", "toml", "properties"}))
        return run_simple(line, SymbolPattern::TableHeader, SymbolKind::Section);
    // Only keys in the first column match, so nested keys are left out. A quoted key keeps its
    // quotes in the name.
    if (id == "yaml") return run_simple(line, SymbolPattern::YamlKey, SymbolKind::Section);
    if (id == "shell" || id == "fish") {
        const CompiledPattern& p = pattern(SymbolPattern::ShellFunction);
        RegexMatch m = p.regex.find(line);
        if (!m.matched()) return std::nullopt;
        // The pattern has two alternatives with a group each: "function greet" fills "name", while
        // "greet()" fills "bare". run_simple reads only "name" and would lose the second form.
        auto range = group_of(m, p.name);
        if (!range) range = group_of(m, p.bare);
        if (!range) return std::nullopt;
        return Found{std::string(line.substr(range->first, range->second - range->first)), std::nullopt,
                     range->first, SymbolKind::Function, std::nullopt};
    }
    if (id == "makefile") {
        auto f = run_simple(line, SymbolPattern::MakefileTarget, SymbolKind::Function);
        // Drops special targets such as ".PHONY". Assignments like "CC := gcc" do not get this
        // far, because the pattern refuses "=" after the colon.
        if (f && f->name.starts_with('.')) return std::nullopt;
        return f;
    }
    if (has_no_symbols(id)) return std::nullopt;
    return generic_chain(line, id);
}

// `needle` must not be empty, or the search position would never move on. Six quotes in a row
// count as two triple quotes, not four.
size_t count_non_overlapping(std::string_view text, std::string_view needle) {
    size_t count = 0;
    for (size_t pos = text.find(needle); pos != std::string_view::npos; pos = text.find(needle, pos + needle.size()))
        ++count;
    return count;
}

// The scan of one text: the states that carry from line to line.
class OutlineScan {
  public:
    explicit OutlineScan(const Language& language)
        : m_language(language), m_markdown(language.id == "markdown") {}

    // Takes the next line of the text and always asks for more. Lines that yield no symbol still
    // have to pass through, because they may open or close a comment, string or fence.
    ScanStep operator()(uint64_t line_index, uint64_t, std::string_view line) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.remove_suffix(1);
        size_t indent_bytes = 0;
        uint64_t indentation = 0;
        while (indent_bytes < line.size()) {
            platform::Utf8Step step = platform::utf8_decode(line, indent_bytes);
            if (!platform::is_white_space(step.cp)) break;
            // A tab counts as 4 and other white space as 1, so a line indented with one tab nests
            // like one with four spaces. This width is kept apart from indent_bytes, which only
            // serves to cut the line.
            indentation += step.cp == U'\t' ? 4 : 1;
            indent_bytes += step.len;
        }
        std::string_view trimmed = line.substr(indent_bytes);
        if (!line_may_hold_symbol(line, trimmed)) return ScanStep::Continue;

        std::optional<Found> found = symbol_of_line(line, m_language.id);
        if (!found) return ScanStep::Continue;
        uint64_t level = found->level.value_or(indentation);
        nest(OutlineSymbol{std::move(found->name), std::move(found->container), line_index,
                           platform::utf8_char_count(line.substr(0, found->name_byte)), found->kind},
             level);
        return ScanStep::Continue;
    }

    // Moves the symbols out, so call it once, after the last line.
    std::vector<OutlineSymbol> take() { return std::move(m_out); }

  private:
    struct Open {
        std::string name;
        // Indentation width, or the heading level in Markdown; the two never mix within one scan.
        uint64_t indentation;
        SymbolKind kind;
    };

    // Fences, block comments, triple-quoted strings and line comments.
    bool line_may_hold_symbol(std::string_view line, std::string_view trimmed) {
        if (m_markdown) {
            if (trimmed.starts_with("```") || trimmed.starts_with("~~~")) {
                // A "# note" in a fenced code block would pass for a heading, so lines stay hidden
                // from one fence mark to the next. The mark lines themselves hold no symbol
                // either.
                m_in_fence = !m_in_fence;
                return false;
            }
            return !m_in_fence;
        }
        if (!m_language.block_comments.empty()) {
            const syntax::BlockComment& pair = m_language.block_comments.front();
            if (m_in_block_comment) {
                if (line.find(pair.close) != std::string_view::npos) m_in_block_comment = false;
                return false;
            }
            if (trimmed.starts_with(pair.open)) {
                m_in_block_comment = trimmed.find(pair.close, pair.open.size()) == std::string_view::npos;
                return false;
            }
        }
        if (m_language.triple_quote_strings) {
            uint64_t n = count_non_overlapping(line, R"(""")") + count_non_overlapping(line, "'''");
            bool was_inside = (m_triple_quotes & 1) != 0;
            // Only the lowest bit is ever read: it flips when the line holds an odd number of
            // triple quotes. After a line such as x = """ the next lines are inside; a one-line
            // docstring has two marks and changes nothing.
            m_triple_quotes ^= n;
            // Tests the state from before this line, so the line that closes a string is still
            // skipped, while the line that opens one may hold a symbol.
            if (was_inside) return false;
            if (n > 0 && (trimmed.starts_with('"') || trimmed.starts_with('\''))) return false;
        }
        // "#define" is let through for languages whose comment token is "#" or another prefix of
        // it.
        for (std::string_view token : m_language.line_comments)
            if (!token.empty() && trimmed.starts_with(token) && !trimmed.starts_with("#define")) return false;
        return true;
    }

    void nest(OutlineSymbol symbol, uint64_t indentation) {
        // Closes symbols that are as deep as the new one or deeper. With a class at 0 and a method
        // at 4 on the stack, a second method at 4 pops the first and finds the class as its
        // parent.
        while (!m_stack.empty() && m_stack.back().indentation >= indentation)
            m_stack.pop_back();
        const Open* parent = m_stack.empty() ? nullptr : &m_stack.back();
        // Only the direct parent counts: a function nested in a method stays a Function, because
        // its parent's kind is Method.
        if (parent && symbol.kind == SymbolKind::Function &&
            (parent->kind == SymbolKind::Type || parent->kind == SymbolKind::Module))
            symbol.kind = SymbolKind::Method;
        if (!symbol.container && parent) symbol.container = parent->name;
        // Variables and sections are never pushed, so they cannot become containers. `parent`
        // points into the stack and must not be used after this push, which may move the elements;
        // the name is copied before the symbol is moved out below.
        if (symbol.kind != SymbolKind::Variable && symbol.kind != SymbolKind::Section)
            m_stack.push_back(Open{symbol.name, indentation, symbol.kind});
        m_out.push_back(std::move(symbol));
    }

    // Held by reference: the language must outlive the scan.
    const Language& m_language;
    bool m_markdown;
    bool m_in_fence = false;
    bool m_in_block_comment = false;
    uint64_t m_triple_quotes = 0;
    std::vector<Open> m_stack;
    std::vector<OutlineSymbol> m_out;
};

} // namespace

std::string_view symbol_kind_label_id(SymbolKind kind) {
    switch (kind) {
    case SymbolKind::Function: return "editor-symbol-function";
    case SymbolKind::Method: return "editor-symbol-method";
    case SymbolKind::Type: return "editor-symbol-type";
    case SymbolKind::Module: return "editor-symbol-module";
    case SymbolKind::Variable: return "editor-symbol-variable";
    case SymbolKind::Heading: return "editor-symbol-heading";
    case SymbolKind::Section: return "editor-symbol-section";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new kind is not handled.
    return "editor-symbol-function";
}

std::string_view symbol_pattern_source(SymbolPattern which) {
    return SOURCES[size_t(which)];
}

std::string symbol_pattern_text(SymbolPattern which) {
    std::string text(SOURCES[size_t(which)]);
    // 5 is the length of "IDENT". Each search resumes after the inserted text, so a replacement is
    // never scanned again.
    for (size_t pos = 0; (pos = text.find("IDENT", pos)) != std::string::npos; pos += IDENT.size())
        text.replace(pos, 5, IDENT);
    return text;
}

std::vector<OutlineSymbol> document_symbols(const platform::Rope& text, const Language& language) {
    OutlineScan scan(language);
    // Starts at the first line even if the caller cares about a later one, since an open comment,
    // string or fence above decides how that line is read.
    visit_rope_lines(text, 0, UINT64_MAX, scan);
    return scan.take();
}

// Builds the whole outline anew on each call, so the cost grows with the text and not with the
// distance to `line`. Empty when no function scope holds the line.
std::optional<std::pair<uint64_t, uint64_t>> enclosing_function_scope(const platform::Rope& text,
                                                                      const Language& language,
                                                                      const std::vector<ScopeRange>& scopes,
                                                                      uint64_t line) {
    std::vector<uint64_t> function_lines;
    for (const OutlineSymbol& symbol : document_symbols(text, language))
        if (symbol.kind == SymbolKind::Function || symbol.kind == SymbolKind::Method)
            function_lines.push_back(symbol.line); // in line order: sorted
    const ScopeRange* best = nullptr;
    for (const ScopeRange& scope : scopes) {
        // The header line itself does not count as inside, while the last line does.
        if (scope.header_line >= line || scope.last_line < line) continue;
        if (!std::binary_search(function_lines.begin(), function_lines.end(), scope.header_line)) continue;
        if (!best || scope.header_line >= best->header_line) best = &scope;
    }
    if (!best) return std::nullopt;
    return std::pair{best->header_line, best->last_line};
}

} // namespace zand::navigation
