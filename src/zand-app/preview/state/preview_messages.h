#pragma once
// What the preview jobs send to their window, one channel per kind: each
// message is keyed by the document id and, where the result comes from a
// text, the text version it was made from, so that the window can tell stale
// results apart.

#include "zand-preview/image/rgba_image.h"
#include "zand-preview/markdown/markdown_document.h"
#include "zand-preview/table/table_sheet.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace zand::app {

// A document preview or an SVG pane's image.
struct PreviewImageResult {
    uint64_t document = 0;
    uint64_t version = 0;
    preview::PreviewImage image;
};

// RGBA8 pixels, 4 bytes a pixel, rows top to bottom.
using RenderedImage = preview::RgbaImage;

// An SVG image rendered at a pane's pixel size; the image handed back.
struct ImageRenderResult {
    std::shared_ptr<const preview::PreviewImage> image;
    uint64_t document = 0;
    // None when the rendering failed.
    std::optional<RenderedImage> rendered;
};

struct MarkdownPreviewMessage {
    // The parse of a text version; no document when the parse made none.
    struct Parsed {
        std::shared_ptr<const preview::MarkdownDocument> document;
        uint64_t document_id = 0;
        uint64_t version = 0;
    };
    // An image of the preview, keyed by its source: the image or the text
    // shown instead.
    struct ImageLoaded {
        std::string source;
        std::variant<std::shared_ptr<const preview::PreviewImage>, std::string> result;
    };
    struct ImageRendered {
        std::string source;
        std::shared_ptr<const RenderedImage> image;
    };
    std::variant<Parsed, ImageLoaded, ImageRendered> value;
};

struct TablePreviewResult {
    uint64_t document = 0;
    uint64_t version = 0;
    preview::TableWorkbook workbook;
};

} // namespace zand::app
