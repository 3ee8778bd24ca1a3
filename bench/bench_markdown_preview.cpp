// Two questions the window asks of a laid-out Markdown preview, on the
// 10,000-block document of bench_markdown_layout laid out with the
// machine's fonts in a headless window: which text position lies under a
// point (App::preview_hit_at, goal under 50 µs a hit), and the preview's
// plain text as a document for find (App::preview_search_document, goal
// under 20 ms, its text no larger than the layout's plain text).
// Before timing, the program checks its answers (points in the middle of a
// char of a text run hit that char; the search document holds exactly the
// layout's plain text under a negative id) and fails loudly when they are
// wrong.
// `--write-input=FILE` writes the document; `--plain-text FILE [--phases]`
// is the whole process of bench/compare-markdown-preview: reads FILE,
// parses and lays it out, builds the search document and writes its text
// to standard output (with --phases, each step's time to standard error).

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/preview/layout/layout_pass.h"
#include "zand-app/preview/state/preview_hits.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-app/settings/state/layout.h"
#include "zand-config/app_state.h"
#include "zand-editor/document_list.h"
#include "zand-platform/rope.h"
#include "zand-preview/markdown/markdown_document.h"
#include "zand-render/font_discovery.h"
#include "zand-render/theme.h"
#include "zand-shell/fake_shell.h"

#include "bench_report.h"
#include "markdown_inputs.h"
#include "read_file.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;

namespace {

// ---- The input: bench_markdown_layout's document (bench/compare-markdown-preview
// checks that both programs write the same file).

using bench::BLOCKS;
using bench::FIRST_LONG;
using bench::LONG_COUNT;
using bench::generate_document;

// ---- The window.

// The pane and the painter's placement of the content in it: a 760-px
// column, as in bench_markdown_layout.
constexpr render::Rect PANE{0, 36, 800, 780};
constexpr float PAD = 20;
constexpr float INSET = 16;
constexpr float FONT_SIZE = 16;

render::FontSetRef& fonts() {
    static render::FontSetRef set = [] {
        auto found = render::discover_fonts(std::nullopt, std::nullopt);
        if (!found) {
            std::fprintf(stderr, "bench_markdown_preview: no fonts (%s); fixed advances used\n",
                         found.error().c_str());
            render::FontSetRef none = render::FontSet::create();
            none->fixed_advance_em = 0.55f;
            return none;
        }
        return std::move(*found);
    }();
    return set;
}

using Clock = std::chrono::steady_clock;
double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "bench_markdown_preview: WRONG RESULT: %s\n", what.c_str());
    std::exit(1);
}

// A window with one writable Markdown tab shown as its preview alone, the
// preview parsed and laid out as the painter would leave it.
struct Window {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    double parse_ms = 0, layout_ms = 0;

    explicit Window(const std::string& text) {
        shell::WindowAttributes attributes;
        attributes.inner_size = {1280, 820};
        app.native_window = *shell.create_window(attributes);
        editor::Document doc = editor::Document::new_document(1, platform::Rope(text));
        doc.path = std::filesystem::path("/tmp/bench/doc.md");
        doc.set_preview_mode(editor::PreviewMode::Preview);
        app.documents.documents.push_back(std::move(doc));
        app.documents.active = 0;

        MarkdownPreviewState& md = state();
        md.reset(uint64_t(1));
        auto t0 = Clock::now();
        md.document = std::make_shared<const preview::MarkdownDocument>(preview::build_markdown_document(text));
        parse_ms = ms_since(t0);
        md.parsed_version = app.active_document()->version();
        LayoutPassInputs inputs;
        inputs.fonts = fonts().get();
        inputs.theme = app.theme;
        inputs.text = app.active_document()->text().rope();
        inputs.path = app.active_document()->path;
        inputs.caches = &md.layout_cache;
        inputs.images = &md.images;
        inputs.open_details = &md.open_details;
        PreviewLayoutKey key{{0, 0, 0, 1}, {1, 1, 1, 1}, 0, PANE.width - 2 * PAD, FONT_SIZE};
        t0 = Clock::now();
        PreviewLayout layout;
        layout_markdown_preview(layout, inputs, md.document, key, std::nullopt, {});
        layout_ms = ms_since(t0);
        layout.column_left = PANE.x + PAD;
        layout.top_inset = INSET;
        md.viewport = PANE;
        md.content_height = layout.content_height + 2 * INSET;
        md.layout = std::move(layout);
    }

    MarkdownPreviewState& state() { return app.previews->markdown_preview; }
    const PreviewLayout& layout() { return *state().layout; }
    // A content y (0 at the first block's top) in window coordinates; the
    // preview is not scrolled.
    float window_y(float content_y) { return PANE.y + INSET + content_y; }
};

// ---- Hits.

// A point and the hit it must give: the text offset of a char, or any
// position of the expected block (`text_offset` none).
struct HitProbe {
    float x = 0, y = 0;
    uint64_t block = 0;
    std::optional<uint64_t> text_offset;
};

// The first text run (tags 0 and 1) of block `b` with at least one char,
// if any.
const TextRunPiece* first_run(const BlockLayout& block) {
    for (const PreviewPiece& piece : block.pieces)
        if ((piece.tag == PieceTag::Text || piece.tag == PieceTag::SourceText) && piece.run() &&
            piece.run()->advances && !piece.run()->advances->empty())
            return piece.run();
    return nullptr;
}

// Points in a quarter of a char of a run, at the vertical middle of its
// line: char `k` of the run. `which` picks the run among those of the block.
std::optional<HitProbe> probe_in_run(Window& w, size_t b, size_t which, size_t k) {
    const BlockLayout& block = *w.layout().blocks[b].second;
    std::vector<const TextRunPiece*> runs;
    for (const PreviewPiece& piece : block.pieces)
        if ((piece.tag == PieceTag::Text || piece.tag == PieceTag::SourceText) && piece.run() &&
            piece.run()->advances && !piece.run()->advances->empty())
            runs.push_back(piece.run());
    if (runs.empty()) return std::nullopt;
    const TextRunPiece& run = *runs[which % runs.size()];
    const std::vector<float>& adv = *run.advances;
    k %= adv.size();
    float left = run.x;
    for (size_t i = 0; i < k; ++i)
        left += adv[i];
    HitProbe p;
    p.x = w.layout().column_left + left + adv[k] / 4;
    p.y = w.window_y(w.layout().block_tops[b] + run.baseline - 0.35f * run.size);
    p.block = b;
    p.text_offset = w.layout().block_text_starts[b] + run.text_offset + k;
    return p;
}

// Points spread over the whole document: chars of text runs, a point left
// of a block's column and one far right of it, and one far below the
// content; and points in the 4 KB paragraphs, where the candidate blocks
// hold the most runs.
struct HitSets {
    std::vector<HitProbe> spread;
    std::vector<HitProbe> long_paragraphs;
};

HitSets make_probes(Window& w) {
    HitSets sets;
    const PreviewLayout& layout = w.layout();
    const size_t count = layout.blocks.size();
    for (size_t b = 0; b < count; b += 7) {
        const BlockLayout& block = *layout.blocks[b].second;
        if (block.text.size() > 2048) continue;
        if (auto p = probe_in_run(w, b, b / 7, b / 3)) sets.spread.push_back(*p);
        if (b % 49 == 0)
            if (const TextRunPiece* run = first_run(block)) {
                const float y = w.window_y(layout.block_tops[b] + run->baseline - 0.35f * run->size);
                sets.spread.push_back({layout.column_left - 15, y, b, std::nullopt});
                sets.spread.push_back({layout.column_left + 2000, y, b, std::nullopt});
            }
    }
    sets.spread.push_back({PANE.x + PANE.width / 2, w.window_y(layout.content_height + 5000), count - 1, std::nullopt});
    for (size_t b = 0; b < count; ++b) {
        if (layout.blocks[b].second->text.size() <= 2048) continue;
        for (size_t i = 0; i < 16; ++i)
            if (auto p = probe_in_run(w, b, i * 37 + b, i * 5)) sets.long_paragraphs.push_back(*p);
    }
    return sets;
}

void check_probes(Window& w, const std::vector<HitProbe>& probes, const char* set) {
    if (probes.empty()) fail(std::string(set) + ": no points to hit");
    const PreviewLayout& layout = w.layout();
    for (const HitProbe& p : probes) {
        const PreviewHit hit = w.app.preview_hit_at(p.x, p.y);
        const uint64_t start = layout.block_text_starts[p.block];
        const uint64_t end = start + layout.blocks[p.block].second->text_chars;
        std::string why;
        if (hit.kind == PreviewHit::Nothing)
            why = "nothing hit";
        else if (p.text_offset && (hit.block != p.block || hit.text_offset != *p.text_offset))
            why = "expected block " + std::to_string(p.block) + " text offset " + std::to_string(*p.text_offset);
        else if (!p.text_offset && p.block + 1 == layout.blocks.size() && hit.block + 2 < layout.blocks.size())
            why = "expected one of the last blocks";
        else if (!p.text_offset && p.block + 1 < layout.blocks.size() &&
                 (hit.block != p.block || hit.text_offset < start || hit.text_offset > end))
            why = "expected a position in block " + std::to_string(p.block);
        if (!why.empty())
            fail(std::string(set) + ": hit at (" + std::to_string(p.x) + ", " + std::to_string(p.y) + "): kind " +
                 std::to_string(hit.kind) + ", block " + std::to_string(hit.block) + ", text offset " +
                 std::to_string(hit.text_offset) + "; " + why);
    }
}

// ---- The search document.

uint64_t plain_text_chars(const PreviewLayout& layout) {
    uint64_t chars = 0;
    for (const auto& [key, block] : layout.blocks)
        chars += block->text_chars;
    return chars;
}

uint64_t plain_text_bytes(const PreviewLayout& layout) {
    uint64_t bytes = 0;
    for (const auto& [key, block] : layout.blocks)
        bytes += block->text.size();
    return bytes;
}

// Builds the search document afresh and checks it: the layout's plain text,
// whole and in block order, under the next negative id.
editor::Document& build_search_document(Window& w) {
    MarkdownPreviewState& md = w.state();
    md.search_document.reset();
    const uint64_t counter = md.search_counter;
    editor::Document* doc = w.app.preview_search_document();
    if (!doc) fail("no search document");
    if (int64_t(doc->id) != -int64_t(counter) - 3)
        fail("search document id " + std::to_string(int64_t(doc->id)) + ", expected " +
             std::to_string(-int64_t(counter) - 3));
    const PreviewLayout& layout = w.layout();
    const uint64_t chars = doc->text().len_chars();
    if (chars != plain_text_chars(layout))
        fail("search document of " + std::to_string(chars) + " chars, the layout's plain text " +
             std::to_string(plain_text_chars(layout)));
    for (size_t b : {size_t(0), layout.blocks.size() / 2, layout.blocks.size() - 1}) {
        const BlockLayout& block = *layout.blocks[b].second;
        const uint64_t start = layout.block_text_starts[b];
        if (doc->text().slice_string(start, start + block.text_chars) != block.text)
            fail("search document differs from the plain text of block " + std::to_string(b));
    }
    if (w.app.preview_search_document() != doc) fail("search document built again before a reset");
    return *doc;
}

const std::string& document() {
    static const std::string text = generate_document();
    return text;
}

Window& window() {
    static Window w(document());
    return w;
}

const HitSets& probes() {
    static const HitSets sets = make_probes(window());
    return sets;
}

void run_hits(benchmark::State& state, const std::vector<HitProbe>& points) {
    Window& w = window();
    size_t i = 0;
    for (auto _ : state) {
        const HitProbe& p = points[i];
        benchmark::DoNotOptimize(w.app.preview_hit_at(p.x, p.y));
        if (++i == points.size()) i = 0;
    }
}

void BM_PreviewHitAt(benchmark::State& state) {
    run_hits(state, probes().spread);
}
BENCHMARK(BM_PreviewHitAt);

void BM_PreviewHitAtLongParagraphs(benchmark::State& state) {
    run_hits(state, probes().long_paragraphs);
}
BENCHMARK(BM_PreviewHitAtLongParagraphs);

void BM_PreviewSearchDocument(benchmark::State& state) {
    Window& w = window();
    for (auto _ : state) {
        // Dropping the last document is the reset's work, not the build's.
        state.PauseTiming();
        w.state().search_document.reset();
        state.ResumeTiming();
        benchmark::DoNotOptimize(w.app.preview_search_document());
    }
}
BENCHMARK(BM_PreviewSearchDocument)->Unit(benchmark::kMillisecond);

// The slowest point of a set: each point's best of 20 hits.
double slowest_hit_us(Window& w, const std::vector<HitProbe>& points) {
    double worst = 0;
    for (const HitProbe& p : points) {
        double best = 1e9;
        for (int r = 0; r < 20; ++r) {
            const auto t0 = Clock::now();
            benchmark::DoNotOptimize(w.app.preview_hit_at(p.x, p.y));
            best = std::min(best, ms_since(t0) * 1000);
        }
        worst = std::max(worst, best);
    }
    return worst;
}

const char* verdict(bool met) {
    return met ? "met" : "NOT met";
}

int plain_text(const char* path, bool phases) {
    auto t0 = Clock::now();
    const std::string text = bench::read_file(path);
    const double read_ms = ms_since(t0);
    t0 = Clock::now();
    fonts();
    const double fonts_ms = ms_since(t0);
    Window w(text);
    t0 = Clock::now();
    editor::Document* doc = w.app.preview_search_document();
    const double search_ms = ms_since(t0);
    if (!doc) fail("no search document");
    if (doc->text().len_chars() != plain_text_chars(w.layout())) fail("search document is not the plain text");
    t0 = Clock::now();
    const std::string out = doc->text().slice_string(0, doc->text().len_chars());
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    const double write_ms = ms_since(t0);
    if (phases)
        std::fprintf(stderr,
                     "read %.2f ms, fonts %.2f ms, parse %.2f ms, layout %.2f ms, search document %.2f ms, "
                     "write %.2f ms; %zu blocks, %llu chars (%zu bytes) of plain text\n",
                     read_ms, fonts_ms, w.parse_ms, w.layout_ms, search_ms, write_ms, w.layout().blocks.size(),
                     (unsigned long long)doc->text().len_chars(), out.size());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strncmp(argv[1], "--write-input=", 14) == 0) {
        std::ofstream(argv[1] + 14, std::ios::binary) << generate_document();
        return 0;
    }
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--plain-text") == 0)
        return plain_text(argv[2], argc == 4 && std::strcmp(argv[3], "--phases") == 0);

    Window& w = window();
    check_probes(w, probes().spread, "spread points");
    check_probes(w, probes().long_paragraphs, "4 KB paragraph points");
    const editor::Document& search = build_search_document(w);
    const uint64_t search_bytes = search.text().range_byte_len(0, search.text().len_chars()).value_or(0);
    const uint64_t plain_bytes = plain_text_bytes(w.layout());

    benchmark::Initialize(&argc, argv);
    bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double spread_us = reporter.ns("BM_PreviewHitAt") / 1000;
    const double long_us = reporter.ns("BM_PreviewHitAtLongParagraphs") / 1000;
    const double slowest_us = std::max(slowest_hit_us(w, probes().spread), slowest_hit_us(w, probes().long_paragraphs));
    const double search_ms = reporter.ns("BM_PreviewSearchDocument") / 1e6;
    std::printf("layout: %zu blocks, %.0f px high (%zu-byte source, laid out in %.1f ms)\n", w.layout().blocks.size(),
                w.layout().content_height, document().size(), w.layout_ms);
    if (reporter.ns("BM_PreviewHitAt") > 0)
        std::printf("preview_hit_at over the document (%zu points): %.2f µs a hit (goal under 50 µs: %s)\n",
                    probes().spread.size(), spread_us, verdict(spread_us < 50));
    if (reporter.ns("BM_PreviewHitAtLongParagraphs") > 0)
        std::printf("preview_hit_at in 4 KB paragraphs (%zu points): %.2f µs a hit (goal under 50 µs: %s); "
                    "slowest point of both sets %.2f µs (%s)\n",
                    probes().long_paragraphs.size(), long_us, verdict(long_us < 50), slowest_us,
                    verdict(slowest_us < 50));
    if (reporter.ns("BM_PreviewSearchDocument") > 0)
        std::printf("preview_search_document: %.2f ms (goal under 20 ms: %s); its text %llu bytes, the layout's "
                    "plain text %llu bytes (goal: no larger: %s)\n",
                    search_ms, verdict(search_ms < 20), (unsigned long long)search_bytes,
                    (unsigned long long)plain_bytes, verdict(search_bytes <= plain_bytes));
    return 0;
}
