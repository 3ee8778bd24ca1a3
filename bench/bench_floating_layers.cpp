// A window at 2560 × 1640 device pixels (1280 × 820 at scale 2) with one
// file open, painted with the machine's fonts on the in-memory shell:
// whole frames while quick open with 200 file results zooms in (captures
// around the card and the scaled snapshot every frame, the clock held at
// the animation's start) against the same frames without it; and a warm
// frame with quick open shown, a 40-entry context menu and a tooltip, whose
// goal is no allocation. Also the change popup: its model is built once per
// hunk and document version, however many frames show it.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/git/change_popup_view.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/input/state/menu_kind.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-git/change_markers.h"
#include "zand-render/font_discovery.h"
#include "zand-shell/fake_shell.h"

#include "bench_report.h"
#include "count_allocations.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

using namespace zand;
using namespace zand::app;
using namespace std::chrono_literals;

namespace {

struct Window {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});

    Window() {
        shell::WindowAttributes attributes;
        attributes.inner_size = {1280, 820};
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
    }

    // Quick open over a folder of 400 files, 200 of them in its list.
    void open_quick_open() {
        auto index = std::make_shared<workspace::FileIndex>();
        for (int i = 0; i < 400; ++i) {
            std::string path = "src/module_" + std::to_string(i / 20) + "/file_" + std::to_string(i) + ".rs";
            uint32_t start = uint32_t(index->text.size());
            index->text += path;
            index->entries.emplace_back(start, uint32_t(index->text.size()));
            index->name_starts.push_back(uint32_t(path.rfind('/') + 1));
        }
        QuickOpenState& q = app.quick_open;
        q.index_state.root = "/home/user/project";
        q.index_state.index = index;
        q.results.clear();
        for (uint64_t id = 0; id < 200; ++id)
            q.results.push_back(id * 2);
        q.result_count = 200;
        q.matched_files = 200;
        (void)q.query.replace_range("file", false);
        q.visible = true;
        q.document = app.documents.documents[0].id;
        q.had_active_tab = true;
        app.focus = Focus::QuickOpen;
        app.relayout();
    }

    void frame() {
        app.needs_redraw = true;
        app.redraw();
    }
};

// Frames while quick open's opening animation stays at its start: the
// fake clock does not move.
void frames(benchmark::State& state, bool opening) {
    Window w;
    if (opening) w.open_quick_open();
    for (int i = 0; i < 20; ++i)
        w.frame();
    uint64_t allocations = zand::bench::g_allocations.load();
    for (auto _ : state)
        w.frame();
    state.counters["allocations_per_frame"] =
        double(zand::bench::g_allocations.load() - allocations) / double(state.iterations());
    if (opening && !w.app.closing_snapshots[0].opening) state.SkipWithError("quick open is not opening");
}

void BM_FrameWithoutQuickOpen(benchmark::State& state) {
    frames(state, false);
}
BENCHMARK(BM_FrameWithoutQuickOpen)->Unit(benchmark::kMillisecond);

void BM_FrameQuickOpenOpening(benchmark::State& state) {
    frames(state, true);
}
BENCHMARK(BM_FrameQuickOpenOpening)->Unit(benchmark::kMillisecond);

// Quick open shown, a context menu of 40 entries, and a tooltip due over
// the all-tabs button.
void BM_WarmFrameQuickOpenMenuTooltip(benchmark::State& state) {
    Window w;
    w.open_quick_open();
    w.frame();
    w.shell.clock->advance(1s);
    Popup popup;
    PopupLevel level;
    for (int i = 0; i < 40; ++i) {
        MenuItem::Action action;
        action.label = "Menu entry number " + std::to_string(i);
        action.shortcut = i % 3 ? "" : "Ctrl+Shift+" + std::to_string(i % 10);
        action.checked = i == 7;
        action.icon = i % 2 ? MenuIcon::FolderIcon : MenuIcon::NoIcon;
        level.items.push_back(MenuItem{std::move(action)});
    }
    level.highlight = 5;
    popup.levels.push_back(std::move(level));
    popup.anchor_x = 600;
    popup.anchor_y = 200;
    w.app.context_menu = OpenMenu{};
    w.app.context_menu->popup = std::move(popup);
    w.app.frame.hover_target = PointerTarget{PointerTargetKind::SidebarToggle};
    w.app.frame.hover_since = w.shell.clock->now() - 1s;
    for (int i = 0; i < 20; ++i)
        w.frame();
    uint64_t allocations = zand::bench::g_allocations.load();
    for (auto _ : state)
        w.frame();
    state.counters["allocations_per_frame"] =
        double(zand::bench::g_allocations.load() - allocations) / double(state.iterations());
}
BENCHMARK(BM_WarmFrameQuickOpenMenuTooltip)->Unit(benchmark::kMillisecond);

// The change popup over a modified hunk of ten old lines, in every frame:
// its model (split, lexed, compared) is built once for the hunk.
void BM_FrameChangePopup(benchmark::State& state) {
    Window w;
    std::string head;
    for (int i = 0; i < 2'000; ++i)
        head += "    let old_" + std::to_string(i) + " = compute(" + std::to_string(i) + ");\n";
    const std::string path = *w.app.documents.documents[0].path;
    w.app.change_markers.head_texts[path] = std::make_shared<const std::string>(head);
    editor::Document& doc = w.app.documents.documents[0];
    w.app.change_markers.hunks[doc.id] = git::ChangeHunks{core::LineDiff{{10, 20, 10, 18}}, doc.version(), 0};
    w.app.change_markers.popup = git::ChangePopup{10, 18, doc.id, 0};
    for (int i = 0; i < 20; ++i)
        w.frame();
    for (auto _ : state)
        w.frame();
    state.counters["model_builds"] = double(w.app.change_popup_view.model_builds);
}
BENCHMARK(BM_FrameChangePopup)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    zand::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    double without = reporter.ns("BM_FrameWithoutQuickOpen") / 1e6;
    double opening = reporter.ns("BM_FrameQuickOpenOpening") / 1e6;
    std::printf("BM_FrameQuickOpenOpening: %.3f ms a whole frame while quick open with 200 results opens, "
                "%.3f ms without it: %.3f ms more (goal at most 4: %s)\n",
                opening, without, opening - without, opening - without <= 4 ? "met" : "not met");
    // The frame without the layers allocates for the editor painter's line
    // copies and the in-memory shell's call log (whose vector grows now and
    // then); the layers' share is what a frame with them allocates beyond
    // that, less than one a frame when they allocate nothing.
    double base = reporter.counter("BM_FrameWithoutQuickOpen", "allocations_per_frame");
    double allocations = reporter.counter("BM_WarmFrameQuickOpenMenuTooltip", "allocations_per_frame") - base;
    std::printf(
        "BM_WarmFrameQuickOpenMenuTooltip: %.3f ms a warm frame with quick open, a 40-entry menu and a "
        "tooltip; %.3f allocations a frame beyond the %.3f of the frame without them (goal 0: %s)\n",
        reporter.ns("BM_WarmFrameQuickOpenMenuTooltip") / 1e6, allocations, base,
        allocations < 0.5 ? "met" : "not met");
    double builds = reporter.counter("BM_FrameChangePopup", "model_builds");
    std::printf("BM_FrameChangePopup: %.3f ms a whole frame with the change popup open, its model built %.0f "
                "times (goal 1: %s)\n",
                reporter.ns("BM_FrameChangePopup") / 1e6, builds, builds == 1 ? "met" : "not met");
    return 0;
}
