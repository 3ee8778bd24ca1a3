// Markdown preview image renditions through a pool seam that counts jobs:
// one job per image at a time, none for images that are loading, failed
// or already have the size, and the results filed for the next frame.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/preview/paint/renditions.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

using namespace zand;
using namespace zand::app;

namespace {

using Request = ImageRenditionRequest;

std::shared_ptr<const preview::PreviewImage> picture() {
    preview::RasterPreview image;
    image.width = image.height = 4;
    image.image = {std::vector<uint8_t>(4 * 4 * 4, 0xFF), 4, 4};
    return std::make_shared<const preview::PreviewImage>(std::move(image));
}

struct Renditions {
    shell::FakeShell shell;
    App app = App::create(shell::LoopProxy(std::make_shared<shell::detail::ProxyQueue>()), BenchRun{},
                          config::Settings{});
    std::vector<platform::Job> jobs;
    size_t submitted = 0;

    Renditions() {
        test::give_window(shell, app);
        images()["a.png"] = {PreviewImageEntry::Loaded{{}, {}, picture()}};
        images()["b.png"] = {PreviewImageEntry::Loaded{{}, {}, picture()}};
        images()["loading.png"] = {PreviewImageEntry::Loading{}};
        images()["failed.png"] = {PreviewImageEntry::Failed{"bad"}};
        images()["error.png"] = {PreviewImageEntry::Loaded{
            {}, {}, std::make_shared<const preview::PreviewImage>(preview::PreviewImageError{"bad"})}};
    }
    PreviewImageMap& images() { return app.previews->markdown_preview.images; }
    void frame(std::vector<Request> requests) {
        submit_image_renditions(app, requests, [this](platform::Job job) {
            ++submitted;
            jobs.push_back(std::move(job));
        });
    }
    void finish_jobs() {
        for (platform::Job& job : jobs)
            job();
        jobs.clear();
        app.take_preview_results();
    }
};

TEST(Renditions, OneJobPerImageUntilItReports) {
    Renditions r;
    r.frame({{"a.png", 20, 10}});
    EXPECT_EQ(r.submitted, 1u);
    // Painted again before the job reports, or at another size: nothing more.
    r.frame({{"a.png", 20, 10}});
    r.frame({{"a.png", 40, 20}});
    EXPECT_EQ(r.submitted, 1u);
    EXPECT_FALSE(find_image_rendition(r.images(), "a.png", 20, 10));
    r.finish_jobs();
    const RenderedRgba* made = find_image_rendition(r.images(), "a.png", 20, 10);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->image->width, 20u);
    r.frame({{"a.png", 20, 10}});
    EXPECT_EQ(r.submitted, 1u);
    // A new scale: each visible image gets one job.
    r.frame({{"a.png", 40, 20}, {"b.png", 40, 20}});
    EXPECT_EQ(r.submitted, 3u);
}

TEST(Renditions, TheSameImageTwiceInAFrameStartsOneJob) {
    Renditions r;
    r.frame({{"a.png", 20, 10}, {"a.png", 20, 10}, {"a.png", 8, 4}});
    EXPECT_EQ(r.submitted, 1u);
    r.finish_jobs();
    // The second size is asked again on a later frame.
    r.frame({{"a.png", 20, 10}, {"a.png", 8, 4}});
    EXPECT_EQ(r.submitted, 2u);
}

TEST(Renditions, ImagesNotReadyAreNeverRequested) {
    Renditions r;
    r.frame(
        {{"loading.png", 20, 10}, {"failed.png", 20, 10}, {"error.png", 20, 10}, {"unknown.png", 20, 10}});
    EXPECT_EQ(r.submitted, 0u);

    Renditions alone; // no loop to report back
    alone.app.proxy.reset();
    alone.frame({{"a.png", 20, 10}});
    EXPECT_EQ(alone.submitted, 0u);
    EXPECT_TRUE(std::get<PreviewImageEntry::Loaded>(alone.images()["a.png"].state).rendering.empty());
}

// A job that rendered nothing frees its image for another try.
TEST(Renditions, AFailedJobDoesNotBlockItsImage) {
    Renditions r;
    r.frame({{"a.png", 20, 10}});
    r.jobs.clear();
    r.app.results.markdown.sender.send({MarkdownPreviewMessage::ImageRendered{"a.png", nullptr}});
    r.app.take_preview_results();
    r.frame({{"a.png", 20, 10}});
    EXPECT_EQ(r.submitted, 2u);
}

TEST(Renditions, DeviceSizesRoundAndStayPositive) {
    const std::tuple<float, float, float, std::pair<uint32_t, uint32_t>> cases[] = {
        {100, 50, 1, {100, 50}}, {100, 50, 1.5f, {150, 75}},     {10.5f, 0.2f, 1, {11, 1}},
        {NAN, -4, 1, {1, 1}},    {1e30f, 3, 2, {UINT32_MAX, 6}},
    };
    for (auto [w, h, scale, size] : cases)
        EXPECT_EQ(image_device_size(w, h, scale), size) << w << " " << h << " " << scale;
}

} // namespace
