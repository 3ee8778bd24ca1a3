// Keys through the whole edit path of a document: a char typed, Enter in
// indented code and a 1 MiB paste of indented code re-indented under the
// caret, each through Document::run_edit_action (the step computed, applied
// to the rope, recorded for undo) on a document just under 16 MiB; and a
// char typed at 10,000 cursors, the window's edit at every cursor.

#include "zand-app/editor/multi_cursor_edit.h"
#include "zand-editor/document.h"
#include "zand-syntax/language.h"

#include "bench_report.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace zand::editor;
using zand::platform::Rope;

namespace {

// Indented code-like lines, to `bytes` bytes.
std::string indented_code(size_t bytes, uint32_t seed) {
    static const char* const words[] = {"let ",   "value", " = ",   "count", "(",       ")", "{",    "}", ";",
                                        "résumé", "中文",  "items", ".push", "return ", "0", "name", ", "};
    std::mt19937 rng(seed);
    std::string s;
    s.reserve(bytes + 128);
    while (s.size() < bytes) {
        s.append(4 * (1 + rng() % 4), ' ');
        for (size_t i = 0, n = 1 + rng() % 10; i < n; ++i)
            s += words[rng() % std::size(words)];
        s += '\n';
    }
    s.resize(bytes);
    return s;
}

// 16,777,216 bytes at most, with room for what the benchmarks add.
const Rope& base_text() {
    static const Rope rope(indented_code((16u << 20) - (2u << 20), 7));
    return rope;
}

void must(zand::platform::ErrorOr<void> result) {
    if (!result) std::abort();
}

// A C document with the caret at the end of an indented line in the middle.
Document middle_document() {
    Document doc = Document::new_document(1, base_text());
    doc.set_language(zand::syntax::language_for_file_name("bench.c"));
    doc.indent_override = Indentation::spaces(4);
    uint64_t line = doc.text().len_lines() / 2;
    uint64_t end = doc.text().line_to_char(line) + doc.text().line_len_chars(line);
    doc.set_selection(end, end);
    return doc;
}

void BM_TypeChar(benchmark::State& state) {
    Document doc = middle_document();
    for (auto _ : state)
        must(doc.run_edit_action(EditAction::with_text(EditActionKind::InsertText, "x"), 30, 4));
}
BENCHMARK(BM_TypeChar)->Unit(benchmark::kMicrosecond);

void BM_Enter(benchmark::State& state) {
    Document doc = middle_document();
    for (auto _ : state)
        must(doc.run_edit_action(EditAction::of(EditActionKind::Newline), 30, 4));
}
BENCHMARK(BM_Enter)->Unit(benchmark::kMicrosecond);

// 1 MiB of code indented by 8 and more, pasted after 4 leading spaces, then
// undone outside the timing.
void BM_Paste1MiBIndented(benchmark::State& state) {
    Document doc = middle_document();
    uint64_t at = doc.text().line_to_char(doc.text().len_lines() / 2 + 1) + 4;
    std::string block = "    " + indented_code(1u << 20, 9);
    block.resize(block.rfind('\n') + 1);
    for (auto _ : state) {
        doc.set_selection(at, at);
        must(doc.run_edit_action(EditAction::with_text(EditActionKind::Paste, block), 30, 4));
        state.PauseTiming();
        must(doc.run_edit_action(EditAction::of(EditActionKind::Undo), 30, 4));
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(block.size()));
}
BENCHMARK(BM_Paste1MiBIndented)->Unit(benchmark::kMillisecond);

// One char typed at 10,000 cursors spread over 200,000 lines, as one undo
// step; undone outside the timing.
void BM_TypeCharAt10000Cursors(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < 200000; ++i)
        text += "    value = count(items) + " + std::to_string(i) + ";\n";
    Document doc = Document::new_document(1, Rope(text));
    std::vector<Selection> cursors;
    for (uint64_t line = 0; line < 200000; line += 20) {
        uint64_t at = doc.text().line_to_char(line) + 10;
        cursors.push_back({at, at});
    }
    doc.store_selections(cursors, {}, 0);
    for (auto _ : state) {
        must(zand::app::edit_at_every_cursor(doc, EditAction::with_text(EditActionKind::InsertText, "x"), 4));
        state.PauseTiming();
        must(doc.run_edit_action(EditAction::of(EditActionKind::Undo), 30, 4));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TypeCharAt10000Cursors)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    zand::bench::RecordingReporter r;
    benchmark::RunSpecifiedBenchmarks(&r);
    if (double ns = r.ns("BM_TypeChar"); ns > 0)
        std::printf("a char typed in a 14 MiB document through run_edit_action: %.1f us (goal: under 1 ms)\n",
                    ns / 1e3);
    if (double ns = r.ns("BM_Enter"); ns > 0)
        std::printf("Enter in indented code of a 14 MiB document: %.1f us (goal: under 1 ms)\n", ns / 1e3);
    if (double cpu = r.cpu_ns("BM_Paste1MiBIndented"); cpu > 0) {
        // No tool pastes this way to set beside it, so the figure is read
        // against its goal alone.
        constexpr double GOAL_MS = 1.0;
        const double ms = cpu / 1e6;
        std::printf(
            "a 1 MiB paste of indented code, re-indented under the caret: %.2f ms of CPU (anchor: none), "
            "%.2fx the goal of under %.0f ms: %s (load %s)\n",
            ms, ms / GOAL_MS, GOAL_MS, ms < GOAL_MS ? "met" : "NOT met", zand::bench::load_average().c_str());
    }
    if (double ns = r.ns("BM_TypeCharAt10000Cursors"); ns > 0)
        std::printf("a char typed at 10,000 cursors in 200,000 lines: %.2f ms (goal: under 16 ms)\n",
                    ns / 1e6);
    benchmark::Shutdown();
    return 0;
}
