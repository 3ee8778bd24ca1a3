// The Markdown extras: build_markdown_document over 10 MB of Markdown whose
// paragraphs each hold an emoji shortcode, a bare web address and an inline
// HTML tag, with `details` and `table` HTML blocks between; and
// reveal_markdown_block of a 4 KB paragraph with the caret in its middle
// (it runs at every keystroke of the preview's editing mode).
// `--write-input=FILE` writes the 10 MB input, `--build FILE` builds one
// file's model as a whole process (for bench/compare-markdown-extras), and
// `--reveal-report` prints the reveal time beside its goal, and
// `--reveal-first` the time of a fresh process's first reveal.

#include "zand-preview/markdown/markdown_document.h"
#include "zand-preview/markdown/markdown_reveal.h"

#include "bench_report.h"
#include "read_file.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

constexpr size_t TARGET_BYTES = 10 << 20;

const std::string& extras_input() {
    static const std::string input = [] {
        std::string out;
        out.reserve(TARGET_BYTES + 4096);
        for (size_t i = 0; out.size() < TARGET_BYTES; ++i) {
            std::string n = std::to_string(i);
            out += "Paragraph " + n + " is about :rocket: launches; see www.example" + n +
                   ".com/path?q=1 and <b>bold " + n +
                   "</b> words with *emphasis*, `code` and more text.\n"
                   "A second line :tada: follows https://example.org/docs/" +
                   n + " here.\n\n";
            if (i % 10 == 5)
                out += "<details><summary>More " + n + "</summary>\n\nHidden *text* :smile: https://x.org/" +
                       n + "\n\n</details>\n\n";
            if (i % 10 == 9)
                out += "<table><tr><th align='center'>A</th><th>B</th></tr><tr><td>1 :+1:</td><td>www.x" + n +
                       ".org</td></tr></table>\n\n";
        }
        return out;
    }();
    return input;
}

// A 4 KB paragraph of ordinary prose with emphasis, links, code, a shortcode
// and an address, written over several lines.
const std::string& reveal_input() {
    static const std::string input = [] {
        std::string out;
        for (int i = 0; out.size() < 4096; ++i)
            out += "Some *emphasised* words, a [link](https://example.org/" + std::to_string(i) +
                   ") and `code` :smile: with **strong text** near www.example.com;\n";
        while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
            out.pop_back();
        return out;
    }();
    return input;
}

void BM_BuildExtras(benchmark::State& state) {
    const std::string& md = extras_input();
    for (auto _ : state) {
        auto doc = zand::preview::build_markdown_document(md);
        benchmark::DoNotOptimize(doc.blocks.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(md.size()));
}
BENCHMARK(BM_BuildExtras)->Unit(benchmark::kMillisecond);

void BM_Reveal4K(benchmark::State& state) {
    const std::string& md = reveal_input();
    for (auto _ : state) {
        auto block = zand::preview::reveal_markdown_block(md, true, md.size() / 2, std::nullopt);
        benchmark::DoNotOptimize(&block);
    }
}
BENCHMARK(BM_Reveal4K)->Unit(benchmark::kMicrosecond);

// The first reveal of a fresh process, as the preview's first keystroke
// meets it: nothing warmed, no table built yet. Prints its milliseconds.
int reveal_first() {
    const std::string& md = reveal_input();
    auto t0 = std::chrono::steady_clock::now();
    {
        auto block = zand::preview::reveal_markdown_block(md, true, md.size() / 2, std::nullopt);
        benchmark::DoNotOptimize(&block);
    }
    std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - t0;
    std::printf("%.4f\n", took.count());
    return 0;
}

int reveal_report() {
    const std::string& md = reveal_input();
    double best = 1e9;
    for (int round = 0; round < 20; ++round) {
        constexpr int N = 200;
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < N; ++i) {
            auto block = zand::preview::reveal_markdown_block(md, true, md.size() / 2, std::nullopt);
            benchmark::DoNotOptimize(&block);
        }
        std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - t0;
        best = std::min(best, took.count() / N);
    }
    std::printf("reveal_markdown_block, %zu-byte paragraph, caret in the middle, warm: %.3f ms (best of 20 rounds; "
                "goal: under 0.5 ms): %s (load %s)\n",
                md.size(), best, best < 0.5 ? "met" : "NOT met", zand::bench::load_average().c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--build") == 0) {
        std::string md = zand::bench::read_file(argv[2]);
        auto doc = zand::preview::build_markdown_document(md);
        std::printf("%zu blocks\n", doc.blocks.size());
        return 0;
    }
    if (argc == 2 && std::strncmp(argv[1], "--write-input=", 14) == 0) {
        std::ofstream(argv[1] + 14, std::ios::binary) << extras_input();
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--reveal-report") == 0) return reveal_report();
    if (argc == 2 && std::strcmp(argv[1], "--reveal-first") == 0) return reveal_first();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
