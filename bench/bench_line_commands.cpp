// The line commands and the table layout in process: Sort Lines over 200,000
// lines (the step and its application to the document), the layout of a
// 2 MiB CSV built from nothing, and after a keystroke (the incremental
// update), with the memory the table state holds. bench/compare-line-commands
// runs the same work as whole processes beside sort -f and column -t.

#include "bench_report.h"
#include "line_inputs.h"
#include "zand-core/table_layout.h"
#include "zand-editor/document.h"
#include "zand-editor/line_commands.h"
#include "zand-syntax/language.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

using namespace zand;
using editor::Document;

namespace {

void BM_SortLines200k(benchmark::State& state) {
    const platform::Rope text(bench::sort_input(200000));
    for (auto _ : state) {
        state.PauseTiming();
        Document doc = Document::new_document(1, text);
        state.ResumeTiming();
        auto step = editor::sort_lines_step(doc.text(), 0, 0, editor::SortOrder::Ascending);
        if (!step || !*step || !doc.apply_edit(std::move(**step))) state.SkipWithError("sort failed");
        benchmark::DoNotOptimize(doc.version());
    }
}
BENCHMARK(BM_SortLines200k)->Unit(benchmark::kMillisecond);

Document csv_document() {
    Document doc = Document::new_document(1, platform::Rope(bench::csv_input(core::TABLE_TEXT_LIMIT)));
    doc.set_language(syntax::language_for_file_name("t.csv"));
    return doc;
}

void BM_TableLayoutFull(benchmark::State& state) {
    Document doc = csv_document();
    for (auto _ : state) {
        doc.table_layout_cache.valid = false;
        doc.table_state.reset();
        benchmark::DoNotOptimize(doc.build_table_layout(4));
    }
    state.counters["state_bytes"] = double(doc.table_state->memory_estimate());
    state.counters["text_bytes"] = double(doc.text().rope()->len_bytes());
    // The state's text is the document's rope itself, shared.
    state.counters["shared_text"] = doc.table_state->text.root() == doc.text().rope()->root() ? 1 : 0;
}
BENCHMARK(BM_TableLayoutFull)->Unit(benchmark::kMillisecond);

// A char typed into a cell in the middle of the table and taken out again,
// the layout asked for after each, as the editor asks before painting. The
// cell is narrower than its column, as most are: taking a char out of a
// column's only widest cell needs a full scan (BM_TableLayoutFull).
void BM_TableLayoutKeystroke(benchmark::State& state) {
    Document doc = csv_document();
    (void)doc.build_table_layout(4);
    uint64_t line = doc.text().len_lines() / 2;
    while (doc.text().line_text(line).find(',') + 1 >= doc.table_state->widths[0])
        ++line;
    const uint64_t at = doc.text().line_to_char(line);
    for (auto _ : state) {
        editor::EditStep typed;
        typed.changes.push_back({{}, "x", at});
        if (!doc.apply_edit(std::move(typed))) state.SkipWithError("edit failed");
        benchmark::DoNotOptimize(doc.build_table_layout(4));
        editor::EditStep removed;
        removed.changes.push_back({"x", {}, at});
        if (!doc.apply_edit(std::move(removed))) state.SkipWithError("edit failed");
        benchmark::DoNotOptimize(doc.build_table_layout(4));
    }
}
BENCHMARK(BM_TableLayoutKeystroke)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    zand::bench::RecordingReporter r;
    benchmark::RunSpecifiedBenchmarks(&r);
    if (double ns = r.ns("BM_SortLines200k"); ns > 0)
        std::printf(
            "Sort Lines over 200,000 lines, step and application: %.1f ms (goal: no slower than sort -f; "
            "bench/compare-line-commands runs both)\n",
            ns / 1e6);
    if (double ns = r.ns("BM_TableLayoutFull"); ns > 0)
        std::printf(
            "layout of a 2 MiB CSV from nothing: %.2f ms; table state %.0f bytes beside %.0f bytes of text, "
            "text shared: %s (goal: the column lists beside a shared snapshot, no copy of the text)\n",
            ns / 1e6, r.counter("BM_TableLayoutFull", "state_bytes"),
            r.counter("BM_TableLayoutFull", "text_bytes"),
            r.counter("BM_TableLayoutFull", "shared_text") == 1 ? "yes" : "no");
    if (double ns = r.ns("BM_TableLayoutKeystroke"); ns > 0)
        std::printf("a char typed and deleted in a 2 MiB CSV, the layout updated after each: %.1f us "
                    "(the touched line rescanned, not the table)\n",
                    ns / 1e3);
    benchmark::Shutdown();
    return 0;
}
