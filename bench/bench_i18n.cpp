// Message formatting: parsing the catalogues, formatting with and without
// arguments, and the cached-label fast path.

#include "zand-i18n/cached_message.h"
#include "zand-i18n/catalogue_data.h"
#include "zand-i18n/format_message.h"
#include "zand-i18n/message_bundle.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace zand::i18n;

// Each iteration parses a new bundle and also destroys it, since the bundle goes out of scope
// inside the timed loop. The label puts the language tag beside the bare number in the report.
static void BM_BuildBundle(benchmark::State& state) {
    auto language = static_cast<UiLanguage>(state.range(0));
    for (auto _ : state) {
        MessageBundle bundle = build_message_bundle(language);
        benchmark::DoNotOptimize(bundle.messages().data());
    }
    state.SetLabel(std::string(ui_language_tag(language)));
}
// The arguments are cast straight to UiLanguage, so the enum's numeric values decide which
// language each row measures.
BENCHMARK(BM_BuildBundle)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The language is passed with each call, so this benchmark does not depend on the current
// interface language. The message is looked up by its id again in each iteration.
static void BM_FormatPlain(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(format_message(UiLanguage::EnUS, "config-label-tab-width"));
}
BENCHMARK(BM_FormatPlain);

// The arguments are filled once before the loop, which leaves only the formatting call in the
// time.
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

// cached_message takes no language, so the current one is set first. The slots are static because
// the framework may call this function several times while it searches for an iteration count, and
// a filled slot then stays filled between calls.
static void BM_CachedMessage(benchmark::State& state) {
    set_current_ui_language(UiLanguage::EnUS);
    static MessageSlots slots;
    for (auto _ : state)
        benchmark::DoNotOptimize(cached_message(slots, "common-reveal-in-folder").data());
}
BENCHMARK(BM_CachedMessage);

static void BM_FormatTwoArguments(benchmark::State& state) {
    MessageArgs args;
    args.set("name", "main.rs").set("error", "Permission denied");
    for (auto _ : state)
        benchmark::DoNotOptimize(format_message(UiLanguage::EnUS, "workspace-save-failed", args));
}
BENCHMARK(BM_FormatTwoArguments);

namespace {

// Bytes a parsed pattern holds: its elements and the expressions they own.
// Texts are views into the catalogues or into the bundle's text store.
size_t pattern_bytes(const FluentPattern& pattern);

// Counts the expression object itself, then what its selector and variants own, so a caller adds
// nothing for the object. It and pattern_bytes call each other down the tree, which is why the
// latter is declared ahead.
size_t expression_bytes(const FluentExpression& expression) {
    size_t bytes = sizeof(FluentExpression);
    if (expression.selector) bytes += expression_bytes(*expression.selector);
    // Capacity counts reserved room too: three variants in a vector with room for four count as
    // four. The variant objects are covered here, so the loop adds only what their patterns own.
    bytes += expression.variants.capacity() * sizeof(FluentVariant);
    for (const FluentVariant& variant : expression.variants)
        bytes += pattern_bytes(variant.value);
    return bytes;
}

// The FluentPattern object is left out, and only its element storage and their expressions count.
// An empty pattern without reserved room gives 0.
size_t pattern_bytes(const FluentPattern& pattern) {
    size_t bytes = pattern.elements.capacity() * sizeof(FluentPatternElement);
    for (const FluentPatternElement& element : pattern.elements)
        if (element.expression) bytes += expression_bytes(*element.expression);
    return bytes;
}

// Adds the text store once for the whole bundle, because the walk over patterns counts no text.
// The allocator's own overhead is not part of the sum.
size_t bundle_bytes(const MessageBundle& bundle) {
    size_t bytes =
        sizeof(MessageBundle) + bundle.messages().size() * sizeof(FluentMessage) + bundle.text_store_bytes();
    for (const FluentMessage& message : bundle.messages()) {
        if (message.value) bytes += pattern_bytes(*message.value);
        bytes += message.attributes.capacity() * sizeof(FluentAttribute);
        for (const FluentAttribute& attribute : message.attributes)
            bytes += pattern_bytes(attribute.value);
    }
    return bytes;
}

// Takes the fastest run instead of a mean, since interruptions by other work can only lengthen a
// run. With runs at 0 the starting value of 1e9 seconds comes back.
template <class F> double best_seconds(int runs, F&& work) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        work();
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// The goals beside their figures, measured once more outside the framework.
void print_goals() {
    for (UiLanguage language : {UiLanguage::ZhCN, UiLanguage::EnUS}) {
        // build_message_bundle is called anew in each of the 20 runs, so the best time is that of
        // a full parse.
        double seconds = best_seconds(20, [&] { benchmark::DoNotOptimize(build_message_bundle(language)); });
        std::printf("goal: building the %s bundle from its eleven resources < 5 ms: %.2f ms\n",
                    std::string(ui_language_tag(language)).c_str(), seconds * 1e3);
    }
    MessageArgs args;
    args.set("name", "main.rs").set("error", "Permission denied");
    // A single call is too short to time well by itself, so a run makes 100,000 and the total is
    // divided. A best run of 0.1 s prints as 1.000 us.
    constexpr int N = 100000;
    double seconds = best_seconds(5, [&] {
        for (int i = 0; i < N; ++i)
            benchmark::DoNotOptimize(format_message(UiLanguage::EnUS, "workspace-save-failed", args));
    });
    std::printf("goal: formatting a message with two arguments < 2 us: %.3f us\n", seconds / N * 1e6);
    // Both sums run over the two languages before the division, so the goal applies to the pair:
    // 250,000 bytes held for 100,000 bytes of catalogue text print as 2.50x.
    size_t held = 0, source = 0;
    for (UiLanguage language : {UiLanguage::ZhCN, UiLanguage::EnUS}) {
        held += bundle_bytes(message_bundle(language));
        for (const CatalogueResource& resource : catalogue_resources(language))
            source += resource.text.size();
    }
    std::printf("goal: bytes both bundles hold < 3x the catalogues' %zu bytes: %zu bytes (%.2fx)\n", source,
                held, double(held) / double(source));
}

} // namespace

int main(int argc, char** argv) {
    // Initialize takes the framework's own flags out of argv. The goals are printed after the
    // benchmarks whatever filter was given, and a missed goal leaves the exit status at 0.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    print_goals();
    return 0;
}
