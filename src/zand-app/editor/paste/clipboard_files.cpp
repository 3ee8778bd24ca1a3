// What the clipboard holds beyond text, as the window reads it: a file list
// as paths, an image as PNG bytes, and whether anything can be pasted.

#include "zand-app/app/app.h"
#include "zand-app/editor/internal.h"
#include "zand-preview/image/image_preview.h"
#include "zand-preview/image/png_encode.h"
#include "zand-preview/image/rgba_image.h"
#include "zand-shell/clipboard.h"
#include "zand-workspace/uri_list.h"

namespace zand::app {

namespace {

std::span<const uint8_t> as_bytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

} // namespace

std::optional<std::vector<std::filesystem::path>> clipboard_file_list(const App& app) {
    shell::Clipboard* clipboard = clipboard_handle(app);
    if (!clipboard) return std::nullopt;
    std::optional<std::string> list = clipboard->get_file_list();
    if (!list) return std::nullopt;
    std::vector<std::filesystem::path> paths;
    for (std::string& path : workspace::read_uri_list(*list))
        paths.emplace_back(std::move(path));
    return paths;
}

std::optional<std::string> App::clipboard_png() const {
    shell::Clipboard* clipboard = clipboard_handle(*this);
    if (!clipboard) return std::nullopt;
    std::optional<shell::ClipboardImage> image = clipboard->get_image();
    if (!image || image->bytes.size() > shell::CLIPBOARD_IMAGE_LIMIT) return std::nullopt;
    // PNG bytes are saved as they came; they only have to be a PNG.
    if (image->mime == "image/png") {
        if (preview::sniff_image_format(as_bytes(image->bytes)) != preview::IMAGE_FORMAT_PNG)
            return std::nullopt;
        return std::move(image->bytes);
    }
    auto pixels = preview::decode_image_bytes(as_bytes(image->bytes));
    if (!pixels) return std::nullopt;
    auto png = preview::encode_png(*pixels);
    if (!png) return std::nullopt;
    return std::move(*png);
}

bool App::clipboard_can_paste() const {
    shell::Clipboard* clipboard = clipboard_handle(*this);
    return clipboard && clipboard->has_content();
}

} // namespace zand::app
