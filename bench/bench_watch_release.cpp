// The release of a full folder-change batch on the main thread: 4,096
// changed files in 64 expanded folders of a repository whose ignore rules
// keep half of them out, 32 of them open in tabs and 128 with search
// results. The release only decides what to start: the tree listings, disk
// checks and the search run on the pool and are not timed (their results
// are dropped between runs). Goal: under 5 ms.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/workspace/state/folder_watch.h"
#include "zand-app/workspace/state/search_panel.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-shell/fake_shell.h"
#include "zand-workspace/file_tree.h"

#include "bench_report.h"
#include "bench_temp_dir.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

using namespace zand;
using namespace zand::app;

namespace {

namespace fs = std::filesystem;

constexpr int FOLDERS = 64, FILES = 64;

struct Window {
    bench::BenchTempDir dir;
    fs::path root = fs::canonical(dir.path());
    // Events go nowhere: nobody drains this loop.
    std::shared_ptr<shell::detail::ProxyQueue> queue = std::make_shared<shell::detail::ProxyQueue>();
    shell::FakeShell shell;
    App app = App::create(shell::LoopProxy(queue), BenchRun{}, config::Settings{});
    std::vector<std::string> paths;

    Window() {
        fs::create_directories(root / ".git");
        std::ofstream(root / ".gitignore") << "out*/\n";
        for (int f = 0; f < FOLDERS; ++f) {
            fs::path folder = root / ((f % 2 ? "out" : "src") + std::to_string(f));
            fs::create_directories(folder);
            for (int i = 0; i < FILES; ++i) {
                fs::path file = folder / ("file" + std::to_string(i) + ".txt");
                std::ofstream(file) << "needle\n";
                paths.push_back(file.native());
            }
        }
        app.folder = root;
        auto tree = workspace::FileTree::create(root.native());
        app.file_tree.emplace(std::move(*tree));
        for (int f = 0; f < FOLDERS; ++f)
            app.file_tree->expanded.insert((root / ((f % 2 ? "out" : "src") + std::to_string(f))).native());
        workspace::tree_refresh_all(*app.file_tree);
        // The repository's ignore rules decide what the batch refreshes.
        app.settings.git.enabled = true;
        app.discover_repository();
        for (size_t i = 0; i < 32; ++i) {
            editor::Document doc = editor::Document::new_document(++app.documents.last_id, platform::Rope("needle\n"));
            doc.path = paths[i * 128];
            app.documents.documents.push_back(std::move(doc));
        }
        workspace::SearchResults& found = *app.search_panel.results;
        found.root = root.native();
        found.matcher.emplace(editor::SearchMatcher::substring("needle", false));
        found.waker.emplace();
        for (size_t i = 0; i < 128; ++i)
            found.files.push_back({paths[i * 32], paths[i * 32].substr(root.native().size() + 1), {}, false});
        app.folder_watch.watcher.emplace();
        app.folder_watch.watcher->folder = root;
    }

    void fill_batch() {
        WatchBatch& batch = *app.folder_watch.watcher->batch;
        for (const std::string& path : paths)
            platform::path_set_insert(batch.changed, path);
        batch.notified = true;
    }
    // What the previous release's jobs sent, dropped unread.
    void drop_results() {
        drain_channel(app.results.tree_listings.receiver, [](TreeListingJobResult) {});
        drain_channel(app.results.file_results.receiver, [](editor::FileJobResult) {});
        app.search_panel.results->search.reset();
    }
};

void BM_ReleaseOf4096Paths(benchmark::State& state) {
    Window w;
    for (auto _ : state) {
        state.PauseTiming();
        w.drop_results();
        w.fill_batch();
        state.ResumeTiming();
        w.app.release_watch_batch();
    }
    w.drop_results();
}
BENCHMARK(BM_ReleaseOf4096Paths)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    zand::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    double ms = reporter.ns("BM_ReleaseOf4096Paths/real_time") / 1e6;
    std::printf("release of a 4,096-path batch on the main thread: %.3f ms (goal under 5 ms: %s)\n", ms,
                ms < 5 ? "met" : "not met");
    return 0;
}
