// Navigation services: the outline of a 200,000-line C++ file, the JSON key
// path at the end of a 4 MiB document (cold, and after an edit 100 chars
// before the caret, with the cache's memory beside the text's; the scanner
// alone and as the window asks for the caret's path), and the usage decision
// over a file of 10,000 hits.

#include "bench_report.h"

#include "zand-navigation/find_usages.h"
#include "zand-navigation/json_key_path.h"
#include "zand-navigation/key_path_at.h"
#include "zand-navigation/outline_symbols.h"
#include "zand-platform/utf8.h"
#include "zand-syntax/language.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>

using namespace zand::editor;
using namespace zand::navigation;
using zand::platform::Rope;
using zand::syntax::Language;

namespace {

constexpr uint64_t CPP_LINES = 200000;
constexpr size_t JSON_BYTES = 4194304;
constexpr size_t USAGE_HITS = 10000;

// A C++ file of classes, methods, free functions, macros and bodies.
std::string cpp_text() {
    std::string text;
    // The break at the end decides the length: a block is 20 lines, so block 9,999 completes
    // 200,000 lines and leaves the loop. Adding or removing a line in the block means changing the
    // 20 in both places.
    for (uint64_t block = 0; text.size() < CPP_LINES * 32 || block * 20 < CPP_LINES; ++block) {
        std::string n = std::to_string(block);
        text += "#define LIMIT_" + n + " 10\n";
        text += "namespace area" + n + " {\n";
        text += "class Widget" + n + " : public Base {\n";
        text += "  public:\n";
        text += "    int count() const {\n";
        text += "        return m_count + LIMIT_" + n + ";\n";
        text += "    }\n";
        text += "    void reset(int value) {\n";
        text += "        if (value > 0) {\n";
        text += "            m_count = value;\n";
        text += "        }\n";
        text += "    }\n";
        text += "  private:\n";
        text += "    int m_count = 0;\n";
        text += "};\n";
        text += "static int helper_" + n + "(int a, int b)\n";
        text += "{\n";
        text += "    return a * b; // product\n";
        text += "}\n";
        text += "} // namespace area" + n + "\n";
        if ((block + 1) * 20 >= CPP_LINES) break;
    }
    return text;
}

// Nested objects and arrays of strings and numbers, `bytes` long, ending
// inside a value so the path at the end is deep.
std::string json_text(size_t bytes) {
    std::string text = "{\"servers\": [";
    // Stops within 200 bytes of the target to leave room for the last entry's overshoot, the
    // unclosed tail and some blanks. `bytes` must be above 200, as the subtraction is unsigned.
    for (size_t i = 0; text.size() < bytes - 200; ++i) {
        if (i) text += ", ";
        text += "{\"name\": \"host-" + std::to_string(i) + "\", \"ports\": [80, 443], \"tags\": {\"zone\": \"a\\\"b\"}}";
    }
    // Leaves every bracket open, so the end of the text lies under servers, the last entry, meta,
    // deep, its third element and key. The blanks added next bring the text to exactly `bytes`
    // without changing that path.
    text += ", {\"name\": \"last\", \"meta\": {\"deep\": [1, 2, {\"key\": ";
    while (text.size() < bytes)
        text += ' ';
    return text;
}

void BM_DocumentSymbolsCpp(benchmark::State& state) {
    // The rope is built before the loop, so only the outline is timed.
    Rope text(cpp_text());
    const Language& cpp = *Language::by_name("cpp");
    size_t symbols = 0;
    for (auto _ : state) {
        auto out = document_symbols(text, cpp);
        symbols = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["lines"] = double(text.len_lines());
    state.counters["symbols"] = double(symbols);
}
BENCHMARK(BM_DocumentSymbolsCpp)->Unit(benchmark::kMillisecond);

void BM_JsonKeyPathCold(benchmark::State& state) {
    Rope text(json_text(JSON_BYTES));
    for (auto _ : state) {
        // A new cache in each iteration keeps snapshots of an earlier scan from shortening this
        // one.
        JsonKeyPathCache cache = JsonKeyPathCache::new_cache(1);
        auto path = json_key_path_scan(cache, text, text.len_chars());
        benchmark::DoNotOptimize(path.data());
    }
    state.counters["MiB"] = double(text.len_bytes()) / 1048576.0;
}
BENCHMARK(BM_JsonKeyPathCold)->Unit(benchmark::kMillisecond);

// The bytes a cache's snapshots hold beyond the shared text.
size_t snapshot_bytes(const JsonKeyPathCache& cache) {
    // Counts capacity, not size, since that is what is allocated. A snapshot with a capacity of 30
    // adds 31 bytes, the extra one for the terminator; one of 15 or less lives inside the object,
    // which the first term already covers.
    size_t bytes = cache.snapshots.capacity() * sizeof(JsonSnapshot);
    for (const JsonSnapshot& s : cache.snapshots)
        if (s.capacity() > 15) bytes += s.capacity() + 1; // beyond the in-place buffer
    return bytes;
}

void BM_JsonKeyPathAfterEdit(benchmark::State& state) {
    Rope text(json_text(JSON_BYTES));
    // Kept across iterations and filled by the untimed scan below, so the loop measures what a
    // scan costs after a small change.
    JsonKeyPathCache cache = JsonKeyPathCache::new_cache(1);
    (void)json_key_path_scan(cache, text, text.len_chars());
    // The text is ASCII, so chars and bytes agree and this position falls among the closing
    // blanks: the edits change the text but not the key path.
    size_t edit_at = text.len_chars() - 100;
    bool inserted = false;
    for (auto _ : state) {
        // Typing and deleting one blank 100 chars before the caret, in turn.
        if (inserted)
            text.remove(edit_at, edit_at + 1);
        else
            text.insert(edit_at, " ");
        // Taking turns keeps the text within one char of its starting length however many
        // iterations run. The edit itself is part of the measured time.
        inserted = !inserted;
        auto path = json_key_path_scan(cache, text, text.len_chars());
        benchmark::DoNotOptimize(path.data());
    }
    state.counters["snapshots"] = double(cache.snapshots.size());
    // Read after the loop, so it shows the cache as the last scan left it. 41,943 bytes of
    // snapshots beside 4,194,304 of text would be 1 percent.
    state.counters["cache_percent"] = 100.0 * double(snapshot_bytes(cache)) / double(text.len_bytes());
}
BENCHMARK(BM_JsonKeyPathAfterEdit)->Unit(benchmark::kMicrosecond);

// The window's question: a fresh cache, as for a document opened a moment ago.
void BM_KeyPathAtCaretCold(benchmark::State& state) {
    Rope text(json_text(JSON_BYTES));
    for (auto _ : state) {
        // Made inside the loop, so passing the same version number each time cannot bring back an
        // earlier answer.
        KeyPathCache cache;
        std::optional<std::string> path = key_path_at_caret(cache, 1, 1, "json", text, text.len_chars());
        benchmark::DoNotOptimize(path);
    }
    state.counters["MiB"] = double(text.len_bytes()) / 1048576.0;
}
BENCHMARK(BM_KeyPathAtCaretCold)->Unit(benchmark::kMillisecond);

void BM_KeyPathAtCaretAfterEdit(benchmark::State& state) {
    Rope text(json_text(JSON_BYTES));
    KeyPathCache cache;
    // Goes up with each call, so no two calls on this cache carry the same version number.
    uint64_t version = 1;
    (void)key_path_at_caret(cache, 1, version, "json", text, text.len_chars());
    size_t edit_at = text.len_chars() - 100;
    bool tab = false;
    for (auto _ : state) {
        // A blank 100 chars before the caret turned into a tab and back, in
        // turn: the text stays at the size limit.
        tab = !tab;
        // One char replaces one char, so the length stays at 4,194,304; an inserted blank would
        // push the text past the limit.
        text.replace(edit_at, edit_at + 1, tab ? "\t" : " ");
        std::optional<std::string> path =
            key_path_at_caret(cache, 1, ++version, "json", text, text.len_chars());
        benchmark::DoNotOptimize(path);
    }
    // Asked once more after the timing: a call that gives up without a path would also be quick,
    // and its time would mean nothing.
    if (!key_path_at_caret(cache, 1, ++version, "json", text, text.len_chars()))
        state.SkipWithError("no key path at the end of the text");
}
BENCHMARK(BM_KeyPathAtCaretAfterEdit)->Unit(benchmark::kMicrosecond);

void BM_ClassifyUsages10k(benchmark::State& state) {
    // The first line defines total. Of the 10,000 lines that follow, every tenth is a comment that
    // mentions it and the rest call it, so the classifier meets a definition, comments and real
    // uses.
    std::string source = "def total(items):\n    return sum(items)\n";
    for (size_t i = 0; i < USAGE_HITS; ++i)
        source += i % 10 == 0 ? "# total is computed below\n" : "result_" + std::to_string(i) + " = total(rows) + 1\n";
    Rope text(source);
    const Language& python = *Language::by_name("python");
    UsageWord word{U"total", *DefinitionMatcher::new_matcher("total", true, false), &python, false};
    std::vector<UsagePosition> hits = rope_word_occurrences(word, text);
    std::vector<UsagePosition> candidates;
    // Takes the first match on each line, which is enough because no line holds the word twice.
    // The definition line adds one to the 10,000 generated hits, so the hits counter shows 10,001.
    for (uint64_t line = 0; line < text.len_lines(); ++line) {
        std::string s = text.line_string(line);
        // find gives a byte offset while a position counts chars, hence the conversion of the text
        // before the match. In "result_1 = total(rows) + 1" both are 11.
        size_t at = s.find("total");
        if (at != std::string::npos) candidates.push_back({line, zand::platform::utf8_char_count(s.substr(0, at))});
    }
    size_t usages = 0;
    for (auto _ : state) {
        std::vector<bool> flags = classify_usages(word, python, text, candidates);
        // Every iteration gives the same count; it is kept for the counter below, which shows how
        // many candidates were judged to be usages.
        usages = size_t(std::count(flags.begin(), flags.end(), true));
    }
    state.counters["hits"] = double(candidates.size());
    state.counters["usages"] = double(usages);
}
BENCHMARK(BM_ClassifyUsages10k)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Keeps the results so that the summary can look them up by benchmark name; the names below
    // must match the functions registered above.
    zand::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double warm_ms = reporter.ns("BM_JsonKeyPathAfterEdit") / 1e6;
    // A summary line is printed only for a time above zero, so a run limited to some of the
    // benchmarks can leave out the others.
    if (warm_ms > 0)
        std::printf("json key path after an edit 100 chars back: %.3f ms (goal: under 1 ms); cache %.3f %% of the "
                    "text (goal: under 1 %%)\n",
                    warm_ms, reporter.counter("BM_JsonKeyPathAfterEdit", "cache_percent"));
    double cold_ms = reporter.ns("BM_JsonKeyPathCold") / 1e6;
    if (cold_ms > 0) std::printf("json key path cold at the end of 4 MiB: %.1f ms\n", cold_ms);
    double caret_cold_ms = reporter.ns("BM_KeyPathAtCaretCold") / 1e6;
    if (caret_cold_ms > 0)
        std::printf("key_path_at_caret cold at the end of 4 MiB of JSON: %.1f ms\n", caret_cold_ms);
    // Converted from nanoseconds to milliseconds like the rest: 250,000 prints as 0.250, although
    // this benchmark reports in microseconds.
    double caret_warm_ms = reporter.ns("BM_KeyPathAtCaretAfterEdit") / 1e6;
    if (caret_warm_ms > 0)
        std::printf("key_path_at_caret after an edit 100 chars back: %.3f ms (goal: under 1 ms)\n",
                    caret_warm_ms);
    double classify_ms = reporter.ns("BM_ClassifyUsages10k") / 1e6;
    if (classify_ms > 0) std::printf("classify_usages over 10,000 hits: %.1f ms\n", classify_ms);
    benchmark::Shutdown();
    return 0;
}
