// Soft wrap of a whole 16 MiB, 200,000-line text: every line decoded and
// wrapped, as a document does when word wrap is turned on.

#include "zand-core/soft_wrap.h"
#include "zand-platform/utf8.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

// An aim, not the exact size: it only sets the average line length below.
constexpr size_t TEXT_BYTES = 16 << 20;
constexpr size_t LINES = 200'000;

// Lines of words, some CJK runs and punctuation; lengths vary around the
// average so that many lines wrap and some do not.
const std::string& sample_text() {
    static const std::string text = [] {
        static const char* const words[] = {"the",
                                            "quick",
                                            "brown",
                                            "fox,",
                                            "jumps",
                                            "(over)",
                                            "lazy",
                                            "dog.",
                                            "\u4E2D\u6587\u6587\u5B57",
                                            "\u3067\u3059\u3002",
                                            "x=1;",
                                            "\tindent",
                                            "caf\u00E9",
                                            "na\u00EFve"};
        std::mt19937 rng(42);
        std::string s;
        s.reserve(TEXT_BYTES + 1024);
        // Integer division: 16,777,216 / 200,000 gives 83 bytes a line.
        const size_t average = TEXT_BYTES / LINES;
        for (size_t line = 0; line < LINES; ++line) {
            // With an average of 83 this is 20 + (0 to 123), so targets run from 20 to 143 bytes.
            size_t target = average / 4 + rng() % (average * 3 / 2);
            size_t start = s.size();
            // The indent counts towards the target, since start was taken before it.
            if (rng() % 4 == 0) s += "    ";
            // Whole words are added until the target is reached, so a line may end past it.
            // Targets are in bytes: lines with many CJK words hold fewer characters.
            while (s.size() - start < target) {
                s += words[rng() % std::size(words)];
                s += ' ';
            }
            s += '\n';
        }
        return s;
    }();
    return text;
}

void BM_WrapWholeText(benchmark::State& state) {
    const std::string& text = sample_text();
    const size_t limit = size_t(state.range(0));
    // Kept outside the loops so that lines reuse its storage rather than allocate anew.
    std::u32string chars;
    for (auto _ : state) {
        size_t rows = 0;
        size_t pos = 0;
        while (pos < text.size()) {
            size_t end = text.find('\n', pos);
            // Without a final newline the last line runs to the end of the text; pos then lands
            // past the size and ends the loop.
            if (end == std::string::npos) end = text.size();
            chars.clear();
            zand::platform::utf8_for_each(std::string_view(text).substr(pos, end - pos),
                                          [&](char32_t c, size_t, size_t) { chars.push_back(c); });
            rows += zand::core::wrap_line_breaks(chars, limit, 4).row_count();
            pos = end + 1;
        }
        benchmark::DoNotOptimize(rows);
    }
    // Throughput counts the UTF-8 bytes, newlines included, not the decoded characters.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["lines"] = double(LINES);
}

} // namespace

// Each Arg is a separate run and reaches the function as range(0), the wrap limit; 40 breaks more
// of the lines than 80.
BENCHMARK(BM_WrapWholeText)->Arg(80)->Arg(40)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
