// Markdown: the parser alone and the parser with build_markdown_document, on
// the GFM spec text (from the cmark-gfm package) repeated to 10 MB.
// `--parse FILE` and `--build FILE` run one pass over a file as a whole
// process, for bench/compare-markdown to time beside cmark-gfm.

#include "zand-preview/markdown/commonmark.h"
#include "zand-preview/markdown/markdown_document.h"

#include "read_file.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// A lower bound of 10,485,760 bytes: the input ends with the first whole copy of the spec that
// reaches it.
constexpr size_t TARGET_BYTES = 10 << 20;

const std::string& spec_input() {
    static const std::string input = [] {
        std::string spec;
        // A missing file or a missing gzip gives no output, and its message is discarded. The spec
        // then stays empty, which callers take as the sign that there is no input.
        if (FILE* p = popen("gzip -dc /usr/share/doc/cmark-gfm/spec.txt.gz 2>/dev/null", "r")) {
            char chunk[65536];
            size_t n;
            while ((n = fread(chunk, 1, sizeof chunk, p)) > 0)
                spec.append(chunk, n);
            pclose(p);
        }
        std::string out;
        // A spec of 200,000 bytes would be repeated 53 times, to 10,600,053 bytes with the added
        // newlines. The test for an empty spec matters: without it the result would be millions of
        // bare newlines, and the callers' empty() checks would pass.
        while (!spec.empty() && out.size() < TARGET_BYTES)
            out += spec + "\n";
        return out;
    }();
    return input;
}

// Pulls events until the parser runs out. The count gives callers a result to use, so the parsing
// can't be optimised away, and `--parse` prints it.
size_t parse_all(const std::string& md) {
    zand::preview::commonmark::Parser parser(md);
    size_t events = 0;
    while (parser.next())
        ++events;
    return events;
}

void BM_Parse(benchmark::State& state) {
    const std::string& md = spec_input();
    if (md.empty()) return state.SkipWithError("cmark-gfm's spec.txt.gz is missing");
    for (auto _ : state)
        benchmark::DoNotOptimize(parse_all(md));
    // Turns the time into bytes per second, with the product taken in 64 bits because many passes
    // over 10 MB exceed 32.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(md.size()));
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);

void BM_ParseAndBuild(benchmark::State& state) {
    const std::string& md = spec_input();
    if (md.empty()) return state.SkipWithError("cmark-gfm's spec.txt.gz is missing");
    for (auto _ : state) {
        // The document is destroyed at the end of each iteration, so this time includes freeing
        // the model as well as parsing and building it.
        auto doc = zand::preview::build_markdown_document(md);
        benchmark::DoNotOptimize(doc.blocks.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(md.size()));
}
BENCHMARK(BM_ParseAndBuild)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && (std::strcmp(argv[1], "--parse") == 0 || std::strcmp(argv[1], "--build") == 0)) {
        std::string md = zand::bench::read_file(argv[2]);
        if (std::strcmp(argv[1], "--parse") == 0) {
            std::printf("%zu events\n", parse_all(md));
        } else {
            auto doc = zand::preview::build_markdown_document(md);
            std::printf("%zu blocks\n", doc.blocks.size());
        }
        return 0;
    }
    if (argc == 2 && std::strncmp(argv[1], "--write-input=", 14) == 0) {
        // The path is what follows the 14 characters of "--write-input=". The temporary stream
        // closes at the end of this statement, before the exit code is chosen. Without the spec an
        // empty file is still created, and the exit code is 1.
        std::ofstream(argv[1] + 14, std::ios::binary) << spec_input();
        return spec_input().empty() ? 1 : 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
