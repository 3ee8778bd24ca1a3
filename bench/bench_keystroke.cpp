// Keystroke to painted frame at the top of a long file: twenty characters
// typed through App::handle_window_event (key event, then its committed
// text) near the top of a Python file, each followed by a whole frame at
// 1280 x 820 with the machine's fonts and sticky scroll on; once in a file
// of 100 lines and once in one of 1,000,000 lines that starts with the same
// 100. Goal: the long file's twenty keys within 1.2 times the short one's:
// a keystroke's cost does not grow with the document.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/window_state.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-render/font_discovery.h"
#include "zand-render/window_renderer.h"
#include "zand-shell/fake_shell.h"

#include "bench_report.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

using namespace zand;
using namespace zand::app;

namespace {

constexpr int KEYS = 20;
constexpr size_t SMALL_LINES = 100;
constexpr size_t LARGE_LINES = 1'000'000;

// Classes of nested blocks, with comments and blank lines, cut at `count` lines.
std::string python_text(size_t count) {
    std::string text;
    size_t lines = 0;
    auto add = [&](const std::string& line) {
        if (lines < count) {
            text += line;
            text += '\n';
            ++lines;
        }
    };
    for (size_t i = 0; lines < count; ++i) {
        const std::string n = std::to_string(i);
        add("class Model" + n + ":");
        add("    def method(self, value):");
        add("        if value > " + n + ":");
        add("            return compute(value, \"text " + n + "\")");
        add("        # a note on the loop");
        add("        total = 0");
        add("        for item in range(value):");
        add("            total += item");
        add("        return total");
        add("");
    }
    return text;
}

struct Window {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});

    explicit Window(size_t lines) {
        shell::WindowAttributes attributes;
        attributes.inner_size = {1280, 820};
        auto window = *shell.create_window(attributes);
        app.native_window = window;
        auto fonts = render::discover_fonts(std::nullopt, std::nullopt);
        app.renderer.emplace(*render::WindowRenderer::create(
            window, render::Color{}, fonts ? std::move(*fonts) : render::FontSet::create()));
        app.apply_font_metrics(14, 13);
        app.settings.editor.sticky_scroll = true;
        auto doc = editor::Document::new_document(++app.documents.last_id, platform::Rope(python_text(lines)));
        doc.path = "/home/user/project/model.py";
        doc.detect_language("model.py");
        // Inside three scopes, with the view scrolled so that sticky rows show.
        const uint64_t caret = doc.text().line_to_char(17) + 14;
        doc.set_selection(caret, caret);
        doc.scroll_y = 12;
        app.documents.documents.push_back(std::move(doc));
        app.documents.active = 0;
        app.focus = Focus::Editor;
        app.window_focused = true;
        app.relayout();
        for (int i = 0; i < 20; ++i)
            frame();
    }
    void frame() {
        app.needs_redraw = true;
        app.redraw();
    }
    void type(const char* text) {
        shell::KeyEvent key;
        key.kind = shell::KeyEvent::Kind::Character;
        key.text = text;
        app.handle_window_event(shell::KeyInput{key, false});
        app.handle_window_event(shell::ImeInput{shell::ImeInput::Kind::Commit, text, std::nullopt});
        app.redraw();
    }
};

void keys_bench(benchmark::State& state, size_t lines) {
    Window w(lines);
    for (auto _ : state) {
        for (int i = 0; i < KEYS; ++i)
            w.type("a");
        // Back to the same text for the next round, untimed.
        state.PauseTiming();
        w.app.apply_edit_action(editor::EditAction::of(editor::EditActionKind::Undo));
        w.frame();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(w.app.documents.documents[0].text().len_chars());
}

void BM_TwentyKeysShortFile(benchmark::State& state) {
    keys_bench(state, SMALL_LINES);
}
BENCHMARK(BM_TwentyKeysShortFile)->Unit(benchmark::kMillisecond);

void BM_TwentyKeysLongFile(benchmark::State& state) {
    keys_bench(state, LARGE_LINES);
}
BENCHMARK(BM_TwentyKeysLongFile)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double small = reporter.ns("BM_TwentyKeysShortFile") / 1e6;
    const double large = reporter.ns("BM_TwentyKeysLongFile") / 1e6;
    const double ratio = small > 0 ? large / small : 0;
    std::printf("twenty keys typed at the top, each painted, sticky scroll on: %zu lines %.2f ms, %zu lines "
                "%.2f ms, ratio %.2f (goal: within 1.2x: %s); load average %s\n",
                SMALL_LINES, small, LARGE_LINES, large, ratio, small > 0 && ratio <= 1.2 ? "met" : "NOT met",
                bench::load_average().c_str());
    return 0;
}
