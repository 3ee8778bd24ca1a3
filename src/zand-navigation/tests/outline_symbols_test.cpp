/*
 * Checks the symbol outline made from a text and its language, and the search for the function
 * around a line. The outline helper turns a language name and a text into symbols, which are
 * compared in full with values made by sym. Lines and columns count from 0, and the column is that
 * of the name, not of the keyword before it. The patterns behind the outline are also compiled one
 * by one, so a broken one is reported by its number.
 */
#include "zand-navigation/outline_symbols.h"
#include "zand-platform/regex.h"
#include "zand-syntax/language.h"

#include <gtest/gtest.h>

#include <thread>

using namespace zand::navigation;
using namespace zand::editor;
using zand::platform::Rope;
using zand::syntax::Language;

namespace {

std::vector<OutlineSymbol> outline(std::string_view language_id, std::string_view text) {
    // The result of by_name is dereferenced at once, so the id must be one that the language table
    // knows.
    return document_symbols(Rope(text), *Language::by_name(language_id));
}

OutlineSymbol sym(std::string name, std::optional<std::string> container, uint64_t line, uint64_t column,
                  SymbolKind kind) {
    return OutlineSymbol{std::move(name), std::move(container), line, column, kind};
}

constexpr auto F = SymbolKind::Function;
constexpr auto M = SymbolKind::Method;
constexpr auto T = SymbolKind::Type;
constexpr auto MOD = SymbolKind::Module;
constexpr auto V = SymbolKind::Variable;
constexpr auto H = SymbolKind::Heading;
constexpr auto S = SymbolKind::Section;

TEST(OutlineSymbols, EveryPatternCompiles) {
    for (size_t i = 0; i < SYMBOL_PATTERN_COUNT; ++i) {
        std::string text = symbol_pattern_text(SymbolPattern(i));
        // A leftover IDENT would still compile, as five plain letters, so the compile check below
        // could not notice it.
        EXPECT_EQ(text.find("IDENT"), std::string::npos);
        auto compiled = zand::platform::compile_regex_role(text, zand::platform::RegexRole::Plain,
                                                           zand::platform::RegexSyntax::None);
        // The message is built only when the check fails, so error() is not called on a pattern
        // that compiled.
        EXPECT_TRUE(compiled) << i << ": " << compiled.error().text();
    }
}

TEST(OutlineSymbols, IdentNeverStartsWithADigit) {
    EXPECT_TRUE(outline("python", "def 1abc():\n").empty());
    // Digits are allowed after the first char. Column 4 is the underscore, after "def" and a
    // space.
    EXPECT_EQ(outline("python", "def _1abc():\n"), (std::vector{sym("_1abc", {}, 0, 4, F)}));
    EXPECT_EQ(outline("javascript", "function $el() {}\n"), (std::vector{sym("$el", {}, 0, 9, F)}));
}

struct OutlineCase {
    std::string_view language;
    std::string_view text;
    std::vector<OutlineSymbol> expected;
};

TEST(OutlineSymbols, Examples) {
    // In Markdown the container is the nearest heading of a higher level: ### C is put under B,
    // and the # line inside the fence is no heading. In Go it is the receiver's type. Lines with
    // if, else or return give no symbol, so run is still placed in Job. A docstring opened and
    // closed on one line hides nothing after it, but code on the line that ends a C block comment
    // is skipped, so shown is missing there. The x assigned inside f is not listed either.
    const OutlineCase cases[] = {
        {"python", "class Foo:\n    def bar(self):\n", {sym("Foo", {}, 0, 6, T), sym("bar", "Foo", 1, 8, M)}},
        {"go", "func (s *Server) Start() error {\n", {sym("Start", "Server", 0, 17, M)}},
        {"go", "func main() {\n", {sym("main", {}, 0, 5, F)}},
        {"rust",
         "impl<T> Display for Wrapper<T> {\n    fn fmt(&self) {\n",
         {sym("Display for Wrapper<T>", {}, 0, 8, MOD), sym("fmt", "Display for Wrapper<T>", 1, 7, M)}},
        {"markdown",
         "# A\n## B\n```\n# not a heading\n```\n### C\n",
         {sym("A", {}, 0, 2, H), sym("B", "A", 1, 3, H), sym("C", "B", 5, 4, H)}},
        {"markdown", "#\n# \n", {}},
        {"c", "else if (x) {\n", {}},
        {"c", "static int add(int a, int b)\n", {sym("add", {}, 0, 11, F)}},
        {"c", "#define MAX 10\n", {sym("MAX", {}, 0, 8, V)}},
        {"c", "return foo(x,\n", {}},
        {"java",
         "class Job {\n    if (x) {\n    public void run() {\n",
         {sym("Job", {}, 0, 6, T), sym("run", "Job", 2, 16, M)}},
        {"javascript", "const handler = async (req) => {\n", {sym("handler", {}, 0, 6, F)}},
        {"python", "x == y\n", {}},
        {"python", "x: int = 5\n", {sym("x", {}, 0, 0, V)}},
        {"yaml", "server:\n  port: 80\n", {sym("server", {}, 0, 0, S)}},
        {"makefile", ".PHONY: all\nCC := gcc\nall: build\n", {sym("all", {}, 2, 0, F)}},
        {"sql",
         "CREATE TABLE users (\ncreate or replace function f()\n",
         {sym("users", {}, 0, 13, T), sym("f", {}, 1, 27, F)}},
        {"python",
         "\"\"\"\ndef hidden():\n\"\"\"\n    \"\"\"Only a docstring.\"\"\"\ndef shown():\n",
         {sym("shown", {}, 4, 4, F)}},
        {"c", "/* start\nint hidden(void)\n*/ int shown(void)\nint after(void)\n", {sym("after", {}, 3, 4, F)}},
        {"python", "# def commented():\n", {}},
        {"toml", "[server]\nport = 1\n[[servers.list]]\n", {sym("server", {}, 0, 1, S), sym("servers.list", {}, 2, 2, S)}},
        {"shell", "function deploy {\nbuild() {\n", {sym("deploy", {}, 0, 9, F), sym("build", {}, 1, 0, F)}},
        {"json", "{\"a\": 1}\n", {}},
        {"css", ".a { color: red; }\n", {}},
        {"dockerfile", "FROM debian\n", {}},
        // A tab counts four: the method nests under the class indented by spaces.
        {"python", "class A:\n\tdef m(self):\n", {sym("A", {}, 0, 6, T), sym("m", "A", 1, 5, M)}},
        {"python", "def f():\n    x = 1\ndef g():\n", {sym("f", {}, 0, 4, F), sym("g", {}, 2, 4, F)}},
    };
    for (const OutlineCase& c : cases) {
        SCOPED_TRACE(std::string(c.language) + ": " + std::string(c.text));
        EXPECT_EQ(outline(c.language, c.text), c.expected);
    }
}

TEST(OutlineSymbols, FirstUseOnManyThreads) {
    // The patterns compile once, whichever thread asks first.
    std::vector<std::thread> threads;
    std::vector<size_t> counts(4);
    // i is captured by value because the loop goes on changing it. The vector has its full size
    // before the first thread starts and each thread writes only its own element, so no lock is
    // needed; the joins come before the comparison reads them.
    for (size_t i = 0; i < counts.size(); ++i)
        threads.emplace_back([&, i] { counts[i] = outline("go", "func (s *S) A() {}\nfunc B() {}\n").size(); });
    for (std::thread& t : threads)
        t.join();
    // Each thread must find two symbols, A and B.
    EXPECT_EQ(counts, (std::vector<size_t>(4, 2)));
}

TEST(OutlineSymbols, KindLabels) {
    EXPECT_EQ(symbol_kind_label_id(SymbolKind::Function), "editor-symbol-function");
    EXPECT_EQ(symbol_kind_label_id(SymbolKind::Section), "editor-symbol-section");
}

TEST(OutlineSymbols, EnclosingFunctionScope) {
    Rope text("def outer():\n    def inner():\n        pass\n    return 1\nclass K:\n    x = 1\n");
    const Language& python = *Language::by_name("python");
    // The ranges include both end lines: outer is 0 to 3, inner 1 to 2 and K 4 to 5. They hold
    // only numbers, so whether a scope is a function has to come from the text and the language.
    std::vector<ScopeRange> scopes = {{0, 3, 1}, {1, 2, 2}, {4, 5, 1}};
    EXPECT_EQ(enclosing_function_scope(text, python, scopes, 2), (std::pair<uint64_t, uint64_t>{1, 2}));
    EXPECT_EQ(enclosing_function_scope(text, python, scopes, 3), (std::pair<uint64_t, uint64_t>{0, 3}));
    // A scope's own first line is not inside it.
    EXPECT_EQ(enclosing_function_scope(text, python, scopes, 1), (std::pair<uint64_t, uint64_t>{0, 3}));
    EXPECT_EQ(enclosing_function_scope(text, python, scopes, 0), std::nullopt);
    // A class scope is no function's.
    EXPECT_EQ(enclosing_function_scope(text, python, scopes, 5), std::nullopt);
}

} // namespace
