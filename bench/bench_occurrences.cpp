// Select All Occurrences in a rope document of 16 MiB: the whole-word search
// of a word that occurs 12,000 times (the search stops at the 10,000 cap, in
// the last part of the text), and of a word that occurs 500 times (the whole
// text is read). bench/compare-occurrences puts the figures beside
// `grep -o -F -w WORD | head -10000 | wc -l` on the same text.
//
// Reads the file named by ZAND_OCCURRENCES_FILE; without it, makes the text
// in memory the way the script does.

#include "zand-app/editor/occurrences.h"
#include "zand-editor/selection_set.h"
#include "zand-platform/rope.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

using zand::platform::Rope;

namespace {

// Lines of short random words; every 233rd word is "needle" and every
// 5,600th is "rarity", which gives about 12,000 and 500 of them in 16 MiB.
std::string make_text(size_t bytes) {
    static const char* const words[] = {"alpha",    "beta",  "gamma", "needles", "delta",  "x1", "eta",
                                        "needle_s", "theta", "iota",  "kappa",   "lambda", "mu", "nu"};
    std::mt19937_64 rng(5);
    std::string text;
    text.reserve(bytes + 64);
    uint64_t n = 0;
    while (text.size() < bytes) {
        ++n;
        if (n % 5600 == 0)
            text += "rarity";
        else if (n % 233 == 0)
            text += "needle";
        else
            text += words[rng() % std::size(words)];
        text += (rng() % 12 == 0) ? '\n' : ' ';
    }
    return text;
}

const Rope& document() {
    static const Rope rope = [] {
        if (const char* path = std::getenv("ZAND_OCCURRENCES_FILE")) {
            std::ifstream in(path, std::ios::binary);
            std::stringstream all;
            all << in.rdbuf();
            return Rope(all.str());
        }
        return Rope(make_text(16u << 20));
    }();
    return rope;
}

void occurrences(benchmark::State& state, const char* word) {
    const Rope& rope = document();
    size_t found = 0;
    for (auto _ : state) {
        auto hits = zand::app::find_occurrences(rope, word, true, zand::editor::MAX_SELECTIONS);
        found = hits.size();
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["matches"] = double(found);
    state.counters["MiB"] = double(rope.len_bytes()) / double(1u << 20);
}

void BM_OccurrencesCapped(benchmark::State& state) {
    occurrences(state, "needle");
}
void BM_OccurrencesRare(benchmark::State& state) {
    occurrences(state, "rarity");
}
BENCHMARK(BM_OccurrencesCapped)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OccurrencesRare)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
