// A job's round trip to its window: a worker thread posts an event through
// the loop's proxy (the queue and its eventfd wake-up), the main thread
// wakes, takes it and hands it to App::handle_user_event, then sends the
// worker its next turn through a pipe. Beside it the floor: a bare
// two-thread ping-pong over two pipes. Goal: within 2× of the floor and one
// allocation a round trip (the event).

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/user_event.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"

#include "bench_report.h"
#include "count_allocations.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

using namespace zand;
using namespace zand::app;

namespace {

void write_u64(int fd, uint64_t value) {
    while (::write(fd, &value, sizeof value) != sizeof value) {
    }
}
uint64_t read_u64(int fd) {
    uint64_t value = 0;
    while (::read(fd, &value, sizeof value) != sizeof value) {
    }
    return value;
}

constexpr uint64_t STOP = ~uint64_t(0);

void BM_PipePingPong(benchmark::State& state) {
    int to_worker[2], to_main[2];
    if (::pipe(to_worker) != 0 || ::pipe(to_main) != 0) return state.SkipWithError("pipe");
    std::thread worker([&] {
        while (read_u64(to_worker[0]) != STOP)
            write_u64(to_main[1], 1);
    });
    for (auto _ : state) {
        write_u64(to_worker[1], 1);
        benchmark::DoNotOptimize(read_u64(to_main[0]));
    }
    write_u64(to_worker[1], STOP);
    worker.join();
    for (int fd : {to_worker[0], to_worker[1], to_main[0], to_main[1]})
        ::close(fd);
}
BENCHMARK(BM_PipePingPong)->UseRealTime();

void BM_PostToHandleUserEvent(benchmark::State& state) {
    int to_worker[2];
    if (::pipe(to_worker) != 0) return state.SkipWithError("pipe");
    int wake_fd = ::eventfd(0, EFD_CLOEXEC);
    auto queue = std::make_shared<shell::detail::ProxyQueue>();
    // The loop's wake-up: the 8-byte write to its eventfd.
    queue->wake = [wake_fd] { write_u64(wake_fd, 2); };
    shell::LoopProxy proxy(queue);
    App app = App::create(proxy, BenchRun{}, config::Settings{});
    app.window_id = 1;
    app.needs_redraw = false;
    std::thread worker([&, proxy] {
        while (read_u64(to_worker[0]) != STOP)
            (void)post(proxy, EventTarget::of(1), UserEvent::FormatterToolsFound{});
    });
    // The main thread's loop: wait, then handle every event waiting.
    auto turn = [&] {
        write_u64(to_worker[1], 1);
        (void)read_u64(wake_fd);
        for (;;) {
            std::unique_ptr<shell::UserPayload> payload;
            {
                std::lock_guard lock(queue->mutex);
                if (queue->queue.empty()) break;
                payload = std::move(queue->queue.front());
                queue->queue.pop_front();
            }
            if (auto* event = dynamic_cast<UserEvent*>(payload.get())) app.handle_user_event(*event);
        }
    };
    for (int i = 0; i < 1000; ++i)
        turn();
    uint64_t allocations = zand::bench::g_allocations.load();
    for (auto _ : state)
        turn();
    state.counters["allocations_per_round_trip"] =
        double(zand::bench::g_allocations.load() - allocations) / double(state.iterations());
    write_u64(to_worker[1], STOP);
    worker.join();
    if (app.needs_redraw) state.SkipWithError("the event changed the window");
    ::close(wake_fd);
    ::close(to_worker[0]);
    ::close(to_worker[1]);
}
BENCHMARK(BM_PostToHandleUserEvent)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    zand::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    double floor = reporter.ns("BM_PipePingPong/real_time");
    double ours = reporter.ns("BM_PostToHandleUserEvent/real_time");
    double allocations = reporter.counter("BM_PostToHandleUserEvent/real_time", "allocations_per_round_trip");
    std::printf("user event round trip: %.0f ns, pipe ping-pong %.0f ns: %.2f× (goal within 2×), "
                "%.2f allocations a round trip (goal 1)\n",
                ours, floor, floor > 0 ? ours / floor : 0.0, allocations);
    return 0;
}
