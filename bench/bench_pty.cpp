// Terminal emulation speed: 100 MB of mixed program output (plain text,
// SGR-heavy colour, cursor motion, CJK and emoji, a fifth of the bytes each)
// through the VT parser and a
// 200 × 50 Term with 10,000 rows of history, and the memory a Term holds with
// 10,000 history rows of 200 columns. bench/compare-pty runs tmux on the same
// bytes. Goals: at least 500 MB/s; memory about the history's text and runs.
//
//   zand_bench_pty --write-stream=PATH   writes the stream for compare-pty
//   zand_bench_pty --feed-once=MB        feeds the first MB of the stream once
//                                        (for instruction counts: callgrind
//                                        --toggle-collect=*feed_once*)
//   zand_bench_pty --time-feed=PATH      feeds a stream written by
//                                        --write-stream once and prints
//                                        "<MB/s> MB/s <ms> ms" (compare-pty's
//                                        runs beside zand_vterm_feed)
#include "bench_report.h"
#include "zand-pty/term.h"
#include "zand-pty/vt_parser.h"

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <random>
#include <string>

using namespace zand::pty;

namespace {

constexpr size_t STREAM_BYTES = 100'000'000;

// Output as programs write it, in a fixed-seed mix.
const std::string& mixed_stream() {
    static const std::string stream = [] {
        std::mt19937 rng(18);
        const char* words[] = {"build", "src/zand-pty/term.cpp", "warning:", "ok", "error", "12345", "->", "{",
                               "}", "return", "const", "std::string"};
        std::string s;
        s.reserve(STREAM_BYTES + 4096);
        // Each kind gets about the same share of the bytes: the next chunk is
        // of the kind that has written least so far.
        size_t written[5] = {};
        while (s.size() < STREAM_BYTES) {
            size_t kind = size_t(std::min_element(std::begin(written), std::end(written)) - std::begin(written));
            size_t before = s.size();
            switch (kind) {
            case 0: // plain lines, as a compiler or a log writes them
                for (int i = 0, n = 3 + int(rng() % 12); i < n; ++i) {
                    s += words[rng() % std::size(words)];
                    s += ' ';
                }
                s += "\r\n";
                break;
            case 1: // SGR-heavy colour, as ls --color or a diff writes it
                for (int i = 0; i < 4; ++i)
                    s += fmt::format("\x1b[{};{}m{}\x1b[0m \x1b[38;5;{}m{}\x1b[38;2;{};{};{}mx\x1b[m ", 30 + rng() % 8,
                                     rng() % 2 ? 1 : 22, words[rng() % std::size(words)], rng() % 256,
                                     words[rng() % std::size(words)], rng() % 256, rng() % 256, rng() % 256);
                s += "\r\n";
                break;
            case 2: // cursor motion, as a full-screen program redraws
                s += fmt::format("\x1b[{};{}H\x1b[K{}\x1b[{}C\x1b[1;7m{}\x1b[0m\x1b[{};{}H", 1 + rng() % 50,
                                 1 + rng() % 150, words[rng() % std::size(words)], rng() % 20,
                                 words[rng() % std::size(words)], 1 + rng() % 50, 1 + rng() % 200);
                break;
            case 3: // CJK
                s += "构建完成，共 12 个文件；警告 3 个。终端输出测试\r\n";
                break;
            default: // emoji
                s += "done \xF0\x9F\x98\x80 tests \xE2\x9C\x85 \xF0\x9F\x9A\x80 ship it\r\n";
                break;
            }
            written[kind] += s.size() - before;
        }
        return s;
    }();
    return stream;
}

void BM_ParseAndTerm(benchmark::State& state) {
    const std::string& s = mixed_stream();
    std::string_view all(s);
    for (auto _ : state) {
        VtParser parser;
        Term term = Term::new_term(200, 50, 10'000);
        for (size_t at = 0; at < all.size(); at += 65536)
            parser.advance(term, all.substr(at, 65536));
        benchmark::DoNotOptimize(term.history.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
}
BENCHMARK(BM_ParseAndTerm)->Unit(benchmark::kMillisecond)->Iterations(3);

size_t heap_in_use() {
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// A Term whose history holds 10,000 rows of 200 columns of styled text.
void BM_HistoryMemory(benchmark::State& state) {
    for (auto _ : state) {
        size_t before = heap_in_use();
        auto term = std::make_unique<Term>(Term::new_term(200, 50, 10'000));
        VtParser parser;
        std::mt19937 rng(10);
        std::string line;
        for (int r = 0; r < 10'050; ++r) {
            line.clear();
            for (int col = 0; col < 190;) {
                int n = 5 + int(rng() % 10);
                line += fmt::format("\x1b[{}m", 31 + rng() % 7);
                line.append(size_t(n), char('a' + rng() % 26));
                col += n;
            }
            line += "\x1b[0m\r\n";
            parser.advance(*term, line);
        }
        size_t held = heap_in_use() - before;
        size_t text_and_runs = 0;
        for (size_t i = 0; i < term->history.size(); ++i)
            text_and_runs += term->history[i].text.size() + term->history[i].runs.size() * sizeof(StyleRun);
        state.counters["history_rows"] = double(term->history.size());
        state.counters["held_MiB"] = double(held) / 1048576.0;
        state.counters["text_and_runs_MiB"] = double(text_and_runs) / 1048576.0;
    }
}
BENCHMARK(BM_HistoryMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// One pass over the start of the stream, kept out of line so that a profiler
// can count it alone.
[[gnu::noinline]] size_t feed_once(std::string_view bytes) {
    VtParser parser;
    Term term = Term::new_term(200, 50, 10'000);
    for (size_t at = 0; at < bytes.size(); at += 65536)
        parser.advance(term, bytes.substr(at, 65536));
    return term.history.size();
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--feed-once=", 12) == 0) {
            size_t bytes = std::min(mixed_stream().size(), size_t(std::atof(argv[i] + 12) * 1e6));
            size_t rows = feed_once(std::string_view(mixed_stream()).substr(0, bytes));
            std::printf("fed %zu bytes; %zu history rows\n", bytes, rows);
            return 0;
        }
        if (std::strncmp(argv[i], "--time-feed=", 12) == 0) {
            std::ifstream in(argv[i] + 12, std::ios::binary | std::ios::ate);
            std::string bytes(in ? size_t(in.tellg()) : 0, '\0');
            in.seekg(0);
            if (!in.read(bytes.data(), std::streamsize(bytes.size())) || bytes.empty()) {
                std::fprintf(stderr, "zand_bench_pty: cannot read %s\n", argv[i] + 12);
                return 1;
            }
            auto start = std::chrono::steady_clock::now();
            size_t rows = feed_once(bytes);
            double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            if (rows == 0) {
                std::fprintf(stderr, "zand_bench_pty: nothing scrolled into the history\n");
                return 1;
            }
            std::printf("%.1f MB/s %.0f ms\n", double(bytes.size()) / 1e3 / ms, ms);
            return 0;
        }
        if (std::strncmp(argv[i], "--write-stream=", 15) == 0) {
            std::ofstream out(argv[i] + 15, std::ios::binary);
            const std::string& s = mixed_stream();
            out.write(s.data(), std::streamsize(s.size()));
            return out ? 0 : 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    zand::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (double ns = reporter.ns("BM_ParseAndTerm/iterations:3"); ns > 0) {
        double mbps = double(mixed_stream().size()) / 1e6 / (ns / 1e9);
        std::printf("parser + Term: %.0f MB/s on %.0f MB of mixed output (goal: at least 500 MB/s)\n", mbps,
                    double(mixed_stream().size()) / 1e6);
    }
    if (double held = reporter.counter("BM_HistoryMemory/iterations:1", "held_MiB"); held > 0) {
        double text = reporter.counter("BM_HistoryMemory/iterations:1", "text_and_runs_MiB");
        std::printf("Term with 10,000 history rows of 200 columns: %.1f MiB held, history text and runs %.1f MiB "
                    "(goal: about the history's text and runs)\n",
                    held, text);
    }
    benchmark::Shutdown();
    return 0;
}
