// TeX math parsing as the Markdown preview does it at every layout pass:
// the 2,000 formulas of bench/data/tex-formulas.txt (the parser's examples
// and generated ones), and one formula of 1 MB.
//   --parse-lines=FILE  parses every line of FILE once and prints the time
//                       (the whole-process side of bench/compare-math)
//   --peak-memory       parses the 1 MB formula once and prints the peak
//                       resident memory of the process

#include "zand-preview/math/math_parser.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace zand::preview;

namespace {

std::vector<std::string> read_lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

const std::vector<std::string>& formulas() {
    static const std::vector<std::string> lines = read_lines(ZAND_BENCH_DATA_DIR "/tex-formulas.txt");
    return lines;
}

// The formula set joined with spaces and repeated to 1 MB: one large,
// realistic formula.
std::string megabyte_formula() {
    std::string s;
    while (s.size() < (1u << 20))
        for (const std::string& line : formulas())
            s += line + " ";
    return s;
}

size_t count_raw(const MathNode& root) {
    size_t raw = 0;
    std::vector<const MathNode*> pending{&root};
    while (!pending.empty()) {
        const MathNode* node = pending.back();
        pending.pop_back();
        raw += node->is<MathNode::Raw>();
        node->for_each_child([&](const MathNode& child) { pending.push_back(&child); });
    }
    return raw;
}

void BM_ParseFormulaSet(benchmark::State& state) {
    const auto& lines = formulas();
    size_t bytes = 0;
    for (const auto& line : lines)
        bytes += line.size();
    for (auto _ : state)
        for (const auto& line : lines) {
            MathNode tree = parse_tex_math(line);
            benchmark::DoNotOptimize(tree);
        }
    size_t raw = 0;
    for (const auto& line : lines)
        raw += count_raw(parse_tex_math(line));
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
    state.counters["formulas"] = double(lines.size());
    state.counters["raw_nodes"] = double(raw);
    state.SetLabel("goal: the set under 5 ms");
}

void BM_ParseMegabyteFormula(benchmark::State& state) {
    std::string source = megabyte_formula();
    for (auto _ : state) {
        MathNode tree = parse_tex_math(source);
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * source.size()));
}

} // namespace

BENCHMARK(BM_ParseFormulaSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseMegabyteFormula)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--parse-lines=", 14) == 0) {
            auto lines = read_lines(argv[i] + 14);
            auto start = std::chrono::steady_clock::now();
            size_t nodes = 0;
            for (const auto& line : lines)
                nodes += parse_tex_math(line).height();
            double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            std::printf("parsed %zu formulas in %.3f ms (check %zu)\n", lines.size(), ms, nodes);
            return 0;
        }
        if (std::strcmp(argv[i], "--peak-memory") == 0) {
            std::string source = megabyte_formula();
            MathNode tree = parse_tex_math(source);
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            std::printf("formula_bytes=%zu peak_rss_mib=%.1f tree_height=%u\n", source.size(),
                        double(usage.ru_maxrss) / 1024.0, tree.height());
            return 0;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
