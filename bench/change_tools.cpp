// zand_change_tools: the whole-process sides of bench/compare-conflict-regions,
// bench/compare-change-hunks and bench/compare-diff-view, linked with only the libraries they use so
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
//   zand_change_tools --write-diff-files DIR
//                                        writes scattered-{old,new}.txt and
//                                        unrelated-{old,new}.txt
//                                        (bench/diff_view_inputs.h)
//   zand_change_tools --diff OLD NEW     the diff a diff tab computes of the
//                                        two files (hunks, changes inside
//                                        lines, hunk hashes); prints the hunk
//                                        count

#include "zand-editor/diff_view.h"
#include "zand-editor/line_diff_job.h"
#include "zand-git/conflict_regions.h"

#include "diff_view_inputs.h"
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
    if (argc == 3 && std::strcmp(argv[1], "--write-diff-files") == 0) {
        const std::string dir = argv[2];
        const bench::DiffTextPair scattered = bench::diff_scattered_pair();
        const bench::DiffTextPair unrelated = bench::diff_unrelated_pair();
        const bool ok = bench::write_file(dir + "/scattered-old.txt", scattered.old_text) &&
                        bench::write_file(dir + "/scattered-new.txt", scattered.new_text) &&
                        bench::write_file(dir + "/unrelated-old.txt", unrelated.old_text) &&
                        bench::write_file(dir + "/unrelated-new.txt", unrelated.new_text);
        if (!ok) std::fprintf(stderr, "zand_change_tools: cannot write into %s\n", dir.c_str());
        return ok ? 0 : 1;
    }
    if (argc == 4 && std::strcmp(argv[1], "--diff") == 0) {
        const std::string old_text = bench::read_file(argv[2]);
        const std::string new_text = bench::read_file(argv[3]);
        const editor::DiffComputation diff = editor::compute_diff(std::string_view(old_text), std::string_view(new_text));
        std::printf("%zu hunks\n", diff.hunks.size());
        return 0;
    }
    std::fprintf(stderr, "usage: zand_change_tools --write-files DIR | --regions FILE | --hunks HEAD FILE |"
                         " --write-diff-files DIR | --diff OLD NEW\n");
    return 2;
}
