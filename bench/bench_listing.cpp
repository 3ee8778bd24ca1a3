// Folder listings and the natural order: listing a folder of 50,000 entries
// and sorting 200,000 generated paths with compare_names_natural.
//
// `--make-dir DIR N`    fills DIR with N entries (a tenth of them folders).
// `--make-paths FILE N` writes N generated paths, one a line.
// `--list DIR`          lists DIR as the file tree does and prints the names
//                       (for bench/compare-listing, beside `ls -1 -v
//                       --group-directories-first`).
// `--sort FILE`         sorts the lines of FILE in the natural order and
//                       prints them (beside `sort -V`).

#include "zand-workspace/directory_listing.h"
#include "zand-workspace/natural_order.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace zand::workspace;

namespace {

// The folder is filled with this many entries and BM_ListDirectory50k checks the listing's size
// against the same constant, so a short listing is reported as an error, not as a fast time.
constexpr size_t LISTING_ENTRIES = 50000;
constexpr size_t SORTED_PATHS = 200000;

// Names as projects have them: words, numbers with and without leading
// zeros, mixed case, extensions.
std::string generated_name(std::mt19937_64& rng) {
    static const char* const words[] = {"main", "Test",  "module", "util", "README",  "config",
                                        "lib",  "File",  "data",   "v",    "chapter", "img",
                                        "Src",  "index", "_build", "x"};
    static const char* const exts[] = {".rs", ".cpp", ".h", ".md", ".txt", ".json", "", ".tar.gz"};
    std::string name = words[rng() % std::size(words)];
    // Two names in three get a number from 0 to 1999, and a quarter of those a zero before it:
    // "img" with 7 becomes "img7" or "img07". The natural order has to tell such pairs apart by
    // more than their numeric value.
    if (rng() % 3 != 0) name += (rng() % 4 == 0 ? "0" : "") + std::to_string(rng() % 2000);
    if (rng() % 4 == 0)
        name += std::string("_") + words[rng() % std::size(words)] + std::to_string(rng() % 30);
    return name + exts[rng() % std::size(exts)];
}

// The fixed seed makes repeated runs of one build sort the same data. The benchmark and
// `--make-paths` both come here, so `--make-paths FILE 200000` writes the very paths that
// BM_SortNatural200k sorts.
std::vector<std::string> generated_paths(size_t count) {
    std::mt19937_64 rng(7);
    std::vector<std::string> paths;
    paths.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        std::string path;
        // Adds zero to three folders before the final name: when `rng() % 4` is 2, depth starts at
        // 3 and the loop runs for 3 and 2, which gives "a/b/" and then the name.
        for (size_t depth = 1 + rng() % 4; depth > 1; --depth)
            path += generated_name(rng) + "/";
        paths.push_back(path + generated_name(rng));
    }
    return paths;
}

// Stops at the first entry that can't be made and leaves the earlier ones in place. The names
// repeat from run to run, so a second call on the same folder fails at entry 0, whose mkdir finds
// the folder there already.
bool make_dir(const std::string& dir, size_t count) {
    std::filesystem::create_directories(dir);
    std::mt19937_64 rng(11);
    for (size_t i = 0; i < count; ++i) {
        // The index keeps the names distinct, since generated_name repeats itself. Without it a
        // second "main.rs" would just reopen the first, and the folder would hold fewer than
        // `count` entries.
        std::string path = dir + "/" + std::to_string(i) + "-" + generated_name(rng);
        if (i % 10 == 0) {
            if (::mkdir(path.c_str(), 0755) != 0) return false;
        } else {
            int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0) return false;
            ::close(fd);
        }
    }
    return true;
}

const std::string& bench_dir() {
    // Built on the first call only. The library may run a benchmark function several times to
    // settle on an iteration count, and 50,000 entries should not be created anew for each.
    static std::string dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "zand-bench-listing-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in place, so from here on `pattern` is the
        // real path. With no folder to list there is nothing to measure, hence the abort.
        if (!::mkdtemp(pattern.data()) || !make_dir(pattern + "/d", LISTING_ENTRIES)) std::abort();
        std::atexit([] { std::filesystem::remove_all(std::filesystem::path(bench_dir()).parent_path()); });
        return pattern + "/d";
    }();
    return dir;
}

void BM_ListDirectory50k(benchmark::State& state) {
    const std::string& dir = bench_dir();
    for (auto _ : state) {
        auto listing = list_directory(dir);
        if (!listing || listing->size() != LISTING_ENTRIES) state.SkipWithError("listing failed");
        benchmark::DoNotOptimize(listing);
    }
}
// Measured by the wall clock, because time spent waiting for the file system would not show up in
// CPU time.
BENCHMARK(BM_ListDirectory50k)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SortNatural200k(benchmark::State& state) {
    const std::vector<std::string> paths = generated_paths(SORTED_PATHS);
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration needs a fresh unsorted copy; otherwise every sort after the first would
        // get input already in order. The copying is outside the timing, but freeing the copy at
        // the end of the body is inside it.
        std::vector<std::string> copy = paths;
        state.ResumeTiming();
        std::sort(copy.begin(), copy.end(), natural_less);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_SortNatural200k)->Unit(benchmark::kMillisecond)->UseRealTime();

// Joins all lines and writes them in one call, so that output adds little to a process timed as a
// whole. It takes strings and string views alike.
template <class Line> void print_lines(const std::vector<Line>& lines) {
    std::string out;
    for (const Line& line : lines) {
        out += line;
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--make-dir") == 0)
        return make_dir(argv[2], size_t(std::atoll(argv[3]))) ? 0 : 1;
    if (argc == 4 && std::strcmp(argv[1], "--make-paths") == 0) {
        std::ofstream out(argv[2]);
        for (const std::string& path : generated_paths(size_t(std::atoll(argv[3]))))
            out << path << '\n';
        return out ? 0 : 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "--list") == 0) {
        auto listing = list_directory(argv[2]);
        if (!listing) {
            std::fprintf(stderr, "zand_bench_listing: %s\n", listing.error().describe().c_str());
            return 1;
        }
        // The names keep the order list_directory gave them, with no sorting here. They are moved
        // out of the entries, so the listing must not be read after the loop.
        std::vector<std::string> names;
        names.reserve(listing->size());
        for (TreeEntry& entry : *listing)
            names.push_back(std::move(entry.name));
        print_lines(names);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--sort") == 0) {
        std::ifstream in(argv[2], std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The lines are views into `text`, which must stay alive and unchanged until they are
        // printed. Sorting then swaps views and copies no characters.
        std::vector<std::string_view> lines;
        for (size_t start = 0; start < text.size();) {
            // A last line without a newline makes find return npos, which min turns into the
            // text's end. For "a\nb" the ends are 1 and 3 and the next start is 4, which stops the
            // loop. A final newline adds no empty line, but empty lines in between are kept.
            size_t end = std::min(text.find('\n', start), text.size());
            lines.emplace_back(text.data() + start, end - start);
            start = end + 1;
        }
        std::sort(lines.begin(), lines.end(), natural_less);
        print_lines(lines);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
