/*
 * Drives the plain and the oneshot channel, partly across real threads, and checks what the
 * receiving side sees as values arrive, run out and stop for good. A receive reports Empty while a
 * sender may still deliver and Disconnected once the queue is drained and no sender is left.
 * Copies of a sender count separately, so a test that reads to the end must first drop its own.
 * The last test races a timed-out receive against a send, where both sides must tell the same
 * story.
 */
#include "zand-platform/channel.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace zand::platform;
using namespace std::chrono_literals;

TEST(ChannelThread, ValuesEmptyAndDisconnected) {
    auto [sender, receiver] = make_channel<int>();
    EXPECT_EQ(receiver.try_recv().state, RecvState::Empty);
    EXPECT_EQ(receiver.recv_until(MonotonicClock::now() + 10ms).state, RecvState::Empty);
    EXPECT_TRUE(sender.send(1));
    Sender<int> copy = sender;
    // One of two senders goes; the copy must keep the channel connected.
    sender.reset();
    EXPECT_TRUE(copy.send(2));
    auto first = receiver.try_recv();
    ASSERT_TRUE(first);
    EXPECT_EQ(*first.value, 1);
    copy.reset();
    // What was sent before the last sender went is still delivered.
    auto second = receiver.recv_until(MonotonicClock::now() + 10ms);
    ASSERT_TRUE(second);
    EXPECT_EQ(*second.value, 2);
    EXPECT_EQ(receiver.try_recv().state, RecvState::Disconnected);
    EXPECT_EQ(receiver.recv(), std::nullopt);
}

TEST(ChannelThread, SendFailsOnceTheReceiverIsGone) {
    auto value = std::make_shared<int>(0);
    // Watches the queued value without owning it. The test moved its own pointer away, so this
    // expires only when the channel frees the value.
    std::weak_ptr<int> weak = value;
    auto [shared_sender, shared_receiver] = make_channel<std::shared_ptr<int>>();
    EXPECT_TRUE(shared_sender.send(std::move(value)));
    // Dropping the receiver frees what was queued.
    { auto gone = std::move(shared_receiver); }
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(shared_sender.send(std::make_shared<int>(1)));
}

TEST(ChannelThread, ManyProducersKeepTheirOrder) {
    auto [sender, receiver] = make_channel<std::pair<int, int>>();
    constexpr int producers = 4, each = 2000;
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p)
        threads.emplace_back([p, s = sender] {
            for (int i = 0; i < each; ++i)
                s.send({p, i});
        });
    // The threads hold their own copies. Were this one kept, recv() would block forever after the
    // last value instead of ending the loop.
    sender.reset();
    std::vector<int> next(producers, 0);
    int received = 0;
    while (auto got = receiver.recv()) {
        // Producers may interleave, but each one's values must come in order: next[p] is the
        // number due from producer p, so after {2, 0} the next pair from 2 must be {2, 1}.
        ASSERT_EQ(got->second, next[size_t(got->first)]++);
        ++received;
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(received, producers * each);
}

TEST(ChannelThread, OneshotDisconnectsWhenDroppedUnsent) {
    {
        auto [sender, receiver] = make_oneshot_channel<std::string>();
        std::thread t([s = std::move(sender)]() mutable { std::move(s).send("done"); });
        EXPECT_EQ(receiver.recv(), "done");
        t.join();
        EXPECT_EQ(receiver.try_recv().state, RecvState::Disconnected);
    }
    {
        auto [sender, receiver] = make_oneshot_channel<std::string>();
        // The closure owns the sender and ends without sending, which drops it.
        std::thread t([s = std::move(sender)] {});
        t.join();
        // The deadline is far off, so the answer must come from the drop and not from a timeout.
        EXPECT_EQ(receiver.recv_until(MonotonicClock::now() + 10s).state, RecvState::Disconnected);
    }
}

// A reply sent as the receiver gives up is either taken or refused: never
// accepted and then lost.
TEST(ChannelThread, GivingUpAndSendingAgreeOnDelivery) {
    {
        auto [sender, receiver] = make_oneshot_channel<bool>();
        // The deadline has already passed, so this gives up at once and the send after it must be
        // refused.
        EXPECT_EQ(receiver.recv_until_or_give_up(MonotonicClock::now()).state, RecvState::Empty);
        EXPECT_FALSE(std::move(sender).send(true));
    }
    int taken = 0, refused = 0;
    for (int round = 0; round < 300; ++round) {
        auto [sender, receiver] = make_oneshot_channel<int>();
        bool sent = false;
        std::thread t([&, s = std::move(sender)]() mutable { sent = std::move(s).send(round); });
        // The wait grows from 0 to 39 microseconds and starts over (round 45 waits 5), to let
        // giving up fall at different moments of the send.
        auto got =
            receiver.recv_until_or_give_up(MonotonicClock::now() + std::chrono::microseconds(round % 40));
        // The thread writes sent, so it may be read only after the join.
        t.join();
        ASSERT_EQ(sent, bool(got)) << round;
        ++(got ? taken : refused);
    }
    EXPECT_EQ(taken + refused, 300);
}
