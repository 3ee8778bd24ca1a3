// The editor's side of a terminal: decoding the helper's Rows frames, folding
// full-screen updates of 200 × 60 into a tab, and what a tab holds for
// 10,000 fetched history rows beside their text and runs.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/terminal/state/terminal_ops.h"
#include "zand-app/terminal/internal.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-pty/host_connection.h"
#include "zand-pty/protocol.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zand;

// A row of `columns` cells of shell output with a few style runs.
pty::WireRow sample_row(uint64_t n, uint16_t columns) {
    pty::WireRow row;
    row.text = "drwxr-xr-x  2 user user  4096 Dec 17 08:00 file-" + std::to_string(n);
    row.text.resize(columns < row.text.size() ? columns : row.text.size(), ' ');
    pty::StyleRun plain;
    pty::StyleRun blue{
        .start_column = 43, .foreground = pty::WireColor::palette(4), .background = {}, .underline = {}};
    row.runs = {plain, blue};
    return row;
}

// 64 MiB of Rows frames of 1,000 rows each.
std::string rows_stream() {
    std::string out;
    uint64_t line = 0;
    while (out.size() < (64u << 20)) {
        pty::HelperMessage::Rows rows{.id = 1, .token = 1, .first_line = line, .rows = {}};
        for (int i = 0; i < 1000; ++i) rows.rows.push_back(sample_row(line++, 200));
        pty::encode_helper_message(out, {std::move(rows)});
    }
    return out;
}

void BM_DecodeRowsFrames(benchmark::State& state) {
    static const std::string stream = rows_stream();
    size_t messages = 0;
    for (auto _ : state) {
        pty::WireFrameReader reader;
        std::vector<pty::HelperMessage> out;
        // As the reader thread gets them: 64 KiB at a time.
        for (size_t at = 0; at < stream.size(); at += pty::HELPER_READ_SIZE) {
            out.clear();
            auto error = pty::decode_helper_bytes(reader, std::string_view(stream).substr(at, pty::HELPER_READ_SIZE), out);
            if (error) state.SkipWithError("decode failed");
            messages += out.size();
        }
    }
    benchmark::DoNotOptimize(messages);
    state.SetBytesProcessed(int64_t(state.iterations() * stream.size()));
}
BENCHMARK(BM_DecodeRowsFrames)->Unit(benchmark::kMillisecond);

struct HeadlessPanel {
    app::App app = app::App::create(std::nullopt, app::BenchRun{}, config::Settings{});
    HeadlessPanel() {
        pty::HelperConnection c;
        c.outbox = std::make_shared<pty::HelperOutbox>();
        c.inbox = std::make_shared<pty::HelperInbox>();
        c.wake_pending = std::make_shared<std::atomic<bool>>(false);
        app.terminal.connection = std::move(c);
        app.terminal.helper_ready = true;
        app::TerminalTab tab;
        tab.id = 1;
        tab.rows.resize(60);
        tab.size = {200, 60, 0, 0};
        app.terminal.tabs.push_back(std::move(tab));
        app.terminal.visible = true;
    }
};

// Every row of a 200 × 60 screen changed, applied and acknowledged.
void BM_ApplyScreenUpdates(benchmark::State& state) {
    HeadlessPanel panel;
    pty::HelperMessage::ScreenUpdate update{
        .id = 1, .columns = 200, .rows = 60, .scroll_count = 1, .changed_rows = {}};
    for (uint16_t r = 0; r < 60; ++r) update.changed_rows.emplace_back(r, sample_row(r, 200));
    uint64_t line = 0;
    for (auto _ : state) {
        pty::HelperMessage::ScreenUpdate u = update;
        u.screen_line = ++line;
        app::apply_helper_message(panel.app, {std::move(u)});
        panel.app.after_terminal_frame();
        std::lock_guard lock(panel.app.terminal.connection->outbox->mutex);
        panel.app.terminal.connection->outbox->buffer.clear();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_ApplyScreenUpdates);

// The bytes a tab holds for 10,000 fetched history rows, beside the bytes
// of their text and runs alone.
void BM_HistoryRowsHeld(benchmark::State& state) {
    HeadlessPanel panel;
    app::TerminalTab& tab = panel.app.terminal.tabs[0];
    tab.screen_top = 20'000;
    tab.grid_rows = 60;
    // A selection over them all keeps every fetched row (as a copy of the
    // whole history would).
    tab.selection = {0, 0, 9'999, app::LINE_END_COLUMN, app::TerminalSelectionMode::Character};
    for (auto _ : state) {
        state.PauseTiming();
        panel.app.terminal.row_requests = {{1, 1, app::RowRequestPurpose::View}};
        tab.history_rows.clear();
        pty::HelperMessage::Rows rows{.id = 1, .token = 1, .first_line = 0, .rows = {}};
        for (uint64_t i = 0; i < 10'000; ++i) rows.rows.push_back(sample_row(i, 200));
        state.ResumeTiming();
        app::apply_helper_message(panel.app, {std::move(rows)});
    }
    uint64_t held = 0, payload = 0;
    // A map node: three pointers, colour, key, value.
    constexpr uint64_t NODE = 4 * sizeof(void*) + sizeof(uint64_t);
    for (const auto& [line, row] : tab.history_rows) {
        held += NODE + sizeof(row) + row.text.capacity() + row.runs.capacity() * sizeof(pty::StyleRun);
        payload += row.text.size() + row.runs.size() * sizeof(pty::StyleRun);
    }
    state.counters["rows"] = double(tab.history_rows.size());
    state.counters["held_bytes"] = double(held);
    state.counters["text_and_runs_bytes"] = double(payload);
    state.counters["held_per_payload"] = payload ? double(held) / double(payload) : 0;
}
BENCHMARK(BM_HistoryRowsHeld)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
