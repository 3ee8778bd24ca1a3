/*
 * Checks the pipe, poll, SIGCHLD, child and thread wrappers against the running kernel. poll_until
 * is first tried on a plain pipe while signals arrive, then used on the SIGCHLD pipe to wait for a
 * spawned child. That second wait has a deadline, so a lost wake-up fails the test instead of
 * hanging it.
 */
#include "zand-platform/child_process.h"
#include "zand-platform/pipe.h"
#include "zand-platform/poll.h"
#include "zand-platform/signals.h"
#include "zand-platform/thread.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>

using namespace zand::platform;
using namespace std::chrono_literals;

TEST(Pipe, EndsAreCloseOnExecAndOptionallyNonBlocking) {
    for (PipeBlocking blocking : {PipeBlocking::Blocking, PipeBlocking::NonBlocking}) {
        auto pipe = make_pipe(blocking);
        ASSERT_TRUE(pipe);
        for (int fd : {pipe->read.get(), pipe->write.get()}) {
            EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
            EXPECT_EQ(bool(::fcntl(fd, F_GETFL) & O_NONBLOCK), blocking == PipeBlocking::NonBlocking);
        }
    }
}

namespace {
// A real handler is needed: SIG_IGN would not interrupt poll, and the default action of SIGUSR1
// ends the process.
void ignore_signal(int) {}
} // namespace

TEST(PollThread, SignalsDoNotEndTheWaitEarly) {
    struct sigaction sa {};
    sa.sa_handler = ignore_signal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGUSR1, &sa, nullptr);
    auto pipe = MUST(make_pipe());
    pollfd fd{pipe.read.get(), POLLIN, 0};
    pthread_t self = pthread_self();
    std::thread interrupter([self] {
        for (int i = 0; i < 5; ++i) {
            std::this_thread::sleep_for(20ms);
            pthread_kill(self, SIGUSR1);
        }
    });
    Deadline deadline = MonotonicClock::now() + 300ms;
    auto ready = poll_until({&fd, 1}, deadline);
    // Joined before the ASSERT, which may return early: destroying a joinable std::thread calls
    // std::terminate.
    interrupter.join();
    ASSERT_TRUE(ready);
    EXPECT_EQ(*ready, 0);
    EXPECT_GE(MonotonicClock::now(), deadline);

    ASSERT_EQ(::write(pipe.write.get(), "x", 1), 1);
    ready = poll_until({&fd, 1}, std::nullopt);
    ASSERT_TRUE(ready);
    EXPECT_EQ(*ready, 1);
}

TEST(SigchldPipeThread, BecomesReadableWhenAChildEnds) {
    auto pipe = SigchldPipe::get();
    ASSERT_TRUE(pipe);
    EXPECT_EQ(*SigchldPipe::get(), *pipe) << "one pipe per process";
    (*pipe)->drain();
    ProcessCommand command;
    command.program = "true";
    auto child = MUST(ChildProcess::spawn(command));
    pollfd fd{(*pipe)->fd(), POLLIN, 0};
    auto ready = poll_until({&fd, 1}, MonotonicClock::now() + 60s);
    ASSERT_TRUE(ready);
    EXPECT_EQ(*ready, 1);
    (*pipe)->drain();
    // SIGCHLD arrives once the child can be waited for, so a status must be there now; -1 stands
    // for none yet.
    auto status = child.try_wait();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->value_or(-1), 0);
}

TEST(ThreadStart, NamedDetachedThreadsAndParallelism) {
    std::mutex mutex;
    std::condition_variable done;
    std::string name;
    ASSERT_TRUE(spawn_detached_thread("zand-a-very-long-thread-name", 0, [&] {
        char buf[32] = {};
        pthread_getname_np(pthread_self(), buf, sizeof buf);
        // The notify happens under the lock, so the test cannot leave its wait and destroy these
        // locals before this thread releases the mutex.
        std::lock_guard lock(mutex);
        name = buf;
        done.notify_all();
    }));
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return !name.empty(); });
    // Linux holds 15 bytes of thread name plus the NUL, so the long name must be cut to fit, not
    // refused.
    EXPECT_EQ(name, "zand-a-very-lon");

    auto cpus = available_parallelism();
    ASSERT_TRUE(cpus);
    EXPECT_GE(*cpus, 1u);
}
