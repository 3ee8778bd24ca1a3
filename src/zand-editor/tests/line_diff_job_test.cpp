/*
 * Checks the job that diffs a base text against a rope and sends the hunks through a channel. The
 * tests build a job with fixed ids, run it directly or through start_job, and read the result with
 * try_recv. They cover the echoed ids, the release of the shared base text, a receiver that is
 * already gone, and both ways of starting a job.
 */
#include "zand-editor/job_start.h"
#include "zand-editor/line_diff_job.h"

#include <gtest/gtest.h>

#include <poll.h>

using namespace zand::editor;
using zand::platform::Rope;

namespace {

// The three ids differ from each other, so a result that mixes them up fails the test.
LineDiffJob make_job(zand::platform::Sender<ChangeHunksResult> sender, std::string base,
                     std::string_view text) {
    LineDiffJob job;
    job.sender = std::move(sender);
    job.base_text = std::make_shared<const std::string>(std::move(base));
    job.text = Rope(text);
    job.document_id = 7;
    job.document_version = 12;
    job.generation = 3;
    return job;
}

} // namespace

TEST(LineDiffJob, HunksOfHeadAgainstTheRopeWithTheInputsEchoed) {
    struct Case {
        std::string base;
        std::string text;
    };
    const Case cases[] = {
        {"a\nb\nc\n", "a\nb\nc\n"},    // equal: no hunks
        {"a\nb\nc\n", "a\nB\nc\nd\n"}, // a change and an addition
        {"", "new file\n"},            // nothing at HEAD
        {"x\r\ny\r\n", "x\r\n"},       // a removed CR LF line
    };
    for (const Case& c : cases) {
        auto [sender, receiver] = zand::platform::make_channel<ChangeHunksResult>();
        line_diff_job(make_job(std::move(sender), c.base, c.text));
        auto got = receiver.try_recv();
        ASSERT_TRUE(got);
        EXPECT_EQ(got.value->hunks, zand::core::diff_texts(c.base, c.text)) << c.text;
        EXPECT_EQ(got.value->hunks.empty(), c.base == c.text);
        EXPECT_EQ(got.value->document_id, 7u);
        EXPECT_EQ(got.value->document_version, 12u);
        EXPECT_EQ(got.value->generation, 3u);
        // The job must send exactly one result, even when there are no hunks.
        EXPECT_FALSE(receiver.try_recv());
    }
}

TEST(LineDiffJob, ReleasesTheSharedHeadTextAndSurvivesAClosedChannel) {
    auto base = std::make_shared<const std::string>("a\n");
    {
        auto [sender, receiver] = zand::platform::make_channel<ChangeHunksResult>();
        LineDiffJob job = make_job(std::move(sender), "", "b\n");
        // Swaps in the shared string, so that the job holds a second reference to it until it is
        // finished.
        job.base_text = base;
        { auto dropped = std::move(receiver); }
        line_diff_job(std::move(job));
    }
    // The inner scope has ended, so any count above 1 would mean that the base text was kept
    // somewhere.
    EXPECT_EQ(base.use_count(), 1);
}

// The pool form sends before it wakes, so the woken loop always finds the
// result; without a wake the job has run when start_job returns.
TEST(LineDiffJob, ThreadPoolSendsThenWakesAndInlineRunsAtOnce) {
    auto wake = zand::platform::EventFdWake::create();
    ASSERT_TRUE(wake);
    auto [sender, receiver] = zand::platform::make_channel<ChangeHunksResult>();
    for (int i = 0; i < 8; ++i) {
        // The sender is copied for each job, so all eight feed the same receiver.
        auto job = make_job(sender, "a\n", "b\n");
        start_job([job = std::move(job)]() mutable { line_diff_job(std::move(job)); }, wake->waker());
    }
    int woken = 0;
    while (woken < 8) {
        pollfd pfd{wake->fd(), POLLIN, 0};
        ASSERT_EQ(::poll(&pfd, 1, 10000), 1);
        // One drain may cover several wakes, so the loop adds up the counts instead of expecting
        // eight polls.
        uint64_t n = wake->drain();
        for (uint64_t k = 0; k < n; ++k)
            ASSERT_TRUE(receiver.try_recv());
        woken += int(n);
    }
    start_job([job = make_job(sender, "", "")]() mutable { line_diff_job(std::move(job)); }, std::nullopt);
    EXPECT_TRUE(receiver.try_recv());
}
