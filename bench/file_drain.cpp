// The window's drain of file results, for bench/compare-file-drain:
//   zand_file_drain checks N      N open documents whose disk checks all
//                                 report an unchanged file, drained in one
//                                 `App::drain_file_results`; prints the best
//                                 and median milliseconds of 30 drains and
//                                 the allocations of the best one
//   zand_file_drain reload FILE ADDED
//                                 FILE open as a clean document; ADDED bytes
//                                 of log lines are appended to it, then one
//                                 disk check of it runs through the drain
//                                 (the check, the reload job that appends
//                                 the tail, and the drain that installs it,
//                                 all on this thread as a window without a
//                                 loop does); prints the milliseconds of
//                                 that and the document's new size

#include "count_allocations.h"

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/workspace/files/file_drain.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/ui_language.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int checks(size_t count) {
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    const editor::DiskStamp stamp{editor::FileTime{1'700'000'000, 123}, 4};
    for (size_t i = 0; i < count; ++i) {
        editor::Document doc =
            editor::Document::new_document(++app.documents.last_id, platform::Rope("text"));
        doc.path = fs::path("/home/user/project/src/module-" + std::to_string(i) + "/file.txt");
        doc.disk_mtime = stamp.mtime;
        doc.disk_size = stamp.size;
        app.documents.documents.push_back(std::move(doc));
    }
    app.documents.active = 0;

    std::vector<double> times;
    uint64_t best_allocations = 0;
    for (int round = 0; round < 30; ++round) {
        // What one stat job over every open document sends.
        for (const editor::Document& doc : app.documents.documents)
            app.results.file_results.sender.send(
                {doc.id, app.file_checks.raise(doc.id), editor::FileJobResult::Stat{stamp}});
        const uint64_t before = bench::g_allocations.load();
        const Clock::time_point start = Clock::now();
        app.drain_file_results();
        const double took = ms_since(start);
        const uint64_t allocations = bench::g_allocations.load() - before;
        if (times.empty() || took < *std::ranges::min_element(times)) best_allocations = allocations;
        times.push_back(took);
    }
    std::ranges::sort(times);
    std::printf("%.3f %.3f %llu\n", times.front(), times[times.size() / 2],
                (unsigned long long)best_allocations);
    return 0;
}

int reload(const fs::path& path, uint64_t added) {
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    size_t index = app.documents.open_path(path);
    if (!app.documents.load_pending(index)) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    app.documents.active = index;
    const uint64_t id = app.documents.documents[index].id;
    {
        // Log lines, the last one whole.
        std::string tail;
        const std::string line = "2026-12-16T11:48:22Z INFO request served in 12 ms, 200 OK, 1534 bytes\n";
        while (tail.size() + line.size() <= added)
            tail += line;
        tail.append(added - tail.size() - 1, 'x').push_back('\n');
        std::ofstream(path, std::ios::app | std::ios::binary) << tail;
    }
    const std::vector<fs::path> paths{app.documents.documents[index].path.value_or(path)};
    const Clock::time_point start = Clock::now();
    app.check_documents_at(paths);
    const double took = ms_since(start);
    const editor::Document* doc = app.documents.find_by_id(id);
    std::printf("%.3f %llu\n", took, (unsigned long long)(doc ? doc->disk_size : 0));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "checks" && argc == 3) return checks(std::strtoull(argv[2], nullptr, 10));
    if (mode == "reload" && argc == 4) return reload(argv[2], std::strtoull(argv[3], nullptr, 10));
    std::fprintf(stderr, "usage: zand_file_drain checks N | reload FILE ADDED\n");
    return 2;
}
