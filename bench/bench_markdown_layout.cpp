// The Markdown preview's layout pass with the machine's fonts, on a
// generated document of 10,000 blocks (CJK and Latin paragraphs, headings,
// code, tables, display and inline math, lists, quotes and forty 4 KB
// paragraphs): laid out cold (empty caches, no previous layout), laid out
// again after a one-char edit (one block re-laid out), and caret moves into
// 4 KB paragraphs never revealed before (the reveal and the relayout of the
// block entered and the block left).
// `--write-input=FILE` writes the document; `--report FILE` parses FILE and
// prints the cold and warm passes and the bytes the stored layout and its
// sub-caches hold beside the goals (for bench/compare-markdown-layout);
// `--caret-report` prints the caret moves of a fresh process.

#include "zand-app/preview/layout/layout_pass.h"
#include "zand-platform/rope.h"
#include "zand-preview/markdown/markdown_document.h"
#include "zand-render/font_discovery.h"
#include "zand-render/theme.h"

#include "markdown_inputs.h"
#include "read_file.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

using namespace zand;
using namespace zand::app;

namespace {

constexpr float WIDTH = 760;
constexpr float FONT_SIZE = 16;
using bench::BLOCKS;
using bench::FIRST_LONG;
using bench::LONG_COUNT;
using bench::generate_document;
using bench::long_paragraph;

render::FontSetRef& fonts() {
    static render::FontSetRef set = [] {
        auto found = render::discover_fonts(std::nullopt, std::nullopt);
        if (!found) {
            std::fprintf(stderr, "bench_markdown_layout: no fonts (%s); fixed advances used\n", found.error().c_str());
            render::FontSetRef none = render::FontSet::create();
            none->fixed_advance_em = 0.55f;
            return none;
        }
        return std::move(*found);
    }();
    return set;
}

render::Theme light_theme() {
    render::Theme theme;
    theme.colors[12] = {0.12f, 0.14f, 0.16f, 1};
    theme.colors[13] = {0.4f, 0.43f, 0.47f, 1};
    theme.colors[16] = {0.04f, 0.41f, 0.85f, 1};
    return theme;
}

// One preview: the window's side of the pass.
struct Preview {
    render::Theme theme = light_theme();
    LayoutCaches caches;
    PreviewImageMap images;
    std::unordered_set<uint64_t> open_details;
    PreviewLayout layout;
    PreviewLayoutKey key{{0.12f, 0.14f, 0.16f, 1}, {1, 1, 1, 1}, 0, WIDTH, FONT_SIZE};

    LayoutPassResult pass(std::shared_ptr<const preview::MarkdownDocument> doc, const platform::Rope& text,
                          std::optional<BlockReveal> reveal = std::nullopt) {
        LayoutPassInputs inputs;
        inputs.fonts = fonts().get();
        inputs.theme = &theme;
        inputs.text = &text;
        inputs.path = "/tmp/bench/doc.md";
        inputs.caches = &caches;
        inputs.images = &images;
        inputs.open_details = &open_details;
        LaidOutBlocks previous = std::move(layout.blocks);
        return layout_markdown_preview(layout, inputs, std::move(doc), key, reveal, std::move(previous));
    }
};

std::shared_ptr<const preview::MarkdownDocument> parse(const std::string& text) {
    return std::make_shared<const preview::MarkdownDocument>(preview::build_markdown_document(text));
}

// The document with one char of a middle paragraph changed.
std::string edited(std::string text) {
    size_t at = text.find("Paragraph " + std::to_string(BLOCKS / 2 + 1) + " ");
    text[at] = text[at] == 'P' ? 'Q' : 'P';
    return text;
}

// The top-level block that holds long paragraph `which`.
size_t long_block(const preview::MarkdownDocument& doc, const std::string& text, size_t which) {
    const size_t at = text.find(long_paragraph(int(FIRST_LONG + 2 * which) * 1000));
    for (size_t i = 0; i < doc.block_ranges.size(); ++i)
        if (doc.block_ranges[i].start <= at && at < doc.block_ranges[i].end) return i;
    return 0;
}

BlockReveal reveal_at(const preview::MarkdownDocument& doc, size_t block) {
    BlockReveal r;
    r.block = block;
    r.source_start = doc.block_ranges[block].start;
    r.source_end = doc.block_ranges[block].end;
    r.caret = r.anchor = (r.source_start + r.source_end) / 2;
    return r;
}

using Clock = std::chrono::steady_clock;
double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

int report(const std::string& path) {
    const std::string text = bench::read_file(path.c_str());
    const platform::Rope rope(text);
    auto t0 = Clock::now();
    auto doc = parse(text);
    const double parse_ms = ms_since(t0);

    // Cold: empty caches and no previous layout; the first pass also meets
    // the fonts for the first time, so the best of several is reported.
    double first_cold = 0, cold = 1e9;
    size_t stored = 0;
    uint64_t laid_out = 0;
    for (int round = 0; round < 5; ++round) {
        const size_t before = mallinfo2().uordblks;
        auto preview = std::make_unique<Preview>();
        t0 = Clock::now();
        laid_out = preview->pass(doc, rope).blocks_laid_out;
        const double took = ms_since(t0);
        if (round == 0) first_cold = took;
        cold = std::min(cold, took);
        stored = mallinfo2().uordblks - before;
    }

    Preview preview;
    preview.pass(doc, rope);
    const std::string changed = edited(text);
    const platform::Rope changed_rope(changed);
    auto docs = std::array{parse(changed), doc};
    const platform::Rope* ropes[] = {&changed_rope, &rope};
    double warm = 1e9;
    uint64_t warm_blocks = 0;
    for (int round = 0; round < 20; ++round) {
        t0 = Clock::now();
        warm_blocks = preview.pass(docs[round % 2], *ropes[round % 2]).blocks_laid_out;
        warm = std::min(warm, ms_since(t0));
    }

    std::printf("document: %zu bytes, %zu blocks; parse %.1f ms\n", text.size(), doc->blocks.size(), parse_ms);
    std::printf("layout cold:  %8.2f ms best, %.2f ms first, %llu blocks laid out (goal: under 150 ms)\n", cold,
                first_cold, (unsigned long long)laid_out);
    std::printf("layout warm:  %8.2f ms after a one-char edit, %llu block laid out (goal: under 4 ms)\n", warm,
                (unsigned long long)warm_blocks);
    std::printf("stored layout and sub-caches: %zu bytes, %.2f x the source (goal: under 16)\n", stored,
                double(stored) / double(text.size()));
    // Where the bytes go: pieces in blocks and in the sub-caches, and the
    // shared per-run data counted once.
    {
        Preview p;
        p.pass(doc, rope);
        size_t pieces = 0, cached_pieces = 0, advances = 0, run_text = 0, plain_text = 0;
        std::unordered_set<const void*> seen;
        auto shared_parts = [&](const PreviewPiece& piece) {
            if (const TextRunPiece* run = piece.run()) {
                if (run->advances && seen.insert(run->advances.get()).second) advances += run->advances->size();
                if (run->text && seen.insert(run->text.get()).second) run_text += run->text->size();
            }
        };
        for (const auto& [k, block] : p.layout.blocks) {
            pieces += block->pieces.size();
            plain_text += block->text.size();
            for (const PreviewPiece& piece : block->pieces)
                shared_parts(piece);
        }
        for (const auto* map : {&p.caches.paragraphs, &p.caches.code_lines})
            for (const auto& [k, cached] : *map) {
                cached_pieces += cached->pieces.size();
                plain_text += cached->text.size();
                for (const PreviewPiece& piece : cached->pieces)
                    shared_parts(piece);
            }
        std::printf("  of which: %zu pieces in blocks and %zu in sub-caches at %zu bytes each, %zu advances, "
                    "%zu bytes of run text, %zu bytes of plain text; %zu/%zu/%zu sub-cache entries\n",
                    pieces, cached_pieces, sizeof(PreviewPiece), advances, run_text, plain_text,
                    p.caches.paragraphs.size(), p.caches.code_lines.size(), p.caches.measurements.size());
    }
    std::printf("cold_ms=%.3f\n", cold);
    return 0;
}

// Laid out once without a reveal, then the caret goes into one long
// paragraph after the other, each revealed for the first time; the block
// it leaves comes back from the caches.
int caret_report() {
    const std::string text = generate_document();
    const platform::Rope rope(text);
    auto doc = parse(text);
    Preview preview;
    preview.pass(doc, rope);
    preview.pass(doc, rope);
    std::vector<double> took;
    uint64_t blocks = 0, bytes = 0;
    for (size_t i = 0; i < LONG_COUNT; ++i) {
        const size_t block = long_block(*doc, text, i);
        bytes = std::max<uint64_t>(bytes, doc->block_ranges[block].end - doc->block_ranges[block].start);
        auto t0 = Clock::now();
        blocks = std::max(blocks, preview.pass(doc, rope, reveal_at(*doc, block)).blocks_laid_out);
        took.push_back(ms_since(t0));
    }
    const double first = took.front();
    std::sort(took.begin(), took.end());
    std::printf("caret move into another %llu-byte paragraph, reveal and relayout (fresh process, %zu moves): "
                "%.3f ms median, %.3f ms best, %.3f ms first, at most %llu blocks laid out (goal: under 0.5 ms)\n",
                (unsigned long long)bytes, took.size(), took[took.size() / 2], took.front(), first,
                (unsigned long long)blocks);
    return 0;
}

const std::string& document() {
    static const std::string text = generate_document();
    return text;
}

void BM_LayoutCold(benchmark::State& state) {
    const platform::Rope rope(document());
    auto doc = parse(document());
    for (auto _ : state) {
        auto preview = std::make_unique<Preview>();
        preview->pass(doc, rope);
        benchmark::DoNotOptimize(preview->layout.content_height);
        // Freeing the layout is not part of laying out.
        state.PauseTiming();
        preview.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LayoutCold)->Unit(benchmark::kMillisecond);

void BM_LayoutAfterOneCharEdit(benchmark::State& state) {
    const platform::Rope rope(document());
    const std::string changed = edited(document());
    const platform::Rope changed_rope(changed);
    auto docs = std::array{parse(document()), parse(changed)};
    const platform::Rope* ropes[] = {&rope, &changed_rope};
    Preview preview;
    preview.pass(docs[0], rope);
    size_t i = 0;
    for (auto _ : state) {
        ++i;
        preview.pass(docs[i % 2], *ropes[i % 2]);
    }
}
BENCHMARK(BM_LayoutAfterOneCharEdit)->Unit(benchmark::kMillisecond);

void BM_CaretMoveInto4KParagraph(benchmark::State& state) {
    const platform::Rope rope(document());
    auto doc = parse(document());
    const size_t a = long_block(*doc, document(), 0), b = long_block(*doc, document(), 1);
    // Two paragraphs in turn: after the first round both reveals come from
    // the caches; the caret report has the first-time figure.
    Preview preview;
    preview.pass(doc, rope, reveal_at(*doc, a));
    size_t i = 0;
    for (auto _ : state)
        preview.pass(doc, rope, reveal_at(*doc, ++i % 2 ? b : a));
}
BENCHMARK(BM_CaretMoveInto4KParagraph)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strncmp(argv[1], "--write-input=", 14) == 0) {
        std::ofstream(argv[1] + 14, std::ios::binary) << generate_document();
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--report") == 0) return report(argv[2]);
    if (argc == 2 && std::strcmp(argv[1], "--caret-report") == 0) return caret_report();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
