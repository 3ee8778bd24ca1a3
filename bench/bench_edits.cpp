// Edits at many places at once and what follows them: typing at 10,000
// cursors in a 16 MiB document with the selections mapped, a replace-all of
// 10,000 matches through the document's change lists, the line-ending vote
// on a text of lone CRs, and positions carried through a reformatting.

#include "zand-core/diff_apply.h"
#include "zand-core/line_ending.h"
#include "zand-core/selection_mapping.h"
#include "zand-editor/document_text.h"

#include "bench_report.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace zand::core;
using namespace zand::editor;
using zand::editor::DocumentText;
using zand::editor::TextEditSpec;
using zand::platform::Rope;

namespace {

// Code-like lines of 0 to 80 chars with some non-ASCII, to `bytes` bytes.
std::string code_text(size_t bytes, uint32_t seed) {
    static const char* const words[] = {"let ",  "value",   " = ", "count",  "(",    ")",
                                        "{",     "}",       ";",   "résumé", "中文", "items",
                                        ".push", "return ", "0",   "1",      "name", ", "};
    std::mt19937 rng(seed);
    std::string s;
    s.reserve(bytes + 128);
    while (s.size() < bytes) {
        s.append(4 * (rng() % 4), ' ');
        for (size_t i = 0, n = rng() % 12; i < n; ++i)
            s += words[rng() % std::size(words)];
        s += '\n';
    }
    return s;
}

const Rope& rope_16mib() {
    static const Rope rope(code_text(16u << 20, 1));
    return rope;
}

void must(zand::platform::ErrorOr<void> result) {
    if (!result) std::abort();
}

// One char typed at 10,000 cursors spread over a 16 MiB document: the
// change list is made, applied in one pass, and every selection mapped.
void BM_TypingAt10000Cursors(benchmark::State& state) {
    const Rope& base = rope_16mib();
    constexpr uint64_t CURSORS = 10000;
    uint64_t step = base.len_chars() / CURSORS;
    std::vector<Selection> cursors;
    for (uint64_t i = 0; i < CURSORS; ++i)
        cursors.push_back({i * step + 3, i * step + 3});
    for (auto _ : state) {
        DocumentText doc(base); // a snapshot copy: the rope's nodes are shared
        std::vector<TextChange> changes;
        changes.reserve(CURSORS);
        for (uint64_t i = 0; i < CURSORS; ++i)
            changes.push_back({{}, "x", cursors[i].head + i}); // offsets count the earlier insertions
        must(doc.apply_changes(changes));
        benchmark::DoNotOptimize(map_selections_through_changes(cursors, changes));
    }
}
BENCHMARK(BM_TypingAt10000Cursors)->Unit(benchmark::kMillisecond);

// A replace-all's change list, from the last match to the first, through the
// document's batch path.
void BM_ReplaceAll10000ThroughDocumentText(benchmark::State& state) {
    const Rope& base = rope_16mib();
    uint64_t step = base.len_chars() / 10000;
    std::vector<TextEditSpec> changes;
    for (uint64_t i = 10000; i-- > 0;)
        changes.push_back({i * step, 5, "renamed"});
    for (auto _ : state) {
        DocumentText doc(base);
        must(doc.apply_change_list(changes));
        benchmark::DoNotOptimize(doc.len_chars());
    }
}
BENCHMARK(BM_ReplaceAll10000ThroughDocumentText)->Unit(benchmark::kMillisecond);

// 16 MiB of lines that end in a lone CR: the vote reads its first 1,000
// lines once.
void BM_LineEndingVoteOnLoneCrs(benchmark::State& state) {
    std::string text = code_text(16u << 20, 2);
    std::replace(text.begin(), text.end(), '\n', '\r');
    for (auto _ : state)
        benchmark::DoNotOptimize(vote_line_ending(text));
}
BENCHMARK(BM_LineEndingVoteOnLoneCrs)->Unit(benchmark::kMicrosecond);

// A reformatting of 160,000 lines that re-indents 320 of them (within what the
// line diff finds one by one), and 10,000 positions carried through it.
void BM_RemapThroughScatteredChanges(benchmark::State& state) {
    std::string old_text = code_text(4u << 20, 3);
    std::string new_text;
    std::mt19937 rng(4);
    for (size_t start = 0; start < old_text.size();) {
        size_t end = old_text.find('\n', start) + 1;
        if (rng() % 500 == 0) new_text += "  ";
        new_text.append(old_text, start, end - start);
        start = end;
    }
    std::vector<TextChange> changes = diff_to_changes(old_text, new_text);
    std::vector<uint64_t> positions;
    uint64_t chars = zand::platform::utf8_char_count(old_text);
    for (uint64_t i = 0; i < 10000; ++i)
        positions.push_back((i * 7919) % chars);
    for (auto _ : state)
        benchmark::DoNotOptimize(remap_selections_through_diff(changes, positions));
    state.counters["changes"] = double(changes.size());
}
BENCHMARK(BM_RemapThroughScatteredChanges)->Unit(benchmark::kMillisecond);

// Every line of 20,000 changed, so the line search inside the one change
// gives up, and 1,000 positions inside it mapped by content over the whole
// change.
void BM_RemapInsideOneGivenUpChange(benchmark::State& state) {
    std::string old_text = code_text(1u << 20, 5);
    std::string new_text;
    for (char c : old_text)
        new_text += c == ';' ? ',' : c;
    std::vector<TextChange> changes = diff_to_changes(old_text, new_text);
    std::vector<uint64_t> positions;
    uint64_t chars = zand::platform::utf8_char_count(old_text);
    for (uint64_t i = 0; i < 1000; ++i)
        positions.push_back(i * (chars / 1000));
    for (auto _ : state)
        benchmark::DoNotOptimize(remap_selections_through_diff(changes, positions));
    state.counters["changes"] = double(changes.size());
}
BENCHMARK(BM_RemapInsideOneGivenUpChange)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    zand::bench::RecordingReporter r;
    benchmark::RunSpecifiedBenchmarks(&r);
    if (double ns = r.ns("BM_TypingAt10000Cursors"); ns > 0)
        std::printf("a char typed at 10,000 cursors in a 16 MiB document, selections mapped: %.2f ms "
                    "(goal: at most 5 ms)\n",
                    ns / 1e6);
    if (double ns = r.ns("BM_LineEndingVoteOnLoneCrs"); ns > 0)
        std::printf("line-ending vote on 16 MiB of lines ending in a lone CR: %.1f us (goal: at most 100 us; "
                    "it reads the first 1,000 lines once)\n",
                    ns / 1e3);
    if (double ns = r.ns("BM_RemapThroughScatteredChanges"); ns > 0)
        std::printf(
            "10,000 positions through a reformatting of 320 scattered lines: %.2f ms (goal: at most 10 ms)\n",
            ns / 1e6);
    if (double ns = r.ns("BM_RemapInsideOneGivenUpChange"); ns > 0)
        std::printf(
            "1,000 positions inside one change of 1 MiB whose line search gave up: %.1f ms (goal: at most "
            "50 ms, one pass over the change)\n",
            ns / 1e6);
    benchmark::Shutdown();
    return 0;
}
