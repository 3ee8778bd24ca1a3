// The re-diff on the pool: the diff of the two texts, both handed back with
// the keys, and a wake-up even for a window that is gone.

#include "zand-app/git/state/diff_rebuild_job.h"

#include <gtest/gtest.h>

namespace zand::app {
namespace {

// Runs the job directly on the test thread and looks at both things it leaves behind: the result
// in the channel and the event posted to the window's queue. The count is taken under the queue's
// lock, and each payload must be a DiffReady event for the expected target, so one call checks
// kind, addressee and number.
size_t diff_ready_posts(shell::detail::ProxyQueue& queue, EventTarget target) {
    std::lock_guard lock(queue.mutex);
    for (auto& payload : queue.queue) {
        auto* event = dynamic_cast<UserEvent*>(payload.get());
        EXPECT_TRUE(event && event->target == target &&
                    std::holds_alternative<UserEvent::DiffReady>(event->body));
    }
    return queue.queue.size();
}

TEST(DiffRebuildJob, SendsTheDiffWithBothTextsThenWakesTheWindow) {
    auto queue = std::make_shared<shell::detail::ProxyQueue>();
    auto [sender, receiver] = platform::make_channel<DiffRefreshResult>();
    platform::Rope left("a\nb\nc\n"), right("a\nB\nc\nd\n");
    diff_rebuild_job({shell::LoopProxy(queue), EventTarget::of(2), sender, left, right, 17, 42, true});

    auto got = receiver.try_recv();
    ASSERT_TRUE(got);
    EXPECT_FALSE(receiver.try_recv());
    DiffRefreshResult& r = *got.value;
    // Hunks are half-open line ranges, left then right: {1, 2, 1, 2} turns b into B, and {3, 3, 3,
    // 4} has an empty left range because d is inserted after c.
    EXPECT_EQ(r.computation.hunks, (core::LineDiff{{1, 2, 1, 2}, {3, 3, 3, 4}}));
    EXPECT_EQ(r.left.to_string(), "a\nb\nc\n");
    EXPECT_EQ(r.right.to_string(), "a\nB\nc\nd\n");
    EXPECT_EQ(r.tab, 17u);
    EXPECT_EQ(r.version, 42u);
    EXPECT_TRUE(r.unsaved);
    EXPECT_EQ(diff_ready_posts(*queue, EventTarget::of(2)), 1u);
}

TEST(DiffRebuildJob, AWindowThatIsGoneIsStillWoken) {
    auto queue = std::make_shared<shell::detail::ProxyQueue>();
    auto [sender, receiver] = platform::make_channel<DiffRefreshResult>();
    // Gives up the receiving end before the job runs.
    receiver = {};
    diff_rebuild_job({shell::LoopProxy(queue), EventTarget::of(3), sender, platform::Rope("x\n"),
                      platform::Rope("y\n"), 1, 1, false});
    EXPECT_EQ(diff_ready_posts(*queue, EventTarget::of(3)), 1u);
}

} // namespace
} // namespace zand::app
