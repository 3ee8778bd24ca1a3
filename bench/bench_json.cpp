// The JSON codec over a 4 MiB document of objects, strings, numbers and
// escapes: strict and lenient reading, compact and indented writing.

#include "zand-config/json.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace {

using zand::config::JsonValue;

// Built once, in the function-local static, on the first call; later calls return the same object.
// The benchmarks reach it before their timed loops, so building it does not enter the figures.
const JsonValue& sample_value() {
    static const JsonValue value = [] {
        // The fixed seed yields the same document on each run, which keeps results comparable.
        std::mt19937 rng(7);
        JsonValue root = JsonValue::array();
        std::string text;
        // The text string is only a measure: each item's compact form is appended until it holds
        // 4,194,304 bytes. The outer array's brackets and commas are not counted, so the finished
        // document is slightly larger.
        for (int i = 0; text.size() < (4u << 20); ++i) {
            JsonValue item = JsonValue::object();
            item.set("folder", JsonValue("/home/user/projects/p" + std::to_string(rng() % 100000)));
            // JSON must escape the quotes and the tab, while the accented and Chinese letters take
            // two and three bytes each in UTF-8.
            item.set("name", JsonValue("caf\u00E9 \"quoted\"\t\u4E2D\u6587"));
            item.set("ratio", JsonValue(double(rng()) / 7.0));
            item.set("count", JsonValue(int64_t(rng() % 1000000)));
            item.set("open", JsonValue(i % 2 == 0));
            JsonValue lines = JsonValue::array();
            for (int k = 0; k < 8; ++k)
                lines.push(JsonValue(int64_t(rng() % 5000)));
            item.set("lines", std::move(lines));
            // Has to come before the move below, after which item no longer holds its content.
            item.write(text);
            root.push(std::move(item));
        }
        return root;
    }();
    return value;
}

const std::string& sample_text(bool pretty) {
    // Both forms are built on the first call, whichever one is asked for.
    static const std::string compact = sample_value().to_string();
    static const std::string indented = [] {
        std::string s;
        sample_value().write_pretty(s, 0);
        return s;
    }();
    return pretty ? indented : compact;
}

void BM_ParseStrict(benchmark::State& state) {
    const std::string& text = sample_text(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(zand::config::json_parse_strict(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseStrict)->Unit(benchmark::kMillisecond);

void BM_ParseLenient(benchmark::State& state) {
    const std::string& text = sample_text(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(zand::config::json_parse(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseLenient)->Unit(benchmark::kMillisecond);

void BM_WriteCompact(benchmark::State& state) {
    const JsonValue& value = sample_value();
    size_t bytes = 0;
    for (auto _ : state) {
        // A new string each round, so the timing includes growing the buffer from empty.
        std::string out;
        value.write(out);
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_WriteCompact)->Unit(benchmark::kMillisecond);

void BM_WritePretty(benchmark::State& state) {
    const JsonValue& value = sample_value();
    size_t bytes = 0;
    for (auto _ : state) {
        std::string out;
        value.write_pretty(out, 0);
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_WritePretty)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
