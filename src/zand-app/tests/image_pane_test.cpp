// The image pane on a canvas over real pixels: fitting, the checkerboard
// under transparent images, rasters resampled here once per size, SVGs
// rendered by one job per window (counted through the pool seam) with the
// old rendering stretched meanwhile, and images that cannot be shown.

#include "zand-app/app/app.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/preview/paint/image_pane.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/tests/logged_canvas.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-preview/svg/svg_document.h"
#include "zand-render/theme.h"

#include <gtest/gtest.h>

using namespace zand;
using namespace zand::app;
using render::Rect;

namespace {

constexpr uint32_t W = 1200, H = 900;
constexpr uint32_t RED = 0xFFFF0000u;

std::shared_ptr<const preview::PreviewImage> raster(uint32_t width, uint32_t height, uint32_t rgba,
                                                    bool alpha) {
    preview::RasterPreview image;
    image.format = preview::IMAGE_FORMAT_PNG;
    image.width = width;
    image.height = height;
    image.has_alpha = alpha;
    image.image.width = width;
    image.image.height = height;
    for (uint64_t i = 0; i < uint64_t(width) * height; ++i)
        for (int shift : {24, 16, 8, 0})
            image.image.pixels.push_back(uint8_t(rgba >> shift));
    return std::make_shared<const preview::PreviewImage>(std::move(image));
}

std::shared_ptr<const preview::PreviewImage> red_svg() {
    return std::make_shared<const preview::PreviewImage>(
        preview::load_svg_preview(R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">)"
                                  R"(<rect width="16" height="16" fill="red"/></svg>)"));
}

struct ImagePane : test::LoggedCanvasWindow {
    std::vector<platform::Job> jobs;
    size_t submitted = 0;
    std::shared_ptr<const preview::PreviewImage> image;
    uint64_t doc = 0;

    ImagePane() : LoggedCanvasWindow(W, H, 13) {
        app.proxy = shell::LoopProxy(std::make_shared<shell::detail::ProxyQueue>());
    }
    // The active tab shows `shown` as its picture.
    void show(std::shared_ptr<const preview::PreviewImage> shown) {
        image = std::move(shown);
        editor::Document& d = test::open_document(app, "", "/tmp/pic.png");
        d.image_preview = editor::ImagePreviewReady{image};
        doc = d.id;
    }
    void paint(const Rect& pane) {
        std::fill(pixels.begin(), pixels.end(), render::PIXEL_OPAQUE);
        paint_image_preview(app, *canvas, doc, image, pane, [this](platform::Job job) {
            ++submitted;
            jobs.push_back(std::move(job));
        });
    }
    // Runs the jobs in flight and takes their results, as the loop would.
    void finish_jobs() {
        for (platform::Job& job : jobs)
            job();
        jobs.clear();
        app.take_preview_results();
    }
    uint32_t at(uint32_t x, uint32_t y) const { return pixels[size_t(y) * W + x]; }
    const std::optional<RenderedPreview>& cache() const { return app.previews->rendered_preview; }
};

TEST(ImagePane, FitsInsideTheMarginCentredOnWholePixels) {
    struct Case {
        uint32_t w, h;
        bool svg;
        Rect pane;
        float scale;
        std::optional<Rect> shown; // x, y, device width, device height
    };
    const Case cases[] = {
        {16, 16, true, {0, 0, 1000, 800}, 1, Rect{372, 272, 256, 256}}, // grown to 256
        {16, 16, false, {0, 0, 1000, 800}, 1, Rect{492, 392, 16, 16}},  // never enlarged
        {4000, 1000, false, {10, 20, 1048, 848}, 1, Rect{34, 319, 1000, 250}},
        {4000, 1000, false, {10, 20, 1048, 848}, 2, Rect{34, 319, 2000, 500}},
        {3, 3, false, {0, 0, 52, 52}, 1, Rect{25, 25, 3, 3}},             // halves away from zero
        {30000, 10, false, {0, 0, 1048, 848}, 1, Rect{24, 424, 1000, 1}}, // at least one pixel
        {16, 16, false, {0, 0, 47, 800}, 1, std::nullopt},
        {16, 16, false, {0, 0, 800, 48}, 1, std::nullopt},
        {0, 0, false, {0, 0, 800, 800}, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<ImagePaneFit> fit = fit_image_in_pane(c.w, c.h, c.svg, c.pane, c.scale);
        ASSERT_EQ(fit.has_value(), c.shown.has_value()) << c.w << "x" << c.h;
        if (!fit) continue;
        EXPECT_EQ((Rect{fit->x, fit->y, float(fit->device_width), float(fit->device_height)}), *c.shown)
            << c.w << "x" << c.h << " at " << c.scale;
    }
}

TEST(ImagePane, CheckerboardOnlyUnderTransparentImages) {
    const Rect pane{0, 0, 200, 200}; // a 32 × 32 image at (84, 84)
    ImagePane clear;
    clear.show(raster(32, 32, 0x00000000, true));
    clear.paint(pane);
    const render::Color light = clear.app.theme->color(ThemeSlot::HoverFill),
                        base = clear.app.theme->color(ThemeSlot::PressedFill);
    const render::Color mixed{base.r + (light.r - base.r) * light.a, base.g + (light.g - base.g) * light.a,
                              base.b + (light.b - base.b) * light.a, 1};
    EXPECT_EQ(clear.at(84, 84), render::pack_color(mixed));
    EXPECT_EQ(clear.at(91, 91), render::pack_color(mixed));
    EXPECT_EQ(clear.at(92, 84), render::pack_color({base.r, base.g, base.b, 1}));
    EXPECT_EQ(clear.at(92, 92), render::pack_color(mixed));
    EXPECT_EQ(clear.at(83, 84), render::PIXEL_OPAQUE); // outside the image

    // The same pixels from a file that has no alpha (a JPEG): no squares.
    ImagePane opaque;
    opaque.show(raster(32, 32, 0x00000000, false));
    opaque.paint(pane);
    EXPECT_EQ(opaque.at(84, 84), render::PIXEL_OPAQUE);

    // Under a fading canvas the squares are blended fills.
    clear.canvas->opacity = 0.5f;
    clear.ops.clear();
    clear.paint(pane);
    EXPECT_FALSE(clear.ops.empty());
}

TEST(ImagePane, RastersAreResampledHereOncePerSize) {
    ImagePane p;
    p.show(raster(100, 100, 0xFF0000FF, false));
    p.paint({0, 0, 400, 400});
    EXPECT_EQ(p.submitted, 0u);
    EXPECT_EQ(p.at(200, 200), RED);
    EXPECT_EQ(p.at(149, 149), render::PIXEL_OPAQUE); // the pane's own colour stays round it
    ASSERT_TRUE(p.cache() && p.cache()->exact);
    const auto* first = p.cache()->pixels.get();
    p.paint({0, 0, 400, 400});
    EXPECT_EQ(p.cache()->pixels.get(), first);
    p.paint({0, 0, 100, 100});
    EXPECT_EQ(p.cache()->width, 52u);
    EXPECT_EQ(p.at(50, 50), RED);
}

TEST(ImagePane, SvgRendersByOneJobAndStretchesTheOldPixelsMeanwhile) {
    ImagePane p;
    p.show(red_svg());
    p.paint({0, 0, 1000, 800});
    EXPECT_EQ(p.submitted, 1u);
    EXPECT_NE(p.at(500, 400), RED); // only the checkerboard yet
    p.paint({0, 0, 1000, 800});
    EXPECT_EQ(p.submitted, 1u);
    p.finish_jobs();
    p.paint({0, 0, 1000, 800});
    EXPECT_EQ(p.at(500, 400), RED);
    EXPECT_TRUE(p.cache()->exact);
    EXPECT_EQ(p.submitted, 1u);

    // Resized twice while the job for the first new size runs: one job, the
    // old pixels stretched to each size.
    p.paint({0, 0, 248, 248}); // 200 × 200
    EXPECT_EQ(p.submitted, 2u);
    EXPECT_EQ(p.at(124, 124), RED);
    EXPECT_FALSE(p.cache()->exact);
    p.paint({0, 0, 148, 148}); // 100 × 100
    EXPECT_EQ(p.submitted, 2u);
    EXPECT_EQ(p.cache()->width, 100u);
    EXPECT_EQ(p.at(74, 74), RED);
    // The 200 × 200 job reports; the pane then asks for its final size.
    p.finish_jobs();
    p.paint({0, 0, 148, 148});
    EXPECT_EQ(p.submitted, 3u);
    EXPECT_EQ(p.at(74, 74), RED);
    p.finish_jobs();
    p.paint({0, 0, 148, 148});
    EXPECT_EQ(p.submitted, 3u);
    EXPECT_TRUE(p.cache()->exact);
    EXPECT_EQ(p.cache()->width, 100u);
}

TEST(ImagePane, ImagesThatCannotBeShownPaintNothing) {
    preview::SvgPreview broken; // a converted SVG without its document
    broken.width = broken.height = 16;
    broken.has_alpha = true;
    preview::RasterPreview short_pixels; // fewer bytes than its size needs
    short_pixels.width = short_pixels.height = short_pixels.image.width = short_pixels.image.height = 8;
    short_pixels.image.pixels.assign(10, 0xFF);
    const std::shared_ptr<const preview::PreviewImage> cases[] = {
        std::make_shared<const preview::PreviewImage>(preview::PreviewImageError{"bad"}),
        std::make_shared<const preview::PreviewImage>(broken),
        std::make_shared<const preview::PreviewImage>(short_pixels),
        raster(0, 0, 0, true),
        nullptr,
    };
    for (const auto& image : cases) {
        ImagePane p;
        p.show(image);
        p.paint({0, 0, 400, 400});
        EXPECT_EQ(p.submitted, 0u);
        EXPECT_EQ(p.at(200, 200), render::PIXEL_OPAQUE);
    }
    // A very wide picture (its stored pixels are fitted) shows a thin strip.
    ImagePane wide;
    preview::RasterPreview huge;
    huge.width = 30000;
    huge.height = 100;
    huge.image.width = 2560;
    huge.image.height = 9;
    huge.image.pixels.assign(size_t(2560) * 9 * 4, 0xFF);
    wide.show(std::make_shared<const preview::PreviewImage>(std::move(huge)));
    wide.paint({0, 0, 1048, 848});
    EXPECT_EQ(wide.at(500, 424), 0xFFFFFFFFu);

    // Without a loop nothing could report back: no job starts.
    ImagePane alone;
    alone.app.proxy.reset();
    alone.show(red_svg());
    alone.paint({0, 0, 400, 400});
    EXPECT_EQ(alone.submitted, 0u);
    EXPECT_FALSE(alone.app.previews->render_request);
}

// A render that fails is kept as failed for its size: the pane does not
// start the same job again and again.
TEST(ImagePane, AFailedRenderIsNotRetriedAtTheSameSize) {
    ImagePane p;
    p.show(red_svg());
    p.paint({0, 0, 1000, 800});
    ASSERT_EQ(p.submitted, 1u);
    p.jobs.clear();
    p.app.results.image_renders.sender.send({p.image, p.doc, std::nullopt});
    p.app.take_preview_results();
    EXPECT_FALSE(p.app.previews->render_request);
    p.paint({0, 0, 1000, 800});
    EXPECT_EQ(p.submitted, 1u);
    p.paint({0, 0, 248, 248});
    EXPECT_EQ(p.submitted, 2u);
}

} // namespace
