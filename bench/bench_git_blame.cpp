// Blame of a 20,000-line file with 60 commits of history (made by
// fast-import), unsaved edits included: the blame job (git, then the
// porcelain parser) beside `git blame --porcelain --contents -` alone with
// the same arguments and text, so the difference is what reading the output
// costs. Also the result's size: one record per commit, 4 bytes per line.
// The median of several alternating runs counts; the job's trust check is
// made once before timing, as the window's status refresh has made it.

#include "bench_git_support.h"

#include "zand-git/blame.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace zand::git;
using namespace zand::tools;

namespace {

constexpr size_t LINES = 20000;
constexpr size_t COMMITS = 60;
constexpr size_t CHANGED_PER_COMMIT = 300;
constexpr int RUNS = 5;

std::string text_of(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Every commit rewrites some lines of f.txt; the first writes them all.
std::string history_stream(std::vector<std::string>& lines) {
    std::mt19937 rng(108);
    lines.resize(LINES);
    std::string stream;
    for (size_t c = 0; c < COMMITS; ++c) {
        if (c == 0) {
            for (size_t i = 0; i < LINES; ++i)
                lines[i] = "line " + std::to_string(i) + " first";
        } else {
            for (size_t k = 0; k < CHANGED_PER_COMMIT; ++k) {
                size_t i = rng() % LINES;
                lines[i] = "line " + std::to_string(i) + " changed in " + std::to_string(c);
            }
        }
        std::string message = "commit " + std::to_string(c) + "\n";
        std::string content = text_of(lines);
        stream += "commit refs/heads/main\nmark :" + std::to_string(c + 1) + "\n";
        stream +=
            "author Bench Author <bench@example.invalid> " + std::to_string(1600000000 + c * 60) + " +0200\n";
        stream +=
            "committer Bench <bench@example.invalid> " + std::to_string(1600000000 + c * 60) + " +0200\n";
        stream += "data " + std::to_string(message.size()) + "\n" + message;
        if (c > 0) stream += "from :" + std::to_string(c) + "\n";
        stream += "M 100644 inline f.txt\ndata " + std::to_string(content.size()) + "\n" + content + "\n";
    }
    return stream;
}

bool is_full_oid(const std::string& text) {
    return text.size() == 40 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

} // namespace

int main() {
    std::vector<std::string> lines;
    zand::bench::FastImportRepository made;
    if (!made.make(history_stream(lines))) return 1;
    const std::string& repo = made.repo;
    const auto& env = made.env;
    if (!zand::bench::run_program({"git", "-C", repo, "checkout", "-q", "main"}, env)) return 1;
    // Unsaved edits: a few lines differ from the last commit.
    for (size_t i = 0; i < LINES; i += 1000)
        lines[i] = "edited, not saved";
    std::string text = text_of(lines);

    BlameRequest request;
    request.root = repo;
    request.path = repo + "/f.txt";
    request.text = zand::platform::Rope(text);
    request.slot = std::make_shared<GitContextSlot>();
    request.environment = ToolEnvironment::create(env);
    if (!git_blame(request)) {
        std::fprintf(stderr, "blame failed\n");
        return 1;
    }
    const std::vector<std::string> git_blame_argv = {
        "git", "-C", repo, "blame", "--no-textconv", "--porcelain", "--contents", "-", "--", "f.txt"};

    std::vector<double> ours, git;
    BlameResult result;
    for (int r = 0; r < RUNS; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        auto blamed = git_blame(request);
        ours.push_back(zand::bench::ms_since(t0));
        if (!blamed) {
            std::fprintf(stderr, "blame failed: %s\n", blamed.error().message.c_str());
            return 1;
        }
        result = std::move(*blamed);
        t0 = std::chrono::steady_clock::now();
        if (!zand::bench::run_program(git_blame_argv, env, text)) return 1;
        git.push_back(zand::bench::ms_since(t0));
    }
    // The parse alone, on git's own output.
    zand::platform::ProcessRequest capture;
    capture.command.program = "git";
    capture.command.args.assign(git_blame_argv.begin() + 1, git_blame_argv.end());
    capture.command.env = env;
    capture.input = text;
    auto output = zand::platform::run_process(std::move(capture));
    if (!output) return 1;
    std::vector<double> parse;
    for (int r = 0; r < RUNS; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        BlameResult parsed = parse_blame_porcelain(output->stdout, LINES + 1);
        parse.push_back(zand::bench::ms_since(t0));
        if (parsed.lines.size() != LINES) return 1;
    }
    std::set<std::string> ids;
    const std::string& out = output->stdout;
    for (size_t at = 0; at < out.size(); at = out.find('\n', at) + 1) {
        if (out[at] != '\t') {
            std::string first = out.substr(at, out.find_first_of(" \n", at) - at);
            if (is_full_oid(first)) ids.insert(first);
        }
        if (out.find('\n', at) == std::string::npos) break;
    }

    double g = zand::bench::median_of(git), o = zand::bench::median_of(ours);
    std::printf(
        "blame, %zu lines, %zu commits: git blame --porcelain %7.1f ms   blame job %7.1f ms   ratio %.2f "
        "(goal: at most 1.10); parse alone %.2f ms of %.1f MiB\n",
        LINES, COMMITS, g, o, o / g, zand::bench::median_of(parse),
        double(output->stdout.size()) / (1 << 20));
    std::printf(
        "blame result: %zu records for %zu commits in git's output; line table %zu bytes for %zu lines, "
        "%.1f bytes per line (goal: one record per commit, 4 bytes per line)\n",
        result.commits.size(), ids.size(), result.lines.size() * sizeof(uint32_t), result.lines.size(),
        double(result.lines.size() * sizeof(uint32_t)) / double(result.lines.size()));
    return 0;
}
