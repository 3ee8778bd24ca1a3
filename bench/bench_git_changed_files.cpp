// The files of a 10,000-file commit with their line counts, as the history
// tab's details read them (git_commit_changed_files without a base: git's
// diff-tree against the first parent, the parse and the sort by path), beside
// `git diff-tree -r -M -z --no-commit-id --raw --numstat <commit>`, which
// prints the same listing; both outputs are read through a pipe. The commit
// changes one line in each of 10,000 files of 20 lines in 100 folders, made
// by fast-import. The median of several alternating runs counts.

#include "bench_git_support.h"
#include "bench_temp_dir.h"

#include "zand-git/changed_files.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace zand::git;
using namespace zand::tools;

namespace {

constexpr int FOLDERS = 100;
constexpr int FILES_PER_FOLDER = 100;
constexpr int LINES = 20;
constexpr int RUNS = 15;

std::string file_content(int file, int changed_line) {
    std::string text;
    for (int line = 0; line < LINES; ++line)
        text += "file " + std::to_string(file) + " line " + std::to_string(line) +
                (line == changed_line ? " changed" : "") + "\n";
    return text;
}

// Two commits on main: every file, then one line changed in each.
std::string history_stream() {
    std::string stream;
    for (int commit = 0; commit < 2; ++commit) {
        std::string message = commit == 0 ? "all files\n" : "one line in each\n";
        stream += "commit refs/heads/main\ncommitter Bench <bench@example.invalid> " +
                  std::to_string(1600000000 + commit) + " +0000\n";
        stream += "data " + std::to_string(message.size()) + "\n" + message;
        for (int f = 0; f < FOLDERS * FILES_PER_FOLDER; ++f) {
            std::string content = file_content(f, commit == 0 ? -1 : f % LINES);
            char path[64];
            std::snprintf(path, sizeof path, "folder %02d/file-%d.txt", f / FILES_PER_FOLDER, f);
            stream += "M 100644 inline \"" + std::string(path) + "\"\ndata " + std::to_string(content.size()) + "\n" +
                      content + "\n";
        }
    }
    return stream;
}

} // namespace

int main() {
    zand::bench::FastImportRepository made;
    if (!made.make(history_stream())) return 1;
    const std::string& repo = made.repo;
    const auto& env = made.env;
    GitContextSlot slot;
    auto context = git_context(slot, ToolEnvironment::create(env));
    if (!context) return 1;
    const size_t files = size_t(FOLDERS) * FILES_PER_FOLDER;
    auto ours_once = [&]() -> bool {
        auto listed = git_commit_changed_files(*context, repo, std::nullopt, "main",
                                               std::make_shared<zand::platform::ProcessCancel>());
        return listed && listed->size() == files && listed->front().counts == std::pair<uint64_t, uint64_t>(1, 1);
    };
    const std::vector<std::string> git_argv = {"git", "-C", repo, "diff-tree", "-r", "-M", "-z", "--no-commit-id",
                                               "--raw", "--numstat", "main"};
    // The trust check of the repository runs once per window, not per listing.
    if (!ours_once()) {
        std::fprintf(stderr, "listing failed\n");
        return 1;
    }
    std::vector<double> ours, git;
    for (int r = 0; r < RUNS; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        if (!ours_once()) return 1;
        ours.push_back(zand::bench::ms_since(t0));
        t0 = std::chrono::steady_clock::now();
        if (!zand::bench::run_program(git_argv, env)) return 1;
        git.push_back(zand::bench::ms_since(t0));
    }
    // The parse and the sort alone, on git's output of the same commit.
    zand::platform::ProcessCommand command = git_command(*context, repo);
    command.args.insert(command.args.end(), {"diff-tree", "-r", "-M", "-z", "--no-commit-id", "--raw", "--numstat",
                                             "main"});
    auto output = git_run_capture(std::move(command), GIT_LOOKUP_TIMEOUT, std::make_shared<zand::platform::ProcessCancel>());
    if (!output) return 1;
    std::vector<double> parse;
    for (int r = 0; r < RUNS; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        if (parse_git_changed_files(*output, repo).size() != files) return 1;
        parse.push_back(zand::bench::ms_since(t0));
    }
    double o = zand::bench::median_of(ours), g = zand::bench::median_of(git);
    std::printf("changed files of a %zu-file commit: git diff-tree %7.1f ms   git_commit_changed_files %7.1f ms   "
                "ratio %.2f (goal: at most 1.10)\n",
                files, g, o, o / g);
    std::printf("                                    of which parsing and sorting %.2f ms\n",
                zand::bench::median_of(parse));
    return 0;
}
