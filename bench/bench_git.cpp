// The git engine beside git itself: the status job on a large repository,
// the ignore checks of a batch of changed paths, the conflict-marker scan of
// large files (through zand_conflict_scan), and a partial commit.
//
// `--make-status-repo DIR`      a repository of 50,000 tracked files of which
//                               10,000 are changed.
// `--status DIR`                the status job once (a refresh, not a full
//                               listing); prints its entry count and the
//                               bytes its result holds.
// `--make-ignore-tree DIR FILE` folders with nested .gitignore files, and
//                               100,000 paths below DIR, one a line, in FILE.
// `--ignore DIR FILE`           the batch check of each path of FILE (its
//                               folder's verdict, then its own); prints the
//                               number ignored.
// `--make-text FILE MIB`        MIB mebibytes of text lines without markers.
// `--partial-commit DIR`        makes a repository with a 100,000-line file
//                               changed in 100 places and times committing
//                               all but one change through git_commit_job,
//                               beside git's route (diff, the patch without
//                               that hunk, apply --cached, commit) and beside
//                               hash-object, update-index and commit of the
//                               same bytes; prints the median of each.

#include "zand-git/commit.h"
#include "zand-git/conflict_regions.h"
#include "zand-git/ignore_cache.h"
#include "zand-git/parse.h"
#include "zand-git/status.h"

#include "bench_report.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/wait.h>
#include <vector>

using namespace zand::git;
using namespace zand::tools;
using zand::platform::EnvVar;

namespace {

constexpr size_t TRACKED_FILES = 50000;
// make_status_repo steps by TRACKED_FILES / CHANGED_FILES = 5, so the first must stay a multiple
// of the second for the count to come out exactly.
constexpr size_t CHANGED_FILES = 10000;
constexpr size_t IGNORE_PATHS = 100000;
constexpr size_t COMMIT_LINES = 100000;
// One change in every 100,000 / 100 = 1,000 lines. The 999 equal lines between two changes keep
// git's context lines from joining neighbouring hunks.
constexpr size_t COMMIT_HUNKS = 100;

// Our own environment without user or system git configuration.
std::vector<EnvVar> bench_environment() {
    std::vector<EnvVar> env = zand::platform::own_environment();
    // Variables such as GIT_DIR or GIT_INDEX_FILE would send the commands to another repository.
    // This has to come before the GIT_ variables added below, which it would erase too.
    std::erase_if(env, [](const EnvVar& v) { return v.name.starts_with("GIT_"); });
    std::string home = (std::filesystem::temp_directory_path() / "zand-bench-git-home").string();
    std::filesystem::create_directories(home);
    for (EnvVar& v : env)
        if (v.name == "HOME" || v.name == "XDG_CONFIG_HOME") v.value = home;
    env.push_back({"HOME", home});
    env.push_back({"GIT_CONFIG_NOSYSTEM", "1"});
    // With no configuration to read, git commit has no author or committer unless the environment
    // names them.
    env.push_back({"GIT_AUTHOR_NAME", "Bench"});
    env.push_back({"GIT_AUTHOR_EMAIL", "bench@example.invalid"});
    env.push_back({"GIT_COMMITTER_NAME", "Bench"});
    env.push_back({"GIT_COMMITTER_EMAIL", "bench@example.invalid"});
    return env;
}

// Runs git in dir to its end and returns its raw standard output, final newline included. Any
// failure ends the whole program, so callers don't check for one, and a figure can't come from a
// command that failed.
std::string git(const std::string& dir, std::vector<std::string> args, std::string input = {}) {
    zand::platform::ProcessRequest request;
    request.command.program = "git";
    request.command.args = {"-C", dir};
    request.command.args.insert(request.command.args.end(), args.begin(), args.end());
    request.command.env = bench_environment();
    request.command.stderr_mode = zand::platform::StdioMode::Pipe;
    request.input = std::move(input);
    request.timeout = std::chrono::seconds(600);
    auto result = zand::platform::run_process(std::move(request));
    // The exit code only means something after a normal exit, so WIFEXITED is asked first; a git
    // ended by a signal counts as failed.
    if (!result || !WIFEXITED(result->status) || WEXITSTATUS(result->status) != 0) {
        std::fprintf(stderr, "zand_bench_git: git %s failed: %s\n", args.empty() ? "" : args[0].c_str(),
                     result ? result->stderr.c_str() : "not started");
        std::exit(1);
    }
    return result->stdout;
}

void write_file(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// A file that cannot be opened gives an empty string, not an error.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void init_repo(const std::string& dir) {
    std::filesystem::create_directories(dir);
    // The branch is named outright, so the repository does not depend on git's default branch
    // name.
    git(dir, {"init", "-q", "-b", "main"});
    git(dir, {"config", "commit.gpgsign", "false"});
}

int make_status_repo(const std::string& dir) {
    init_repo(dir);
    // Puts 100 files in each folder: file 12345 goes to src/d123/file12345.txt, and the last
    // folder is d499.
    for (size_t i = 0; i < TRACKED_FILES; ++i)
        write_file(dir + "/src/d" + std::to_string(i / 100) + "/file" + std::to_string(i) + ".txt",
                   "line one of " + std::to_string(i) + "\nline two\n");
    git(dir, {"add", "-A"});
    git(dir, {"commit", "-q", "-m", "tracked"});
    // Takes files 0, 5, 10 and so on, 20 in each folder. The new text also differs in length from
    // the committed one, so the file size alone shows the change. It has to follow the commit, or
    // nothing would count as changed.
    for (size_t i = 0; i < TRACKED_FILES; i += TRACKED_FILES / CHANGED_FILES)
        write_file(dir + "/src/d" + std::to_string(i / 100) + "/file" + std::to_string(i) + ".txt",
                   "changed " + std::to_string(i) + "\n");
    // Settle the index's stat data of the unchanged files.
    (void)git(dir, {"status", "-z"});
    return 0;
}

// 15 is the capacity of the buffer inside a libstdc++ string, so such a string holds no heap.
// Beyond that the block has one more byte for the terminator: a capacity of 22 counts as 23 bytes.
size_t heap_bytes(const std::string& s) {
    return s.capacity() > 15 ? s.capacity() + 1 : 0;
}

int status(const std::string& dir) {
    GitStatusRequest request;
    request.root = dir;
    request.slot = std::make_shared<GitContextSlot>();
    request.environment = ToolEnvironment::create(bench_environment());
    GitStatusResult result = git_status_run(request);
    if (!result.outcome) {
        std::fprintf(stderr, "zand_bench_git: status failed: %s\n", result.outcome.error().message.c_str());
        return 1;
    }
    const GitStatus& s = *result.outcome;
    // Capacity is counted instead of size, because the vectors hold their spare room as well. The
    // loops then add only what the strings keep outside their own objects.
    size_t bytes = sizeof(GitStatus) + s.entries.capacity() * sizeof(GitStatusEntry) +
                   s.ignored.capacity() * sizeof(std::string);
    for (const GitStatusEntry& e : s.entries)
        bytes += heap_bytes(e.path) + (e.original_path ? heap_bytes(*e.original_path) : 0);
    for (const std::string& p : s.ignored)
        bytes += heap_bytes(p);
    std::printf("entries=%zu result_bytes=%zu\n", s.entries.size(), bytes);
    return 0;
}

int make_ignore_tree(const std::string& dir, const std::string& paths_file) {
    // The fixed seed gives the same paths on every run, so the counts printed by --ignore can be
    // compared between runs. Adding or reordering draws changes the whole list.
    std::mt19937_64 rng(5);
    // A repository of its own, so that git reads no ignore file above it.
    init_repo(dir);
    write_file(dir + "/.gitignore", "*.log\nbuild/\n/tmp*\n!keep.log\n**/cache/\n");
    std::vector<std::string> folders;
    // Makes 20 × 10 × 5 = 1,000 folder names. Ignore files land at four depths: one at the root,
    // one per pkg (written again with the same text for each b), one per mod and one in each
    // part2.
    for (int a = 0; a < 20; ++a)
        for (int b = 0; b < 10; ++b)
            for (int c = 0; c < 5; ++c) {
                std::string f = "pkg" + std::to_string(a) + "/mod" + std::to_string(b) + "/part" + std::to_string(c);
                folders.push_back(f);
                if (c == 0) write_file(dir + "/pkg" + std::to_string(a) + "/.gitignore", "*.o\n!important.o\ngen-*\n");
                if (c == 1)
                    write_file(dir + "/pkg" + std::to_string(a) + "/mod" + std::to_string(b) + "/.gitignore",
                               "/out/\n*.tmp\n[Dd]ebug*/\n");
                if (c == 2) write_file(dir + "/" + f + "/.gitignore", "*.bak\n!*.keep.bak\n");
            }
    // The names are picked to meet both the patterns and their exceptions. In part2, z.keep.bak
    // matches *.bak and then !*.keep.bak; the last match decides, so it is not ignored there by
    // its own name.
    static const char* const names[] = {"main.c", "a.o",     "notes.log", "keep.log", "gen-x.h", "x.tmp",
                                        "y.bak",  "z.keep.bak", "important.o", "readme.md", "lib.rs", "data.json"};
    std::string list;
    for (size_t i = 0; i < IGNORE_PATHS; ++i) {
        std::string folder = folders[rng() % folders.size()];
        // One path in six on average goes below build and one in six below cache, both ignored as
        // folders by the root file. The other four cases leave the folder as it is.
        switch (rng() % 6) {
        case 0:
            folder += "/build";
            break;
        case 1:
            folder += "/cache/deep";
            break;
        default:
            break;
        }
        // The path is only listed; no such file is made on disk.
        list += dir + "/" + folder + "/" + names[rng() % std::size(names)] + "\n";
    }
    write_file(paths_file, list);
    return 0;
}

int ignore(const std::string& dir, const std::string& paths_file) {
    std::string text = read_file(paths_file);
    GitIgnoreCache cache(dir);
    size_t ignored = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        // The path is a view into text, so text must stay unchanged until the loop ends. No string
        // is copied here for the 100,000 paths.
        std::string_view path = std::string_view(text).substr(start, end - start);
        start = end + 1;
        std::string_view parent = path.substr(0, path.rfind('/'));
        // The folder comes first because git cannot bring back a file below an ignored folder:
        // keep.log below build stays ignored despite !keep.log. The path's own check is skipped
        // when the folder has already decided, and each path adds 0 or 1.
        ignored += cache.is_dir_ignored(parent) || cache.is_ignored(path, false);
    }
    std::printf("%zu\n", ignored);
    return 0;
}

int make_text(const std::string& path, size_t mib) {
    std::mt19937_64 rng(3);
    // A space follows every word, so short runs such as "<<" or "==" never join into the seven
    // equal characters of a conflict marker. They still give a scanner many near misses.
    static const char* const words[] = {"int", "x", "=", "<", "<<", "return", "if", "{", "}", "//", "value",
                                        "<=", "==", "foo(bar)", ">>", "|", "||"};
    std::string text;
    text.reserve(mib << 20);
    while (text.size() < (mib << 20)) {
        size_t n = 3 + rng() % 10;
        for (size_t i = 0; i < n; ++i) {
            text += words[rng() % std::size(words)];
            text += ' ';
        }
        text += '\n';
    }
    // The loop stops up to one line past the goal. This cuts the text to exactly MIB mebibytes, so
    // the last line may end in the middle of a word.
    text.resize(mib << 20);
    write_file(path, text);
    return 0;
}

std::string commit_lines(bool changed) {
    std::string text;
    text.reserve(COMMIT_LINES * 24);
    for (size_t i = 0; i < COMMIT_LINES; ++i) {
        bool hunk = changed && i % (COMMIT_LINES / COMMIT_HUNKS) == 500;
        text += (hunk ? "changed line " : "a line of text number ") + std::to_string(i) + "\n";
    }
    return text;
}

// The steady clock is not moved by changes to the system time, which could otherwise distort a
// run.
double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int partial_commit(const std::string& dir) {
    // Deletes whatever DIR holds, so the mode must be given a folder that can be thrown away.
    std::filesystem::remove_all(dir);
    init_repo(dir);
    std::string file = dir + "/big.txt";
    std::string base_text = commit_lines(false), work_text = commit_lines(true);
    write_file(file, base_text);
    git(dir, {"add", "-A"});
    git(dir, {"commit", "-q", "-m", "base"});
    // rev-parse ends its output with a newline; the first 40 characters are the commit id.
    std::string base = git(dir, {"rev-parse", "HEAD"}).substr(0, 40);

    auto old_lines = zand::core::split_lines(base_text), new_lines = zand::core::split_lines(work_text);
    auto hunks = zand::core::diff_lines(old_lines, new_lines);
    // With another number of hunks the routes would be timed on a different job from the one the
    // report describes.
    if (hunks.size() != COMMIT_HUNKS) {
        std::fprintf(stderr, "zand_bench_git: %zu hunks\n", hunks.size());
        return 1;
    }
    // The first change is the one left out, and git_route below drops the first hunk of its patch
    // as well. Both must leave out the same one, or the check in timed fails.
    ExcludedHunk left_out{hunks[0].old_start, hunks[0].old_end, zand::core::hunk_key(old_lines, new_lines, hunks[0])};
    // Serves twice: as the bytes git_prepared stores and as what every route must have committed.
    std::string committed_text = apply_included_hunks(base_text, work_text, std::vector<ExcludedHunk>{left_out});

    // The slot and tools are made once and handed to every run of our_job, so what the first run
    // puts in them is there for the later ones.
    auto slot = std::make_shared<GitContextSlot>();
    auto tools = ToolEnvironment::create(bench_environment());
    // Puts the repository back to the base commit with all 100 changes unsaved in the index. HEAD
    // must move first, because read-tree fills the index from it; the other way round the index
    // would hold the previous run's commit. Objects of earlier runs stay in the store.
    auto reset = [&]() {
        git(dir, {"update-ref", "HEAD", base});
        git(dir, {"read-tree", "HEAD"});
        write_file(file, work_text);
    };
    // git's own route for a partial commit: the file's diff, the patch
    // without the left-out hunk (filtered here, as a script would with a
    // few lines of awk), applied to the index, then the commit.
    auto git_route = [&]() {
        std::string patch = git(dir, {"diff", "--", "big.txt"});
        size_t first = patch.find("\n@@ "), second = patch.find("\n@@ ", first + 1);
        // first and second are the newlines before the first two hunk headers. With first = 80 and
        // second = 200 this erases characters 81 to 200, so the second hunk follows the file
        // header directly. The dropped hunk swaps one line for one, so the line numbers of the
        // later hunks stay right.
        patch.erase(first + 1, second - first);
        // --cached changes the index alone, so the work file keeps the change that is left out.
        // The commit without paths then records the index as it stands.
        git(dir, {"apply", "--cached"}, patch);
        git(dir, {"commit", "-q", "--file=-"}, "partial");
    };
    // The least git itself can do with the bytes already prepared.
    auto git_prepared = [&]() {
        // Stores the blob and prints its id; --path makes git treat the bytes as that file's
        // content.
        std::string oid = git(dir, {"hash-object", "-w", "--stdin", "--path=big.txt"}, committed_text).substr(0, 40);
        // Enters the blob under its mode and name without reading the work file, which still holds
        // all the changes.
        git(dir, {"update-index", "--add", "--cacheinfo", "100644," + oid + ",big.txt"});
        git(dir, {"commit", "-q", "--file=-"}, "partial");
    };
    auto timed = [&](auto&& work) {
        // The reset runs before the clock starts and the check of the commit after it stops, so
        // neither is part of the figure.
        reset();
        auto start = std::chrono::steady_clock::now();
        work();
        double t = seconds_since(start);
        // Compares the whole committed file, so a route that is fast because it recorded something
        // else ends the program.
        if (git(dir, {"show", "HEAD:big.txt"}) != committed_text) {
            std::fprintf(stderr, "zand_bench_git: the commit recorded other bytes\n");
            std::exit(1);
        }
        return t;
    };
    auto our_job = [&]() {
        auto [sender, receiver] = zand::platform::make_channel<CommitPanelResult>();
        CommitRequest request;
        request.message = "partial";
        request.paths = {file};
        request.partial_files = {{file, {left_out}}};
        request.job = {sender, dir, slot, tools};
        git_commit_job(std::move(request));
        // try_recv does not wait, so the job's result must be in the channel by the time
        // git_commit_job returns. An empty channel, another kind of result and a failed outcome
        // all end the program.
        auto got = receiver.try_recv();
        auto* result = got ? std::get_if<CommitPanelResult::Commit>(&got.value->kind) : nullptr;
        if (!result || !result->outcome) {
            std::fprintf(stderr, "zand_bench_git: the commit failed\n");
            std::exit(1);
        }
    };
    std::vector<double> ours, route, prepared;
    // Text that is not a number becomes 0 and is raised to 1, since the medians and the front()
    // and back() calls below need at least one run.
    const int runs = std::getenv("ZAND_BENCH_RUNS") ? std::max(1, std::atoi(std::getenv("ZAND_BENCH_RUNS"))) : 9;
    // Counts to runs inclusive, because run 0 is dropped: the default of 9 goes round ten times
    // and keeps nine.
    for (int run = 0; run <= runs; ++run) {
        // Alternating, so that each side meets the same moments of a busy
        // machine.
        double t = timed(our_job), r = timed(git_route), p = timed(git_prepared);
        // The first run warms the caches and the trust inspection.
        if (run == 0) continue;
        ours.push_back(t);
        route.push_back(r);
        prepared.push_back(p);
    }
    // The median needs the order, and the report takes front() and back() as the fastest and
    // slowest run.
    for (auto* v : {&ours, &route, &prepared})
        std::sort(v->begin(), v->end());
    // For nine runs this takes index 4, the middle one; for an even number it takes the upper of
    // the two middle ones. The factor turns seconds into milliseconds.
    auto median = [](const std::vector<double>& v) { return v[v.size() / 2] * 1e3; };
    double ours_ms = median(ours), route_ms = median(route), prepared_ms = median(prepared);
    // Both ratios divide our time by git's, so below 1 means the job is faster. 30 ms beside 20 ms
    // gives 1.50, which still counts as met.
    std::printf("partial commit of %zu lines (%zu hunks, one left out): git diff | apply --cached + commit %.1f ms "
                "(%.1f to %.1f)   git_commit_job %.1f ms (%.1f to %.1f)   ratio %.2f (goal: at most 1.5): %s; "
                "beside hash-object + update-index + commit of the prepared bytes %.1f ms (%.1f to %.1f): ratio %.2f "
                "(%d runs, load %s)\n",
                COMMIT_LINES, COMMIT_HUNKS, route_ms, route.front() * 1e3, route.back() * 1e3, ours_ms,
                ours.front() * 1e3, ours.back() * 1e3, ours_ms / route_ms, ours_ms <= 1.5 * route_ms ? "met" : "NOT met",
                prepared_ms, prepared.front() * 1e3, prepared.back() * 1e3, ours_ms / prepared_ms, runs,
                zand::bench::load_average().c_str());
    return 0;
}

// In-process figures of the pieces.
void BM_ParsePorcelain(benchmark::State& state) {
    std::string output = "# branch.oid 0123456789abcdef0123456789abcdef01234567\0# branch.head main\0";
    output.push_back('\0');
    for (size_t i = 0; i < CHANGED_FILES; ++i) {
        // A porcelain v2 record of a tracked file that is changed in the work tree but not in the
        // index. The NUL added after it ends the record, as in git's -z output.
        output += "1 .M N... 100644 100644 100644 0123456789abcdef0123456789abcdef01234567 "
                  "0123456789abcdef0123456789abcdef01234567 src/d" +
                  std::to_string(i / 100) + "/file" + std::to_string(i) + ".txt";
        output.push_back('\0');
    }
    for (auto _ : state) {
        // A new status for each pass, so that no pass starts with the entries of the one before.
        GitStatus status;
        benchmark::DoNotOptimize(parse_status_porcelain(output, "/home/user/projects/repository", status));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(output.size()));
}
BENCHMARK(BM_ParsePorcelain)->Unit(benchmark::kMillisecond);

void BM_ParseConflicts(benchmark::State& state) {
    std::string text;
    // Gives 20 conflicts, at i = 0, 1000 and so on up to 19000. Every line between them holds a
    // lone "<", so looking for that character alone does not find the markers.
    for (int i = 0; i < 20000; ++i)
        text += i % 1000 == 0 ? "<<<<<<< HEAD\nmine\n=======\ntheirs\n>>>>>>> topic\n" : "some text line < x\n";
    // The rope is built before the loop, so only the scan is timed.
    zand::platform::Rope rope(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(parse_conflict_regions(rope));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseConflicts)->Unit(benchmark::kMillisecond);

// The in-process part of the partial commit: the file's diff and the text
// with one change left out.
void BM_PartialText(benchmark::State& state) {
    std::string base_text = commit_lines(false), work_text = commit_lines(true);
    auto old_lines = zand::core::split_lines(base_text), new_lines = zand::core::split_lines(work_text);
    // The hunks serve only to name the change to leave out. The timed call is given the two whole
    // texts and not this diff.
    auto hunks = zand::core::diff_lines(old_lines, new_lines);
    std::vector<ExcludedHunk> left_out{
        {hunks[0].old_start, hunks[0].old_end, zand::core::hunk_key(old_lines, new_lines, hunks[0])}};
    for (auto _ : state)
        benchmark::DoNotOptimize(apply_included_hunks(base_text, work_text, left_out));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(work_text.size()));
}
BENCHMARK(BM_PartialText)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The count includes the program name and the mode, so a mode with one argument needs argc ==
    // 3. It is tested first, so argv[1] is read only when it exists.
    auto is = [&](const char* mode, int args) { return argc == args + 2 && std::strcmp(argv[1], mode) == 0; };
    if (is("--make-status-repo", 1)) return make_status_repo(argv[2]);
    if (is("--status", 1)) return status(argv[2]);
    if (is("--make-ignore-tree", 2)) return make_ignore_tree(argv[2], argv[3]);
    if (is("--ignore", 2)) return ignore(argv[2], argv[3]);
    // atoll gives 0 for text that is not a number, and make_text then writes an empty file.
    if (is("--make-text", 2)) return make_text(argv[2], size_t(std::atoll(argv[3])));
    if (is("--partial-commit", 1)) return partial_commit(argv[2]);
    // Reached when no mode matches with its exact number of arguments; the command line then goes
    // to the benchmark library.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
