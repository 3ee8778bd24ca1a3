// Line lexing throughput per language family over large inputs: 100 MB of
// the system's real C++ headers (generated header-like code where there are
// none), and generated JavaScript, Markdown, Python and HTML.
// `--write-cpp=PATH` writes the C++ input for bench/compare-lexer and exits.

#include "zand-platform/utf8.h"
#include "zand-syntax/language.h"
#include "zand-syntax/lexer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using namespace zand::syntax;

namespace {

// 8,388,608 bytes. The generators test the size between rounds, so their text ends with a whole
// round and may run slightly past this.
constexpr size_t TARGET_BYTES = 8 << 20;
// An upper limit: make_cpp cuts its text here and then back to the end of a line.
constexpr size_t CPP_TARGET_BYTES = 100'000'000;

// Entries must start with a lower-case ASCII letter, because Gen::type turns that letter into a
// capital by arithmetic.
constexpr const char* NAMES[] = {
    "buffer", "widget", "session", "parser", "token",  "cursor", "layout", "cache", "record", "stream",
    "window", "glyph",  "option",  "result", "worker", "queue",  "path",   "entry", "node",   "frame",
};

// Each generator function makes its own Gen with the same seed, so its text does not depend on
// which others ran before. The distributions' results are left to the standard library, so another
// library may produce different text.
struct Gen {
    std::mt19937 rng{12345};
    std::string name() {
        std::uniform_int_distribution<size_t> d(0, std::size(NAMES) - 1);
        return NAMES[d(rng)];
    }
    std::string type() {
        std::string n = name();
        // Lower-case ASCII letters lie 32 above their capitals: 'b' is 98 and becomes 66, 'B', so
        // "buffer" turns into "Buffer".
        n[0] = char(n[0] - 32);
        return n;
    }
    // Both bounds are included: num(9) gives 0 to 9.
    int num(int hi) { return std::uniform_int_distribution<int>(0, hi)(rng); }
};

// Header-like C++: classes, templates, comments, strings, macros, numbers.
std::string make_generated_cpp() {
    Gen g;
    std::string s;
    while (s.size() < TARGET_BYTES) {
        std::string T = g.type(), n = g.name(), m = g.name();
        s += "// " + T + " keeps the " + n + " state between calls; see " + m + "_reset().\n";
        s += "#include <" + n + "/" + m + ".h>\n";
        s += "#define " + T + "_MAX(a, b) ((a) > (b) ? (a) : (b))\n\n";
        s += "namespace zand::" + n + " {\n\n";
        s += "/*\n * " + T + ": a value type that owns its " + m + "s.\n * Thread-safe when const.\n */\n";
        s += "template <typename T, size_t N = " + std::to_string(g.num(64)) + ">\n";
        s += "class " + T + " final : public Base<" + T + "<T, N>> {\npublic:\n";
        s += "    explicit " + T + "(const std::string& " + n + ", int count = " + std::to_string(g.num(9)) +
             ") noexcept;\n";
        s += "    ~" + T + "() override = default;\n";
        s += "    [[nodiscard]] std::optional<T> find_" + m + "(std::string_view key) const;\n";
        // The sum stays within 1000 to 9999, so there are always four digits, each also valid in
        // hexadecimal: a draw of 234 gives 0x1234u.
        s += "    static constexpr uint32_t MASK = 0x" + std::to_string(1000 + g.num(8999)) + "u;\n";
        s += "    bool empty() const { return m_" + m + "s.empty() && m_ratio < 3.14159; }\n";
        s += "    void set_" + n + "(int value) { m_count = value * 2 + 1; /* fast path */ }\n";
        s += "\nprivate:\n";
        s += "    std::vector<std::unique_ptr<T>> m_" + m + "s; // owned\n";
        // The doubled backslashes leave escape sequences in the generated source, so the lexer
        // sees an escaped quote and a backslash followed by n, and the literal stays on one line.
        s += "    const char* m_label = \"" + n + " with \\\"quotes\\\" and \\n escapes\";\n";
        s += "    double m_ratio = " + std::to_string(g.num(100)) + ".5;\n    int m_count = 0;\n};\n\n";
        s += "inline auto " + n + "_pattern = R\"re(^[a-z]+\\d*$)re\";\n\n";
        s += "} // namespace zand::" + n + "\n\n";
    }
    return s;
}

// Minified-style JavaScript: long lines.
std::string make_js() {
    Gen g;
    std::string s, line;
    while (s.size() < TARGET_BYTES) {
        std::string n = g.name(), m = g.name();
        // Puts a regular expression right after an equals sign, where the slash must not be taken
        // for a division.
        line += "function " + n + "(a,b){if(a===null)return b;const r=/" + m + "[0-9]+/g;";
        line += "let x=`" + n + " ${a.length} items`;for(let i=0;i<a.length;i++){b+=a[i]*" +
                std::to_string(g.num(999)) + ";}";
        line += "return typeof b===\"number\"?Math.max(b,0x1f):'" + m + "';}var " + m + "={key:\"v\",n:3.5," +
                n + ":[1,2,3]};";
        // Rounds pile up until the line passes 2000 bytes. Because s grows only here, the outer
        // loop can end only just after a flush, and no partial line is lost.
        if (line.size() > 2000) {
            s += line + "\n";
            line.clear();
        }
    }
    return s;
}

// A Markdown book: prose with inline markup, lists, headings and fences.
std::string make_markdown() {
    Gen g;
    std::string s;
    int chapter = 0;
    while (s.size() < TARGET_BYTES) {
        std::string n = g.name(), m = g.name();
        s += "## Chapter " + std::to_string(++chapter) + ": the " + n + "\n\n";
        s += "The **" + n + "** keeps its *" + m + "* in order, as the `" + m +
             "_list` shows; see [the guide](https://x.org/" + n + ") or https://www." + m +
             ".org for more.\n";
        s += "Each " + n + " is checked twice before it is stored, so a broken " + m +
             " never reaches the disk.\n\n";
        s += "- first " + n + "\n- [x] second _" + m + "_\n1. numbered item\n\n";
        s += "> A quote about " + n + " and ~~old~~ new " + m + "s.\n\n";
        // The fence and the docstring in it are both closed within the round, so the next heading
        // starts outside any block.
        s += "```python\ndef " + n + "(x):\n    \"\"\"Return " + m +
             ".\"\"\"\n    return x * 2  # doubled\n```\n\n";
        s += "| " + n + " | " + m + " |\n|---|---|\n| 1 | 2 |\n\n";
    }
    return s;
}

std::string make_python() {
    Gen g;
    std::string s;
    while (s.size() < TARGET_BYTES) {
        std::string T = g.type(), n = g.name(), m = g.name();
        s += "@dataclass\nclass " + T + "(Base):\n    \"\"\"Holds the " + n + " of a " + m + ".\"\"\"\n\n";
        s += "    def " + n + "(self, key: str, count: int = " + std::to_string(g.num(9)) +
             ") -> list[str]:\n";
        s += "        if key in self._" + m + " and count > 0:  # cached\n";
        // An f-string with replacement fields, followed below by a raw string whose backslash is
        // not an escape.
        s += "            return [f\"{key}-{i}\" for i in range(count)]\n";
        s += "        raise ValueError(r'bad \\d key: ' + repr(key))\n\n";
    }
    return s;
}

std::string make_html() {
    Gen g;
    std::string s;
    while (s.size() < TARGET_BYTES) {
        std::string n = g.name(), m = g.name();
        s += "<div class=\"" + n + "\" id=" + m + "><p>Text about " + n + " &amp; " + m + ".</p>\n";
        s += "  <a href=\"/" + n + "\" title='" + m + "'>link</a> <!-- note -->\n";
        // The script and style elements bring JavaScript and CSS into the HTML, and each is closed
        // before the next round.
        s += "<script>const " + n + " = document.querySelector(\"." + m + "\"); " + n +
             ".hidden = true;</script>\n";
        s += "<style>." + n + " { color: #fff; margin: 0 auto; }</style>\n</div>\n";
    }
    return s;
}

// The C++ standard library's headers, in a fixed order, repeated up to
// CPP_TARGET_BYTES.
std::string make_cpp() {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code ec;
    // The error_code overloads keep a missing folder from throwing: the list stays empty and the
    // generated code is used instead. An error while advancing ends the walk with the files found
    // so far.
    for (auto it = fs::recursive_directory_iterator("/usr/include/c++", ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec)) files.push_back(it->path());
    }
    // Directory iteration has no specified order; sorting makes the input the same on each run
    // over the same headers.
    std::sort(files.begin(), files.end());
    std::string s;
    for (const fs::path& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        s += text.str();
        // Without this, the last line of one header would join the first line of the next.
        if (!s.empty() && s.back() != '\n') s += '\n';
    }
    if (s.empty()) s = make_generated_cpp();
    std::string out;
    // The loop appends a whole copy only while out is below the target, so the size never exceeds
    // target plus one copy and the buffer is not reallocated.
    out.reserve(CPP_TARGET_BYTES + s.size());
    while (out.size() < CPP_TARGET_BYTES)
        out += s;
    out.resize(CPP_TARGET_BYTES);
    // The cut at the target may fall inside a line or a multi-byte char. Dropping everything after
    // the last line feed removes both: with that line feed at index 99,999,990, the text keeps
    // 99,999,991 bytes.
    out.resize(out.rfind('\n') + 1);
    return out;
}

// Holds the same lines in the same order twice, decoded and as UTF-8, so that BM_LexChars can run
// without timing the conversion.
struct Corpus {
    std::vector<std::u32string> lines;
    std::vector<std::string> utf8_lines;
    size_t bytes = 0;
};

Corpus make_corpus(const std::string& text) {
    Corpus c;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        // A last line without a line feed runs to the end of the text.
        if (nl == std::string::npos) nl = text.size();
        std::string_view line(text.data() + start, nl - start);
        c.lines.push_back(zand::platform::utf8_to_u32(line));
        c.utf8_lines.emplace_back(line);
        // The extra one stands for the line feed, which the stored lines leave out. Two lines of
        // two bytes, each with its line feed, give 3 + 3 = 6, the size of the text.
        c.bytes += line.size() + 1;
        start = nl + 1;
    }
    return c;
}

// Each static is built when its branch is first reached, so a filtered run prepares only the
// inputs it needs. A name that matches no branch gets the HTML corpus.
const Corpus& corpus(std::string_view family) {
    if (family == "cpp") {
        static const Corpus c = make_corpus(make_cpp());
        return c;
    }
    if (family == "javascript") {
        static const Corpus c = make_corpus(make_js());
        return c;
    }
    if (family == "markdown") {
        static const Corpus c = make_corpus(make_markdown());
        return c;
    }
    if (family == "python") {
        static const Corpus c = make_corpus(make_python());
        return c;
    }
    static const Corpus c = make_corpus(make_html());
    return c;
}

// lex_chars with a token list, as the painter calls it.
void BM_LexChars(benchmark::State& state, const char* id) {
    const Language& lang = *Language::by_name(id);
    // Fetched before the loop, so that generating and splitting the text is not timed.
    const Corpus& c = corpus(id);
    std::vector<Token> tokens;
    // The vector is shared by all lines, and clear() keeps its capacity, so it allocates again
    // only if a line yields more than 4096 tokens.
    tokens.reserve(4096);
    size_t count = 0;
    for (auto _ : state) {
        // Starting from 0 on each pass makes every iteration do the same work.
        LexState s = 0;
        for (const std::u32string& line : c.lines) {
            tokens.clear();
            LexContext ctx(line, lang, &tokens);
            // The state a line ends in is the input for the next, which carries constructs such as
            // block comments across lines; the lines must therefore be lexed in order.
            s = lex_chars(ctx, s);
            count += tokens.size();
        }
        benchmark::DoNotOptimize(s);
    }
    benchmark::DoNotOptimize(count);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.bytes));
}

// lex_line from UTF-8 without tokens, as the state cache calls it.
void BM_LexLine(benchmark::State& state, const char* id) {
    const Language& lang = *Language::by_name(id);
    const Corpus& c = corpus(id);
    // One buffer lent to lex_line for every line, rather than a new one per call.
    std::vector<char32_t> scratch;
    for (auto _ : state) {
        LexState s = 0;
        for (const std::string& line : c.utf8_lines)
            s = lex_line(lang, scratch, line, s);
        benchmark::DoNotOptimize(s);
    }
    // The same byte count as in BM_LexChars, so the two C++ throughput figures can be compared
    // directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.bytes));
}

} // namespace

// The string selects both the language and the corpus, so it must be a name that Language::by_name
// knows and corpus() tests for.
BENCHMARK_CAPTURE(BM_LexChars, cpp, "cpp")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LexChars, javascript, "javascript")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LexChars, markdown, "markdown")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LexChars, python, "python")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LexChars, html, "html")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LexLine, cpp, "cpp")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Handled before the benchmark library sees the arguments, since it would report this flag as
    // unrecognized.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--write-cpp=", 12) == 0) {
            std::string text = make_cpp();
            // The prefix is 12 chars long, so the path starts at argv[i] + 12.
            FILE* f = std::fopen(argv[i] + 12, "wb");
            // Closing is part of the test because buffered data may fail to reach the disk only
            // then.
            if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) {
                std::perror(argv[i] + 12);
                return 1;
            }
            return 0;
        }
    }
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows; anything left over, such as a mistyped flag, stops
    // the run with status 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
