// zand_change_tools: the whole-process sides of bench/compare-conflict-regions
// and bench/compare-change-hunks, linked with only the libraries they use so
// that a start costs what a small program's does, like grep's and git's.
//   zand_change_tools --write-files DIR  writes plain-10mib.txt, head.txt and
//                                        typed.txt (bench/git_changes_inputs.h)
//   zand_change_tools --regions FILE     reads FILE as a document's text and
//                                        prints its conflict regions' count
//                                        (what the window computes after an
//                                        edit of the document) and how long
//                                        the scan alone took, the document
//                                        made
//   zand_change_tools --hunks HEAD FILE  the change hunks of FILE's text
//                                        against HEAD's, as the background
//                                        line-diff job makes them

#include "zand-editor/line_diff_job.h"
#include "zand-git/conflict_regions.h"

#include "git_changes_inputs.h"
#include "read_file.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace zand;

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write-files") == 0) {
        const std::string dir = argv[2];
        const std::string head = bench::head_text();
        const bool ok = bench::write_file(dir + "/plain-10mib.txt", bench::plain_text(bench::REGION_BYTES)) &&
                        bench::write_file(dir + "/head.txt", head) &&
                        bench::write_file(dir + "/typed.txt", bench::typed_text(head));
        if (!ok) std::fprintf(stderr, "zand_change_tools: cannot write into %s\n", dir.c_str());
        return ok ? 0 : 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "--regions") == 0) {
        const platform::Rope text(bench::read_file(argv[2]));
        const auto start = std::chrono::steady_clock::now();
        const size_t regions = git::parse_conflict_regions(text).size();
        const std::chrono::duration<double, std::milli> scan = std::chrono::steady_clock::now() - start;
        std::printf("%zu regions, scan %.2f ms\n", regions, scan.count());
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--hunks") == 0) {
        auto head = std::make_shared<const std::string>(bench::read_file(argv[2]));
        auto [sender, receiver] = platform::make_channel<editor::ChangeHunksResult>();
        editor::line_diff_job({sender, head, platform::Rope(bench::read_file(argv[3])), 1, 1, 0});
        std::printf("%zu hunks\n", receiver.try_recv().value->hunks.size());
        return 0;
    }
    std::fprintf(stderr, "usage: zand_change_tools --write-files DIR | --regions FILE | --hunks HEAD FILE\n");
    return 2;
}
