// Message formatting: parsing the catalogues, formatting with and without
// arguments, and the cached-label fast path.

#include "zand-i18n/cached_message.h"
#include "zand-i18n/catalogue_data.h"
#include "zand-i18n/format_message.h"
#include "zand-i18n/message_bundle.h"

#include <benchmark/benchmark.h>

using namespace zand::i18n;

static void BM_BuildBundle(benchmark::State& state) {
    for (auto _ : state) {
        MessageBundle bundle = build_message_bundle(UiLanguage::EnUS);
        benchmark::DoNotOptimize(bundle.messages().data());
    }
}
BENCHMARK(BM_BuildBundle);

static void BM_FormatPlain(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(format_message(UiLanguage::EnUS, "config-label-tab-width"));
}
BENCHMARK(BM_FormatPlain);

static void BM_FormatArguments(benchmark::State& state) {
    MessageArgs args;
    args.set("setting", "editor.tabWidth 0").set("label", "tab width").set("range", "1–16");
    for (auto _ : state)
        benchmark::DoNotOptimize(format_message(UiLanguage::EnUS, "config-out-of-range", args));
}
BENCHMARK(BM_FormatArguments);

static void BM_FormatPluralAndReference(benchmark::State& state) {
    MessageArgs args;
    args.set("count", 3);
    for (auto _ : state)
        benchmark::DoNotOptimize(format_message(UiLanguage::EnUS, "common-trash-moved-items", args));
}
BENCHMARK(BM_FormatPluralAndReference);

static void BM_CachedMessage(benchmark::State& state) {
    set_current_ui_language(UiLanguage::EnUS);
    static MessageSlots slots;
    for (auto _ : state)
        benchmark::DoNotOptimize(cached_message(slots, "common-reveal-in-folder").data());
}
BENCHMARK(BM_CachedMessage);

BENCHMARK_MAIN();
