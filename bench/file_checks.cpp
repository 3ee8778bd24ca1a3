// The whole-process side of bench/compare-file-checks; a mode word, then its
// arguments:
//   zand_file_checks stat LIST    one stat_paths_job over the paths of LIST (one a line) into a channel,
//                                 drained; prints how many files had a stamp and how many had none
#include "zand-editor/files/file_jobs.h"

#include <cstdio>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using namespace zand::editor;

namespace {

int fail(const std::string& what) {
    std::fprintf(stderr, "zand_file_checks: %s\n", what.c_str());
    return 1;
}

// The disk check of a window's open documents, as the job runs on a worker:
// one entry per document, every result taken off the channel.
int stat_mode(std::span<char*> args) {
    std::ifstream list(args[0]);
    if (!list) return fail(std::string("cannot read ") + args[0]);
    std::vector<StatEntry> entries;
    std::string line;
    for (uint64_t id = 1; std::getline(list, line); ++id)
        if (!line.empty()) entries.push_back({id, 1, std::move(line)});
    const size_t count = entries.size();

    auto [sender, receiver] = zand::platform::make_channel<FileJobResult>();
    stat_paths_job(std::move(sender), std::move(entries));
    size_t stamped = 0;
    size_t missing = 0;
    while (auto got = receiver.try_recv()) {
        const auto& stat = std::get<FileJobResult::Stat>(got.value->outcome);
        ++(stat.stamp ? stamped : missing);
    }
    if (stamped + missing != count) return fail("results missing");
    std::printf("%zu %zu\n", stamped, missing);
    return 0;
}

struct Mode {
    std::string_view word;
    int arguments;
    int (*run)(std::span<char*>);
    std::string_view usage;
};

constexpr Mode MODES[] = {
    {"stat", 1, stat_mode, "stat LIST"},
};

} // namespace

int main(int argc, char** argv) {
    std::string_view word = argc > 1 ? argv[1] : "";
    for (const Mode& mode : MODES)
        if (mode.word == word && argc - 2 == mode.arguments)
            return mode.run(std::span(argv + 2, size_t(argc - 2)));
    std::string usage = "usage:";
    for (const Mode& mode : MODES)
        usage += std::string(&mode == MODES ? " " : " | ") + std::string(mode.usage);
    return fail(usage);
}
