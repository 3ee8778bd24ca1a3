// What the editor does for merge conflicts and change markers on big files:
// the conflict regions of a 10 MiB document without markers (what the
// window asks on every frame after an edit), and the change hunks of a
// 100,000-line document against its HEAD text after one typed line (the
// background line-diff job, its copy of the text included).
//
// bench/compare-conflict-regions and bench/compare-change-hunks time the
// same work as whole processes (zand_change_tools, bench/change_tools.cpp).

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/git/state/git_state.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-git/change_markers.h"
#include "zand-git/conflict_region.h"

#include "git_changes_inputs.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace zand;
using namespace zand::app;
using namespace zand::bench;

namespace {

App headless_window() {
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    app.settings.git.enabled = true;
    return app;
}

void add_document(App& app, const std::string& text) {
    app.documents.documents.push_back(
        editor::Document::new_document(++app.documents.last_id, platform::Rope(text)));
    app.documents.active = app.documents.documents.size() - 1;
}

// Two documents asked for in turn: every call misses the one-entry cache
// and parses, as the first frame after an edit does.
void BM_ConflictRegions10MiB(benchmark::State& state) {
    App app = headless_window();
    const std::string text = plain_text(REGION_BYTES);
    add_document(app, text);
    add_document(app, text);
    size_t tab = 0, found = 0;
    for (auto _ : state) {
        found += app.conflict_regions(tab)->size();
        tab ^= 1;
    }
    if (found) state.SkipWithError("found regions in a text without markers");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ConflictRegions10MiB)->Unit(benchmark::kMillisecond);

// The same document asked again: the cached list.
void BM_ConflictRegionsCached(benchmark::State& state) {
    App app = headless_window();
    add_document(app, plain_text(REGION_BYTES));
    for (auto _ : state)
        benchmark::DoNotOptimize(app.conflict_regions(0));
}
BENCHMARK(BM_ConflictRegionsCached);

void BM_ChangeHunks100kLinesOneTyped(benchmark::State& state) {
    const auto head = std::make_shared<const std::string>(head_text());
    const platform::Rope typed(typed_text(*head));
    auto [sender, receiver] = platform::make_channel<editor::ChangeHunksResult>();
    size_t hunks = 0;
    for (auto _ : state) {
        editor::line_diff_job({sender, head, typed, 1, 1, 0});
        hunks = receiver.try_recv().value->hunks.size();
    }
    if (hunks != 1) state.SkipWithError("expected one hunk");
}
BENCHMARK(BM_ChangeHunks100kLinesOneTyped)->Unit(benchmark::kMillisecond);

// What the commands do when the stored hunks are stale: the same on the
// window's thread, through the window.
void BM_EnsureChangeHunks100kLines(benchmark::State& state) {
    App app = headless_window();
    const std::string head = head_text();
    app.git.repository_root = "/r";
    add_document(app, typed_text(head));
    app.documents.documents.back().path = "/r/f.txt";
    app.change_markers.head_texts["/r/f.txt"] = std::make_shared<const std::string>(head);
    for (auto _ : state) {
        app.change_markers.hunks.clear();
        app.ensure_change_hunks();
    }
    if (app.change_markers.hunks_of(app.documents.documents.back().id).size() != 1)
        state.SkipWithError("expected one hunk");
}
BENCHMARK(BM_EnsureChangeHunks100kLines)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
