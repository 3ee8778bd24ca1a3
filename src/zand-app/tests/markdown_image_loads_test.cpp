// Where the image loads of a Markdown layout pass run: remote ones on a
// "zand-blocking" thread of their own, or on the pool when that thread
// cannot start; local ones on the pool. Threads and the pool are stand-ins
// that keep the jobs; a kept local job is run to see that it reports.

#include "zand-app/preview/markdown_image_loads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;

namespace {

struct Started {
    std::string name;
    size_t stack = 0;
    platform::Job body;
};

struct Loads : ::testing::Test {
    platform::Channel<MarkdownPreviewMessage> channel = platform::make_channel<MarkdownPreviewMessage>();
    ImageLoadReport report{channel.sender, std::nullopt, EventTarget::of(3)};
    std::vector<Started> threads;
    std::vector<platform::Job> pool;
    bool threads_start = true;

    void start(std::vector<ImageLoad> loads) {
        start_markdown_image_loads(
            std::move(loads), report,
            [this](std::string_view name, size_t stack, platform::Job body) -> platform::ErrorOr<void> {
                if (!threads_start) return std::unexpected(platform::Error::from_errno(EAGAIN, "pthread_create"));
                threads.push_back({std::string(name), stack, std::move(body)});
                return {};
            },
            [this](platform::Job job) { pool.push_back(std::move(job)); });
    }
};

TEST_F(Loads, ARemoteImageGetsABlockingThreadOfItsOwn) {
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
    const std::string missing = "/nonexistent-folder-of-the-test/pic.png";
    start({{missing, std::nullopt}});
    EXPECT_TRUE(threads.empty());
    ASSERT_EQ(pool.size(), 1u);
    pool[0]();
    auto got = channel.receiver.try_recv();
    ASSERT_TRUE(got);
    const auto* loaded = std::get_if<MarkdownPreviewMessage::ImageLoaded>(&got.value->value);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->source, missing);
}

} // namespace
