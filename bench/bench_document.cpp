// Documents: one keystroke through Document::apply_edit on a 16 MiB,
// 200,000-line rope document with soft wrap on (a char typed and deleted
// again, a line break typed and joined again, and the same with 2,000 folds),
// the lexer states of a whole C++ file lexed to its last line, the lexer
// window (256 lines) at the end of a large document, and the bytes the
// document's caches hold per line.
//
// ZAND_DOCUMENT_LEX_FILE names the C++ file (bench/compare-document passes
// the input of bench/compare-lexer; else the generated text is lexed as
// plain C++), ZAND_LARGE_TEXT_FILE the large file (the 1 GiB file of
// bench/compare-large-text; else a 48 MiB file made in a temporary folder).

#include "bench_report.h"
#include "bench_temp_dir.h"
#include "zand-editor/document.h"
#include "zand-editor/lex_state_window.h"
#include "zand-editor/line_index.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace zand::editor;
using zand::platform::Rope;

namespace {

constexpr size_t LINES = 200'000;
constexpr size_t AVERAGE_TARGET = 68; // lines come out at about 77 bytes
constexpr size_t MAX_DOCUMENT_BYTES = 16'777'216;
constexpr uint64_t WRAP_WIDTH = 100;
constexpr uint64_t TAB_WIDTH = 4;

// Code-like lines of varying length; about one in five is longer than the
// wrap width.
std::string sample_text() {
    static const char* const words[] = {"return", "value", "(x)", "+", "count;", "if", "{", "}", "//", "note",
                                        "\"text\"", "map[key]", "=", "0x1f,", "\u4E2D\u6587", "caf\u00E9"};
    std::mt19937 rng(7);
    std::string s;
    s.reserve(MAX_DOCUMENT_BYTES);
    const size_t average = AVERAGE_TARGET;
    for (size_t line = 0; line < LINES; ++line) {
        size_t target = average / 4 + rng() % (average * 3 / 2);
        size_t start = s.size();
        s.append(4 * (rng() % 4), ' ');
        while (s.size() - start < target) {
            s += words[rng() % std::size(words)];
            s += ' ';
        }
        s += '\n';
    }
    // A rope document of at most 16 MiB, as the goal says.
    if (s.size() > MAX_DOCUMENT_BYTES - 1024) std::abort();
    return s;
}

Document& wrapped_document() {
    static Document doc = [] {
        Document d = Document::new_document(1, Rope(sample_text()));
        d.set_language(zand::syntax::language_for_file_name("x.cpp"));
        if (!d.refresh_wrap_rows(SoftWrap::On, WRAP_WIDTH, TAB_WIDTH)) std::abort();
        return d;
    }();
    return doc;
}

Document& folded_document() {
    static Document doc = [] {
        Document d = Document::new_document(1, Rope(sample_text()));
        std::vector<FoldRange> folds;
        for (uint64_t header = 10; header + 20 < LINES && folds.size() < 2000; header += 100) {
            uint64_t last = header + 20;
            folds.push_back({header, last, d.text().line_to_char(header) + d.text().line_len_chars(header),
                             d.text().line_to_char(last) + d.text().line_len_chars(last)});
        }
        d.set_folds(std::move(folds));
        if (!d.refresh_wrap_rows(SoftWrap::On, WRAP_WIDTH, TAB_WIDTH)) std::abort();
        return d;
    }();
    return doc;
}

EditStep keystroke(Document& doc, uint64_t at, std::string_view inserted, uint64_t removed) {
    EditStep step;
    step.changes.push_back({.removed = doc.text().slice_string(at, at + removed),
                            .inserted = std::string(inserted),
                            .offset = at});
    step.primary_before = doc.primary();
    uint64_t after = at + (inserted.empty() ? 0 : 1);
    step.primary_after = {after, after};
    step.time = zand::core::MonotonicInstant::now();
    return step;
}

// Alternates the keystroke and its reverse at the middle of the document,
// so the text keeps its size.
void run_keystrokes(benchmark::State& state, Document& doc, std::string_view typed) {
    const uint64_t at = doc.text().line_to_char(LINES / 2) + 10;
    bool typed_last = false;
    for (auto _ : state) {
        EditStep step = typed_last ? keystroke(doc, at, "", 1) : keystroke(doc, at, typed, 0);
        if (!doc.apply_edit(std::move(step))) state.SkipWithError("apply_edit failed");
        typed_last = !typed_last;
    }
    state.counters["lines"] = double(doc.text().len_lines());
    state.counters["bytes"] = double(doc.text().rope()->len_bytes());
    state.counters["wrapped_lines"] = double(doc.rows().wrap_table()->size());
    state.counters["folds"] = double(doc.rows().folds.size());
}

void BM_KeystrokeCharWithWrap(benchmark::State& state) {
    run_keystrokes(state, wrapped_document(), "x");
}

void BM_KeystrokeLineBreakWithWrap(benchmark::State& state) {
    run_keystrokes(state, wrapped_document(), "\n");
}

void BM_KeystrokeLineBreakWithWrapAndFolds(benchmark::State& state) {
    run_keystrokes(state, folded_document(), "\n");
}

std::string read_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const Rope& lex_input() {
    static const Rope rope = [] {
        const char* path = std::getenv("ZAND_DOCUMENT_LEX_FILE");
        return Rope(path && *path ? read_whole(path) : sample_text());
    }();
    return rope;
}

// From a fresh cache (as after opening the file or a language change) to the
// state of the last line, without a lookahead limit.
void BM_LexStatesToLastLine(benchmark::State& state) {
    const Rope& rope = lex_input();
    const auto& cpp = zand::syntax::language_for_file_name("x.cpp");
    for (auto _ : state) {
        auto cache = zand::syntax::LexStateCache::new_cache(cpp);
        benchmark::DoNotOptimize(state_at(cache, rope, rope.len_line_breaks(), UNLIMITED_LEX_LOOKAHEAD));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rope.len_bytes()));
    state.counters["lines"] = double(rope.len_lines());
}

std::string g_large_path;

const LargeText& large_text() {
    static std::unique_ptr<LargeText> text = [] {
        int fd = ::open(g_large_path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) std::abort();
        auto built = build_original_line_index(UniqueFd(fd));
        if (!built) std::abort();
        return std::move(*built);
    }();
    return *text;
}

// The window a jump to the last line of a large document lexes: 256 lines
// read from the file and lexed.
void BM_LargeWindowAtEnd(benchmark::State& state) {
    const LargeText& text = large_text();
    const auto& cpp = zand::syntax::language_for_file_name("x.cpp");
    const uint64_t last = text.len_lines() - 1;
    for (auto _ : state) {
        auto cache = zand::syntax::LexStateCache::new_cache(cpp);
        benchmark::DoNotOptimize(state_at_large(cache, text, last));
    }
    state.counters["lines"] = double(text.len_lines());
}

// What the document keeps beside its text for its lines, with every line's
// lexer state known and soft wrap on.
void BM_CacheBytesPerLine(benchmark::State& state) {
    Document& doc = wrapped_document();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            state_at(doc.lex, *doc.text().rope(), doc.text().len_lines(), UNLIMITED_LEX_LOOKAHEAD));
    const VisualRowMap& rows = doc.rows();
    double bytes = double(doc.lex.states.capacity() * sizeof(zand::syntax::LexState) +
                          doc.lex.window.capacity() * sizeof(zand::syntax::LexState) +
                          doc.lex.scratch.capacity() * sizeof(char32_t) +
                          rows.wrap_table()->capacity() * sizeof(WrapEntry) +
                          rows.row_table().capacity() * sizeof(RowTableEntry) +
                          rows.hidden().capacity() * sizeof(HiddenRange) +
                          rows.hidden_prefix().capacity() * sizeof(uint64_t) +
                          rows.folds.capacity() * sizeof(FoldRange) + doc.bookmarks.capacity() * sizeof(uint64_t) +
                          doc.change_log.size() * sizeof(EditLogEntry));
    double states = double(doc.lex.states.capacity() * sizeof(zand::syntax::LexState));
    double tables = double(rows.wrap_table()->capacity() * sizeof(WrapEntry) +
                           rows.row_table().capacity() * sizeof(RowTableEntry));
    state.counters["cache_bytes"] = bytes;
    state.counters["state_bytes_per_line"] = states / double(doc.text().len_lines());
    state.counters["bytes_per_wrapped_line"] = tables / double(rows.wrap_table()->size());
    state.counters["cache_bytes_per_line"] = bytes / double(doc.text().len_lines());
    state.counters["wrapped_lines"] = double(rows.wrap_table()->size());
}

} // namespace

BENCHMARK(BM_KeystrokeCharWithWrap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeLineBreakWithWrap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeLineBreakWithWrapAndFolds)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LexStatesToLastLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeWindowAtEnd)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CacheBytesPerLine)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    zand::bench::BenchTempDir temp_dir;
    // Else a 48 MiB file of C++-like lines, made here.
    g_large_path = zand::bench::named_or_generated_file("ZAND_LARGE_TEXT_FILE", temp_dir, "large.cpp",
                                                        sample_text(), 48u << 20);
    if (g_large_path.empty()) return 1;
    benchmark::Initialize(&argc, argv);
    zand::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto us = [&](const char* name) { return reporter.ns(name) / 1e3; };
    if (double lines = reporter.counter("BM_KeystrokeCharWithWrap", "lines"); lines > 0) {
        std::printf("keystroke through Document::apply_edit on %.0f lines, %.1f MB, wrap on at %llu columns "
                    "(%.0f lines wrapped), goal under 1000 us each:\n",
                    lines, reporter.counter("BM_KeystrokeCharWithWrap", "bytes") / 1e6,
                    static_cast<unsigned long long>(WRAP_WIDTH),
                    reporter.counter("BM_KeystrokeCharWithWrap", "wrapped_lines"));
        std::printf("  a char %.1f us, a line break %.1f us, a line break among 2,000 folds %.1f us\n",
                    us("BM_KeystrokeCharWithWrap"), us("BM_KeystrokeLineBreakWithWrap"),
                    us("BM_KeystrokeLineBreakWithWrapAndFolds"));
    }
    if (double ns = reporter.ns("BM_LexStatesToLastLine"); ns > 0)
        std::printf("lexer states of %.0f lines (%.1f MB) to the last line, from a fresh cache: %.1f ms (%.0f MB/s)\n",
                    reporter.counter("BM_LexStatesToLastLine", "lines"), double(lex_input().len_bytes()) / 1e6,
                    ns / 1e6, double(lex_input().len_bytes()) / 1e6 / (ns / 1e9));
    if (double ns = reporter.ns("BM_LargeWindowAtEnd"); ns > 0)
        std::printf("lexer window at the last line of a large document of %.0f lines: 256 lines read and lexed "
                    "in %.1f us\n",
                    reporter.counter("BM_LargeWindowAtEnd", "lines"), ns / 1e3);
    const char* cache = "BM_CacheBytesPerLine/iterations:1";
    if (double per_line = reporter.counter(cache, "cache_bytes_per_line"); per_line > 0)
        std::printf("caches beside the text, every lexer state known and wrap on: %.1f bytes per line (goal: a "
                    "few bytes per line); lexer states %.1f of them, wrap and row tables %.0f per wrapped line\n",
                    per_line, reporter.counter(cache, "state_bytes_per_line"),
                    reporter.counter(cache, "bytes_per_wrapped_line"));
    benchmark::Shutdown();
    return 0;
}
