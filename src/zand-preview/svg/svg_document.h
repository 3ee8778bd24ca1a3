#pragma once
// Loading an SVG file: text to an immutable SvgDocument (render tree,
// skipped-feature labels, view box, preserveAspectRatio, intrinsic size).
// Runs on the calling thread; a finished document is read-only and may be
// rendered by any number of threads at once.

#include "zand-preview/image/rgba_image.h"
#include "zand-preview/svg/svg_context.h"
#include "zand-preview/svg/svg_tree.h"
#include "zand-preview/svg/syntax/aspect_ratio.h"
#include "zand-preview/svg/syntax/svg_numbers.h"

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zand::preview {

// What the limits counted while loading, for diagnostics and tests.
struct SvgLoadCounters {
    uint64_t substituted_bytes = 0;
    uint64_t drawn_count = 0;
    uint64_t element_count = 0;
    uint32_t effect_uses = 0; // may pass the budget by one: the refused use
    uint32_t filter_uses = 0;
    uint64_t image_bytes = 0;
    uint64_t image_files_read = 0;
    uint64_t selector_steps = 0; // sheet rules and compounds tested against elements
};

class SvgDocument {
  public:
    std::vector<SvgNode> nodes;
    // Labels of skipped features in the language current at load time; the
    // selectors label, when present, first.
    std::vector<std::string_view> missing;
    ViewBox view_box;
    AspectRatio preserve_aspect_ratio;
    float width = 0; // CSS pixels
    float height = 0;
    SvgLoadCounters counters;
};

// The document, or one of the four load messages in the current language.
std::expected<SvgDocument, std::string>
parse_svg_document(std::string_view text, std::optional<std::string_view> base_folder = std::nullopt,
                   std::shared_ptr<render::GlyphOutliner> outliner = nullptr);

// The Svg variant with the rounded pixel size, or the Error variant.
PreviewImage load_svg_preview(std::string_view text,
                              std::optional<std::string_view> base_folder = std::nullopt,
                              std::shared_ptr<render::GlyphOutliner> outliner = nullptr);

// A size in CSS pixels as whole pixels: rounded half away from zero, at
// least 1 (NaN too), saturating.
uint32_t svg_pixel_size(float size);

} // namespace zand::preview
