// Large documents: index build, far and random line reads, memory held;
// lookups inside a line of 1 GiB; edits among many pieces; and a replace-all
// that removes most of the file, recorded, undone and redone.
//
// Runs on the files named by ZAND_LARGE_TEXT_FILE (lines) and
// ZAND_NO_LF_FILE (no line feed at all); bench/compare-large-text makes 1 GiB
// ones. Without them it generates a 48 MiB and a 64 MiB file in a temporary
// folder. `--generate PATH MiB` and `--generate-no-lf PATH MiB` write such
// files and exit.

#include "bench_temp_dir.h"
#include "zand-core/edit_history.h"
#include "zand-editor/document_text.h"
#include "zand-editor/large_text.h"
#include "zand-editor/line_index.h"
#include "zand-platform/utf8.h"

#include "bench_report.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

using namespace zand::editor;

namespace {

// Lines of 0 to 110 chars, mostly ASCII with some 2-, 3- and 4-byte chars:
// about 60 bytes a line, so 1 GiB holds well over 10,000,000 lines. Without
// line feeds, the same chars make one line of the whole file.
enum class LineFeeds : bool { No, Yes };
bool generate(const std::string& path, size_t mib, LineFeeds line_feeds) {
    std::mt19937_64 rng(42);
    static const char* const pieces[] = {"a", "e", "t", " ", "o", "n", "(", ";", "é", "中", "😀", "x", "1"};
    std::string chunk;
    while (chunk.size() < (1u << 20)) {
        size_t len = rng() % 100;
        for (size_t i = 0; i < len; ++i)
            chunk += pieces[rng() % std::size(pieces)];
        chunk += line_feeds == LineFeeds::Yes ? '\n' : ' ';
    }
    std::string tmp = path + ".part";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const char end = line_feeds == LineFeeds::Yes ? '\n' : ' ';
    for (size_t i = 0; i < mib; ++i) {
        // Each 1 MiB block ends with a whole char and an LF (a space).
        std::string block = "block " + std::to_string(i) + end + chunk;
        block.resize((1u << 20) - 1);
        block.resize(zand::platform::utf8_complete_len(block));
        block.resize(1u << 20, end);
        for (size_t done = 0; done < block.size();) {
            ssize_t n = ::write(fd, block.data() + done, block.size() - done);
            if (n <= 0) {
                ::close(fd);
                return false;
            }
            done += size_t(n);
        }
    }
    ::close(fd);
    return ::rename(tmp.c_str(), path.c_str()) == 0;
}

std::string g_path;       // lines
std::string g_no_lf_path; // no line feed

std::unique_ptr<LargeText> open_text(const std::string& path = g_path) {
    auto fd = UniqueFd::open(path.c_str(), O_RDONLY);
    if (!fd) return nullptr;
    auto text = build_original_line_index(std::move(*fd), path);
    return text ? std::move(*text) : nullptr;
}

template <class T> T must(zand::platform::ErrorOr<T> result) {
    if (!result) {
        std::fprintf(stderr, "zand_bench_large_text: %s\n", result.error().describe().c_str());
        std::exit(1);
    }
    return std::move(*result);
}
void must(zand::platform::ErrorOr<void> result) {
    if (!result) {
        std::fprintf(stderr, "zand_bench_large_text: %s\n", result.error().describe().c_str());
        std::exit(1);
    }
}

// Resident memory of the process, in bytes.
size_t resident_bytes() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long size = 0, resident = 0;
    int got = std::fscanf(f, "%lu %lu", &size, &resident);
    std::fclose(f);
    return got == 2 ? resident * size_t(::sysconf(_SC_PAGESIZE)) : 0;
}

LargeText& shared_text() {
    static std::unique_ptr<LargeText> text = open_text();
    return *text;
}

void BM_BuildIndex(benchmark::State& state) {
    // Resident growth is measured on the first open of the process only: later
    // opens reuse what the allocator kept from earlier ones.
    static size_t held = 0;
    static bool first = true;
    size_t structures = 0, lines = 0;
    for (auto _ : state) {
        size_t before = resident_bytes();
        auto text = open_text();
        if (!text) {
            state.SkipWithError("cannot open the file");
            return;
        }
        if (first) held = resident_bytes() - before;
        first = false;
        const OriginalFile& file = text->file();
        structures =
            (file.checkpoints.capacity() + file.mid_line_checkpoints.capacity()) * sizeof(LineCheckpoint) +
            file.tail.capacity() + text->memory_held() + sizeof(LargeText);
        lines = text->len_lines();
        benchmark::DoNotOptimize(text);
    }
    state.counters["lines"] = double(lines);
    state.counters["held_MiB"] = double(held) / (1 << 20);
    state.counters["index_MiB"] = double(structures) / (1 << 20);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(g_path)));
}
BENCHMARK(BM_BuildIndex)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// One part of the index scan on one thread: the per-thread speed.
void BM_ScanPart128MiB(benchmark::State& state) {
    auto fd = UniqueFd::open(g_path.c_str(), O_RDONLY);
    if (!fd) {
        state.SkipWithError("cannot open the test file");
        return;
    }
    uint64_t end = std::min<uint64_t>(std::filesystem::file_size(g_path), 128u << 20);
    for (auto _ : state)
        benchmark::DoNotOptimize(scan_original_part(fd->get(), 0, 0, end));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(end));
}
BENCHMARK(BM_ScanPart128MiB)->Unit(benchmark::kMillisecond);

// Reads line 10,000,000 (or the last line of a smaller file); two lines
// alternate so the one-line cache never answers.
void BM_ReadFarLine(benchmark::State& state) {
    LargeText& text = shared_text();
    uint64_t line = std::min<uint64_t>(10000000, text.len_lines() - 1);
    bool flip = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(must(text.read_line(flip ? line - 1 : line)));
        flip = !flip;
    }
}
BENCHMARK(BM_ReadFarLine)->Unit(benchmark::kMicrosecond);

void BM_RandomLineReads10k(benchmark::State& state) {
    LargeText& text = shared_text();
    std::mt19937_64 rng(1);
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i)
            benchmark::DoNotOptimize(must(text.read_line(rng() % text.len_lines())));
    }
}
BENCHMARK(BM_RandomLineReads10k)->Unit(benchmark::kMillisecond);

void BM_TypingInTheMiddle(benchmark::State& state) {
    LargeText& text = shared_text();
    uint64_t at = must(text.line_to_char(text.len_lines() / 2)).char_offset;
    for (auto _ : state) {
        must(text.replace(at, 0, "x"));
        ++at;
    }
}
BENCHMARK(BM_TypingInTheMiddle)->Unit(benchmark::kMicrosecond);

// ---- lookups inside one line of the whole file ----

LargeText& no_lf_text() {
    static std::unique_ptr<LargeText> text = open_text(g_no_lf_path);
    return *text;
}

// Char → line and char → byte offset at random points of a file without a
// line feed: each reads at most the stretch between two checkpoints.
template <class Query> void BM_NoLineFeedQuery(benchmark::State& state, Query query) {
    LargeText& text = no_lf_text();
    std::mt19937_64 rng(3);
    for (auto _ : state)
        benchmark::DoNotOptimize(must(query(text, rng() % text.len_chars())));
}
BENCHMARK_CAPTURE(BM_NoLineFeedQuery, char_to_line, [](const LargeText& t, uint64_t c) {
    return t.char_to_line(c);
})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NoLineFeedQuery, char_to_offset, [](const LargeText& t, uint64_t c) {
    return t.char_to_piece(c);
})->Unit(benchmark::kMicrosecond);

// ---- an edit among many pieces ----

// After `range(0)` scattered edits, one more edit and one offset lookup (a
// thousand times, which adds a few thousand pieces more): the piece tree
// makes both O(log pieces), so the figure barely grows from 1,000 to 100,000
// edits (bench/compare-large-text prints the ratio). Each also walks the file
// from a checkpoint, which costs the same at any count.
void BM_EditAndLookupAmongPieces(benchmark::State& state) {
    auto text = open_text();
    std::mt19937_64 rng(5);
    for (int64_t i = 0; i < state.range(0); ++i)
        must(text->replace(rng() % text->len_chars(), i % 3 == 0 ? 1 : 0, "x"));
    state.counters["pieces"] = double(text->piece_count());
    for (auto _ : state) {
        must(text->replace(rng() % text->len_chars(), 1, "y"));
        benchmark::DoNotOptimize(must(text->char_to_piece(rng() % text->len_chars())));
    }
}
BENCHMARK(BM_EditAndLookupAmongPieces)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1000)
    ->Unit(benchmark::kMicrosecond);

// ---- a replace-all that removes most of the file, undone and redone ----

// Compares the text with the file it came from, a block at a time.
bool same_as_file(const DocumentText& doc, const std::string& path) {
    auto fd = UniqueFd::open(path.c_str(), O_RDONLY);
    if (!fd) return false;
    constexpr uint64_t STEP = 8u << 20; // chars
    std::string file_bytes;
    uint64_t byte = 0;
    for (uint64_t c = 0; c < doc.len_chars(); c += STEP) {
        std::string text = must(doc.read_range(c, c + STEP));
        file_bytes.resize(text.size());
        if (::pread(fd->get(), file_bytes.data(), text.size(), off_t(byte)) != ssize_t(text.size()))
            return false;
        if (text != file_bytes) return false;
        byte += text.size();
    }
    return byte == std::filesystem::file_size(path);
}

// Removals of at most 30,000,000 chars (under 64 MiB here, the most a
// replace-all takes at once) over most of the file, made the way a
// replace-all makes them, applied, recorded in the history, undone and
// redone. The removed text is held as pieces, never copied, so the memory
// above the open document stays small however much is removed.
void BM_ReplaceAllRemovingMostOfTheFile(benchmark::State& state) {
    DocumentText doc(open_text());
    uint64_t len = doc.len_chars();
    uint64_t ranges = std::max<uint64_t>(4, (len + 29'999'999) / 30'000'000);
    uint64_t span = len / ranges;
    std::vector<Replacement> replacements;
    for (uint64_t k = 0; k < ranges; ++k)
        replacements.push_back({k * span + span / 32, (k + 1) * span - span / 32, "-"});
    size_t base = resident_bytes();
    size_t peak = base;
    auto note = [&] { peak = std::max(peak, resident_bytes()); };
    uint64_t removed_bytes = 0, history_memory = 0;
    bool identical = false, too_long = false;
    for (auto _ : state) {
        SelectionTextsLimited walk(doc, replacements, too_long);
        zand::core::EditStep step;
        while (auto change = walk.next()) {
            removed_bytes += change->removed.len_bytes();
            step.changes.push_back(std::move(*change));
        }
        if (too_long || walk.error()) {
            state.SkipWithError("a replacement was refused");
            return;
        }
        note();
        must(doc.apply_changes(step.changes));
        note();
        zand::core::EditHistory history;
        history.record(std::move(step));
        history_memory = history.memory_total();
        const zand::core::EditStep* undo = history.undo();
        must(doc.revert_changes(undo->changes));
        note();
        const zand::core::EditStep* redo = history.redo();
        must(doc.apply_changes(redo->changes));
        note();
        // Undone once more, then compared with the file (its buffers are not
        // part of the figure).
        state.PauseTiming();
        must(doc.revert_changes(history.undo()->changes));
        identical = same_as_file(doc, g_path);
        state.ResumeTiming();
    }
    state.counters["removed_MiB"] = double(removed_bytes) / (1 << 20);
    state.counters["resident_above_document_MiB"] = double(peak - base) / (1 << 20);
    state.counters["history_KiB"] = double(history_memory) / 1024;
    state.counters["identical_after_undo"] = identical ? 1 : 0;
}
BENCHMARK(BM_ReplaceAllRemovingMostOfTheFile)->Iterations(1)->Unit(benchmark::kMillisecond);

// The figures of the benchmarks that ran, each beside its goal.
void print_goals(const zand::bench::RecordingReporter& r) {
    double no_lf_mib = double(std::filesystem::file_size(g_no_lf_path)) / (1 << 20);
    if (double ns = r.ns("BM_NoLineFeedQuery/char_to_line"); ns > 0)
        std::printf("char -> line in a line of %.0f MiB: %.1f us a query (goal: at most 50 us)\n", no_lf_mib,
                    ns / 1e3);
    if (double ns = r.ns("BM_NoLineFeedQuery/char_to_offset"); ns > 0)
        std::printf("char -> byte offset in a line of %.0f MiB: %.1f us a query (goal: at most 50 us)\n",
                    no_lf_mib, ns / 1e3);
    double few = r.ns("BM_EditAndLookupAmongPieces/1000/iterations:1000");
    double mid = r.ns("BM_EditAndLookupAmongPieces/10000/iterations:1000");
    double many = r.ns("BM_EditAndLookupAmongPieces/100000/iterations:1000");
    if (few > 0 && many > 0) {
        std::printf("an edit and an offset lookup after 1,000 / 10,000 / 100,000 scattered edits: %.1f / "
                    "%.1f / %.1f us\n",
                    few / 1e3, mid / 1e3, many / 1e3);
        std::printf("  after 100,000 / after 1,000: %.2f (goal: at most 2, as log pieces grows)\n",
                    many / few);
    }
    const char* undo = "BM_ReplaceAllRemovingMostOfTheFile/iterations:1";
    if (double removed = r.counter(undo, "removed_MiB"); removed > 0) {
        std::printf("a replace-all removing %.0f MiB of a %.0f MiB file in removals under 64 MiB, recorded, "
                    "undone and redone:\n",
                    removed, double(std::filesystem::file_size(g_path)) / (1 << 20));
        std::printf(
            "  %.1f MiB resident above the open document (goal: at most 64 MiB); text identical after undo: "
            "%s\n",
            r.counter(undo, "resident_above_document_MiB"),
            r.counter(undo, "identical_after_undo") == 1 ? "yes" : "NO");
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--generate") == 0)
        return generate(argv[2], size_t(std::strtoul(argv[3], nullptr, 10)), LineFeeds::Yes) ? 0 : 1;
    if (argc == 4 && std::strcmp(argv[1], "--generate-no-lf") == 0)
        return generate(argv[2], size_t(std::strtoul(argv[3], nullptr, 10)), LineFeeds::No) ? 0 : 1;
    zand::bench::BenchTempDir temp_dir;
    auto temp_file = [&](const char* name, size_t mib, LineFeeds line_feeds) -> std::string {
        if (temp_dir.path().empty()) return {};
        std::string path = (temp_dir.path() / name).string();
        return generate(path, mib, line_feeds) ? path : std::string();
    };
    const char* lines = std::getenv("ZAND_LARGE_TEXT_FILE");
    g_path = lines && *lines ? lines : temp_file("large.txt", 48, LineFeeds::Yes);
    const char* no_lf = std::getenv("ZAND_NO_LF_FILE");
    g_no_lf_path = no_lf && *no_lf ? no_lf : temp_file("no-lf.txt", 64, LineFeeds::No);
    if (g_path.empty() || g_no_lf_path.empty()) return 1;
    benchmark::Initialize(&argc, argv);
    zand::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    print_goals(reporter);
    benchmark::Shutdown();
    return 0;
}
