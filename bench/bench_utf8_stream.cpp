// Utf8StreamDecoder fed in 4 KiB chunks beside utf8_decode over the whole
// buffer, on 16 MiB of mixed text (ASCII, Latin, CJK, emoji, a little
// invalid data). Goal: the stream within 10 % of the whole-buffer decode.
#include "bench_report.h"
#include "zand-platform/utf8.h"
#include "zand-platform/utf8_stream.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

using namespace zand::platform;

namespace {

// Built on the first call and kept for the process. The fixed seed gives both benchmarks the same
// bytes, and each takes the reference before its timed loop, so building the text is never
// measured.
const std::string& mixed_text() {
    static const std::string text = [] {
        std::mt19937 rng(7);
        const char* const pieces[] = {"the quick brown fox ", "jumps over ", "r\xC3\xA9sum\xC3\xA9 ",
                                      "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97 ", "\xF0\x9F\x98\x80 ", "\n",
                                      "if (x) { return y; } ", "\xFF"};
        std::string s;
        // The size is tested before each append, so the text ends at most 20 bytes past 16 MiB:
        // the longest piece has 21.
        while (s.size() < (16u << 20)) {
            size_t k = rng() % std::size(pieces);
            // One draw in eight picks the invalid byte and one in fifty of those keeps it, about 1
            // in 400 draws; the others become piece 0.
            if (k == 7 && rng() % 50 != 0) k = 0; // invalid bytes are rare
            s += pieces[k];
        }
        return s;
    }();
    return text;
}

void BM_WholeBuffer(benchmark::State& state) {
    const std::string& s = mixed_text();
    for (auto _ : state) {
        uint64_t sum = 0;
        utf8_for_each(s, [&](char32_t c, size_t, size_t) { sum += c; });
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
}
BENCHMARK(BM_WholeBuffer)->Unit(benchmark::kMillisecond);

void BM_Stream4KiB(benchmark::State& state) {
    const std::string& s = mixed_text();
    std::string_view all(s);
    for (auto _ : state) {
        uint64_t sum = 0;
        // A new decoder for each pass, so no state carries over from the last one.
        Utf8StreamDecoder d;
        auto put = [&](char32_t c) { sum += c; };
        // Chunk edges ignore character boundaries, so a multi-byte sequence may be split between
        // two calls. substr shortens the last chunk.
        for (size_t at = 0; at < all.size(); at += 4096)
            d.decode(all.substr(at, 4096), put);
        // Must follow the last chunk: only here does the decoder learn that no more bytes come.
        d.finish(put);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
}
BENCHMARK(BM_Stream4KiB)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    zand::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double whole = reporter.ns("BM_WholeBuffer"), stream = reporter.ns("BM_Stream4KiB");
    if (whole > 0 && stream > 0) {
        // Megabytes of 10^6 bytes over seconds: 16.78 MB in 10 ms (1e7 ns) prints as 1678 MB/s.
        double mb = double(mixed_text().size()) / 1e6;
        std::printf("utf8_decode over the whole buffer: %.0f MB/s\n", mb / (whole / 1e9));
        std::printf("Utf8StreamDecoder, 4 KiB chunks:   %.0f MB/s\n", mb / (stream / 1e9));
        std::printf("stream / whole time: %.3f (goal: at most 1.10)\n", stream / whole);
    }
    benchmark::Shutdown();
    return 0;
}
