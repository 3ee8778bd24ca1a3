// Copying the ignored files of a work tree into a new worktree beside
// `cp -a` of the same folders: 10,000 ignored files in 100 ignored folders.
// Ours is the whole path a new worktree takes: git's listing of the ignored
// entries, the pattern match, then the copy. Each side copies into a fresh
// target; the median of several alternating runs counts.

#include "bench_git_support.h"
#include "bench_temp_dir.h"

#include "zand-git/worktrees.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace zand::git;
using namespace zand::tools;

namespace {

// FOLDERS times FILES_PER_FOLDER gives the 10,000 files, and at 1,024 bytes each a side copies
// about 10 MB a run. RUNS is odd, so the median is a measured time: index 7 / 2 = 3 of the sorted
// seven.
constexpr int FOLDERS = 100;
constexpr int FILES_PER_FOLDER = 100;
constexpr size_t FILE_BYTES = 1024;
constexpr int RUNS = 7;

} // namespace

int main() {
    zand::bench::BenchTempDir temp;
    if (temp.path().empty()) return 1;
    std::string home = temp.path() / "home", source = temp.path() / "source";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(source);
    auto env = zand::bench::git_bench_environment(home);
    if (!zand::bench::run_program({"git", "-C", source, "init", "-q"}, env)) {
        std::fprintf(stderr, "git init failed\n");
        return 1;
    }
    // The trailing slash limits the rule to folders. The stream is a temporary that closes at the
    // end of the statement, so the rule is on disk before git reads it.
    std::ofstream(source + "/.gitignore") << "cache-*/\n";
    std::string content(FILE_BYTES, 'x');
    std::vector<std::string> cp_args = {"cp", "-a"};
    for (int f = 0; f < FOLDERS; ++f) {
        char name[32];
        // Two digits cover 00 to 99, and both the ignore rule and the copy pattern match the
        // prefix.
        std::snprintf(name, sizeof name, "cache-%02d", f);
        std::string folder = source + "/" + name;
        std::filesystem::create_directories(folder);
        for (int i = 0; i < FILES_PER_FOLDER; ++i)
            std::ofstream(folder + "/file-" + std::to_string(i) + ".o", std::ios::binary) << content;
        cp_args.push_back(folder);
    }

    // The context is obtained once, ahead of the loop, so its setup stays out of the times
    // measured for our copy.
    GitContextSlot slot;
    auto context = git_context(slot, ToolEnvironment::create(env));
    if (!context) return 1;
    const std::vector<std::string> patterns = {"cache-*/"};
    std::vector<double> ours, cp;
    for (int r = 0; r < RUNS; ++r) {
        std::string target = temp.path() / ("ours-" + std::to_string(r));
        std::filesystem::create_directories(target);
        auto t0 = std::chrono::steady_clock::now();
        auto copied = copy_ignored_to_worktree(*context, source, target, patterns,
                                               std::make_shared<zand::platform::ProcessCancel>());
        auto t1 = std::chrono::steady_clock::now();
        // The count is of matched entries, not files: 100 folders are expected, not 10,000. A copy
        // that skipped some would otherwise pass as a fast one.
        if (!copied || *copied != FOLDERS) {
            std::fprintf(stderr, "copy failed: %s\n", copied ? "wrong count" : copied.error().c_str());
            return 1;
        }
        // With several sources cp needs an existing folder as its last argument, so the target is
        // made first. The argument list is also finished before the clock starts, which leaves the
        // start of the cp process and its work in the time.
        std::string cp_target = temp.path() / ("cp-" + std::to_string(r));
        std::filesystem::create_directories(cp_target);
        std::vector<std::string> argv = cp_args;
        argv.push_back(cp_target);
        auto t2 = std::chrono::steady_clock::now();
        if (!zand::bench::run_program(argv, env)) return 1;
        auto t3 = std::chrono::steady_clock::now();
        ours.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        cp.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count());
        // Both copies go after the clocks have stopped, so removal is not measured and the disk
        // holds at most one pair of copies beside the source.
        std::filesystem::remove_all(target);
        std::filesystem::remove_all(cp_target);
    }
    // Each side's median is taken alone, so the two may come from different runs. Medians of 120
    // ms for ours and 100 ms for cp print a ratio of 1.20. The goal is only printed and does not
    // affect the exit status.
    double o = zand::bench::median_of(ours), c = zand::bench::median_of(cp);
    std::printf("copy_ignored_to_worktree, %d files in %d folders: cp -a %7.1f ms   ours %7.1f ms   ratio %.2f "
                "(goal: at most 1.50)\n",
                FOLDERS * FILES_PER_FOLDER, FOLDERS, c, o, o / c);
    return 0;
}
