// "Insert Row Below" on a Markdown table of 1,000 rows and 10 columns, the
// caret in its middle row: from the caret's block to the document edit and
// its undo step. Goal: under 5 ms an edit, the undo step holding only the
// changed span (a new row is under 40 bytes).

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-preview/markdown/markdown_document.h"
#include "zand-render/window_renderer.h"
#include "zand-shell/fake_shell.h"

#include "bench_report.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

using namespace zand;
using namespace zand::app;

namespace {

constexpr int ROWS = 1'000, COLUMNS = 10;

// A headless window holding one document: a heading, the table and a closing paragraph, with the
// caret offset that the benchmark restores before each edit.
struct Window {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    // Kept after construction so that its size can be reported beside the size of the undo step.
    std::string text;
    uint64_t caret = 0;

    Window() {
        shell::WindowAttributes attributes;
        attributes.inner_size = {1280, 820};
        auto window = *shell.create_window(attributes);
        app.native_window = window;
        app.renderer.emplace(
            *render::WindowRenderer::create(window, render::Color{}, render::FontSet::create()));
        text = "# Data\n\n|";
        for (int c = 0; c < COLUMNS; ++c)
            text += " head " + std::to_string(c) + " |";
        text += "\n|";
        for (int c = 0; c < COLUMNS; ++c)
            text += "---|";
        for (int r = 0; r < ROWS; ++r) {
            text += "\n|";
            // Here the row's opening pipe has just been written, so the caret skips the space and
            // the "v" of the first cell and stands before the "5" of "v500.0". A byte count serves
            // as a text position because the whole text is ASCII.
            if (r == ROWS / 2) caret = text.size() + 2;
            for (int c = 0; c < COLUMNS; ++c)
                text += " v" + std::to_string(r) + "." + std::to_string(c) + " |";
        }
        text += "\n\nAfter the table.\n";
        editor::Document doc = editor::Document::new_document(1, platform::Rope(text));
        doc.path = std::filesystem::path("/tmp/table.md");
        app.documents.documents.push_back(std::move(doc));
        app.documents.active = 0;
        app.relayout();
        MarkdownPreviewState& md = app.previews->markdown_preview;
        // The same id that the document was created with above.
        md.reset(1);
        // Parsed once for all iterations. This holds because each edit is undone before the next,
        // which brings back the text that these blocks describe.
        md.document = std::make_shared<const preview::MarkdownDocument>(preview::build_markdown_document(text));
    }
    editor::Document& doc() { return app.documents.documents[0]; }
};

void BM_InsertRowBelow(benchmark::State& state) {
    Window w;
    uint64_t undo_bytes = 0;
    for (auto _ : state) {
        w.doc().set_selection(w.caret, w.caret);
        if (!w.app.edit_markdown_table("row")) state.SkipWithError("no edit");
        // Read before the Undo below, while the edit's own step is still the last one on the
        // stack.
        const core::EditStep& step = w.doc().history().undo_steps().back();
        undo_bytes = 0;
        // A change stores both the inserted and the removed text, so both count. A pure insertion
        // of the row gives 32 + 0 bytes, while replacing the whole table would give about 180,000.
        for (const core::TextChange& change : step.changes)
            undo_bytes += change.inserted.size() + change.removed.len_bytes();
        state.PauseTiming();
        w.app.apply_edit_action(editor::EditAction::of(editor::EditActionKind::Undo));
        state.ResumeTiming();
    }
    state.counters["undo_bytes"] = double(undo_bytes);
    // The whole document, heading and closing paragraph included: 91,060 bytes.
    state.counters["table_bytes"] = double(w.text.size());
}
BENCHMARK(BM_InsertRowBelow)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The new row: a pipe, two spaces and a pipe per column, its line break.
    const double row_bytes = 1 + 3.0 * COLUMNS + 1;
    const double ms = reporter.ns("BM_InsertRowBelow") / 1e6;
    const double undo = reporter.counter("BM_InsertRowBelow", "undo_bytes");
    // With ten columns the limit is 1 + 30 + 1 = 32 bytes. Both verdicts also require a value
    // above zero, so a missing time or an empty undo step is reported as not met.
    std::printf("edit_markdown_table \"row\", %d rows x %d columns (%.0f bytes): %.3f ms an edit (goal under "
                "5 ms: %s), undo step %.0f bytes (goal: the new row only, %.0f bytes: %s)\n",
                ROWS, COLUMNS, reporter.counter("BM_InsertRowBelow", "table_bytes"), ms,
                ms > 0 && ms < 5 ? "met" : "NOT met", undo, row_bytes, undo > 0 && undo <= row_bytes ? "met" : "NOT met");
    return 0;
}
