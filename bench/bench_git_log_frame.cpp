// A history tab painted with the machine's fonts on the in-memory shell, at
// 2560 × 1640 device pixels (1280 × 820 at scale 2): 50 loaded commits, and
// 20,000 scrolled to the middle, on a graph of 32 branches with merges and a
// few decorations. The frame is the history painter alone (filter bar,
// list, graph, details pane, scrollbar), warm. Goal: both under 2 ms and
// equal within noise, since only the rows in view are painted.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/paint/editor_area_kind.h"
#include "zand-app/git/commit_panel.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-render/font_discovery.h"
#include "zand-shell/fake_shell.h"

#include "bench_report.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;

namespace {

constexpr size_t LANES = 32;
constexpr size_t MERGE_EVERY = 50;
constexpr double GOAL_MS = 2;
// Frames are equal when they differ by less than this share.
constexpr double NOISE = 0.15;

std::string oid(size_t i) {
    char text[41];
    std::snprintf(text, sizeof text, "%040zx", i * 2654435761u + 1);
    return text;
}

std::vector<git::GitLogCommit> page(size_t rows) {
    std::vector<git::GitLogCommit> out(rows);
    for (size_t i = 0; i < rows; ++i) {
        git::GitLogCommit& c = out[i];
        c.oid = oid(i);
        // Parents past the loaded rows too, as a first page has them: every
        // row in view crosses the same 32 lanes in both cases.
        c.parents.push_back(oid(i + LANES));
        if (i % MERGE_EVERY == 0) c.parents.push_back(oid(i + LANES + 1));
        c.author = "Author " + std::to_string(i % 17);
        c.email = "author" + std::to_string(i % 17) + "@example.invalid";
        c.date = "2024-03-04 09:05";
        c.time = 1709543100 - int64_t(i) * 60;
        c.subject = "Change " + std::to_string(i) + ": tidy the paging of the list view and its tests";
        if (i % 40 == 0) c.refs.push_back({git::GitRef::Kind::Tag, "v1." + std::to_string(i / 40)});
        if (i % 90 == 3) c.refs.push_back({git::GitRef::Kind::LocalBranch, "topic-" + std::to_string(i)});
    }
    out[0].refs.push_back({git::GitRef::Kind::CurrentBranch, "main"});
    return out;
}

struct Window {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(2560) * 1640);
    size_t index = 0;

    explicit Window(size_t rows) {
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
        index = app.documents.open_named("Git Log", new_git_log_tab).first;
        editor::Document& doc = app.documents.documents[index];
        GitLogTab& tab = *git_log_tab(doc);
        // Applied as the window applies the page it asked for; without a
        // repository nothing starts a job.
        tab.loading = true;
        tab.request_generation = tab.generation;
        tab.requested = rows;
        app.apply_git_log_page(git::GitLogPageResult{tab.generation, doc.id, git::GitLogPage{page(rows), nullptr}});
        app.relayout();
        // The middle of a long history, a third of a row into it.
        doc.scroll_y = rows > 1000 ? float(rows / 2) + 0.33f : 0;
        tab.selected = size_t(doc.scroll_y) + 3;
        app.frame.hover_target = PointerTarget::git_log(git_log_target(GitLogTargetKind::CommitRow, *tab.selected + 2));
    }
    void paint(render::Canvas& canvas) { draw_git_log_tab(app, canvas, index); }
};

void frame_bench(benchmark::State& state, size_t rows) {
    Window w(rows);
    render::Canvas canvas(w.pixels, 2560, 1640, 2560, *w.app.renderer);
    for (int i = 0; i < 50; ++i)
        w.paint(canvas);
    size_t targets = 0;
    for (auto _ : state) {
        w.paint(canvas);
        targets = w.app.git_log.git_log_targets.size();
    }
    state.counters["targets"] = double(targets);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("history_frame/50_rows", frame_bench, 50)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("history_frame/20000_rows", frame_bench, 20000)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    zand::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double small = reporter.ns("history_frame/50_rows") / 1e6;
    const double large = reporter.ns("history_frame/20000_rows") / 1e6;
    if (small > 0 && large > 0) {
        const bool equal = std::abs(large - small) <= NOISE * std::max(small, large);
        std::printf("history frame: 50 rows %.3f ms, 20,000 rows %.3f ms (goal: under %.0f ms each, %s; equal "
                    "within %.0f %%, %s)\n",
                    small, large, GOAL_MS, small < GOAL_MS && large < GOAL_MS ? "met" : "NOT met", NOISE * 100,
                    equal ? "met" : "NOT met");
    }
    benchmark::Shutdown();
    return 0;
}
