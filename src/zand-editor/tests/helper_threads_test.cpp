/*
 * Checks that start_helper_threads runs a shared job as often as asked on threads named
 * zand-background, and that wait_helper_threads returns only when those runs are over.
 */
#include "zand-editor/helper_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <set>
#include <string>

using namespace zand::editor;

TEST(HelperThreads, EveryTaskRunsOnANamedThreadBeforeTheWaitReturns) {
    std::atomic<int> runs{0};
    std::mutex mutex;
    std::set<std::string> names;
    auto job = std::make_shared<const std::function<void()>>([&] {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        {
            // The runs may overlap, and std::set allows no concurrent inserts. Five equal names
            // leave one entry.
            std::lock_guard lock(mutex);
            names.insert(name);
        }
        ++runs;
    });
    auto completion = start_helper_threads(5, job);
    wait_helper_threads(std::move(completion));
    EXPECT_EQ(runs.load(), 5);
    EXPECT_EQ(names, std::set<std::string>{"zand-background"});
}

TEST(HelperThreads, CountZeroOnlyReleasesTheJob) {
    bool ran = false;
    auto job = std::make_shared<const std::function<void()>>([&] { ran = true; });
    // Watches the job without owning it. The move below gives away the last owner, so expiry shows
    // the release.
    std::weak_ptr<const std::function<void()>> weak = job;
    auto completion = start_helper_threads(0, std::move(job));
    EXPECT_TRUE(weak.expired());
    wait_helper_threads(std::move(completion));
    EXPECT_FALSE(ran);
}
