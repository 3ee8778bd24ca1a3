// Rope speed on a 16 MiB text of code-like lines.
#include "zand-platform/rope.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

using namespace zand::platform;

namespace {

// Built once, on first use, and shared by the benchmarks. The seed is fixed and the standard
// defines the output of mt19937, so each run measures the same text.
const std::string& big_text() {
    static const std::string text = [] {
        std::mt19937 rng(1);
        // The accented and Chinese words make byte and character offsets differ: they take 8 bytes
        // for 6 characters and 6 bytes for 2. With ASCII alone, char_to_byte would have nothing to
        // tell apart.
        static const char* const words[] = {"let",
                                            "value",
                                            "return",
                                            "if",
                                            "else",
                                            "for",
                                            "(",
                                            ")",
                                            "{",
                                            "}",
                                            "=",
                                            "+",
                                            "count",
                                            "items",
                                            "name",
                                            "0",
                                            "1",
                                            ";",
                                            ",",
                                            "//",
                                            "r\xC3\xA9sum\xC3\xA9",
                                            "\xE4\xB8\xAD\xE6\x96\x87",
                                            "self",
                                            "None",
                                            "\"text\""};
        std::string s;
        s.reserve(16 << 20);
        // The size is tested before each line, so the text ends with a whole line and may pass 16
        // MiB by a little.
        while (s.size() < (16u << 20)) {
            size_t indent = rng() % 4;
            s.append(indent * 4, ' ');
            // Zero words are possible, which leaves blank lines and lines of spaces only among the
            // others.
            size_t n = rng() % 12;
            for (size_t i = 0; i < n; ++i) {
                s += words[rng() % std::size(words)];
                s += ' ';
            }
            s += '\n';
        }
        return s;
    }();
    return text;
}

// Benchmarks that only read use this rope by reference. Those that edit must take a copy, or they
// would change the text the later ones measure.
const Rope& big_rope() {
    static const Rope rope(big_text());
    return rope;
}

// The limit itself can be drawn, so callers pass the last valid position: len_chars() for the end
// of the text, but len_lines() - 1 for a line index.
std::vector<size_t> random_positions(size_t limit, size_t n) {
    std::mt19937 rng(2);
    std::vector<size_t> out(n);
    for (auto& p : out)
        p = std::uniform_int_distribution<size_t>(0, limit)(rng);
    return out;
}

void BM_BuildFromUtf8(benchmark::State& state) {
    const std::string& text = big_text();
    for (auto _ : state) {
        // The rope is also destroyed inside the loop, so its release is part of the time.
        Rope r(text);
        benchmark::DoNotOptimize(r.len_chars());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_BuildFromUtf8)->Unit(benchmark::kMillisecond);

void BM_BuilderBlocks64K(benchmark::State& state) {
    const std::string& text = big_text();
    for (auto _ : state) {
        // The text is cut by bytes, so a block may end in the middle of a multi-byte character.
        // substr shortens the last block to what is left.
        RopeBuilder b;
        for (size_t at = 0; at < text.size(); at += 65536)
            b.append(std::string_view(text).substr(at, 65536));
        Rope r = b.finish();
        benchmark::DoNotOptimize(r.len_chars());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_BuilderBlocks64K)->Unit(benchmark::kMillisecond);

void BM_CharToLine(benchmark::State& state) {
    const Rope& r = big_rope();
    // The positions are drawn before the loop to keep the random generator out of the time. 4096
    // is a power of two, so the mask with 4095 wraps the index cheaply: 4096 becomes 0 again.
    auto pos = random_positions(r.len_chars(), 4096);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(r.char_to_line(pos[i++ & 4095]));
}
BENCHMARK(BM_CharToLine);

void BM_LineToChar(benchmark::State& state) {
    const Rope& r = big_rope();
    auto pos = random_positions(r.len_lines() - 1, 4096);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(r.line_to_char(pos[i++ & 4095]));
}
BENCHMARK(BM_LineToChar);

void BM_CharToByte(benchmark::State& state) {
    const Rope& r = big_rope();
    auto pos = random_positions(r.len_chars(), 4096);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(r.char_to_byte(pos[i++ & 4095]));
}
BENCHMARK(BM_CharToByte);

void BM_InsertChar(benchmark::State& state) {
    Rope r = big_rope();
    // Drawn from the starting length. The rope only grows, so these positions stay valid however
    // many iterations run.
    auto pos = random_positions(r.len_chars(), 4096);
    size_t i = 0;
    for (auto _ : state)
        r.insert(pos[i++ & 4095], "x");
}
BENCHMARK(BM_InsertChar);

// Typing: each char goes where the last one went.
void BM_TypingInOnePlace(benchmark::State& state) {
    Rope r = big_rope();
    // Starts inside the text and moves on by one with each insert, so the edit point stays next to
    // the previous one, unlike the scattered positions of BM_InsertChar.
    size_t at = r.len_chars() / 3;
    for (auto _ : state)
        r.insert(at++, "x");
}
BENCHMARK(BM_TypingInOnePlace);

void BM_InsertLine(benchmark::State& state) {
    Rope r = big_rope();
    // Each insert adds 27 characters with a line break, so the line count grows along with the
    // text.
    auto pos = random_positions(r.len_chars(), 4096);
    size_t i = 0;
    for (auto _ : state)
        r.insert(pos[i++ & 4095], "    let value = count + 1;\n");
}
BENCHMARK(BM_InsertLine);

void BM_RemoveChars(benchmark::State& state) {
    Rope r = big_rope();
    // Positions come from the first half only, which leaves the second half as room for the text
    // to shrink by 3 characters an iteration.
    auto pos = random_positions(r.len_chars() / 2, 4096);
    size_t i = 0;
    for (auto _ : state) {
        size_t p = pos[i++ & 4095];
        r.remove(p, p + 3);
    }
}
BENCHMARK(BM_RemoveChars);

void BM_RemoveSpanningLeaves(benchmark::State& state) {
    Rope r = big_rope();
    // Works together with the restart below: before each removal at least three quarters of the
    // text remain, and p is at most half of it, so p + 3000 stays inside.
    auto pos = random_positions(r.len_chars() / 2, 4096);
    size_t i = 0;
    for (auto _ : state) {
        size_t p = pos[i++ & 4095];
        r.remove(p, p + 3000);
        // Start again from the full text now and then (a cheap snapshot copy).
        if (r.len_chars() < big_rope().len_chars() * 3 / 4) r = big_rope();
    }
}
BENCHMARK(BM_RemoveSpanningLeaves);

// The bulk edit of a replace-all goes through the document's change lists:
// see BM_ReplaceAll10000ThroughDocumentText in bench_edits.cpp.

void BM_ChunkIteration(benchmark::State& state) {
    const Rope& r = big_rope();
    for (auto _ : state) {
        // Every byte is read, as a scan of the text would.
        uint64_t sum = 0;
        RopeChunks it = r.chunks();
        while (auto c = it.next())
            for (unsigned char b : *c)
                sum += b;
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(r.len_bytes()));
}
BENCHMARK(BM_ChunkIteration)->Unit(benchmark::kMillisecond);

void BM_CharIteration(benchmark::State& state) {
    const Rope& r = big_rope();
    for (auto _ : state) {
        // Folding each character into x, which is then handed to DoNotOptimize, keeps the compiler
        // from dropping the decoding.
        char32_t x = 0;
        RopeChars it = r.chars();
        while (auto c = it.next())
            x ^= *c;
        benchmark::DoNotOptimize(x);
    }
    // Counted in bytes and not characters, so the rate compares directly with the chunk and line
    // iterations.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(r.len_bytes()));
}
BENCHMARK(BM_CharIteration)->Unit(benchmark::kMillisecond);

void BM_LineIteration(benchmark::State& state) {
    const Rope& r = big_rope();
    for (auto _ : state) {
        size_t sum = 0;
        RopeLines it = r.lines();
        // Only the sizes are added up, so this times finding and handing out the lines and not a
        // read of their text.
        while (auto l = it.next())
            sum += l->size();
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(r.len_bytes()));
}
BENCHMARK(BM_LineIteration)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
