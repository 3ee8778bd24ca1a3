// The diff tab's model: the computation of a whole diff (hunks, changes
// inside lines, hunk hashes) on two 100,000-line texts with 100 scattered
// changes and on two unrelated 20,000-line texts (the bounded search gives
// up), with the bytes a view then holds besides its shared texts; and the
// synchronous re-diff of a followed document of 2,999 line breaks after one
// typed char.
//
// Goals: the re-diff under 4 ms; the view's own bytes (rows, anchors, hunks
// and their changes) far below its texts'. The whole-process comparison with
// git and GNU diff is bench/compare-diff-view.

#include "zand-core/line_diff.h"
#include "zand-editor/diff_view.h"
#include "zand-syntax/language.h"

#include "bench_report.h"
#include "diff_view_inputs.h"

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace zand;

namespace {

struct RopePair {
    platform::Rope old_text, new_text;
};

const RopePair& scattered() {
    static const RopePair pair = [] {
        bench::DiffTextPair p = bench::diff_scattered_pair();
        return RopePair{platform::Rope(p.old_text), platform::Rope(p.new_text)};
    }();
    return pair;
}

const RopePair& unrelated() {
    static const RopePair pair = [] {
        bench::DiffTextPair p = bench::diff_unrelated_pair();
        return RopePair{platform::Rope(p.old_text), platform::Rope(p.new_text)};
    }();
    return pair;
}

// A side that shares `text` (a rope copy shares its nodes).
editor::TextSnapshot side(const platform::Rope& text) {
    editor::TextSnapshot s = editor::TextSnapshot::new_snapshot("side", "", std::nullopt, syntax::PLAIN_TEXT);
    s.text = text;
    return s;
}

template <typename T>
size_t vector_bytes(const std::vector<T>& v) {
    return v.capacity() * sizeof(T);
}

// What the view holds besides its two texts.
size_t view_own_bytes(const editor::DiffView& view) {
    size_t bytes = vector_bytes(view.left_rows) + vector_bytes(view.right_rows) + vector_bytes(view.left_hunk_rows) +
                   vector_bytes(view.right_hunk_rows) + vector_bytes(view.anchors) + vector_bytes(view.hunks) +
                   vector_bytes(view.hunk_hashes) + vector_bytes(view.inline_changes);
    for (const auto& changes : view.inline_changes) {
        if (!changes) continue;
        bytes += vector_bytes(changes->old_lines) + vector_bytes(changes->new_lines);
        for (const editor::ColumnRanges& line : changes->old_lines)
            bytes += vector_bytes(line);
        for (const editor::ColumnRanges& line : changes->new_lines)
            bytes += vector_bytes(line);
    }
    return bytes;
}

// Counters of the view a tab would show for the pair: its own bytes, split
// into rows and anchors, the texts' bytes, and whether the view shares the
// texts rather than copying them.
void count_view(benchmark::State& state, const RopePair& pair) {
    const editor::DiffView view = editor::DiffView::new_view(side(pair.old_text), side(pair.new_text));
    state.counters["hunks"] = double(view.hunks.size());
    state.counters["rows"] = double(view.left_rows.size() + view.right_rows.size());
    state.counters["row_bytes"] = double(vector_bytes(view.left_rows) + vector_bytes(view.right_rows) +
                                         vector_bytes(view.left_hunk_rows) + vector_bytes(view.right_hunk_rows));
    state.counters["anchor_bytes"] = double(vector_bytes(view.anchors));
    state.counters["view_bytes"] = double(view_own_bytes(view));
    state.counters["text_bytes"] = double(pair.old_text.len_bytes() + pair.new_text.len_bytes());
    state.counters["shares_texts"] =
        double(view.left.text.root() == pair.old_text.root() && view.right.text.root() == pair.new_text.root());
}

void BM_ComputeDiffScattered(benchmark::State& state) {
    const RopePair& pair = scattered();
    for (auto _ : state)
        benchmark::DoNotOptimize(editor::compute_diff(pair.old_text, pair.new_text));
    count_view(state, pair);
}
BENCHMARK(BM_ComputeDiffScattered)->Unit(benchmark::kMillisecond);

void BM_ComputeDiffUnrelated(benchmark::State& state) {
    const RopePair& pair = unrelated();
    for (auto _ : state)
        benchmark::DoNotOptimize(editor::compute_diff(pair.old_text, pair.new_text));
    count_view(state, pair);
    core::DiffSearch search = core::DiffSearch::Found;
    (void)core::diff_texts(pair.old_text.to_string(), pair.new_text.to_string(), &search);
    state.counters["gave_up"] = double(search == core::DiffSearch::GaveUp);
}
BENCHMARK(BM_ComputeDiffUnrelated)->Unit(benchmark::kMillisecond);

// A followed document of 2,999 line breaks, one line already changed
// against HEAD; each iteration types one char into another line (or erases
// it again, so every iteration sees the same texts) and re-diffs at once,
// as the window does below its background threshold.
void BM_RediffFollowedAfterOneTypedChar(benchmark::State& state) {
    const platform::Rope head(bench::diff_followed_text());
    platform::Rope doc = head;
    doc.insert(doc.line_to_char(100), "    edited_before();\n");
    editor::DiffView view = editor::DiffView::new_view(side(head), side(doc));
    view.right_focused = true;
    const size_t at = doc.line_to_char(1500) + 8;
    bool typed = false;
    for (auto _ : state) {
        platform::Rope edited = view.right.text;
        if (typed) edited.remove(at, at + 1);
        else edited.insert(at, "x");
        typed = !typed;
        view.set_right_text(std::move(edited));
        benchmark::DoNotOptimize(view.hunks.data());
    }
    state.counters["hunks"] = double(view.hunks.size());
    state.counters["line_breaks"] = double(view.right.text.len_line_breaks());
}
BENCHMARK(BM_RediffFollowedAfterOneTypedChar)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double rediff_ms = reporter.ns("BM_RediffFollowedAfterOneTypedChar") / 1e6;
    if (rediff_ms > 0)
        std::printf("re-diff of 2,999 line breaks after one typed char: %.3f ms (goal: under 4 ms)\n", rediff_ms);
    for (const char* name : {"BM_ComputeDiffScattered", "BM_ComputeDiffUnrelated"}) {
        const double view = reporter.counter(name, "view_bytes"), text = reporter.counter(name, "text_bytes");
        if (text > 0)
            std::printf("%s: the view holds %.1f KiB of its own beside %.1f KiB of shared texts (%s)\n", name,
                        view / 1024, text / 1024,
                        reporter.counter(name, "shares_texts") == 1 ? "not copied" : "COPIED");
    }
    return 0;
}
