#pragma once
// Inline images: which file an image of a Markdown text comes from, how
// large it is drawn, and what stands in its place while it loads or when it
// cannot be shown. The layout never reads image files; it asks for them.

#include "zand-app/preview/layout/inline_layout.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zand::app {

// The image cache path of an image source: the downloaded copy of a remote
// image, or the local file resolved against the document's folder; none
// when the image is to show its alt text instead.
std::optional<std::string> inline_image_path(const MarkdownLayoutContext& context, std::string_view source);

// The drawn (width, height) of an image of natural size (w0, h0) in pixels,
// `available` wide (UNBOUNDED_WIDTH while measuring): sized as the record
// asks, then scaled down, never up, to fit.
std::pair<float, float> inline_image_size(const preview::InlineImage& image, uint32_t w0, uint32_t h0,
                                          float available);

// Appends the items of one image of a span: one Image item, or the alt text
// in the span's style. Every item carries the image's source offset.
void push_inline_image(MarkdownLayoutContext& context, const preview::InlineImage& image, InlineItems& items,
                       uint32_t style_index, bool has_source, uint32_t source_offset, float available);

} // namespace zand::app
