// image-preview FILE...: loads each file as the image preview does
// (load_image_preview) and prints what it got, for whole-process
// comparisons with other thumbnailers.
// image-preview --resize-rgba RAW W H TW TH OUT: reads W × H raw RGBA pixels,
// resamples them to TW × TH as the image pane does for a picture shown
// smaller (render_preview_image) and writes the raw result to OUT.

#include "zand-preview/image/image_preview.h"
#include "zand-preview/svg/render/svg_render.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <variant>

namespace {

int resize_rgba(char** argv) {
    zand::preview::RgbaImage source;
    source.width = uint32_t(std::strtoul(argv[1], nullptr, 10));
    source.height = uint32_t(std::strtoul(argv[2], nullptr, 10));
    const uint32_t tw = uint32_t(std::strtoul(argv[3], nullptr, 10));
    const uint32_t th = uint32_t(std::strtoul(argv[4], nullptr, 10));
    source.pixels.resize(size_t(source.width) * source.height * 4);
    FILE* in = std::fopen(argv[0], "rb");
    if (!in || std::fread(source.pixels.data(), 1, source.pixels.size(), in) != source.pixels.size()) {
        std::fprintf(stderr, "%s: not %ux%u RGBA pixels\n", argv[0], source.width, source.height);
        return 1;
    }
    std::fclose(in);
    zand::preview::RgbaImage shown = zand::preview::render_preview_image(&source, tw, th);
    FILE* out = std::fopen(argv[5], "wb");
    if (!out || std::fwrite(shown.pixels.data(), 1, shown.pixels.size(), out) != shown.pixels.size() ||
        std::fclose(out) != 0) {
        std::fprintf(stderr, "%s: cannot write\n", argv[5]);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 8 && std::strcmp(argv[1], "--resize-rgba") == 0) return resize_rgba(argv + 2);
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        zand::preview::PreviewImage image = zand::preview::load_image_preview(argv[i]);
        if (auto* e = std::get_if<zand::preview::PreviewImageError>(&image)) {
            std::fprintf(stderr, "%s: %s\n", argv[i], e->message.c_str());
            status = 1;
            continue;
        }
        const auto& r = std::get<zand::preview::RasterPreview>(image);
        std::printf("%s: %.*s %ux%u -> %ux%u%s\n", argv[i], int(r.format.size()), r.format.data(), r.width, r.height,
                    r.image.width, r.image.height, r.has_alpha ? " alpha" : "");
    }
    return status;
}
