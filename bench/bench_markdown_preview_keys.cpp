// Enter in a list item of a 200,000-line Markdown document edited through
// its preview: App::markdown_enter continues the list in the middle of the
// document. Goal: under 1 ms a key.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-editor/edit_action.h"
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

// The text is written in whole sections of twelve lines, so this is a lower bound: 16,667 sections
// make 200,004 lines.
constexpr int LINES = 200'000;

struct Window {
    // Declared before app and therefore destroyed after it, since app keeps the window created
    // from this shell.
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    uint64_t caret = 0; // end of the middle item

    Window() {
        shell::WindowAttributes attributes;
        attributes.inner_size = {1280, 820};
        auto window = *shell.create_window(attributes);
        app.native_window = window;
        app.renderer.emplace(
            *render::WindowRenderer::create(window, render::Color{}, render::FontSet::create()));
        // Sections of a heading, a paragraph and a list of eight items.
        std::string text;
        for (int i = 0; i < LINES; i += 12) {
            text += "## Section " + std::to_string(i) + "\n\nSome text of the section.\n\n";
            for (int k = 0; k < 8; ++k) text += "- item " + std::to_string(i + k) + " of the list\n";
        }
        editor::Document doc = editor::Document::new_document(1, platform::Rope(text));
        doc.path = "/tmp/bench.md";
        app.documents.documents.push_back(std::move(doc));
        app.documents.active = 0;
        editor::Document& d = app.documents.documents[0];
        d.set_preview_mode(editor::PreviewMode::Preview);
        app.relayout();
        MarkdownPreviewState& md = app.previews->markdown_preview;
        md.reset(d.id);
        // No frame is painted here, so the parsed document is stored by hand together with the
        // version it was parsed from. It must come from the same text as the rope, or its blocks
        // would not match the caret.
        md.document = std::make_shared<const preview::MarkdownDocument>(preview::build_markdown_document(text));
        md.parsed_version = d.version();
        const platform::Rope& rope = *d.text().rope();
        const uint64_t middle = uint64_t(LINES / 2 / 12 * 12 + 6);
        caret = rope.line_to_char(middle) + rope.line_len_chars(middle);
    }
};

void BM_MarkdownEnterInAListItem(benchmark::State& state) {
    // Built before the loop, so generating and parsing the document is not timed.
    Window w;
    editor::Document& d = w.app.documents.documents[0];
    d.set_selection(w.caret, w.caret);
    bool taken = true;
    for (auto _ : state) {
        // Once a call returns false, && skips the later ones; the run then ends in an error rather
        // than a time.
        taken = taken && w.app.markdown_enter(false);
        // Undo takes the new item out again, untimed, and the caret goes back to the same spot.
        // Without this each key would meet a different document.
        state.PauseTiming();
        w.app.apply_edit_action(editor::EditAction::of(editor::EditActionKind::Undo));
        d.set_selection(w.caret, w.caret);
        state.ResumeTiming();
    }
    if (!taken) state.SkipWithError("the key was not taken");
}
BENCHMARK(BM_MarkdownEnterInAListItem)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double ms = reporter.ns("BM_MarkdownEnterInAListItem") / 1e6;
    // A time of zero counts as not met, so a run without a measurement cannot pass.
    std::printf("App::markdown_enter in a list item of a %d-line document: %.3f ms a key (goal under 1 ms): %s\n",
                LINES, ms, ms > 0 && ms < 1 ? "met" : "NOT met");
    return 0;
}
