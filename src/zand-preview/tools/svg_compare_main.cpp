// svg-compare OURS.png REFERENCE.png [DIFF.png]: compares on premultiplied
// values with threshold 16 and prints "bad% unforgiven% mean-error"; with a
// third path, writes the difference picture there.

#include "zand-preview/image/image_preview.h"
#include "zand-preview/tools/image_compare.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

using namespace zand::preview;

namespace {

// Reads the whole file into memory and decodes it. A failure is printed here with the path, so the
// caller only has to check for an empty result.
std::optional<RgbaImage> read_png(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    auto image = decode_image_bytes({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    if (!image) {
        std::fprintf(stderr, "svg-compare: %s: %s\n", path, image.error().text().c_str());
        return std::nullopt;
    }
    return std::move(*image);
}

} // namespace

// Exit status 2 means wrong usage and 1 a failure or different sizes. Images that differ in
// content still give 0: no gates are applied, and judging the figures is left to whoever reads the
// output.
int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: svg-compare OURS.png REFERENCE.png [DIFF.png]\n");
        return 2;
    }
    // Both are read before either is checked, so two bad files give two messages.
    std::optional<RgbaImage> ours = read_png(argv[1]), reference = read_png(argv[2]);
    if (!ours || !reference) return 1;
    std::optional<ImageComparison> c = compare_images(*ours, *reference, COMPARISON_THRESHOLD);
    if (!c) {
        std::printf("size %ux%u vs %ux%u\n", ours->width, ours->height, reference->width, reference->height);
        return 1;
    }
    std::printf("%.4f %.4f %.4f\n", c->bad_percent, c->unforgiven_percent, c->mean_absolute_error);
    // The figures are already printed when this fails, so only the exit status tells of it.
    if (argc == 4 && !write_rgba_png(argv[3], c->difference).empty()) return 1;
    return 0;
}
