// The recursive change watcher: setting up the watch of a tree of 10,000
// folders (two files in each), and the heap it holds per watched folder.
//
// `--make-tree DIR`  fills DIR with the tree (for bench/compare-folder-watch).
// `--watch DIR`      watches DIR, writes "Watches established." to standard
//                    error once every folder has its watch (as inotifywait
//                    does), then the watches and the bytes per folder to
//                    standard output, and waits to be ended.

#define ZAND_BENCH_COUNT_BYTES
#include "count_allocations.h"

#include "bench_report.h"
#include "bench_temp_dir.h"
#include "zand-platform/folder_watch.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace zand::platform;

namespace {

constexpr size_t TOP_FOLDERS = 100;
constexpr size_t FOLDERS_EACH = 99; // below each top folder: 100 + 100 × 99 = 10,000
// Counts the folders below the root only. The root gets a watch too, so the figures per folder
// divide by TREE_FOLDERS + 1 = 10,001.
constexpr size_t TREE_FOLDERS = TOP_FOLDERS + TOP_FOLDERS * FOLDERS_EACH;

// There is no O_TRUNC, so a file that already exists keeps its content and still counts as
// success.
bool touch(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// mkdir fails on a folder that exists and makes no missing parents. So make_tree has to make each
// module folder before its parts, and it returns false when DIR already holds the tree.
bool make_folder(const std::string& path) {
    return ::mkdir(path.c_str(), 0755) == 0 && touch(path + "/main.c") && touch(path + "/README.md");
}

bool make_tree(const std::string& root) {
    std::filesystem::create_directories(root);
    for (size_t top = 0; top < TOP_FOLDERS; ++top) {
        std::string dir = root + "/module" + std::to_string(top);
        if (!make_folder(dir)) return false;
        for (size_t sub = 0; sub < FOLDERS_EACH; ++sub)
            if (!make_folder(dir + "/part" + std::to_string(sub))) return false;
    }
    return true;
}

// The watches this process holds, over all its inotify descriptors.
size_t count_watches() {
    // Linux shows each watch as one line in the fdinfo file of its inotify descriptor, so counting
    // those lines over all descriptors gives the total. Entries that yield no lines, such as "."
    // and "..", add nothing.
    size_t count = 0;
    DIR* dir = ::opendir("/proc/self/fdinfo");
    if (!dir) return 0;
    while (dirent* entry = ::readdir(dir)) {
        std::ifstream in(std::string("/proc/self/fdinfo/") + entry->d_name);
        for (std::string line; std::getline(in, line);)
            if (line.starts_with("inotify wd:")) ++count;
    }
    ::closedir(dir);
    return count;
}

WatchOptions hidden_names() {
    WatchOptions options;
    options.unwatched_names = {".git",      ".svn",        ".hg",         ".idea",
                               ".DS_Store", "__pycache__", ".mypy_cache", ".pytest_cache"};
    return options;
}

const std::string& bench_tree() {
    // The library may enter the benchmark function several times while it settles the number of
    // iterations. The statics make the tree on first use and hand out the same one afterwards.
    static zand::bench::BenchTempDir dir;
    static std::string root = [] {
        if (dir.path().empty() || !make_tree((dir.path() / "t").native())) std::abort();
        return (dir.path() / "t").native();
    }();
    return root;
}

double g_bytes_per_folder = 0;

void BM_WatchTree10k(benchmark::State& state) {
    const std::string& root = bench_tree();
    for (auto _ : state) {
        uint64_t before = zand::bench::g_live_bytes.load();
        auto watcher = ChangeWatcher::watch_recursive(
            root, [](ErrorOr<WatchEvent>) {}, hidden_names());
        if (!watcher) {
            state.SkipWithError(watcher.error().describe().c_str());
            return;
        }
        // The callback and options are part of what is held. For example, 2,560,256 bytes over
        // 10,001 folders give 256.0. Each iteration overwrites the value, so the last one is
        // reported.
        g_bytes_per_folder = double(zand::bench::g_live_bytes.load() - before) / double(TREE_FOLDERS + 1);
        state.PauseTiming();
        // Dropped here by hand, while the clock is stopped. Left to the end of the scope, taking
        // down the watches would be timed as well.
        watcher->reset();
        state.ResumeTiming();
    }
    state.counters["bytes_per_folder"] = g_bytes_per_folder;
}
BENCHMARK(BM_WatchTree10k)->Unit(benchmark::kMillisecond)->UseRealTime();

int watch_and_wait(const char* root) {
    uint64_t before = zand::bench::g_live_bytes.load();
    auto watcher = ChangeWatcher::watch_recursive(
        root, [](ErrorOr<WatchEvent>) {}, hidden_names());
    if (!watcher) {
        std::fprintf(stderr, "zand_bench_folder_watch: %s\n", watcher.error().describe().c_str());
        return 1;
    }
    // Read at once, before the output and count_watches can allocate anything of their own.
    uint64_t held = zand::bench::g_live_bytes.load() - before;
    // Written before the count, so that a script timing the wait for this line measures the set-up
    // alone.
    std::fputs("Watches established.\n", stderr);
    size_t watches = count_watches();
    std::printf("%zu %.1f\n", watches, watches ? double(held) / double(watches) : 0.0);
    // pause() keeps the process from reaching a normal exit, so a buffered line to a pipe would be
    // lost without this flush.
    std::fflush(stdout);
    ::pause();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--make-tree") == 0) return make_tree(argv[2]) ? 0 : 1;
    if (argc == 3 && std::strcmp(argv[1], "--watch") == 0) return watch_and_wait(argv[2]);
    benchmark::Initialize(&argc, argv);
    zand::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // UseRealTime adds "/real_time" to the benchmark's name, so both look-ups need the suffix. The
    // division turns nanoseconds into milliseconds.
    double ms = reporter.ns("BM_WatchTree10k/real_time") / 1e6;
    if (ms > 0)
        std::printf("watch set-up of %zu folders: %.1f ms; heap held %.1f bytes per watched folder (goal: "
                    "under 256)\n",
                    TREE_FOLDERS + 1, ms, reporter.counter("BM_WatchTree10k/real_time", "bytes_per_folder"));
    return 0;
}
