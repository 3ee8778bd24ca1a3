// The SVG fixtures against pictures the reference renderer made of them
// (scripts/svg-goldens), at zoom 1 and 2: geometry within the tight gates,
// opacity and blend modes within the effect gates. On failure the three
// pictures are written to the working folder.

#include "zand-platform/executable_lookup.h"
#include "zand-platform/process_runner.h"
#include "zand-preview/image/image_preview.h"
#include "zand-preview/svg/render/svg_render.h"
#include "zand-preview/tools/image_compare.h"
#include "zand-render/glyph_outliner.h"

#include "zand-preview/tests/image_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace zand::preview {
namespace {

const std::filesystem::path DATA = std::filesystem::path(ZAND_PREVIEW_TEST_DATA) / "svg";

std::set<std::string> allowlisted() {
    std::set<std::string> names;
    std::ifstream in(DATA / "allowlist.txt");
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') names.insert(line.substr(0, line.find(' ')));
    return names;
}

TEST(SvgReference, FixturesMatchTheReference) {
    std::set<std::string> allowed = allowlisted();
    size_t compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(DATA)) {
        if (entry.path().extension() != ".svg") continue;
        std::string name = entry.path().stem().string();
        if (name.starts_with("text-")) continue; // needs fonts: below
        auto document = parse_svg_document(test::read_bytes(entry.path()));
        ASSERT_TRUE(document) << name;
        EXPECT_TRUE(document->missing.empty()) << name;
        bool effect = name.starts_with("blend-") || name.find("opacity") != std::string::npos ||
                      name.starts_with("gradient-") || name.starts_with("pattern-") || name.starts_with("use-") ||
                      name.starts_with("clip-") || name.starts_with("mask-");
        bool image = name.starts_with("image-"), filter = name.starts_with("filter-");
        const ComparisonGates& gates = filter ? FILTER_GATES
                                       : image ? IMAGE_GATES
                                       : effect ? EFFECT_GATES
                                                : GEOMETRY_GATES;
        int threshold = filter || image ? LOOSE_COMPARISON_THRESHOLD : COMPARISON_THRESHOLD;
        for (uint32_t zoom : {1u, 2u}) {
            std::string golden =
                test::read_bytes(DATA / "goldens" / (name + ".z" + std::to_string(zoom) + ".png"));
            auto reference =
                decode_image_bytes({reinterpret_cast<const uint8_t*>(golden.data()), golden.size()});
            ASSERT_TRUE(reference) << name;
            RgbaImage ours = render_preview_image(&*document, svg_pixel_size(document->width) * zoom,
                                                  svg_pixel_size(document->height) * zoom);
            std::optional<ImageComparison> c = compare_images(ours, *reference, threshold);
            ASSERT_TRUE(c) << name;
            ++compared;
            bool pass = within_gates(*c, gates);
            bool listed = allowed.contains(entry.path().filename().string());
            if (listed && pass) std::printf("listed but within the gates: %s z%u\n", name.c_str(), zoom);
            if (listed || pass) continue;
            ADD_FAILURE() << name << " at zoom " << zoom << ": bad " << c->bad_percent << "%, unforgiven "
                          << c->unforgiven_percent << "%, mean error " << c->mean_absolute_error;
            std::string stem = "svg-" + name + ".z" + std::to_string(zoom);
            (void)write_rgba_png(stem + ".ours.png", ours);
            (void)write_rgba_png(stem + ".reference.png", *reference);
            (void)write_rgba_png(stem + ".diff.png", c->difference);
        }
    }
    EXPECT_GE(compared, 80u);
}

// The ink box of the pixels with any alpha: x0, y0, x1, y1.
std::array<int64_t, 4> ink_box(const RgbaImage& image) {
    std::array<int64_t, 4> box{INT64_MAX, INT64_MAX, -1, -1};
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x)
            if (image.pixels[(size_t(y) * image.width + x) * 4 + 3] > 0) {
                box[0] = std::min<int64_t>(box[0], x);
                box[1] = std::min<int64_t>(box[1], y);
                box[2] = std::max<int64_t>(box[2], x + 1);
                box[3] = std::max<int64_t>(box[3], y + 1);
            }
    return box;
}

// Text has no shaping or hinting here, so only its ink box is held against
// the reference's: within 15 % of the font size on every side.
TEST(SvgReference, TextInkBox) {
    render::FontIndex index({std::filesystem::path("/usr/share/fonts/truetype/dejavu")});
    auto outliner = std::make_shared<render::SvgGlyphOutliner>(index);
    auto document = parse_svg_document(test::read_bytes(DATA / "text-ink-box.svg"), std::nullopt, outliner);
    ASSERT_TRUE(document);
    EXPECT_TRUE(document->missing.empty());
    for (uint32_t zoom : {1u, 2u}) {
        std::string golden = test::read_bytes(DATA / "goldens" / ("text-ink-box.z" + std::to_string(zoom) + ".png"));
        auto reference = decode_image_bytes({reinterpret_cast<const uint8_t*>(golden.data()), golden.size()});
        ASSERT_TRUE(reference);
        RgbaImage ours = render_preview_image(&*document, 200 * zoom, 150 * zoom);
        std::array<int64_t, 4> a = ink_box(ours), b = ink_box(*reference);
        for (int i = 0; i < 4; ++i)
            EXPECT_LE(std::abs(a[i] - b[i]), int64_t(15 * zoom)) << "side " << i << " at zoom " << zoom;
    }
}

// Icons rendered by the reference program live at two zooms and by us
// at the reference's size, within the icon gates unless allowlisted.
// Starting the reference program from a sanitised test binary is slow, so
// by default one icon in four is compared (ZAND_SVG_LIVE_ALL=1 compares
// every one, ZAND_SVG_LIVE_MATCH=TEXT those whose path holds TEXT).
void compare_icons_live(std::vector<std::filesystem::path> files, std::initializer_list<const char*> zooms) {
    std::set<std::string> allowed = allowlisted();
    if (const char* match = std::getenv("ZAND_SVG_LIVE_MATCH")) {
        std::erase_if(files, [&](const std::filesystem::path& f) {
            return f.string().find(match) == std::string::npos;
        });
    } else if (!std::getenv("ZAND_SVG_LIVE_ALL")) {
        std::vector<std::filesystem::path> sample;
        for (size_t i = 0; i < files.size(); i += 4)
            sample.push_back(files[i]);
        files = std::move(sample);
    }
    size_t compared = 0, listed_passing = 0, refused = 0;
    for (const std::filesystem::path& file : files) {
        auto document = parse_svg_document(test::read_bytes(file));
        ASSERT_TRUE(document) << file;
        for (const char* zoom : zooms) {
            platform::ProcessRequest request;
            request.command.program = "rsvg-convert";
            request.command.args = {"-d", "96", "-p", "96", "-z", zoom, "-f", "png", file.string()};
            request.command.stderr_mode = platform::StdioMode::Null;
            platform::ProcessResult run = platform::run_process(std::move(request));
            ASSERT_TRUE(run) << file;
            // A file the reference refuses has nothing to be compared with.
            if (run->status != 0) {
                ++refused;
                break;
            }
            auto reference = decode_image_bytes(
                {reinterpret_cast<const uint8_t*>(run->stdout.data()), run->stdout.size()});
            ASSERT_TRUE(reference) << file;
            // The reference zooms the intrinsic size and rounds the canvas
            // up; the picture is fitted into the zoomed size itself.
            float z = std::stof(zoom);
            RgbaImage ours = render_svg_document(
                *document, svg_fit_transform_to_area(*document, document->width * z, document->height * z),
                reference->width, reference->height);
            std::optional<ImageComparison> c = compare_images(ours, *reference, COMPARISON_THRESHOLD);
            ASSERT_TRUE(c);
            ++compared;
            bool pass = within_gates(*c, EFFECT_GATES);
            bool listed = allowed.contains(file.string());
            listed_passing += listed && pass;
            if (listed || pass) continue;
            ADD_FAILURE() << file << " at zoom " << zoom << ": bad " << c->bad_percent << "%, unforgiven "
                          << c->unforgiven_percent << "%, mean error " << c->mean_absolute_error;
        }
    }
    std::printf("compared %zu renderings of %zu icons; %zu listed ones within the gates; %zu refused by the "
                "reference\n",
                compared, files.size(), listed_passing, refused);
}

// The theme's SVG files (links left out), sorted; none when the reference
// program or the theme is missing.
std::optional<std::vector<std::filesystem::path>> icon_files(const std::filesystem::path& root) {
    const char* path_value = std::getenv("PATH");
    if (!platform::find_executable_in_path(path_value ? path_value : "", "rsvg-convert")) return std::nullopt;
    if (!std::filesystem::is_directory(root)) return std::nullopt;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.path().extension() == ".svg" && !entry.is_symlink() && entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(SvgReference, AdwaitaIconsLive) {
    std::optional<std::vector<std::filesystem::path>> files = icon_files("/usr/share/icons/Adwaita/scalable");
    if (!files) GTEST_SKIP() << "rsvg-convert (librsvg2-bin) or adwaita-icon-theme is missing";
    compare_icons_live(std::move(*files), {"4", "16"});
}

// A fixed sample of 500 Breeze icons (gradients, style sheets, currentColor,
// use, filters), evenly spread over the sorted list.
TEST(SvgReference, BreezeIconsLive) {
    std::optional<std::vector<std::filesystem::path>> files = icon_files("/usr/share/icons/breeze");
    if (!files) GTEST_SKIP() << "rsvg-convert (librsvg2-bin) or breeze-icon-theme is missing";
    std::vector<std::filesystem::path> sample;
    for (size_t i = 0; i < 500 && !files->empty(); ++i)
        sample.push_back((*files)[i * files->size() / 500]);
    sample.erase(std::unique(sample.begin(), sample.end()), sample.end());
    // Breeze icons are drawn for 16 to 256 pixels: zoom 1 and 4.
    compare_icons_live(std::move(sample), {"1", "4"});
}

} // namespace
} // namespace zand::preview
