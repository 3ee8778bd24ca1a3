// zand_conflict_scan FILE: the whole-process side of the conflict scan in
// bench/compare-git. Runs read_conflict_regions on the file, as the status job
// does for a file git reports unmerged, and prints whether a region was found
// and the most heap the scan held. Linked with only the libraries it uses, so
// that its start is a small program's, like grep's.

#include "zand-git/conflict_regions.h"

#define ZAND_BENCH_COUNT_BYTES
#include "count_allocations.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zand_conflict_scan FILE\n");
        return 2;
    }
    uint64_t before = zand::bench::g_live_bytes.load();
    zand::bench::reset_peak_bytes();
    bool found = zand::git::read_conflict_regions(argv[1]);
    double peak_kib = double(zand::bench::g_peak_bytes.load() - before) / 1024;
    std::printf("found=%d peak_heap_kib=%.1f\n", int(found), peak_kib);
    return 0;
}
