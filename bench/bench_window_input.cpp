// A window's own input path through App::handle_window_event on the
// in-memory shell: a wheel notch over the editor of a 10,000-line document
// (in place: no layout, no painting) and a typed character (its key event,
// then its committed text into the document, 64 to a line). Goal: under
// 5 µs each, and no allocation beyond the typed text and what the
// document's edit needs.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-config/app_state.h"
#include "zand-editor/document_list.h"
#include "zand-render/window_renderer.h"
#include "zand-shell/fake_shell.h"

#include "bench_report.h"
#include "count_allocations.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

using namespace zand;
using namespace zand::app;

namespace {

struct Window {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});

    Window() {
        shell::WindowAttributes attributes;
        attributes.inner_size = {1280, 820};
        auto window = *shell.create_window(attributes);
        app.native_window = window;
        app.renderer.emplace(
            *render::WindowRenderer::create(window, render::Color{}, render::FontSet::create()));
        std::string text;
        for (int i = 0; i < 10'000; ++i)
            text += "    let value_" + std::to_string(i) + " = compute(" + std::to_string(i) + ");\n";
        app.documents.documents.push_back(editor::Document::new_document(1, platform::Rope(text)));
        app.documents.active = 0;
        app.relayout();
        const Rect& area = app.layout.editor_area;
        app.handle_window_event(shell::PointerMoved{area.x + area.width / 2, area.y + area.height / 2});
    }
};

void BM_WheelOverEditor(benchmark::State& state) {
    Window w;
    // Down and back up, so that no notch stops at an end.
    const shell::WindowEvent notches[] = {shell::Wheel{0, -1, true}, shell::Wheel{0, 1, true}};
    size_t i = 0;
    uint64_t allocations = bench::g_allocations.load();
    for (auto _ : state) {
        w.app.handle_window_event(notches[i]);
        i ^= 1;
    }
    state.counters["allocations_per_event"] =
        double(bench::g_allocations.load() - allocations) / double(state.iterations());
    benchmark::DoNotOptimize(w.app.documents.documents[0].scroll_y);
}
BENCHMARK(BM_WheelOverEditor);

void BM_TypedCharacter(benchmark::State& state) {
    Window w;
    w.app.focus = Focus::Editor;
    shell::KeyEvent key;
    key.kind = shell::KeyEvent::Kind::Character;
    key.text = "a";
    // Every 64 chars the caret goes on to the start of the next line, as
    // typing does: one line grown without end would measure its length.
    editor::Document& doc = w.app.documents.documents[0];
    uint64_t typed = 0, line = 0;
    uint64_t allocations = bench::g_allocations.load();
    for (auto _ : state) {
        // The events as the shell hands them over, each owning its text.
        w.app.handle_window_event(shell::KeyInput{key, false});
        w.app.handle_window_event(shell::ImeInput{shell::ImeInput::Kind::Commit, "a", std::nullopt});
        if (++typed % 64 == 0) {
            line = (line + 1) % 10'000;
            uint64_t start = doc.text().offset_of(line, 0);
            doc.set_selection(start, start);
        }
    }
    state.counters["allocations_per_char"] =
        double(bench::g_allocations.load() - allocations) / double(state.iterations());
    benchmark::DoNotOptimize(w.app.documents.documents[0].text().len_chars());
}
BENCHMARK(BM_TypedCharacter);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("handle_window_event, wheel over the editor: %.0f ns an event (goal under 5000 ns), %.2f "
                "allocations an event (goal 0)\n",
                reporter.ns("BM_WheelOverEditor"),
                reporter.counter("BM_WheelOverEditor", "allocations_per_event"));
    std::printf(
        "handle_window_event, typed character: %.0f ns a char (goal under 5000 ns), %.2f allocations a "
        "char\n",
        reporter.ns("BM_TypedCharacter"), reporter.counter("BM_TypedCharacter", "allocations_per_char"));
    return 0;
}
