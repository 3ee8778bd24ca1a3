// Where the image loads of a Markdown layout pass run: remote ones in a
// fetch queue whose workers run on "zand-blocking" threads, or on the pool
// when a thread cannot start; local ones on the pool. Threads, the pool and
// the fetcher are stand-ins that keep the jobs and count the fetches; kept
// jobs are run to see what they report. The last test runs real threads.

#include "zand-app/preview/markdown_image_loads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace zand;
using namespace zand::app;

namespace {

// Checks where image loads are run, how many fetches go on together and how one fetch answers
// several askers. In the fixture, start() passes loads to start_markdown_image_loads with
// callbacks that store the worker bodies and pool jobs, so nothing runs until a test calls a
// stored job. A fetch then counts its URL and returns a text naming it, and the result comes back
// over the channel that received() empties. The test on real threads feeds its queue directly and
// holds the fetches back with a condition variable.
struct Started {
    std::string name;
    size_t stack = 0;
    platform::Job body;
};

// The order of the fields matters: report is built from the channel's sender, so channel comes
// first, and the queue's fetch function uses fetches and while_fetching, which are declared before
// it.
struct Loads : ::testing::Test {
    platform::Channel<MarkdownPreviewMessage> channel = platform::make_channel<MarkdownPreviewMessage>();
    ImageLoadReport report{channel.sender, std::nullopt, EventTarget::of(3)};
    std::vector<Started> threads;
    std::vector<platform::Job> pool;
    bool threads_start = true;
    std::map<std::string, size_t> fetches; // per URL
    // Called from inside a fetch, after the count has gone up, so a test can act while that fetch
    // is still under way. The default does nothing, since calling an empty std::function would
    // throw.
    std::function<void(const std::string& url)> while_fetching = [](const std::string&) {};
    RemoteImageQueue queue{[this](const std::string&, const std::string& url) -> MarkdownImageResult {
        ++fetches[url];
        while_fetching(url);
        return "fetched " + url;
    }};

    void start(std::vector<ImageLoad> loads) {
        // Each call uses the same queue, so a later start() in a test meets the fetches and
        // workers of an earlier one.
        start_markdown_image_loads(
            std::move(loads), report,
            [this](std::string_view name, size_t stack, platform::Job body) -> platform::ErrorOr<void> {
                if (!threads_start) return std::unexpected(platform::Error::from_errno(EAGAIN, "pthread_create"));
                // The name arrives as a view, so it is copied into a string that lasts as long as
                // the record.
                threads.push_back({std::string(name), stack, std::move(body)});
                return {};
            },
            [this](platform::Job job) { pool.push_back(std::move(job)); }, queue);
    }
    // Each received message: its source and its text.
    std::vector<std::pair<std::string, std::string>> received() {
        std::vector<std::pair<std::string, std::string>> out;
        // Takes what has already arrived, in order, without waiting, so the jobs must have run
        // first. A second call returns only newer messages.
        while (auto got = channel.receiver.try_recv()) {
            auto& loaded = std::get<MarkdownPreviewMessage::ImageLoaded>(got.value->value);
            // std::get throws if the result is not a text, which fails the test.
            out.emplace_back(loaded.source, std::get<std::string>(loaded.result));
        }
        return out;
    }
};

TEST_F(Loads, ARemoteImageGetsABlockingThreadOfItsOwn) {
    // The scheme is in capitals to show that case does not decide whether an address is remote.
    start({{"/cache/0123456789abcdef.png", "HTTPS://example.org/a.png"}});
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads[0].name, "zand-blocking");
    EXPECT_EQ(threads[0].stack, BLOCKING_STACK_SIZE);
    EXPECT_TRUE(pool.empty());
}

TEST_F(Loads, ARemoteImageGoesToThePoolWhenNoThreadStarts) {
    threads_start = false;
    start({{"/cache/0123456789abcdef.png", "https://example.org/a.png"}});
    EXPECT_TRUE(threads.empty());
    EXPECT_EQ(pool.size(), 1u);
}

TEST_F(Loads, ALocalImageIsReadOnThePoolAndReportsByItsPath) {
    // The file does not exist, so the read cannot succeed, yet a report must still arrive under
    // this path.
    const std::string missing = "/nonexistent-folder-of-the-test/pic.png";
    start({{missing, std::nullopt}});
    EXPECT_TRUE(threads.empty());
    ASSERT_EQ(pool.size(), 1u);
    pool[0]();
    auto got = channel.receiver.try_recv();
    ASSERT_TRUE(got);
    // Looks at the message itself instead of using received(), which would throw on a result that
    // is not a text.
    const auto* loaded = std::get_if<MarkdownPreviewMessage::ImageLoaded>(&got.value->value);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->source, missing);
}

TEST_F(Loads, AtMostFourFetchesRunAndEachAddressIsFetchedOnce) {
    std::vector<ImageLoad> loads;
    // Ten loads share six addresses: loads 6 to 9 ask again for addresses 0 to 3.
    for (int i = 0; i < 10; ++i)
        loads.push_back({"/cache/" + std::to_string(i) + ".png", "https://x.org/" + std::to_string(i % 6)});
    start(std::move(loads));
    ASSERT_EQ(threads.size(), 4u);
    EXPECT_TRUE(pool.empty());
    // The bodies run one after another. Four of them make six fetches, so a worker must go on to
    // another address after its first.
    for (Started& thread : threads)
        thread.body();
    EXPECT_EQ(fetches.size(), 6u);
    for (const auto& [url, count] : fetches)
        EXPECT_EQ(count, 1u) << url;
    // Every asker hears of its address under its own source.
    auto got = received();
    ASSERT_EQ(got.size(), 10u);
    // Looked up by source, so the order of the reports does not matter. Load 7, for example, must
    // get the text of address 1.
    std::map<std::string, std::string> by_source(got.begin(), got.end());
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(by_source["/cache/" + std::to_string(i) + ".png"], "fetched https://x.org/" + std::to_string(i % 6));

    // Once the queue ran dry a new load starts a worker again.
    start({{"/cache/a.png", "https://x.org/0"}});
    // The four finished workers are still in the vector, so a new one makes five.
    ASSERT_EQ(threads.size(), 5u);
    threads.back().body();
    // The count of two shows that a finished result is not reused for a later load.
    EXPECT_EQ(fetches["https://x.org/0"], 2u);
}

TEST_F(Loads, AnAddressAskedForWhileItIsFetchedJoinsThatFetch) {
    while_fetching = [&](const std::string& url) {
        // Adds the second asker during the first fetch only, so a wrong repeat fetch would show in
        // the count instead of adding loads without end.
        if (fetches[url] == 1) start({{"/cache/second.png", url}});
    };
    start({{"/cache/first.png", "https://x.org/a"}});
    ASSERT_EQ(threads.size(), 1u);
    threads[0].body();
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_EQ(fetches["https://x.org/a"], 1u);
    EXPECT_EQ(received(), (std::vector<std::pair<std::string, std::string>>{
                              {"/cache/first.png", "fetched https://x.org/a"},
                              {"/cache/second.png", "fetched https://x.org/a"}}));
}

TEST_F(Loads, WorkersThatCannotGetAThreadRunOnThePool) {
    threads_start = false;
    std::vector<ImageLoad> loads;
    for (int i = 0; i < 6; ++i)
        loads.push_back({"/cache/" + std::to_string(i) + ".png", "https://x.org/" + std::to_string(i)});
    start(std::move(loads));
    // The limit of four holds on the pool as well, and these four jobs must cover all six
    // addresses.
    ASSERT_EQ(pool.size(), 4u);
    for (platform::Job& job : pool)
        job();
    EXPECT_EQ(fetches.size(), 6u);
    EXPECT_EQ(received().size(), 6u);
}

// Real threads: fetches wait until the test lets them go, so every load is
// queued before any ends; never more than four run together.
TEST(RemoteImageFetchThreads, FourAtOnceFromOneQueueAndOneFetchPerAddress) {
    // Guards go, running, most and fetches, which the worker threads share with the test.
    std::mutex mutex;
    std::condition_variable changed;
    bool go = false;
    size_t running = 0, most = 0;
    std::map<std::string, size_t> fetches;
    RemoteImageQueue queue([&](const std::string&, const std::string& url) -> MarkdownImageResult {
        std::unique_lock lock(mutex);
        ++fetches[url];
        most = std::max(most, ++running);
        // Waiting releases the mutex, so other fetches can enter and raise running. The condition
        // also lets a fetch that begins after go was set pass straight through.
        changed.wait(lock, [&] { return go; });
        --running;
        return url;
    });
    auto channel = platform::make_channel<MarkdownPreviewMessage>();
    std::vector<std::thread> threads;
    std::mutex threads_mutex;
    ThreadStarter start_thread = [&](std::string_view, size_t, platform::Job body) -> platform::ErrorOr<void> {
        std::lock_guard lock(threads_mutex);
        threads.emplace_back(std::move(body));
        return {};
    };
    PoolSubmit no_pool = [](platform::Job) { ADD_FAILURE() << "a worker went to the pool"; };

    // Addresses 0 to 9 are asked for three times and the other fifteen twice, which makes 60 loads
    // for 25 fetches.
    constexpr int LOADS = 60, ADDRESSES = 25;
    for (int i = 0; i < LOADS; ++i)
        queue.add({channel.sender, std::nullopt, EventTarget::of(1), "/cache/" + std::to_string(i),
                   "https://x.org/" + std::to_string(i % ADDRESSES)},
                  start_thread, no_pool);
    {
        // Setting go under the mutex keeps a worker from checking it, missing the notify and then
        // sleeping on.
        std::lock_guard lock(mutex);
        go = true;
    }
    changed.notify_all();
    size_t got = 0;
    // A generous bound, so that a lost report fails instead of hanging.
    const auto limit = platform::MonotonicClock::now() + std::chrono::seconds(60);
    // Counts one report per load, not per address, so askers that share a fetch must each be
    // answered.
    while (got < LOADS) {
        ASSERT_TRUE(channel.receiver.recv_until(limit)) << got << " reports";
        ++got;
    }
    {
        std::lock_guard lock(threads_mutex);
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_LE(threads.size(), 4u);
    }
    // The workers have been joined, so most and fetches can be read without the mutex.
    EXPECT_LE(most, 4u);
    EXPECT_EQ(fetches.size(), size_t(ADDRESSES));
    for (const auto& [url, count] : fetches)
        EXPECT_EQ(count, 1u) << url;
}

} // namespace
