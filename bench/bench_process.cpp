// Child processes and the worker pool: running /bin/true, collecting 64 MiB
// of a child's output, and a job's round trip from submission through the
// pool to the main thread's wake-up.
//
// `--run-true N`   runs /bin/true N times through run_process (for
//                  bench/compare-process, beside a shell loop).
// `--output BYTES` collects BYTES of `head -c BYTES /dev/zero` and prints the
//                  growth of the peak resident memory (after a warm-up run
//                  that starts the runner's threads).
// `--wake N`       times N empty jobs from submission to the wake-up of a
//                  loop polling an eventfd, and prints the median and p99.

#include "zand-platform/background_pool.h"
#include "zand-platform/channel.h"
#include "zand-platform/main_wake.h"
#include "zand-platform/process_runner.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace zand::platform;

namespace {

ProcessRequest true_request() {
    ProcessRequest request;
    request.command.program = "/bin/true";
    request.timeout = std::chrono::seconds(60);
    return request;
}

ProcessRequest output_request(size_t bytes) {
    ProcessRequest request;
    request.command.program = "head";
    request.command.args = {"-c", std::to_string(bytes), "/dev/zero"};
    request.command.stderr_mode = StdioMode::Pipe;
    request.timeout = std::chrono::seconds(600);
    return request;
}

// A field of /proc/self/status in KiB.
long status_kib(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

// Microseconds from submission to the loop's wake-up, one job at a time.
std::vector<double> wake_latencies(size_t jobs) {
    EventFdWake wake = MUST(EventFdWake::create());
    MainWake waker = wake.waker();
    auto [sender, receiver] = make_channel<int>();
    std::vector<double> latencies;
    latencies.reserve(jobs);
    for (size_t i = 0; i < jobs; ++i) {
        auto start = std::chrono::steady_clock::now();
        submit_background_job([s = sender, waker] {
            s.send(1);
            waker();
        });
        for (;;) {
            pollfd fd{wake.fd(), POLLIN, 0};
            (void)poll_until({&fd, 1}, std::nullopt);
            wake.drain();
            if (receiver.try_recv()) break;
        }
        latencies.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    return latencies;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    size_t k = std::min(values.size() - 1, size_t(p * double(values.size())));
    std::nth_element(values.begin(), values.begin() + long(k), values.end());
    return values[k];
}

void BM_RunTrue(benchmark::State& state) {
    for (auto _ : state) {
        auto result = run_process(true_request());
        if (!result) state.SkipWithError("run_process failed");
    }
}
BENCHMARK(BM_RunTrue)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Output64MiB(benchmark::State& state) {
    for (auto _ : state) {
        auto result = run_process(output_request(PROCESS_OUTPUT_LIMIT));
        if (!result || result->stdout.size() != PROCESS_OUTPUT_LIMIT) state.SkipWithError("short output");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(PROCESS_OUTPUT_LIMIT));
}
BENCHMARK(BM_Output64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SubmitRunWake(benchmark::State& state) {
    std::vector<double> all;
    for (auto _ : state) {
        std::vector<double> some = wake_latencies(1000);
        all.insert(all.end(), some.begin(), some.end());
    }
    state.counters["p50_us"] = percentile(all, 0.5);
    state.counters["p99_us"] = percentile(all, 0.99);
}
BENCHMARK(BM_SubmitRunWake)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--run-true") == 0) {
        long runs = std::atol(argv[2]);
        for (long i = 0; i < runs; ++i) {
            if (!run_process(true_request())) {
                std::fprintf(stderr, "zand_bench_process: /bin/true failed\n");
                return 1;
            }
        }
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--output") == 0) {
        size_t bytes = size_t(std::atoll(argv[2]));
        // A small run first, so that the runner's threads exist and only the
        // output itself is measured.
        if (!run_process(output_request(1))) return 1;
        long before = status_kib("VmRSS:");
        auto result = run_process(output_request(bytes));
        long peak = status_kib("VmHWM:");
        if (!result || result->stdout.size() != bytes) {
            std::fprintf(stderr, "zand_bench_process: collecting the output failed\n");
            return 1;
        }
        long after = status_kib("VmRSS:");
        std::printf("bytes=%zu peak_growth_kib=%ld rss_growth_kib=%ld\n", result->stdout.size(),
                    peak - before, after - before);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--wake") == 0) {
        std::vector<double> latencies = wake_latencies(size_t(std::atoll(argv[2])));
        std::printf("p50_us=%.2f p99_us=%.2f\n", percentile(latencies, 0.5), percentile(latencies, 0.99));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
