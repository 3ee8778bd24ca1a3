// zand-scan-bench: the folder scans as whole processes, for bench/compare-scan.
//   make-tree DIR          a tree of about 100,000 files with ignored subtrees (fixed seed)
//   make-paths FILE N      N generated relative paths, one a line
//   walk DIR               the ignore-aware walk; prints the file count
//   index DIR              the quick-open scan; prints entries and the index's bytes
//   search DIR LITERAL     a project search of the folder; prints matches per file
//   empty                  does nothing (the memory baseline)
//   fuzzy FILE QUERY...    filter_file_index over the listed paths per query, and
//                          the typing sequence m, ma, mai, main through the cache
// Figures go to standard error as "key value" lines.

#include "zand-workspace/file_index.h"
#include "zand-workspace/fuzzy_score.h"
#include "zand-workspace/search_results.h"
#include "zand-workspace/workspace_ignore.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <random>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace zand::editor;
using namespace zand::workspace;
using Clock = std::chrono::steady_clock;

namespace {

// ru_maxrss is the highest resident size so far, in KiB on Linux. It never falls, so it includes
// start-up and libraries, which the empty mode measures alone.
long peak_kib() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// None of these words contains needle_token, so matches of that literal come only from the line in
// make_tree that adds it.
const std::vector<std::string> WORDS = {"alpha", "beta",  "gamma", "delta",  "return", "struct", "value",
                                        "index", "match", "token", "buffer", "stream", "folder", "vector"};

void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

int make_tree(const std::filesystem::path& root) {
    // One generator decides the text, the extensions and the shape of the tree. An added or
    // removed draw anywhere changes everything generated after it.
    std::mt19937 rng(4242);
    std::filesystem::create_directories(root);
    // The three patterns correspond to names that fill produces: build and node_modules folders,
    // and files ending in .gen.
    write_file(root / ".gitignore", "build/\n*.gen\nnode_modules/\n");
    size_t files = 0;
    auto file_text = [&] {
        std::string text;
        // Gives 10 to 39 lines, each of 3 to 10 words.
        for (int line = 10 + int(rng() % 30); line > 0; --line) {
            for (int w = 3 + int(rng() % 8); w > 0; --w)
                text += WORDS[rng() % WORDS.size()] + " ";
            // About 8,000 matches of the literal over the searched files.
            if (rng() % 250 == 0) text += "needle_token ";
            text += "\n";
        }
        return text;
    };
    // A std::function, captured by reference, because the lambda calls itself by name.
    std::function<void(const std::filesystem::path&, int)> fill = [&](const std::filesystem::path& dir,
                                                                      int depth) {
        std::filesystem::create_directories(dir);
        // Each call writes 4 to 15 files before it looks at the depth, so the deepest folders have
        // files too.
        for (int n = 4 + int(rng() % 12); n > 0; --n) {
            // One file in 20 is .gen; the others are split evenly between .rs and .txt.
            const char* ext = rng() % 20 == 0 ? ".gen" : rng() % 2 ? ".rs" : ".txt";
            // The number runs on over the whole tree, so no two files share a name, even when two
            // calls fill the same folder.
            write_file(dir / ("file" + std::to_string(files++) + ext), file_text());
        }
        // Top folders are depth 1, so folders nest at most five deep below the root.
        if (depth >= 5) return;
        for (int n = 1 + int(rng() % 4); n > 0; --n) {
            // About one subfolder in 30 is build and one in 30 node_modules. A dirN name can
            // repeat among siblings; create_directories accepts that and the second call adds its
            // files to the first's.
            uint32_t pick = rng() % 30;
            std::string name = pick == 0   ? "build"
                               : pick == 1 ? "node_modules"
                                           : "dir" + std::to_string(rng() % 1000);
            fill(dir / name, depth + 1);
        }
    };
    // The total is tested only between top folders, so it ends somewhat above 100,000, ignored
    // files included. Each fill writes at least four files, which makes every top name new.
    while (files < 100000)
        fill(root / ("top" + std::to_string(files)), 1);
    std::fprintf(stderr, "files %zu\n", files);
    return 0;
}

int make_paths(const std::string& file, size_t n) {
    std::mt19937 rng(77);
    const std::vector<std::string> parts = {"src",    "lib",   "main", "compress", "deflate", "test",
                                            "docs",   "util",  "core", "net",      "io",      "render",
                                            "editor", "model", "view", "data"};
    std::ofstream out(file, std::ios::binary);
    for (size_t i = 0; i < n; ++i) {
        std::string p;
        for (int d = 1 + int(rng() % 4); d > 0; --d)
            p += parts[rng() % parts.size()] + "/";
        p += parts[rng() % parts.size()] + std::to_string(i % 1000) + (rng() % 2 ? ".rs" : ".c");
        out << p << "\n";
    }
    return 0;
}

int walk(const std::string& root) {
    auto t0 = Clock::now();
    IgnoreStack stack(root);
    size_t files = 0;
    // The callback answers Continue for every entry, so any skipping is left to the walker and its
    // ignore stack. Folders are visited but add 0 to the count.
    DirectoryWalker(stack).walk("", [&](const WalkEntry& entry) {
        files += entry.kind == WalkKind::File;
        return WalkStep::Continue;
    });
    std::printf("%zu\n", files);
    std::fprintf(stderr, "walk_ms %.1f\n", ms_since(t0));
    return 0;
}

int index(const std::string& root) {
    std::atomic<bool> cancel{false};
    auto t0 = Clock::now();
    FileIndex built = scan_files(root, cancel);
    // Taken before the sizes are summed, so that the loop below does not count as scan time.
    const double ms = ms_since(t0);
    // The summed length of every entry's path, printed beside the index's own sizes to show what
    // the paths would take written out in full.
    size_t path_bytes = 0;
    for (size_t i = 0; i < built.size(); ++i)
        path_bytes += built.path(i).size();
    std::printf("%zu\n", built.size());
    std::fprintf(stderr, "index_ms %.1f\nentries %zu\npath_bytes %zu\ndir_bytes %zu\nindex_bytes %zu\n", ms,
                 built.size(), path_bytes, built.dir_text.size() + built.dir_entries.size() * 8,
                 built.memory_bytes());
    return 0;
}

int search(const std::string& root, const std::string& literal) {
    auto t0 = Clock::now();
    std::mutex lock;
    std::condition_variable woken;
    // Guarded by lock. The flag keeps a wake-up that arrives while nobody is waiting, which a bare
    // notify would lose. These three are declared before results, so they outlive the waker that
    // refers to them.
    bool wake = false;
    SearchResults results;
    results.root = root;
    results.matcher = *build_search_regex({literal, true, false, false});
    results.waker = SearchWaker([&] {
        std::lock_guard guard(lock);
        wake = true;
        woken.notify_one();
    });
    auto filter = build_glob_filters(root, "", "");
    start_project_search(results, FolderScope{std::move(*filter)}, {}, std::nullopt);
    double first = -1;
    // results.search says whether the search still runs, and this thread has to keep polling for
    // it to end.
    while (results.search) {
        {
            std::unique_lock guard(lock);
            // The 100 ms limit makes the loop poll even when no wake-up comes.
            woken.wait_for(guard, std::chrono::milliseconds(100), [&] { return wake; });
            // Cleared before the poll, so a wake-up during the poll makes the next wait return at
            // once. The lock is released by then, because the waker takes it too.
            wake = false;
        }
        poll_project_search(results);
        // The moment a poll first shows a file with matches, not the moment it was found. It stays
        // -1 when nothing matches.
        if (first < 0 && !results.files.empty()) first = ms_since(t0);
    }
    std::string out;
    for (const FileMatches& group : results.files)
        out += group.label + ":" + std::to_string(group.matches.size()) + "\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    // The time is read here, after the listing has been built and written, so search_ms covers
    // that output as well.
    std::fprintf(stderr, "search_ms %.1f\nfirst_result_ms %.1f\nmatches %llu\nfiles %zu\npeak_kib %ld\n",
                 ms_since(t0), first, (unsigned long long)results.total, results.files.size(), peak_kib());
    return 0;
}

// Empty lines are dropped. The index is shared and const, so that fuzzy can give the same one to
// several states without building it again.
std::shared_ptr<const FileIndex> index_of_list(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> paths;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) paths.push_back(line);
    return std::make_shared<const FileIndex>(build_file_index(std::move(paths), {}, false, 1));
}

// The best of a few runs of one keystroke, in microseconds.
double keystroke_us(FileIndexState& state, const std::vector<char32_t>& query, bool cold) {
    double best = 1e18;
    for (int run = 0; run < 7; ++run) {
        // Without this, runs after the first would find their own query in the cache and could
        // reuse its result.
        if (cold) state.cached_query.clear();
        auto t0 = Clock::now();
        auto ranked = filter_file_index(state, query);
        // The minimum of seven runs is the one least disturbed by other work on the machine.
        best = std::min(best, std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        if (ranked.size() > QUICK_OPEN_RESULT_LIMIT) std::abort();
    }
    return best;
}

int fuzzy(const std::string& file, const std::vector<std::string>& queries) {
    FileIndexState state;
    state.index = index_of_list(file);
    for (const std::string& q : queries) {
        // The query is converted before the clock starts. The count printed below comes from the
        // cache that the last run left in state, not from the ranked list.
        double us = keystroke_us(state, lowercase_query_chars(q), true);
        std::fprintf(stderr, "fuzzy_us[%s] %.0f matches %zu\n", q.c_str(), us, state.cached_matches.size());
    }
    // Typing: each step starts from the previous step's cache.
    double total = 0;
    std::string typed;
    for (char c : std::string("main")) {
        typed += c;
        // Each step gets a fresh state over the same index, so nothing but the prefix filtered
        // next can be in its cache.
        FileIndexState step_state;
        step_state.index = state.index;
        // Fills the cache with the text one letter shorter: for "mai" it filters "ma" first,
        // untimed. The single "m" has no earlier step and starts from an empty cache.
        if (typed.size() > 1)
            filter_file_index(step_state, lowercase_query_chars(typed.substr(0, typed.size() - 1)));
        // Copies of the primed cache, because filtering replaces what the state holds.
        std::vector<char32_t> prev = step_state.cached_query;
        std::vector<uint32_t> prev_matches = step_state.cached_matches;
        double best = 1e18;
        for (int run = 0; run < 7; ++run) {
            // Put back before every run; otherwise the second run of "mai" would start from "mai"
            // itself and not from "ma". The copying happens before the clock starts.
            step_state.cached_query = prev;
            step_state.cached_matches = prev_matches;
            auto t0 = Clock::now();
            (void)filter_file_index(step_state, lowercase_query_chars(typed));
            // Unlike keystroke_us, this time includes converting the query, which is done inside
            // the timed call.
            best = std::min(best, std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        }
        // Sums the best time of each of the four steps, an estimate for typing the whole word.
        total += best;
        std::fprintf(stderr, "typing_us[%s] %.0f\n", typed.c_str(), best);
    }
    std::fprintf(stderr, "typing_total_us %.0f\n", total);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The program name is dropped but the mode is not, so the counts below include it: search with
    // a folder and a literal is 3.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::fprintf(stderr,
                     "usage: zand-scan-bench make-tree|make-paths|walk|index|search|empty|fuzzy ...\n");
        return 2;
    }
    const std::string& mode = args[0];
    if (mode == "make-tree" && args.size() == 2) return make_tree(args[1]);
    if (mode == "make-paths" && args.size() == 3) return make_paths(args[1], std::stoul(args[2]));
    if (mode == "walk" && args.size() == 2) return walk(args[1]);
    if (mode == "index" && args.size() == 2) return index(args[1]);
    if (mode == "search" && args.size() == 3) return search(args[1], args[2]);
    // Runs no scan, so the figure is what the process costs by itself, to be set against the
    // peak_kib of a search.
    if (mode == "empty") {
        std::fprintf(stderr, "peak_kib %ld\n", peak_kib());
        return 0;
    }
    // Needs at least one query after the list file; the braces copy all the remaining arguments
    // into the vector of queries.
    if (mode == "fuzzy" && args.size() >= 3) return fuzzy(args[1], {args.begin() + 2, args.end()});
    // A known mode with the wrong number of arguments also ends here.
    std::fprintf(stderr, "zand-scan-bench: bad arguments\n");
    return 2;
}
