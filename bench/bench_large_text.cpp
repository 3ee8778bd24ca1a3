// Large documents: index build, far and random line reads, memory held.
//
// Runs on the file named by ZAND_LARGE_TEXT_FILE (bench/compare-large-text
// makes a 1 GiB one), else on a 48 MiB file generated in a temporary folder.
// `--generate PATH MiB` writes such a file and exits.

#include "zand-editor/large_text.h"
#include "zand-editor/line_index.h"
#include "zand-platform/utf8.h"

#include <benchmark/benchmark.h>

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
// about 60 bytes a line, so 1 GiB holds well over 10,000,000 lines.
bool generate(const std::string& path, size_t mib) {
    std::mt19937_64 rng(42);
    static const char* const pieces[] = {"a", "e", "t", " ", "o", "n", "(", ";", "é", "中", "😀", "x", "1"};
    std::string chunk;
    while (chunk.size() < (1u << 20)) {
        size_t len = rng() % 100;
        for (size_t i = 0; i < len; ++i)
            chunk += pieces[rng() % std::size(pieces)];
        chunk += '\n';
    }
    std::string tmp = path + ".part";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    for (size_t i = 0; i < mib; ++i) {
        // Each 1 MiB block ends with a whole char and an LF.
        std::string block = "block " + std::to_string(i) + "\n" + chunk;
        block.resize((1u << 20) - 1);
        block.resize(zand::platform::utf8_complete_len(block));
        block.resize(1u << 20, '\n');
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

std::string g_path;

std::unique_ptr<LargeText> open_text() {
    auto fd = UniqueFd::open(g_path.c_str(), O_RDONLY);
    if (!fd) return nullptr;
    auto text = build_original_line_index(std::move(*fd));
    return text ? std::move(*text) : nullptr;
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
        structures = text->file.checkpoints.capacity() * sizeof(LineCheckpoint) + text->file.tail.capacity() +
                     text->pieces.capacity() * sizeof(LargePiece) + 2 * text->char_starts.capacity() * 8 +
                     sizeof(LargeText);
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
        benchmark::DoNotOptimize(text.read_line(flip ? line - 1 : line));
        flip = !flip;
    }
}
BENCHMARK(BM_ReadFarLine)->Unit(benchmark::kMicrosecond);

void BM_RandomLineReads10k(benchmark::State& state) {
    LargeText& text = shared_text();
    std::mt19937_64 rng(1);
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i)
            benchmark::DoNotOptimize(text.read_line(rng() % text.len_lines()));
    }
}
BENCHMARK(BM_RandomLineReads10k)->Unit(benchmark::kMillisecond);

void BM_TypingInTheMiddle(benchmark::State& state) {
    LargeText& text = shared_text();
    uint64_t at = text.line_to_char(text.len_lines() / 2).char_offset;
    for (auto _ : state) {
        text.replace(at, 0, "x");
        ++at;
    }
}
BENCHMARK(BM_TypingInTheMiddle)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--generate") == 0)
        return generate(argv[2], size_t(std::strtoul(argv[3], nullptr, 10))) ? 0 : 1;
    std::filesystem::path temp_dir;
    if (const char* path = std::getenv("ZAND_LARGE_TEXT_FILE"); path && *path) {
        g_path = path;
    } else {
        std::string pattern = (std::filesystem::temp_directory_path() / "zand-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return 1;
        temp_dir = pattern;
        g_path = (temp_dir / "large.txt").string();
        if (!generate(g_path, 48)) return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!temp_dir.empty()) std::filesystem::remove_all(temp_dir);
    return 0;
}
