// The sidebar painted alone with the machine's fonts on the in-memory
// shell, at scale 1 and 2: the file tree scrolled to the middle of a
// 100,000-entry folder with 40 rows in view, and the search view with 40
// result rows in view of 2,000 matches. Goal: under 1 ms a frame each, and
// nothing allocated once warm.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/sidebar/paint/sidebar.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/workspace/state/search_fields.h"
#include "zand-app/workspace/state/search_panel.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-render/canvas.h"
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

namespace {

// Tall enough for 40 rows of the list under the header and the search
// view's fields.
constexpr uint32_t WIDTH = 1280, HEIGHT = 1140;

// An App on a FakeShell window, to be filled by fill_tree or fill_search before painting. The
// shell is declared first, so it is destroyed after the app that holds one of its windows.
struct Window {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});

    // The order counts: the shell gets its scale before the window is created, the renderer and
    // its fonts are in place before the font metrics are applied, and relayout comes last, with
    // folder, scale and sidebar visibility set.
    explicit Window(float scale) {
        shell::WindowAttributes attributes;
        attributes.inner_size = {WIDTH, HEIGHT};
        shell.scale = scale;
        auto window = *shell.create_window(attributes);
        app.native_window = window;
        auto fonts = render::discover_fonts(std::nullopt, std::nullopt);
        // If discovery fails, a font set created without slots stands in, so the run goes on.
        app.renderer.emplace(*render::WindowRenderer::create(
            window, render::Color{}, fonts ? std::move(*fonts) : render::FontSet::create()));
        app.scale_factor = scale;
        app.apply_font_metrics(14, 13);
        app.folder = "/home/user/project";
        app.sidebar_visible = true;
        app.relayout();
    }

    // Builds the flattened tree in memory instead of reading a disk: one shared listing holds
    // names and paths, and the 100,000 rows refer to it by index. The listing must be complete
    // first, since the row loop runs to its size.
    void fill_tree() {
        auto listing = std::make_shared<workspace::TreeListing>();
        listing->reserve(100'000);
        for (int i = 0; i < 100'000; ++i) {
            // One entry in seven is a folder: 7 gives folder_7 with a false last field, 8 gives
            // file_8.rs with a true one.
            std::string name = (i % 7 == 0 ? "folder_" : "file_") + std::to_string(i) + (i % 7 ? ".rs" : "");
            listing->push_back({"/home/user/project/" + name, name, i % 7 != 0});
        }
        workspace::FileTree tree;
        tree.root = "/home/user/project";
        tree.root_name = "project";
        tree.expanded.insert(tree.root);
        for (size_t i = 0; i < listing->size(); ++i)
            tree.rows.push_back({std::nullopt, listing, i, 0, i + 1, false});
        tree.cursor = 50'010;
        app.file_tree = std::move(tree);
        // At 24 a row the offset is 1,200,000, which puts row 50,000 at the top and the cursor's
        // row ten below it, inside the view.
        app.tree_view.scroll_y = 50'000 * 24;
        app.sidebar.view = SidebarView::Files;
    }

    // Writes straight into the panel's results, with no search run: 200 files of 10 matches. File
    // 57, for example, is labelled src/module_5/file_57.rs.
    void fill_search() {
        workspace::SearchResults& results = *app.search_panel.results;
        for (int f = 0; f < 200; ++f) {
            workspace::FileMatches file;
            file.label = "src/module_" + std::to_string(f / 10) + "/file_" + std::to_string(f) + ".rs";
            file.path = "/home/user/project/" + file.label;
            for (int m = 0; m < 10; ++m) {
                workspace::SearchMatch match;
                match.preview = "    let value_" + std::to_string(m) + " = compute_total(" + std::to_string(f) +
                                ") + offset; // a comment running on past the row";
                match.line = uint64_t(m * 37);
                match.highlight_start = 16;
                match.highlight_end = 29;
                match.start_column = 16;
                match.end_column = 29;
                file.matches.push_back(std::move(match));
            }
            // Has to come before the move below, which takes the matches away; the sum reaches
            // 2,000.
            results.total += file.matches.size();
            results.files.push_back(std::move(file));
        }
        // The results were changed in place, so the revision is raised by hand; the rows are
        // rebuilt once the files are all there.
        ++results.revision;
        app.search_fields.query.text = "compute_total";
        rebuild_search_rows(app.search_panel);
        app.search_panel.scroll = 24 * 500;
        app.sidebar.view = SidebarView::Search;
    }
};

// Window, pixels and canvas are made outside the timed loop, so a frame's time is draw_sidebar
// alone.
void sidebar_bench(benchmark::State& state, float scale, bool search) {
    Window w(scale);
    if (search)
        w.fill_search();
    else
        w.fill_tree();
    // The buffer is in device pixels: 2560 × 2280 at scale 2.
    const uint32_t width = uint32_t(float(WIDTH) * scale), height = uint32_t(float(HEIGHT) * scale);
    std::vector<uint32_t> pixels(size_t(width) * height);
    render::Canvas canvas(pixels, width, height, width, *w.app.renderer);
    // Untimed frames warm the caches; the allocation count is read after them, which keeps
    // first-use allocations out of the per-frame figure.
    for (int i = 0; i < 50; ++i)
        draw_sidebar(w.app, canvas);
    uint64_t allocations = zand::bench::g_allocations.load();
    for (auto _ : state)
        draw_sidebar(w.app, canvas);
    state.counters["allocations_per_frame"] =
        double(zand::bench::g_allocations.load() - allocations) / double(state.iterations());
}

void BM_TreeScale1(benchmark::State& state) {
    sidebar_bench(state, 1, false);
}
BENCHMARK(BM_TreeScale1)->Unit(benchmark::kMicrosecond);
void BM_TreeScale2(benchmark::State& state) {
    sidebar_bench(state, 2, false);
}
BENCHMARK(BM_TreeScale2)->Unit(benchmark::kMicrosecond);
void BM_SearchScale1(benchmark::State& state) {
    sidebar_bench(state, 1, true);
}
BENCHMARK(BM_SearchScale1)->Unit(benchmark::kMicrosecond);
void BM_SearchScale2(benchmark::State& state) {
    sidebar_bench(state, 2, true);
}
BENCHMARK(BM_SearchScale2)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    zand::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const char* what[] = {"a 40-row view of a 100,000-entry tree", "a 40-row view of 2,000 search results"};
    int i = 0;
    // The order matters: i / 2 gives the first two names the tree text and the last two the search
    // text.
    for (const char* name : {"BM_TreeScale1", "BM_TreeScale2", "BM_SearchScale1", "BM_SearchScale2"}) {
        double ms = reporter.ns(name) / 1e6;
        double allocations = reporter.counter(name, "allocations_per_frame");
        std::printf("%s: %.3f ms draw_sidebar for %s (goal under 1 ms: %s), %.2f allocations a frame (goal 0: %s)\n",
                    name, ms, what[i / 2], ms < 1 ? "met" : "not met", allocations,
                    allocations == 0 ? "met" : "not met");
        ++i;
    }
    return 0;
}
