// Reading the history of a 100,000-commit repository made by fast-import:
// the first page of 500 beside `git log --date-order` with the same format
// piped to `head`, and paging to the end (pages as the history tab asks
// for them: 500, then as many as are loaded, at most 20,000) beside one
// whole `git log`. The median of several alternating runs counts.

#include "bench_git_support.h"

#include "zand-git/log_stream.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace zand::editor;
using namespace zand::git;
using namespace zand::tools;

namespace {

constexpr size_t COMMITS = 100000;
constexpr size_t FIRST_PAGE = 500;
// Caps the doubling of the page size: from 32,000 loaded commits on, each page asks for 20,000.
constexpr size_t LARGEST_PAGE = 20000;
constexpr int RUNS = 5;

// Builds one straight line of commits, a second apart, so date order and parent order agree. Each
// commit rewrites one of 100 small files, which keeps the tree small however long the history
// gets.
std::string history_stream() {
    std::string stream;
    for (size_t i = 0; i < COMMITS; ++i) {
        std::string message = "commit " + std::to_string(i) + "\n";
        std::string content = std::to_string(i) + "\n";
        stream += "commit refs/heads/main\nmark :" + std::to_string(i + 1) + "\n";
        stream += "committer Bench <bench@example.invalid> " + std::to_string(1600000000 + i) + " +0000\n";
        stream += "data " + std::to_string(message.size()) + "\n" + message;
        // Marks count from 1, so commit i carries mark i + 1 and its parent is mark i: commit 5 is
        // mark 6 and names :5. The first commit has no parent to name.
        if (i > 0) stream += "from :" + std::to_string(i) + "\n";
        stream += "M 100644 inline f" + std::to_string(i % 100) + ".txt\ndata " + std::to_string(content.size()) +
                  "\n" + content + "\n";
    }
    return stream;
}

} // namespace

int main() {
    zand::bench::FastImportRepository made;
    if (!made.make(history_stream())) return 1;
    const std::string& repo = made.repo;
    const auto& env = made.env;
    // One slot serves all requests, so what the first call stores in it is there for later pages
    // and runs.
    auto slot = std::make_shared<GitContextSlot>();
    auto tools = ToolEnvironment::create(env);
    // The quotes keep the shell from splitting the date and format arguments. --exclude acts only
    // on a ref option after it, so it must stay before --all.
    std::string log_args = "log --date-order --decorate=full --no-color '" + std::string(GIT_LOG_DATE_ARGUMENT) +
                           "' '" + std::string(GIT_LOG_FORMAT_ARGUMENT) + "' --exclude=refs/stash --all";
    // The pipeline's exit status is that of head, so git being cut off by the closed pipe does not
    // count as a failed run.
    std::string git_head = "git -C '" + repo + "' " + log_args + " | head -n " + std::to_string(FIRST_PAGE) + " >/dev/null";
    std::string git_whole = "git -C '" + repo + "' " + log_args + " >/dev/null";

    auto request = [&] {
        GitLogPageRequest r;
        r.root = repo;
        r.slot = slot;
        r.environment = tools;
        return r;
    };
    std::vector<double> ours_first, git_first, ours_all, git_all;
    for (int r = 0; r < RUNS; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        GitLogPageRequest first = request();
        first.page_size = FIRST_PAGE;
        auto page = git_log_page(first);
        ours_first.push_back(zand::bench::ms_since(t0));
        if (!page || page->commits.size() != FIRST_PAGE) {
            std::fprintf(stderr, "first page failed\n");
            return 1;
        }
        // Gives up the rest of this log between the two timings, so that neither clock includes
        // it.
        page->stream.reset();
        t0 = std::chrono::steady_clock::now();
        if (!zand::bench::run_program({"/bin/sh", "-c", git_head}, env)) return 1;
        git_first.push_back(zand::bench::ms_since(t0));

        t0 = std::chrono::steady_clock::now();
        size_t loaded = 0;
        std::unique_ptr<StreamedChild> stream;
        while (true) {
            GitLogPageRequest next = request();
            // The sizes run 500, 500, 1,000, 2,000 and so on up to 16,000, then 20,000. At 92,000
            // loaded the last request gets only 8,000, and that short page ends the loop.
            next.page_size = loaded == 0 ? FIRST_PAGE : std::min(std::max(loaded, FIRST_PAGE), LARGEST_PAGE);
            // The running log travels with the request and comes back with the page, so the next
            // page continues where this one stopped.
            next.stream = std::move(stream);
            auto more = git_log_page(next);
            if (!more) return 1;
            size_t got = more->commits.size();
            loaded += got;
            stream = std::move(more->stream);
            if (got < next.page_size) break;
        }
        ours_all.push_back(zand::bench::ms_since(t0));
        if (loaded != COMMITS) {
            std::fprintf(stderr, "paged %zu commits\n", loaded);
            return 1;
        }
        t0 = std::chrono::steady_clock::now();
        if (!zand::bench::run_program({"/bin/sh", "-c", git_whole}, env)) return 1;
        git_all.push_back(zand::bench::ms_since(t0));
    }
    // The ratio divides the two medians: 30 ms against 25 ms prints 1.20. The goal is only
    // printed, so missing it does not change the exit code.
    std::printf("history, first page of %zu of %zu commits: git log | head %7.1f ms   ours %7.1f ms   ratio %.2f "
                "(goal: at most 1.20)\n",
                FIRST_PAGE, COMMITS, zand::bench::median_of(git_first), zand::bench::median_of(ours_first), zand::bench::median_of(ours_first) / zand::bench::median_of(git_first));
    std::printf("history, paged to the end:                      git log %7.1f ms   ours %7.1f ms   ratio %.2f "
                "(goal: at most 1.20)\n",
                zand::bench::median_of(git_all), zand::bench::median_of(ours_all), zand::bench::median_of(ours_all) / zand::bench::median_of(git_all));
    return 0;
}
