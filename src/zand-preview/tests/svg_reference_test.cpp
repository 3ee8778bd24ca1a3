// The SVG fixtures against pictures the reference renderer made of them
// (scripts/svg-goldens), at zoom 1 and 2: geometry within the tight gates,
// opacity and blend modes within the effect gates. On failure the three
// pictures are written to the working folder.

#include "zand-platform/executable_lookup.h"
#include "zand-platform/process_runner.h"
#include "zand-preview/image/image_preview.h"
#include "zand-preview/svg/render/svg_render.h"
#include "zand-preview/tools/image_compare.h"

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
        auto document = parse_svg_document(test::read_bytes(entry.path()));
        ASSERT_TRUE(document) << name;
        EXPECT_TRUE(document->missing.empty()) << name;
        bool effect = name.starts_with("blend-") || name.find("opacity") != std::string::npos;
        const ComparisonGates& gates = effect ? EFFECT_GATES : GEOMETRY_GATES;
        for (uint32_t zoom : {1u, 2u}) {
            std::string golden =
                test::read_bytes(DATA / "goldens" / (name + ".z" + std::to_string(zoom) + ".png"));
            auto reference =
                decode_image_bytes({reinterpret_cast<const uint8_t*>(golden.data()), golden.size()});
            ASSERT_TRUE(reference) << name;
            RgbaImage ours = render_preview_image(&*document, svg_pixel_size(document->width) * zoom,
                                                  svg_pixel_size(document->height) * zoom);
            std::optional<ImageComparison> c = compare_images(ours, *reference, COMPARISON_THRESHOLD);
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

// Every scalable Adwaita icon at zoom 4 and 16, rendered by the reference
// program live and by us at the reference's size.
TEST(SvgReference, AdwaitaIconsLive) {
    const std::filesystem::path icons = "/usr/share/icons/Adwaita/scalable";
    const char* path_value = std::getenv("PATH");
    if (!platform::find_executable_in_path(path_value ? path_value : "", "rsvg-convert"))
        GTEST_SKIP() << "rsvg-convert is not installed (librsvg2-bin): no live comparison";
    if (!std::filesystem::is_directory(icons))
        GTEST_SKIP() << icons << " is missing (adwaita-icon-theme): no live comparison";
    std::set<std::string> allowed = allowlisted();
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(icons))
        if (entry.path().extension() == ".svg") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    // Each comparison starts the reference program; from a sanitised test
    // binary that is slow, so by default one icon in four is compared
    // (ZAND_SVG_LIVE_ALL=1 compares every one, ZAND_SVG_LIVE_MATCH=TEXT those
    // whose path holds TEXT).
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
    size_t compared = 0, listed_passing = 0;
    for (const std::filesystem::path& file : files) {
        auto document = parse_svg_document(test::read_bytes(file));
        ASSERT_TRUE(document) << file;
        for (const char* zoom : {"4", "16"}) {
            platform::ProcessRequest request;
            request.command.program = "rsvg-convert";
            request.command.args = {"-d", "96", "-p", "96", "-z", zoom, "-f", "png", file.string()};
            request.command.stderr_mode = platform::StdioMode::Null;
            platform::ProcessResult run = platform::run_process(std::move(request));
            ASSERT_TRUE(run && run->status == 0) << file;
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
    std::printf("compared %zu renderings of %zu icons; %zu listed ones within the gates\n", compared,
                files.size(), listed_passing);
}

} // namespace
} // namespace zand::preview
