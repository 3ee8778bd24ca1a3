// Find and replace in a document: the find scan of a large document driven
// as the window drives it (SearchState::advance until it stops scanning),
// with the longest single call beside the goal of none over 10 ms and the
// median and spread of the calls, for a case-sensitive literal and a
// case-insensitive regular expression; and a replace-all of 10,000 matches in
// a rope document of just under 16 MiB.
//
// Runs on the file named by ZAND_LARGE_TEXT_FILE (bench/compare-find passes
// the 1 GiB file of bench/compare-large-text); without it, on a 64 MiB file
// of the same kind made in a temporary folder.

#define ZAND_BENCH_COUNT_BYTES
#include "bench_report.h"
#include "bench_temp_dir.h"
#include "count_allocations.h"
#include "zand-editor/document.h"
#include "zand-editor/files/load_file.h"
#include "zand-editor/find/search_state.h"
#include "zand-editor/line_index.h"
#include "zand-platform/utf8.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace zand::editor;

namespace {

std::string g_path;

// Lines of "block N" every 1 MiB and random short words between them.
bool generate(const std::string& path, size_t mib) {
    std::mt19937_64 rng(42);
    static const char* const pieces[] = {"a", "e", "t", " ", "o", "n", "(", ";", "é", "中", "x", "1"};
    std::string chunk;
    while (chunk.size() < (1u << 20)) {
        size_t len = rng() % 100;
        for (size_t i = 0; i < len; ++i)
            chunk += pieces[rng() % std::size(pieces)];
        chunk += '\n';
    }
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    for (size_t i = 0; i < mib; ++i) {
        std::string block = "block " + std::to_string(i) + "\n" + chunk;
        block.resize(1u << 20);
        block.resize(zand::platform::utf8_complete_len(block));
        block.back() = '\n';
        if (::write(fd, block.data(), block.size()) != ssize_t(block.size())) {
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    return true;
}

double thread_cpu_ms() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

std::unique_ptr<LargeText> open_large(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    auto text = build_original_line_index(zand::platform::UniqueFd(fd), path);
    return text ? std::move(*text) : nullptr;
}

void find_scan(benchmark::State& state, FindQuery query) {
    auto large = open_large(g_path);
    if (!large) {
        state.SkipWithError("cannot open the file");
        return;
    }
    const double bytes = double(large->len_bytes());
    DocumentText text(std::move(large));
    Document doc = Document::new_document(1, std::move(text));
    double longest_ms = 0, longest_cpu_ms = 0;
    size_t matches = 0, calls = 0;
    // Reserved up front, so that the memory held by the scan leaves it out.
    std::vector<double> slice_ms;
    slice_ms.reserve(1 << 16);
    uint64_t held = 0;
    for (auto _ : state) {
        const uint64_t before = zand::bench::g_live_bytes.load();
        zand::bench::reset_peak_bytes();
        SearchState s;
        s.query = query.text;
        s.case_sensitive = query.case_sensitive;
        s.regex = query.regex;
        do {
            auto t0 = std::chrono::steady_clock::now();
            const double c0 = thread_cpu_ms();
            s.advance(doc);
            const double c1 = thread_cpu_ms();
            auto t1 = std::chrono::steady_clock::now();
            const double wall_ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
            slice_ms.push_back(wall_ms);
            longest_ms = std::max(longest_ms, wall_ms);
            longest_cpu_ms = std::max(longest_cpu_ms, c1 - c0);
            ++calls;
        } while (s.scanning);
        matches = s.matches.size();
        held = std::max(held, zand::bench::g_peak_bytes.load() - before);
    }
    state.counters["peak_KiB"] = double(held) / 1024.0;
    state.counters["MBps"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["longest_call_ms"] = longest_ms;
    // The same on the thread's own clock: on a busy machine the wall clock
    // also counts the time the thread waited for a core.
    state.counters["longest_call_cpu_ms"] = longest_cpu_ms;
    std::sort(slice_ms.begin(), slice_ms.end());
    if (!slice_ms.empty()) {
        state.counters["median_call_ms"] = slice_ms[slice_ms.size() / 2];
        state.counters["shortest_call_ms"] = slice_ms.front();
    }
    state.counters["matches"] = double(matches);
    state.counters["calls"] = double(calls) / double(state.iterations());
}

void BM_FindLiteral(benchmark::State& state) {
    find_scan(state, {"block 77", true, false, false});
}
void BM_FindCaselessRegex(benchmark::State& state) {
    find_scan(state, {"BLOCK 5\\d\\d$", false, false, true});
}
BENCHMARK(BM_FindLiteral)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_FindCaselessRegex)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// 10,000 matches spread over lines that fill a rope document to just under
// 16 MiB (the largest file opened as a rope); one replace-all of them all,
// neither the scan that found them nor releasing the document counted.
void BM_ReplaceAll10k(benchmark::State& state) {
    std::string body;
    const std::string filler(1664, 'x');
    for (int i = 0; i < 10000; ++i)
        body += filler + " needle " + std::to_string(i) + "\n";
    if (body.size() > MAX_ROPE_FILE_BYTES) {
        state.SkipWithError("the document is larger than a rope document can be");
        return;
    }
    std::optional<Document> doc;
    for (auto _ : state) {
        state.PauseTiming();
        doc.reset();
        doc.emplace(Document::new_document(1, zand::platform::Rope(body)));
        SearchState s;
        s.query = "needle";
        s.replacement = "pin";
        s.case_sensitive = true;
        do
            s.advance(*doc);
        while (s.scanning);
        std::vector<FindMatch> targets = s.matches;
        state.ResumeTiming();
        auto count = doc->replace_all_matches(s, targets);
        if (!count || *count != 10000) state.SkipWithError("replace-all did not replace 10,000 matches");
    }
    state.counters["doc_MiB"] = double(body.size()) / 1048576.0;
}
BENCHMARK(BM_ReplaceAll10k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    zand::bench::BenchTempDir temp_dir;
    const char* file = std::getenv("ZAND_LARGE_TEXT_FILE");
    if (file && *file) {
        g_path = file;
    } else {
        if (temp_dir.path().empty()) return 1;
        g_path = (temp_dir.path() / "large.txt").string();
        if (!generate(g_path, 64)) return 1;
    }
    benchmark::Initialize(&argc, argv);
    zand::bench::RecordingReporter r;
    benchmark::RunSpecifiedBenchmarks(&r);
    const std::string load = zand::bench::load_average();
    for (const char* name : {"BM_FindLiteral", "BM_FindCaselessRegex"}) {
        const std::string run = std::string(name) + "/iterations:2/real_time";
        if (r.ns(run) <= 0) continue;
        const double longest = r.counter(run, "longest_call_ms");
        std::printf(
            "%s: longest slice %.2f ms of wall time (goal: never over 10 ms) %s; slices median %.2f ms "
            "(%.2f-%.2f), %.0f per scan, longest %.2f ms of CPU; load average %s\n",
            name, longest, longest <= 10 ? "met" : "NOT met", r.counter(run, "median_call_ms"),
            r.counter(run, "shortest_call_ms"), longest, r.counter(run, "calls"),
            r.counter(run, "longest_call_cpu_ms"), load.c_str());
    }
    benchmark::Shutdown();
    return 0;
}
