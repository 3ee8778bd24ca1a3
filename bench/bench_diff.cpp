// Line diff speed: two 100,000-line texts with a few hundred scattered edits
// (the common case of the change marks and of applying a formatter's
// output), and the worst case that the search's work budget allows.
//
// Also a small command-line tool for bench/compare-diff:
//   zand_bench_diff --write-files DIR   writes scattered-{old,new}.txt and
//                                       worst-{old,new}.txt into DIR
//   zand_bench_diff --diff OLD NEW      reads two files, diffs them, prints
//                                       the hunk count and whether the search
//                                       gave up at its work limit

#include "zand-core/diff_apply.h"
#include "zand-core/line_diff.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <random>
#include <set>
#include <string>

using namespace zand::core;

namespace {

constexpr int LINES = 100'000;

std::string code_line(std::mt19937_64& rng) {
    static const char* const shapes[] = {
        "    int value_%u = compute(%u, %u);",
        "    if (count_%u > %u) return offset + %u;",
        "        result.push_back(items[%u] * %u + %u);",
        "// note %u: keep the order of %u and %u",
        "    auto name_%u = lookup(\"key-%u\", %u);",
    };
    std::uniform_int_distribution<unsigned> num(0, 99999), shape(0, 9);
    unsigned s = shape(rng);
    if (s == 5) return "";
    if (s == 6) return "}";
    char buf[160];
    std::snprintf(buf, sizeof buf, shapes[s % 5], num(rng), num(rng), num(rng));
    return buf;
}

struct TextPair {
    std::string old_text, new_text;
};

// 100 insertions, 100 deletions and 100 modified lines at random places:
// 400 inserted plus deleted lines, within the search's cost bound.
TextPair scattered_pair() {
    std::mt19937_64 rng(42);
    std::vector<std::string> lines;
    lines.reserve(LINES);
    for (int i = 0; i < LINES; ++i)
        lines.push_back(code_line(rng));
    std::set<int> places;
    while (places.size() < 300)
        places.insert(int(std::uniform_int_distribution<int>(0, LINES - 1)(rng)));
    TextPair p;
    int k = 0;
    auto it = places.begin();
    for (int i = 0; i < LINES; ++i) {
        p.old_text += lines[size_t(i)];
        p.old_text += '\n';
        if (it != places.end() && *it == i) {
            switch (k++ % 3) {
            case 0: // insertion before the line
                p.new_text.append("    inserted_line(").append(std::to_string(i)).append(");\n");
                p.new_text += lines[size_t(i)] + '\n';
                break;
            case 1: // deletion
                break;
            case 2: // modification
                p.new_text += lines[size_t(i)] + " // changed\n";
                break;
            }
            ++it;
        } else {
            p.new_text += lines[size_t(i)] + '\n';
        }
    }
    return p;
}

// Two alternating lines, one in 250 of the new side replaced: every other
// diagonal matches along long snakes, so the search spends its whole work
// budget and gives up (one hunk over everything).
TextPair worst_pair() {
    TextPair p;
    for (int i = 0; i < LINES; ++i) {
        const char* line = i % 2 ? "    }\n" : "        return value;\n";
        p.old_text += line;
        if (i % 250 == 125)
            p.new_text.append("        changed_").append(std::to_string(i)).append("();\n");
        else
            p.new_text += line;
    }
    return p;
}

const TextPair& scattered() {
    static const TextPair p = scattered_pair();
    return p;
}

const TextPair& worst() {
    static const TextPair p = worst_pair();
    return p;
}

void BM_DiffTextsScattered(benchmark::State& state) {
    const TextPair& p = scattered();
    for (auto _ : state)
        benchmark::DoNotOptimize(diff_texts(p.old_text, p.new_text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.old_text.size() + p.new_text.size()));
}
BENCHMARK(BM_DiffTextsScattered)->Unit(benchmark::kMillisecond);

void BM_DiffTextsWorkLimit(benchmark::State& state) {
    const TextPair& p = worst();
    for (auto _ : state)
        benchmark::DoNotOptimize(diff_texts(p.old_text, p.new_text));
}
BENCHMARK(BM_DiffTextsWorkLimit)->Unit(benchmark::kMillisecond);

// 500 lines against 500 other lines: the search runs to its cost bound.
void BM_DiffTextsCostLimit(benchmark::State& state) {
    std::string a, b;
    for (int i = 0; i < 500; ++i) {
        a.append("old ").append(std::to_string(i)).append("\n");
        b.append("new ").append(std::to_string(i)).append("\n");
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(diff_texts(a, b));
}
BENCHMARK(BM_DiffTextsCostLimit)->Unit(benchmark::kMillisecond);

void BM_DiffToChangesScattered(benchmark::State& state) {
    const TextPair& p = scattered();
    for (auto _ : state)
        benchmark::DoNotOptimize(diff_to_changes(p.old_text, p.new_text));
}
BENCHMARK(BM_DiffToChangesScattered)->Unit(benchmark::kMillisecond);

bool write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return bool(out);
}

bool read_file(const char* path, std::string& text) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    size_t size = size_t(in.tellg());
    in.seekg(0);
    bool ok = true;
    text.resize_and_overwrite(size, [&](char* p, size_t n) {
        ok = bool(in.read(p, std::streamsize(n)));
        return ok ? n : 0;
    });
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write-files") == 0) {
        std::string dir = argv[2];
        bool ok = write_file(dir + "/scattered-old.txt", scattered().old_text) &&
                  write_file(dir + "/scattered-new.txt", scattered().new_text) &&
                  write_file(dir + "/worst-old.txt", worst().old_text) &&
                  write_file(dir + "/worst-new.txt", worst().new_text);
        if (!ok) std::cerr << "zand_bench_diff: cannot write into " << dir << "\n";
        return ok ? 0 : 1;
    }
    if (argc == 4 && std::strcmp(argv[1], "--diff") == 0) {
        std::string a, b;
        if (!read_file(argv[2], a) || !read_file(argv[3], b)) {
            std::cerr << "zand_bench_diff: cannot read the files\n";
            return 2;
        }
        DiffSearch search = DiffSearch::Found;
        size_t hunks = diff_texts(a, b, &search).size();
        std::cout << hunks << " hunks" << (search == DiffSearch::GaveUp ? ", search gave up" : "") << "\n";
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
