// Keyword classification runs for every word of every coloured line, and the
// file lookups run for every file the workspace lists.

#include "zand-syntax/language.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace zand::syntax;

namespace {

// A spread of hits and misses, roughly what a C++ source line yields.
const std::vector<std::u32string>& sample_words() {
    // Held as UTF-32 because word_kind is given a u32string_view, and built once, so no conversion
    // falls in the timed loop.
    static const std::vector<std::u32string> words = {
        U"static", U"const", U"auto",     U"value",        U"return",  U"std",      U"size_t",
        U"for",    U"index", U"if",       U"buffer",       U"nullptr", U"template", U"typename",
        U"Foo",    U"x",     U"operator", U"emplace_back", U"while",   U"count",    U"reinterpret_cast",
        U"begin",  U"end",   U"int",
    };
    return words;
}

void BM_WordKindCpp(benchmark::State& state) {
    // Dereferenced at once, so the name must be one that by_name knows.
    const Language& cpp = *Language::by_name("cpp");
    const auto& words = sample_words();
    // Sums chars, which equal UTF-8 bytes here because the words are all ASCII: 135 for the 24
    // words.
    size_t bytes = 0;
    for (const auto& w : words)
        bytes += w.size();
    for (auto _ : state) {
        for (const auto& w : words)
            benchmark::DoNotOptimize(cpp.word_kind(std::u32string_view(w)));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    // One iteration is a pass over the whole list, so 10 iterations count as 240 words.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * words.size()));
}
BENCHMARK(BM_WordKindCpp);

void BM_WordKindSqlFolded(benchmark::State& state) {
    const Language& sql = *Language::by_name("sql");
    // Mixes upper-case, lower-case and capitalised spellings, so the lookup meets more than one
    // letter case.
    const std::vector<std::u32string> words = {U"SELECT", U"name", U"FROM", U"users",
                                               U"WHERE",  U"id",   U"IN",   U"Varchar"};
    for (auto _ : state) {
        for (const auto& w : words)
            benchmark::DoNotOptimize(sql.word_kind(std::u32string_view(w)));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * words.size()));
}
BENCHMARK(BM_WordKindSqlFolded);

void BM_LanguageForFileName(benchmark::State& state) {
    // The names differ in form: ordinary extensions, an upper-case one, a name without a dot, a
    // Dockerfile with a suffix and a name that starts with a dot.
    const std::vector<std::string> names = {"main.cpp",    "README",     "Dockerfile.dev", "x.PY",
                                            "styles.scss", "Cargo.lock", "notes.txt",      ".env.local"};
    // Only the address of the returned object is passed on, so no copy of it enters the timing.
    for (auto _ : state) {
        for (const auto& n : names)
            benchmark::DoNotOptimize(&language_for_file_name(n));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * names.size()));
}
BENCHMARK(BM_LanguageForFileName);

} // namespace

BENCHMARK_MAIN();
