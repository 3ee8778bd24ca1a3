// The window's jobs on their threads: a dedicated "zand-blocking" thread or
// the worker pool, the event each posts, and a reload through the editor's
// job start coming back to its window once.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/jobs.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/tests/posted_events.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/document_list.h"
#include "zand-editor/job_start.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/background_pool.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-shell/proxy_queue_close.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <pthread.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace zand;
using namespace zand::app;
using zand::app::test::PostedEvents;
namespace fs = std::filesystem;

namespace {

struct ThreadFacts {
    std::string name;
    size_t stack_size = 0;
};

// The name is read from /proc by kernel thread id, so it is the name the system holds for the
// calling thread. Linux keeps at most 15 characters there; "zand-background" is exactly 15 long,
// so the names compared below fit whole.
ThreadFacts this_thread_facts() {
    ThreadFacts facts;
    std::ifstream comm("/proc/self/task/" + std::to_string(::syscall(SYS_gettid)) + "/comm");
    std::getline(comm, facts.name);
    pthread_attr_t attr;
    // This reads the attributes of the running thread, not the defaults. After success the
    // attributes own memory and must be destroyed. On failure stack_size stays 0, which the lower
    // bound in the first test then rejects.
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstacksize(&attr, &facts.stack_size);
        pthread_attr_destroy(&attr);
    }
    return facts;
}

} // namespace

// The job measures itself and hands the result back through a promise, since the thread is
// detached and cannot be joined. The get() below is what keeps the test from going on before the
// job has run.
TEST(JobsThread, ABlockingJobRunsOnAThreadOfItsOwn) {
    std::promise<ThreadFacts> ran;
    auto facts = ran.get_future();
    spawn_blocking_job([&] { ran.set_value(this_thread_facts()); });
    ThreadFacts got = facts.get();
    EXPECT_EQ(got.name, "zand-blocking");
    // The C library may hand a new thread the cached stack of an ended one,
    // up to four times the size asked for.
    EXPECT_GE(got.stack_size, 2u << 20);
    EXPECT_LE(got.stack_size, 8u << 20);

    // What is asked for is 2 MiB.
    std::promise<void> second;
    std::string name;
    size_t asked = 0;
    // The second argument replaces the function that starts the thread. This one notes what it was
    // asked for and then starts a real thread with the same values. The notes are written before
    // the body runs, so waiting for the job is enough before reading them.
    spawn_blocking_job([&] { second.set_value(); },
                       [&](std::string_view thread_name, size_t stack, platform::Job body) {
                           name = thread_name;
                           asked = stack;
                           return platform::spawn_detached_thread(thread_name, stack, std::move(body));
                       });
    second.get_future().wait();
    EXPECT_EQ(name, "zand-blocking");
    EXPECT_EQ(asked, 2u << 20);
}

TEST(JobsThread, ABlockingJobGoesToThePoolWhenNoThreadStarts) {
    std::promise<std::string> ran;
    auto name = ran.get_future();
    size_t attempts = 0;
    // This starter fails the way thread creation does when the system has no room, and drops the
    // Job it was given. The job must still run, so spawn_blocking_job may not depend on getting it
    // back from a failed starter.
    spawn_blocking_job([&] { ran.set_value(this_thread_facts().name); },
                       [&](std::string_view, size_t, platform::Job) -> platform::ErrorOr<void> {
                           ++attempts;
                           return std::unexpected(platform::Error::from_errno(EAGAIN, "pthread_create", ""));
                       });
    // The name shows that the fallback ran on a pool worker. The count shows that the start was
    // tried once and not repeated before the pool took over. Reading it after get() means the job
    // has already run.
    EXPECT_EQ(name.get(), "zand-background");
    EXPECT_EQ(attempts, 1u);
}

// The order of the waits is the test: the pool job must finish while the blocking job is still
// held. If the blocking job kept the pool from working, the wait for pool_ran would not return, so
// a failure shows as a hang and not as a failed expectation.
TEST(JobsThread, AHangingBlockingJobDelaysNoPoolJob) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> hanging_done;
    // The shared future is copied into the job, while hanging_done is held by reference. The last
    // wait of the test keeps that promise alive until the job has set it.
    spawn_blocking_job([released, &hanging_done] {
        released.wait();
        hanging_done.set_value();
    });
    std::promise<void> pool_ran;
    platform::submit_background_job([&] { pool_ran.set_value(); });
    pool_ran.get_future().wait();
    release.set_value();
    hanging_done.get_future().wait();
}

TEST(JobsThread, AJobWhoseWindowDroppedItsReceiverStillPosts) {
    PostedEvents loop;
    auto channel = platform::make_channel<int>();
    // Assigning an empty receiver drops the real one before the job is even submitted, so the 7
    // has nobody to take it. The event must be posted all the same, aimed at window 4.
    channel.receiver = {};
    platform::submit_background_job(channel_job(loop.proxy(), EventTarget::of(4), std::move(channel.sender),
                                                UserEvent::TreeListingsReady{}, [] { return 7; }));
    auto events = loop.wait_for(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->target, EventTarget::of(4));
    EXPECT_TRUE(std::holds_alternative<UserEvent::TreeListingsReady>(events[0]->body));
}

TEST(JobsThread, APostAfterTheLoopEndedReleasesItsPayload) {
    PostedEvents loop;
    {
        // The flag is set by hand under the queue's mutex, which stands in for a loop that has
        // ended. Nothing is waiting in the queue, so the test looks only at a post that comes
        // after the end.
        std::lock_guard lock(loop.queue->mutex);
        loop.queue->closed = true;
    }
    // The payload holds the sending end of a reply: once released, its
    // receiver finds the channel disconnected.
    auto [sender, receiver] = platform::make_oneshot_channel<bool>();
    std::promise<bool> posted;
    // The lambda is mutable because it moves its captured sender on into the event. After that
    // move the event is what keeps the sending end alive, and refusing the event has to destroy
    // it.
    spawn_blocking_job([&, proxy = loop.proxy(), sender = std::move(sender)]() mutable {
        posted.set_value(post(proxy, EventTarget::of(1), UserEvent::InstanceOpen{{}, std::move(sender)}));
    });
    EXPECT_FALSE(posted.get_future().get());
    // This looks after post has returned false. A payload left in the closed queue would still
    // hold the sender, and the state would then not be Disconnected.
    EXPECT_EQ(receiver.try_recv().state, platform::RecvState::Disconnected);
}

// Jobs post while the loop closes its queue (a test's collector going, the
// window system shutting down): once the close returns, no wake is under
// way and none starts, so no job writes into what the wake reached.
TEST(JobsThread, NoWakeOutlivesTheClosingOfTheLoop) {
    auto queue = std::make_shared<shell::detail::ProxyQueue>();
    // inside counts the wakes running now, wakes those that have finished, and late those that
    // began after the close had returned.
    std::atomic<int> inside{0}, wakes{0}, late{0};
    std::atomic<bool> closed{false};
    queue->wake = [&] {
        if (closed) ++late;
        ++inside;
        {
            std::lock_guard lock(queue->mutex);
            queue->queue.clear();
        }
        // Long enough for a close to overtake a wake that it did not wait for.
        for (int i = 0; i < 2000; ++i)
            std::this_thread::yield();
        // The finished count rises before inside falls, so until this wake has nothing more to
        // touch, inside stays above zero and the check after the close can see it.
        ++wakes;
        --inside;
    };
    std::atomic<int> refused{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t)
        senders.emplace_back([&, proxy = shell::LoopProxy(queue)] {
            // The four senders share one count of refusals and stop once it reaches 100. With the
            // count at 99 all four may have passed the test and each add one, giving 103, which is
            // why the check at the end is "at least 100".
            while (refused < 100)
                if (!proxy.send(std::make_unique<shell::UserPayload>())) ++refused;
        });
    // Waiting for 50 finished wakes makes the close fall among busy senders, not before their
    // threads have got going.
    while (wakes < 50)
        std::this_thread::yield();
    shell::close_proxy_queue(*queue);
    // The flag is raised after the close returns, not before it. A wake that is under way during
    // the close is allowed; one that begins after it is counted as late.
    closed = true;
    EXPECT_EQ(inside, 0);
    for (std::thread& sender : senders)
        sender.join();
    // This is read after the joins, when no sender is left that could still start a wake and raise
    // the count.
    EXPECT_EQ(late, 0);
    EXPECT_GE(refused, 100);
}

TEST(JobsThread, ProgressWakersPostOneEventPerCall) {
    PostedEvents loop;
    platform::MainWake waker =
        progress_waker<UserEvent::GlobalSearchProgress>(loop.proxy(), EventTarget::of(2));
    // The copy is called on another thread while the original is called here. Both must post to
    // the same window, and the two calls must give two events, not one merged event.
    platform::MainWake copy = waker;
    std::thread other([copy] { copy(); });
    waker();
    other.join();
    auto events = loop.wait_for(2);
    ASSERT_EQ(events.size(), 2u);
    for (auto& event : events) {
        EXPECT_EQ(event->target, EventTarget::of(2));
        EXPECT_TRUE(std::holds_alternative<UserEvent::GlobalSearchProgress>(event->body));
    }
}

TEST(JobsThread, AReloadThroughStartJobComesBackToItsWindowOnce) {
    test_support::TempDir dir;
    fs::path file = dir.path() / "a.txt";
    std::ofstream(file) << "one\n";
    i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
    PostedEvents loop;
    App app = App::create(loop.proxy(), BenchRun{}, config::Settings{});
    // The id is set before the first reload, because the posted events are expected to carry it as
    // their target.
    app.window_id = 3;
    editor::Document doc = editor::Document::new_document(9, platform::Rope());
    doc.path = file;
    doc.install_loaded_text(*editor::load_file(file, editor::AllowBinary::No, std::nullopt));
    app.documents.documents.push_back(std::move(doc));
    app.documents.active = 0;
    // The version is taken once and used by both requests. The document does not change until the
    // events are handled at the end, so it still fits the second request.
    const uint64_t version = app.documents.documents[0].version();
    // The request carries the document id, the generation and the version along with the path, so
    // that an answer can be matched to the state it was asked for. The answer goes through the
    // app's file results channel, and the wake passed to start_job posts the event.
    auto reload = [&](uint64_t generation) {
        editor::RefreshRequest request;
        request.sender = app.results.file_results.sender;
        request.document_id = 9;
        request.generation = generation;
        request.path = file;
        request.version = version;
        editor::start_job(
            [request = std::move(request)]() mutable { editor::refresh_from_disk_job(std::move(request)); },
            app.main_wake());
    };
    // An older reload, then a newer one for the same document, each reading
    // what the file held then.
    std::ofstream(file, std::ios::trunc) << "two\n";
    // raise gives this reload its generation, and the next raise for document 9 gives a newer one.
    // The file stream above is a temporary, closed at the end of its statement, so "two" is on
    // disk before the job reads. Waiting for the event keeps the later "three" out of this first
    // read.
    reload(app.file_checks.raise(9));
    auto first = loop.wait_for(1);
    std::ofstream(file, std::ios::trunc) << "three\n";
    reload(app.file_checks.raise(9));
    auto second = loop.wait_for(1);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    // Neither event is handled until both jobs have posted, so the older answer is still waiting
    // when the newer one exists. Whatever becomes of the "two" result, the text must end as
    // "three".
    for (auto* events : {&first, &second}) {
        EXPECT_EQ((*events)[0]->target, EventTarget::of(3));
        EXPECT_TRUE(std::holds_alternative<UserEvent::FileResultsReady>((*events)[0]->body));
        app.handle_user_event(*(*events)[0]);
    }
    const editor::DocumentText& text = app.documents.documents[0].text();
    EXPECT_EQ(text.slice_string(0, text.len_chars()), "three\n");
    EXPECT_EQ(app.notices.info.text, "Reloaded a.txt");
    // With both events handled, no check of document 9 may remain current.
    EXPECT_FALSE(app.file_checks.current(9));
}
