// The SVG fixtures against pictures the reference renderer made of them
// (scripts/svg-goldens), at zoom 1 and 2: geometry within the tight gates,
// opacity and blend modes within the effect gates. On failure the three
// pictures are written to the working folder.

#include "zand-preview/image/image_preview.h"
#include "zand-preview/svg/render/svg_render.h"
#include "zand-preview/tools/image_compare.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace zand::preview {
namespace {

const std::filesystem::path DATA = std::filesystem::path(ZAND_PREVIEW_TEST_DATA) / "svg";

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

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
        auto document = parse_svg_document(read_file(entry.path()));
        ASSERT_TRUE(document) << name;
        EXPECT_TRUE(document->missing.empty()) << name;
        bool effect = name.starts_with("blend-") || name.find("opacity") != std::string::npos;
        const ComparisonGates& gates = effect ? EFFECT_GATES : GEOMETRY_GATES;
        for (uint32_t zoom : {1u, 2u}) {
            std::string golden = read_file(DATA / "goldens" / (name + ".z" + std::to_string(zoom) + ".png"));
            auto reference = decode_image_bytes({reinterpret_cast<const uint8_t*>(golden.data()), golden.size()});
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

} // namespace
} // namespace zand::preview
