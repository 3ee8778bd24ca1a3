// The command palette's list as a keystroke rebuilds it: 135 commands scored
// against their label and English name, ranked, for queries of 1, 3 and 10
// chars in English and one in Chinese, with the allocations of a call.

#include "bench_report.h"
#include "count_allocations.h"

#include "zand-app/input/state/palette.h"
#include "zand-i18n/ui_language.h"

#include <benchmark/benchmark.h>
#include <cstdio>

using namespace zand::app;
using zand::i18n::UiLanguage;

namespace {

void run_query(benchmark::State& state, UiLanguage language, const char* query) {
    zand::i18n::set_current_ui_language(language);
    // The labels are formatted on first use; a keystroke finds them ready.
    size_t rows = palette_list(query, true, true).size();
    uint64_t before = zand::bench::g_allocations.load();
    for (auto _ : state) {
        std::vector<PaletteRow> list = palette_list(query, true, true);
        benchmark::DoNotOptimize(list.data());
    }
    uint64_t allocations = zand::bench::g_allocations.load() - before;
    state.counters["rows"] = double(rows);
    state.counters["allocs"] = double(allocations) / double(state.iterations());
}

void BM_PaletteList1(benchmark::State& state) {
    run_query(state, UiLanguage::EnUS, ">f");
}
void BM_PaletteList3(benchmark::State& state) {
    run_query(state, UiLanguage::EnUS, ">fil");
}
void BM_PaletteList10(benchmark::State& state) {
    run_query(state, UiLanguage::EnUS, ">toggleword");
}
void BM_PaletteListChinese(benchmark::State& state) {
    run_query(state, UiLanguage::ZhCN, ">文件");
}
BENCHMARK(BM_PaletteList1);
BENCHMARK(BM_PaletteList3);
BENCHMARK(BM_PaletteList10);
BENCHMARK(BM_PaletteListChinese);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    zand::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("palette list of %zu commands, goal under 100 us a query:\n", palette_commands().size());
    const struct {
        const char* name;
        const char* query;
    } runs[] = {{"BM_PaletteList1", ">f"},
                {"BM_PaletteList3", ">fil"},
                {"BM_PaletteList10", ">toggleword"},
                {"BM_PaletteListChinese", ">文件 (zh-CN labels)"}};
    for (const auto& run : runs) {
        if (double ns = reporter.ns(run.name); ns > 0)
            std::printf("  %-24s %6.1f us, %3.0f rows, %.0f allocations\n", run.query, ns / 1e3,
                        reporter.counter(run.name, "rows"), reporter.counter(run.name, "allocs"));
    }
    benchmark::Shutdown();
    return 0;
}
