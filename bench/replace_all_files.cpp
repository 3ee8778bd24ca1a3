// The project search's Replace All over files no tab holds, for
// bench/compare-replace-all:
//   zand_replace_all_files --make DIR
//     writes 2,000 files of 40 lines into DIR, 10 matches of "needle" each
//   zand_replace_all_files DIR NEEDLE REPLACEMENT
//     searches every file of DIR for NEEDLE as the project search does (not
//     timed: a Replace All starts from its results), then runs the Replace
//     All job over them on this thread, each file read, replaced, written
//     to a temporary file, synced and renamed into place; prints the job's
//     milliseconds, the files written and the matches replaced.

#include "zand-app/workspace/state/replace_jobs.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-workspace/search_results.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace zand;
namespace fs = std::filesystem;

namespace {

constexpr int FILES = 2000;
constexpr int LINES = 40;
constexpr int MATCH_EVERY = 4; // 10 of the 40 lines

int make_files(const fs::path& dir) {
    fs::create_directories(dir);
    for (int f = 0; f < FILES; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "file%04d.txt", f);
        std::ofstream out(dir / name, std::ios::binary);
        for (int l = 0; l < LINES; ++l) {
            if (l % MATCH_EVERY == 0)
                out << "    let value_" << l << " = needle(" << f << ", " << l << "); // the line to replace\n";
            else
                out << "    let other_" << l << " = compute(" << f << ", " << l << ") + offset; // untouched\n";
        }
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", (dir / name).c_str());
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--make") return make_files(argv[2]);
    if (argc != 4) {
        std::fprintf(stderr, "usage: zand_replace_all_files --make DIR | DIR NEEDLE REPLACEMENT\n");
        return 2;
    }
    const fs::path dir = fs::canonical(argv[1]);
    workspace::SearchQuery query;
    query.text = argv[2];
    const std::string replacement = argv[3];
    auto matcher = editor::build_search_regex(query.find_query());
    if (!matcher) {
        std::fprintf(stderr, "%s\n", matcher.error().describe().c_str());
        return 1;
    }
    std::vector<std::string> paths;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        if (entry.is_regular_file()) paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    std::vector<workspace::FileMatches> groups;
    uint64_t total = 0;
    std::string buffer;
    for (const std::string& path : paths) {
        auto found = workspace::search_file_on_disk(*matcher, buffer, path, workspace::MAX_SEARCH_MATCHES, nullptr);
        if (!found || found->matches.empty()) continue;
        total += found->matches.size();
        groups.push_back(*workspace::make_file_matches(dir.string(), path, std::move(found->matches), false));
    }

    auto channel = platform::make_oneshot_channel<app::ReplaceAllReport>();
    const auto start = std::chrono::steady_clock::now();
    app::replace_all_job(std::move(channel.sender), std::move(groups), query, replacement, {});
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    auto report = channel.receiver.try_recv();
    if (!report.value || !report.value->failures.empty() || report.value->occurrences != total) {
        std::fprintf(stderr, "the replace failed: %s\n",
                     report.value && !report.value->failures.empty() ? report.value->failures.front().c_str()
                                                                      : "matches left");
        return 1;
    }
    std::printf("%.1f %llu %llu\n", ms, (unsigned long long)report.value->files,
                (unsigned long long)report.value->occurrences);
    return 0;
}
