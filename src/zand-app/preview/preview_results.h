#pragma once
// What the preview jobs sent back, until the preview panes take their
// results themselves: the newest message per key of each preview channel.

#include "zand-app/preview/preview_messages.h"

#include <cstdint>
#include <map>
#include <string>

namespace zand::app {

struct PreviewResults {
    // By document id.
    std::map<uint64_t, PreviewImageResult> document_previews;
    std::map<uint64_t, PreviewImageResult> svg_panes;
    std::map<uint64_t, ImageRenderResult> image_renders;
    std::map<uint64_t, MarkdownPreviewMessage::Parsed> markdown_parses;
    std::map<uint64_t, TablePreviewResult> tables;
    // By image source.
    std::map<std::string, MarkdownPreviewMessage> markdown_images;
};

} // namespace zand::app
