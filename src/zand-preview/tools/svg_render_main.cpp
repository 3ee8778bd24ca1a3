// svg-render IN.svg W H OUT.png: renders an SVG file at W × H pixels, prints
// the labels of skipped features one a line, and writes a PNG. A load error
// goes to standard error with exit status 1.

#include "zand-preview/svg/render/svg_render.h"
#include "zand-preview/tools/image_compare.h"
#include "zand-render/glyph_outliner.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

using namespace zand::preview;

namespace {

bool parse_size(const char* text, uint32_t& out) {
    std::string_view s(text);
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && ptr == s.data() + s.size();
}

} // namespace

int main(int argc, char** argv) {
    uint32_t width = 0, height = 0;
    if (argc != 5 || !parse_size(argv[2], width) || !parse_size(argv[3], height)) {
        std::fprintf(stderr, "usage: svg-render IN.svg WIDTH HEIGHT OUT.png\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "svg-render: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string text((std::istreambuf_iterator<char>(in)), {});
    std::string folder = std::string(argv[1]).substr(0, std::string(argv[1]).find_last_of('/') + 1);
    // Text draws with the system's fonts, as the editor's previews do.
    static zand::render::FontIndex fonts;
    auto document = parse_svg_document(text, folder, std::make_shared<zand::render::SvgGlyphOutliner>(fonts));
    if (!document) {
        std::fprintf(stderr, "svg-render: %s: %s\n", argv[1], document.error().c_str());
        return 1;
    }
    for (std::string_view label : document->missing)
        std::printf("%.*s\n", int(label.size()), label.data());
    RgbaImage image = render_preview_image(&*document, width, height);
    std::string error = write_rgba_png(argv[4], image);
    if (!error.empty()) {
        std::fprintf(stderr, "svg-render: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
