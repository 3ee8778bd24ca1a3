/*
 * Tests a pool that starts threads on demand, queues jobs beyond its limit and lets idle threads
 * end, together with the helpers, result slots, channels and wake-ups used with it. Two tests use
 * the shared pool; the others build a TestPool, whose own thread name and start counter keep its
 * threads apart from the rest. Gate parks threads at a known point, so the tests wait for a state
 * and not for a fixed time. A Gate is declared after its pool: it is destroyed first and lets its
 * jobs finish while the pool still exists.
 */
#include "process_events.h"

#include "zand-platform/background_pool.h"
#include "zand-platform/channel.h"
#include "zand-platform/main_wake.h"
#include "zand-platform/part_slots.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <latch>
#include <mutex>
#include <pthread.h>
#include <set>
#include <thread>

using namespace zand::platform;
using namespace zand::platform::test;
using namespace std::chrono_literals;

namespace {

// Counts this process's live threads by the name the kernel holds for them. That name has at most
// 15 characters, so a longer one would never match. A thread that ends during the walk leaves no
// readable name and is not counted.
size_t threads_named(const std::string& name) {
    size_t count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream in(task.path() / "comm");
        std::string comm;
        if (std::getline(in, comm) && comm == name) ++count;
    }
    return count;
}

// Jobs that hold their thread until released.
class Gate {
  public:
    // Counted when made, not when run, so that the destructor also waits for jobs still in the
    // queue. Each job made must therefore be submitted, or the destructor waits forever.
    Job job() {
        std::lock_guard lock(m_mutex);
        ++m_created;
        return [this] {
            std::unique_lock job_lock(m_mutex);
            ++m_running;
            m_changed.notify_all();
            m_changed.wait(job_lock, [&] { return m_open; });
            --m_running;
            ++m_finished;
            m_changed.notify_all();
        };
    }
    void wait_running(int count) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_running == count; });
    }
    int running() {
        std::lock_guard lock(m_mutex);
        return m_running;
    }
    void open() {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    // Every job made here has run to its end.
    ~Gate() {
        // Opened first, or the parked jobs would never finish. The jobs hold a pointer to this
        // gate, so it may not go before the last of them ends.
        open();
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_finished == m_created; });
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_running = 0;
    int m_created = 0;
    int m_finished = 0;
    bool m_open = false;
};

// A pool of its own, with its own thread name and counted thread starts.
struct TestPool {
    std::string name;
    std::atomic<int> starts{0};
    std::atomic<bool> fail_starts{false};
    // Declared last: options() reads the name while the pool is being built, and the start
    // function uses the members above, which must outlive the pool.
    BackgroundPool pool;
    TestPool(std::string thread_name, std::chrono::nanoseconds idle = 10s)
        : name(std::move(thread_name)), pool(options(idle)) {}
    BackgroundPoolOptions options(std::chrono::nanoseconds idle) {
        BackgroundPoolOptions o;
        o.idle_timeout = idle;
        o.thread_name = name;
        o.start_thread = [this](Job job) -> ErrorOr<void> {
            // Read at every start, so a test can make starts fail after the pool is built. A
            // refused start is not counted.
            if (fail_starts) return std::unexpected(Error::from_errno(EAGAIN, "pthread_create"));
            ++starts;
            return spawn_detached_thread(name, BACKGROUND_STACK_SIZE, std::move(job));
        };
        return o;
    }
};

} // namespace

TEST(BackgroundPoolThread, GrowsToEightThreadsThenQueues) {
    TestPool t("zand-bg-grow");
    Gate gate;
    for (int i = 0; i < 9; ++i)
        t.pool.submit(gate.job());
    gate.wait_running(8);
    EXPECT_EQ(t.starts, 8);
    EXPECT_EQ(threads_named(t.name), 8u);
    EXPECT_EQ(gate.running(), 8) << "the ninth job waits for a free thread";
}

TEST(BackgroundPoolThread, IdleWorkerTakesTheJobAndEndsAfterTheTimeout) {
    TestPool t("zand-bg-idle", 300ms);
    std::atomic<int> ran{0};
    t.pool.submit([&] { ++ran; });
    // Waiting for the run alone is not enough: the worker may not be idle yet, and the second
    // submit would then start another thread.
    ASSERT_TRUE(eventually([&] { return ran == 1 && t.pool.idle_threads() == 1; }));
    t.pool.submit([&] { ++ran; });
    ASSERT_TRUE(eventually([&] { return ran == 2; }));
    EXPECT_EQ(t.starts, 1) << "an idle worker took the second job";
    // After the idle timeout no worker is left; the next job starts one again.
    EXPECT_TRUE(eventually([&] { return threads_named(t.name) == 0 && t.pool.alive_threads() == 0; }));
    t.pool.submit([&] { ++ran; });
    EXPECT_TRUE(eventually([&] { return ran == 3; }));
    EXPECT_EQ(t.starts, 2);
}

TEST(BackgroundPoolThread, FailedThreadStartsRunTheQueueOnTheCaller) {
    TestPool t("zand-bg-fail");
    t.fail_starts = true;
    // Needs no lock, since both jobs are expected to run on this thread, inside submit.
    std::vector<std::thread::id> ran_on;
    t.pool.submit([&] { ran_on.push_back(std::this_thread::get_id()); });
    t.pool.submit([&] { ran_on.push_back(std::this_thread::get_id()); });
    ASSERT_EQ(ran_on.size(), 2u) << "both ran before submit returned";
    EXPECT_EQ(ran_on[0], std::this_thread::get_id());
    EXPECT_EQ(ran_on[1], std::this_thread::get_id());
    EXPECT_EQ(t.pool.alive_threads(), 0u);
}

TEST(BackgroundPoolThread, SharedPoolThreadsAreNamedWithTwoMiBStacks) {
    auto [sender, receiver] = make_oneshot_channel<std::pair<std::string, size_t>>();
    submit_background_job([s = std::move(sender)]() mutable {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        pthread_attr_t attr;
        // Stays 0 if the attributes cannot be read, which fails the size check below.
        size_t stack = 0;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            pthread_attr_getstacksize(&attr, &stack);
            pthread_attr_destroy(&attr);
        }
        std::move(s).send({name, stack});
    });
    auto got = receiver.recv();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->first, "zand-background");
    EXPECT_EQ(got->second, BACKGROUND_STACK_SIZE);
}

TEST(BackgroundPoolThread, HelpersRunTheSharedJobOnPoolThreads) {
    TestPool t("zand-bg-help");
    std::mutex mutex;
    std::condition_variable all_ran;
    std::set<std::string> names;
    int runs = 0;
    auto job = std::make_shared<const std::function<void()>>([&] {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        std::lock_guard lock(mutex);
        names.insert(name);
        ++runs;
        all_ran.notify_all();
    });
    auto latch = start_helper_threads(5, job, t.pool);
    {
        // All five runs are awaited before the helpers are: a helper that gets its thread after
        // wait_helper_threads runs nothing, and the count would fall short.
        std::unique_lock lock(mutex);
        all_ran.wait(lock, [&] { return runs == 5; });
    }
    wait_helper_threads(std::move(latch));
    EXPECT_EQ(names, std::set<std::string>{t.name});
}

TEST(BackgroundPoolThread, CountZeroOnlyReleasesTheJob) {
    TestPool t("zand-bg-zero");
    bool ran = false;
    auto job = std::make_shared<const std::function<void()>>([&] { ran = true; });
    // Watches the job without keeping it alive: it expires only if start_helper_threads, given the
    // last reference, has let go of it by its return.
    std::weak_ptr<const std::function<void()>> weak = job;
    auto latch = start_helper_threads(0, std::move(job), t.pool);
    EXPECT_TRUE(weak.expired());
    wait_helper_threads(std::move(latch));
    EXPECT_FALSE(ran);
    EXPECT_EQ(t.starts, 0);
}

TEST(BackgroundPoolThread, LateHelpersRunNothingAndAreNotWaitedFor) {
    TestPool t("zand-bg-late");
    Gate gate;
    for (size_t i = 0; i < BACKGROUND_MAX_THREADS; ++i)
        t.pool.submit(gate.job());
    gate.wait_running(int(BACKGROUND_MAX_THREADS));
    std::atomic<int> runs{0};
    auto job = std::make_shared<const std::function<void()>>([&] { ++runs; });
    std::weak_ptr<const std::function<void()>> weak = job;
    auto latch = start_helper_threads(3, std::move(job), t.pool);
    // Every thread is busy: the wait returns at once, and the helpers that
    // get a thread later do nothing.
    wait_helper_threads(std::move(latch));
    gate.open();
    // This test gave its own reference away, so expiry means that the queued helpers have dropped
    // the job too; only then does a count of 0 prove that none ran it.
    EXPECT_TRUE(eventually([&] { return weak.expired(); }));
    EXPECT_EQ(runs, 0);
}

TEST(BackgroundPoolThread, SplitResultsDoNotDependOnTheHelpers) {
    TestPool t("zand-bg-split");
    constexpr size_t parts = 13;
    // Each part sums a range of its own, part 2 from 2000 to 2999, so its value is the same
    // whichever thread computes it.
    auto compute = [](size_t part) {
        uint64_t sum = 0;
        for (uint64_t i = part * 1000; i < (part + 1) * 1000; ++i)
            sum += i * i % 7919;
        return sum;
    };
    std::vector<uint64_t> expected;
    for (size_t p = 0; p < parts; ++p)
        expected.push_back(compute(p));
    for (size_t helpers = 0; helpers < 8; ++helpers) {
        auto slots = std::make_shared<PartSlots<uint64_t>>(parts);
        auto job = std::make_shared<const std::function<void()>>([slots, compute] { slots->run(compute); });
        auto latch = start_helper_threads(helpers, job, t.pool);
        (*job)();
        // The caller's own run may return while a helper is still computing a part, so the results
        // are taken only after this wait.
        wait_helper_threads(std::move(latch));
        EXPECT_EQ(slots->take_all(), expected) << helpers << " helpers";
    }
}

// All threads but one are parked, and the splitting job takes the last, so its seven helpers find
// no free thread. It must compute all 16 parts itself, and not wait for helpers that cannot start.
TEST(BackgroundPoolThread, SplittingJobFinishesWhileEveryThreadIsBusy) {
    TestPool t("zand-bg-busy");
    Gate gate;
    for (size_t i = 0; i + 1 < BACKGROUND_MAX_THREADS; ++i)
        t.pool.submit(gate.job());
    gate.wait_running(int(BACKGROUND_MAX_THREADS - 1));
    auto [sender, receiver] = make_oneshot_channel<size_t>();
    t.pool.submit([&pool = t.pool, s = std::move(sender)]() mutable {
        auto slots = std::make_shared<PartSlots<size_t>>(16);
        auto job = std::make_shared<const std::function<void()>>(
            [slots] { slots->run([](size_t p) { return p; }); });
        auto latch = start_helper_threads(7, job, pool);
        (*job)();
        wait_helper_threads(std::move(latch));
        size_t sum = 0;
        for (size_t v : slots->take_all())
            sum += v;
        std::move(s).send(sum);
    });
    // The deadline turns a deadlock into a failed test. The parts give their own numbers, 0 to 15,
    // which add up to 120.
    auto sum = receiver.recv_until(MonotonicClock::now() + 60s);
    ASSERT_TRUE(sum);
    EXPECT_EQ(*sum.value, 120u);
    // The gate is still closed, so no parked thread came free to help.
    EXPECT_EQ(gate.running(), int(BACKGROUND_MAX_THREADS - 1));
}

TEST(BackgroundPoolThread, ResultOnAChannelWakesAPollingLoop) {
    auto wake = MUST(EventFdWake::create());
    auto [sender, receiver] = make_channel<int>();
    MainWake waker = wake.waker();
    // A job sends before it wakes, so the loop can take every value before the
    // last wake-up lands; the jobs count down only after waking.
    auto woken = std::make_shared<std::latch>(3);
    for (int i = 0; i < 3; ++i)
        submit_background_job([s = sender, waker, woken, i] {
            s.send(i);
            waker();
            woken->count_down();
        });
    sender.reset();
    int received = 0;
    uint64_t wakes = 0;
    while (received < 3) {
        pollfd fd{wake.fd(), POLLIN, 0};
        auto ready = poll_until({&fd, 1}, MonotonicClock::now() + 60s);
        ASSERT_TRUE(ready && *ready == 1);
        // Drained before the values are taken: in the other order, a value sent in between would
        // lose its wake-up, and the next poll would sleep with it still queued. One drain can
        // return several wake-ups, so they are summed.
        uint64_t drained = wake.drain();
        EXPECT_GT(drained, 0u);
        wakes += drained;
        while (auto got = receiver.try_recv())
            ++received;
    }
    woken->wait();
    wakes += wake.drain();
    EXPECT_EQ(wakes, 3u);
    EXPECT_EQ(wake.drain(), 0u);
}
