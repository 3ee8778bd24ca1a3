// The settings page opening over a window of 3840 × 2160 device pixels
// (1920 × 1080 at scale 2) with one file open, painted with the machine's
// fonts on the in-memory shell, the clock held halfway through the opening:
// after the first frame has taken its two pictures, every frame only
// composites them (the window dimmed, the panel scaled and faded). Also a
// frame of the page at rest, which paints the live panel, for comparison,
// and the memory the two pictures take.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/settings/state/state.h"
#include "zand-config/app_state.h"
#include "zand-editor/document_list.h"
#include "zand-render/font_discovery.h"
#include "zand-render/window_renderer.h"
#include "zand-shell/fake_shell.h"

#include "bench_report.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>

using namespace zand;
using namespace zand::app;
using namespace std::chrono_literals;

namespace {

struct Window {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});

    Window() {
        shell::WindowAttributes attributes;
        attributes.inner_size = {1920, 1080};
        shell.scale = 2;
        auto window = *shell.create_window(attributes);
        app.native_window = window;
        auto fonts = render::discover_fonts(std::nullopt, std::nullopt);
        app.renderer.emplace(*render::WindowRenderer::create(
            window, render::Color{}, fonts ? std::move(*fonts) : render::FontSet::create()));
        app.scale_factor = 2;
        app.apply_font_metrics(14, 13);
        std::string text;
        for (int i = 0; i < 2'000; ++i)
            text += "    let value_" + std::to_string(i) + " = compute(" + std::to_string(i) + ");\n";
        auto doc = editor::Document::new_document(++app.documents.last_id, platform::Rope(text));
        doc.path = "/home/user/project/src/main.rs";
        doc.detect_language("main.rs");
        app.documents.documents.push_back(std::move(doc));
        app.documents.active = 0;
        app.folder = "/home/user/project";
        app.relayout();
        app.frame.settings_page_open = true;
        app.focus = Focus::SettingsPage;
    }

    // An opening transition that began 110 ms ago and, with the clock held,
    // never ends.
    void opening() {
        SettingsPageState& page = app.settings_page;
        page.transition = Animation{shell::monotonic_now(), std::chrono::nanoseconds(220ms)};
        page.opening = true;
        shell.clock->advance(110ms);
    }

    void frame() {
        app.needs_redraw = true;
        app.redraw();
    }
};

// What the two pictures hold, and what their rectangles need.
std::pair<size_t, size_t> snapshot_bytes(const App& app) {
    const SettingsPageState& page = app.settings_page;
    size_t held = 0, needed = 0;
    for (const auto* s : {&page.background_snapshot, &page.panel_snapshot})
        if (*s) {
            held += (*s)->pixels.capacity() * sizeof(uint32_t);
            needed += size_t((*s)->rect.width_dev() * (*s)->rect.height_dev()) * sizeof(uint32_t);
        }
    return {held, needed};
}

size_t g_snapshot_bytes = 0;
size_t g_needed_bytes = 0;

void BM_SettingsTransitionFrame(benchmark::State& state) {
    Window w;
    w.opening();
    // The first frame paints the window and the panel and takes them.
    w.frame();
    if (!w.app.settings_page.background_snapshot || !w.app.settings_page.panel_snapshot)
        state.SkipWithError("the opening took no pictures");
    for (auto _ : state)
        w.frame();
    std::tie(g_snapshot_bytes, g_needed_bytes) = snapshot_bytes(w.app);
    if (!w.app.settings_page.transition.running()) state.SkipWithError("the transition ended");
}
BENCHMARK(BM_SettingsTransitionFrame)->Unit(benchmark::kMillisecond);

void BM_SettingsPageAtRest(benchmark::State& state) {
    Window w;
    for (int i = 0; i < 5; ++i)
        w.frame();
    for (auto _ : state)
        w.frame();
    if (w.app.settings_page.background_snapshot) state.SkipWithError("pictures kept at rest");
}
BENCHMARK(BM_SettingsPageAtRest)->Unit(benchmark::kMillisecond);

// One changed setting saved into a config.json of 50 keys: the lock, a fresh
// read, the merge of the changed key and the atomic write with its fsync.
void BM_SaveSettings(benchmark::State& state) {
    char folder[] = "/tmp/zand-bench-settings-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path path = std::filesystem::path(folder) / "config.json";
    std::string text = "{\n  \"editor\": {\n    \"size\": 14,\n    \"tabWidth\": 4,\n    \"autoSave\": true,\n"
                       "    \"hotExit\": true,\n    \"wordWrap\": false\n  },\n  \"theme\": \"zand-day\"";
    for (int i = 0; i < 43; ++i)
        text += ",\n  \"other.setting" + std::to_string(i) + "\": \"kept " + std::to_string(i) + "\"";
    text += "\n}\n";
    std::ofstream(path) << text;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    app.settings_path = path;
    bool wrap = false;
    for (auto _ : state) {
        wrap = !wrap;
        app.settings.editor.word_wrap = wrap;
        app.save_settings();
    }
    std::string written;
    if (std::ifstream in{path}) written.assign(std::istreambuf_iterator<char>(in), {});
    if (written.find("other.setting42") == std::string::npos) state.SkipWithError("the save lost a key");
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SaveSettings)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    zand::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double transition = reporter.ns("BM_SettingsTransitionFrame") / 1e6;
    std::printf(
        "BM_SettingsTransitionFrame: %.3f ms a settings transition frame at 3840 x 2160 (two pictures "
        "composited; goal under 4: %s)\n",
        transition, transition > 0 && transition < 4 ? "met" : "NOT met");
    std::printf("BM_SettingsPageAtRest: %.3f ms a whole frame with the live settings page\n",
                reporter.ns("BM_SettingsPageAtRest") / 1e6);
    const double save = reporter.ns("BM_SaveSettings") / 1e6;
    std::printf("BM_SaveSettings: %.3f ms one setting saved into a config.json of 50 keys, fsync included "
                "(goal under 5: %s; beside jq: bench/compare-settings; load %s)\n",
                save, save > 0 && save < 5 ? "met" : "NOT met", zand::bench::load_average().c_str());
    std::printf(
        "Settings page memory: %.2f MiB held while it opens or closes, none at rest; the window's and the "
        "panel's pictures need %.2f MiB (goal at most that: %s)\n",
        double(g_snapshot_bytes) / (1 << 20), double(g_needed_bytes) / (1 << 20),
        g_snapshot_bytes <= g_needed_bytes ? "met" : "NOT met");
    return 0;
}
