// The background save of a large document, for bench/compare-large-save:
//   zand_large_save FILE TARGET
//     FILE opened as a large document (its line index built), one edit at
//     its start, then the save job writes the text to TARGET on this thread
//     (temporary file, write, fsync, rename, reopen); prints the job's
//     milliseconds and the MiB of peak resident memory the job added above
//     the open document.

#include "zand-editor/files/save_job.h"
#include "zand-editor/line_index.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace zand;
namespace fs = std::filesystem;

namespace {

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
long status_kib(const std::string& field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zand_large_save FILE TARGET\n");
        return 2;
    }
    const fs::path file = argv[1], target = argv[2];
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::perror("open");
        return 1;
    }
    auto text = editor::build_original_line_index(platform::UniqueFd(fd), file.string());
    if (!text) {
        std::fprintf(stderr, "%s\n", text.error().describe().c_str());
        return 1;
    }
    if (auto edited = (*text)->replace(0, 1, "#"); !edited) {
        std::fprintf(stderr, "%s\n", edited.error().describe().c_str());
        return 1;
    }
    auto copy = (*text)->try_clone();
    if (!copy) return 1;

    // The peak from here on is the job's.
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const long before = status_kib("VmRSS");
    auto channel = platform::make_channel<editor::SaveJobResult>();
    editor::SaveJobRequest request;
    request.results = std::move(channel.sender);
    request.requested_path = request.target = target;
    request.text = std::move(*copy);
    const auto start = std::chrono::steady_clock::now();
    editor::save_document_job(std::move(request));
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const long peak = status_kib("VmHWM");
    auto result = channel.receiver.try_recv();
    if (!result.value || !result.value->outcome) {
        std::fprintf(stderr, "the save failed: %s\n",
                     result.value ? result.value->outcome.error().describe().c_str() : "no result");
        return 1;
    }
    std::printf("%.1f %.2f\n", ms, double(peak - before) / 1024);
    return 0;
}
