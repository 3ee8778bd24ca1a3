// image-preview FILE...: loads each file as the image preview does
// (load_image_preview) and prints what it got, for whole-process
// comparisons with other thumbnailers.

#include "zand-preview/image/image_preview.h"

#include <cstdio>
#include <variant>

int main(int argc, char** argv) {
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
