// What the editor area reads from a document each frame: the sticky-scroll
// rows 150,000 lines down a 200,000-line rope document of nested code (with
// every lexer state computed first, and cold: a fresh document whose states
// the frame computes itself), and the line walks over a large file (the
// widest-line visitor, and a walk that only counts the lines), with the
// memory a walk holds beyond the open document.
//
// ZAND_LARGE_TEXT_FILE names the large file (bench/compare-line-walk passes
// the 1 GiB file of bench/compare-large-text); else a 48 MiB file is made in
// a temporary folder.

#include "bench_report.h"
#include "bench_temp_dir.h"
#include "zand-editor/document.h"
#include "zand-editor/line_index.h"
#include "zand-editor/line_visitors.h"
#include "zand-editor/sticky_scroll.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <malloc.h>
#include <numeric>
#include <random>
#include <string>
#include <unistd.h>

using namespace zand::editor;
using zand::platform::Rope;

namespace {

constexpr uint64_t LINES = 200'000;
constexpr uint64_t TOP_LINE = 150'000;
constexpr size_t VIEW_ROWS = 40;
constexpr size_t MAX_STICKY_ROWS = 5;
constexpr uint64_t TAB_WIDTH = 4;

// Python-like code: blocks nested up to eight deep, comments, blank lines
// and now and then a multi-line string.
const std::string& nested_code() {
    static const std::string text = [] {
        std::mt19937_64 rng(3);
        std::string s;
        int depth = 0;
        for (uint64_t i = 0; i < LINES; ++i) {
            int r = int(rng() % 20);
            std::string indent(size_t(depth) * 4, ' ');
            if (r < 4 && depth < 8) {
                s += indent + "def item_" + std::to_string(i) + "(self, value):\n";
                ++depth;
            } else if (r < 7 && depth > 0) {
                depth -= 1 + int(rng() % uint64_t(depth));
                s += std::string(size_t(depth) * 4, ' ') + "total = compute(value) + " + std::to_string(i) +
                     "\n";
            } else if (r == 7) {
                s += indent + "# note about the next step\n";
            } else if (r == 8) {
                s += "\n";
            } else if (r == 9 && depth > 0) {
                s += indent + "text = \"\"\"\nfree text at column zero\n\"\"\"\n";
                i += 2;
            } else {
                s += indent + "value = table[key] * 2  # " + std::to_string(i) + "\n";
            }
        }
        return s;
    }();
    return text;
}

Document code_document() {
    Document doc = Document::new_document(1, Rope(nested_code()));
    doc.set_language(zand::syntax::language_for_file_name("x.py"));
    return doc;
}

std::vector<uint64_t> view_at(uint64_t top) {
    std::vector<uint64_t> v(VIEW_ROWS);
    std::iota(v.begin(), v.end(), top);
    return v;
}

// States computed first; each iteration is the first frame at the line (the
// cache is emptied), the usual cost of a jump.
void BM_StickyRowsStatesKnown(benchmark::State& state) {
    Document doc = code_document();
    while (doc.lex_state_at(doc.text().len_lines() - 1) == zand::syntax::LEX_STATE_UNKNOWN) {
    }
    auto top = view_at(TOP_LINE);
    size_t rows = 0;
    for (auto _ : state) {
        doc.paint_cache.clear();
        StickyRows r = sticky_scroll_rows(doc, top, IncludeOwnLine::Yes, MAX_STICKY_ROWS, TAB_WIDTH);
        rows = r.rows.size();
        benchmark::DoNotOptimize(r);
    }
    state.counters["rows"] = double(rows);
}

// Scrolling down one line a frame with the cache, states known.
void BM_StickyRowsScrolling(benchmark::State& state) {
    Document doc = code_document();
    while (doc.lex_state_at(doc.text().len_lines() - 1) == zand::syntax::LEX_STATE_UNKNOWN) {
    }
    uint64_t top = TOP_LINE;
    for (auto _ : state) {
        auto view = view_at(top);
        benchmark::DoNotOptimize(
            sticky_scroll_rows(doc, view, IncludeOwnLine::Yes, MAX_STICKY_ROWS, TAB_WIDTH));
        top = top + 1 < TOP_LINE + 1000 ? top + 1 : TOP_LINE;
    }
}

// A fresh document: the frame lexes what it may (20,000 lines) itself.
void BM_StickyRowsCold(benchmark::State& state) {
    auto top = view_at(TOP_LINE);
    bool available = false;
    for (auto _ : state) {
        state.PauseTiming();
        Document doc = code_document();
        state.ResumeTiming();
        StickyRows r = sticky_scroll_rows(doc, top, IncludeOwnLine::Yes, MAX_STICKY_ROWS, TAB_WIDTH);
        available = r.states_available;
        benchmark::DoNotOptimize(r);
        state.PauseTiming();
        { Document gone = std::move(doc); }
        state.ResumeTiming();
    }
    state.counters["states_available"] = available ? 1 : 0;
}

std::string g_large_path;

const DocumentText& large_text() {
    static DocumentText text = [] {
        auto fd = UniqueFd::open(g_large_path.c_str(), O_RDONLY);
        if (!fd) std::abort();
        auto t = build_original_line_index(std::move(*fd));
        if (!t) std::abort();
        return DocumentText(std::move(*t));
    }();
    return text;
}

// Heap bytes in use (mmap-ed blocks included).
size_t heap_in_use() {
    struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

// A whole walk with `visitor`, sampling the heap in use every 2^20 lines, so
// that what the walk holds (its read buffer, a line's carry) is seen while it
// runs.
template <class Visitor> void run_walk(benchmark::State& state, Visitor& visitor) {
    const DocumentText& text = large_text();
    uint64_t lines = 0;
    size_t held = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const size_t baseline = heap_in_use();
        size_t peak = baseline;
        lines = 0;
        state.ResumeTiming();
        auto sampled = [&](uint64_t line, uint64_t start, std::string_view t) {
            ++lines;
            if ((line & 0xFFFFF) == 0) peak = std::max(peak, heap_in_use());
            return visitor(line, start, t);
        };
        text.visit_lines(0, VISIT_LINE_LIMIT, sampled);
        held = std::max(held, peak - baseline);
    }
    state.counters["lines"] = double(lines);
    state.counters["held_KiB"] = double(held) / 1024;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(g_large_path)));
}

void BM_WidestLineWalk(benchmark::State& state) {
    // Tab stops every 8 columns, as wc -L counts them.
    WidestLineProbe probe = widest_line_probe(UINT64_MAX, 8, 0);
    run_walk(state, probe);
    state.counters["widest"] = double(probe.widest);
}

void BM_CountingWalk(benchmark::State& state) {
    auto go_on = [](uint64_t, uint64_t, std::string_view) { return ScanStep::Continue; };
    run_walk(state, go_on);
}

} // namespace

BENCHMARK(BM_StickyRowsStatesKnown)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StickyRowsScrolling)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StickyRowsCold)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WidestLineWalk)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CountingWalk)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    zand::bench::BenchTempDir temp_dir;
    g_large_path = zand::bench::named_or_generated_file("ZAND_LARGE_TEXT_FILE", temp_dir, "large.txt",
                                                        nested_code(), 48u << 20);
    if (g_large_path.empty()) return 1;
    benchmark::Initialize(&argc, argv);
    zand::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto us = [&](const char* name) { return reporter.ns(name) / 1e3; };
    auto ms = [&](const char* name) { return reporter.ns(name) / 1e6; };
    if (us("BM_StickyRowsStatesKnown") > 0) {
        std::printf("sticky rows %llu lines down a %llu-line document (%.0f rows):\n",
                    static_cast<unsigned long long>(TOP_LINE), static_cast<unsigned long long>(LINES),
                    reporter.counter("BM_StickyRowsStatesKnown", "rows"));
        std::printf("  lexer states known, first frame there: %.1f us (goal: under 1000 us)\n",
                    us("BM_StickyRowsStatesKnown"));
        std::printf("  scrolling a line a frame with the cache: %.1f us (goal: under 1000 us)\n",
                    us("BM_StickyRowsScrolling"));
        std::printf("  cold, the frame lexing what it may itself: %.1f ms (goal: under 16.7 ms, one frame)\n",
                    ms("BM_StickyRowsCold/iterations:5"));
    }
    const char* widest = "BM_WidestLineWalk/iterations:3";
    const char* counting = "BM_CountingWalk/iterations:3";
    if (ms(widest) > 0) {
        // Read by bench/compare-line-walk.
        std::printf("walk-widest-ms %.1f\nwalk-count-ms %.1f\nwalk-lines %.0f\nwalk-widest %.0f\n",
                    ms(widest), ms(counting), reporter.counter(counting, "lines"),
                    reporter.counter(widest, "widest"));
        std::printf("walk-held-KiB %.0f\n",
                    std::max(reporter.counter(widest, "held_KiB"), reporter.counter(counting, "held_KiB")));
    }
    benchmark::Shutdown();
    return 0;
}
