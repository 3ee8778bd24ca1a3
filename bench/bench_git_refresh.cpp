// The window's full status refresh on a repository of 50,000 tracked files
// of which 10,000 are changed: the status job on its thread and the window's
// handler of its result, timed together from the request to the installed
// status (the path the window takes when the folder changes), and the bytes
// the window holds afterwards that it did not hold before (the status, the
// tree's change kinds and ignored paths, the lists, the located git with its
// trust report). The change list of the commit panel is built by its own
// benchmark.
//
// Without arguments: makes the repository in a temporary folder and prints
// the median of ZAND_BENCH_RUNS refreshes (default 9).
// `--make-repo DIR`  makes the repository in DIR.
// `--refresh DIR`    the same refreshes of DIR, one line "refresh_us=N
//                    handler_us=N entries=N state_bytes=N" (for
//                    bench/compare-git-refresh, which sets git beside it).

#define ZAND_BENCH_COUNT_BYTES
#include "count_allocations.h"

#include "bench_git_support.h"
#include "bench_loop.h"

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/git/state/git_state.h"
#include "zand-config/settings.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
using zand::bench::Loop;

namespace {

namespace fs = std::filesystem;

constexpr size_t TRACKED_FILES = 50000;
constexpr size_t CHANGED_FILES = 10000;


bool make_repo(const std::string& dir) {
    const std::string home = dir + "-home";
    fs::create_directories(home);
    const std::vector<platform::EnvVar> env = bench::git_bench_environment(home);
    auto git = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"git", "-C", dir, "-c", "user.name=Bench", "-c", "user.email=bench@example.invalid",
                                   "-c", "commit.gpgsign=false"});
        return bench::run_program(args, env);
    };
    fs::create_directories(dir);
    if (!git({"init", "-q", "-b", "main"})) return false;
    auto write = [&](size_t i, const std::string& text) {
        const fs::path path = fs::path(dir) / "src" / ("d" + std::to_string(i / 100)) / ("file" + std::to_string(i) + ".txt");
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    };
    for (size_t i = 0; i < TRACKED_FILES; ++i)
        write(i, "line one of " + std::to_string(i) + "\nline two\n");
    if (!git({"add", "-A"}) || !git({"commit", "-q", "-m", "tracked"})) return false;
    for (size_t i = 0; i < TRACKED_FILES; i += TRACKED_FILES / CHANGED_FILES)
        write(i, "changed " + std::to_string(i) + "\n");
    // The index's stat data of the unchanged files settled, as a user's
    // repository has it.
    return git({"status", "-z"});
}

double median(std::vector<double> values) {
    return bench::median_of(std::move(values));
}

struct Measured {
    double refresh_us = 0, handler_us = 0;
    size_t entries = 0;
    uint64_t state_bytes = 0;
};

// Full refreshes of `dir` in one window; the medians.
std::optional<Measured> refresh(const std::string& dir, int runs) {
    const std::string home = dir + "-home";
    fs::create_directories(home);
    Loop loop;
    config::Settings settings;
    settings.git.enabled = true;
    App app = App::create(shell::LoopProxy(loop.queue), BenchRun{}, settings);
    app.git.environment = tools::ToolEnvironment::create(bench::git_bench_environment(home));
    app.folder = fs::canonical(dir);
    const uint64_t before = bench::g_live_bytes.load();

    std::vector<double> whole, handler;
    Measured out;
    // The discovery's refresh is the first; each later one is asked for as
    // full (branches, stashes and worktrees too).
    for (int run = 0; run <= runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        if (run == 0) {
            app.discover_repository();
        } else {
            app.git.full_refresh = true;
            app.refresh_git_status();
        }
        bool last_commit_asked = false;
        for (;;) {
            std::unique_ptr<UserEvent> event = loop.next();
            if (std::holds_alternative<UserEvent::GitStatusFinished>(event->body)) {
                const auto drain = std::chrono::steady_clock::now();
                app.apply_status_results();
                const auto done = std::chrono::steady_clock::now();
                if (app.git.refresh_job) continue;
                whole.push_back(std::chrono::duration<double, std::micro>(done - start).count());
                handler.push_back(std::chrono::duration<double, std::micro>(done - drain).count());
                // Only the first status asks for the last commit; its
                // reply is waited for, so that no job runs while the bytes
                // are counted.
                last_commit_asked = run == 0;
                if (!last_commit_asked) break;
            } else if (std::holds_alternative<UserEvent::CommitJobFinished>(event->body)) {
                drain_channel(app.results.commit.receiver, [](git::CommitPanelResult) {});
                break;
            }
        }
        if (!app.git.status) {
            std::fprintf(stderr, "zand_bench_git_refresh: status failed: %s\n",
                         app.git.status_error.value_or("?").c_str());
            return std::nullopt;
        }
    }
    // The first run located git and made the window's first status: the
    // later ones are the steady refreshes that count.
    whole.erase(whole.begin());
    handler.erase(handler.begin());
    out.refresh_us = median(whole);
    out.handler_us = median(handler);
    out.entries = app.git.status->entries.size();
    out.state_bytes = bench::g_live_bytes.load() - before;
    return out;
}

int runs_wanted() {
    const char* runs = std::getenv("ZAND_BENCH_RUNS");
    const int n = runs ? std::atoi(runs) : 9;
    return n > 0 ? n : 9;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--make-repo") == 0) return make_repo(argv[2]) ? 0 : 1;
    if (argc == 3 && std::strcmp(argv[1], "--refresh") == 0) {
        std::optional<Measured> m = refresh(argv[2], runs_wanted());
        if (!m) return 1;
        std::printf("refresh_us=%.0f handler_us=%.0f entries=%zu state_bytes=%llu\n", m->refresh_us, m->handler_us,
                    m->entries, static_cast<unsigned long long>(m->state_bytes));
        return 0;
    }
    if (argc != 1) {
        std::fprintf(stderr, "usage: zand_bench_git_refresh [--make-repo DIR | --refresh DIR]\n");
        return 2;
    }
    bench::BenchTempDir temp;
    const std::string dir = (temp.path() / "repo").string();
    if (temp.path().empty() || !make_repo(dir)) {
        std::fprintf(stderr, "zand_bench_git_refresh: making the repository failed\n");
        return 1;
    }
    std::optional<Measured> m = refresh(dir, runs_wanted());
    if (!m) return 1;
    std::printf("full refresh, 50,000 files, 10,000 changed: %.1f ms (job and handler; the handler %.2f ms); "
                "%zu entries; the window holds %.1f KiB more (bench/compare-git-refresh sets both beside git)\n",
                m->refresh_us / 1000, m->handler_us / 1000, m->entries, double(m->state_bytes) / 1024);
    return 0;
}
