#pragma once
// The conversion context of one SVG document: its id map, style sheet,
// viewport, the counters of the conversion limits and the skipped-feature
// labels. Lives while parse_svg_document runs, on that thread only.

#include "zand-platform/xml/xml.h"
#include "zand-preview/svg/css/style_sheet.h"
#include "zand-preview/svg/syntax/svg_path.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zand::render {
class GlyphOutliner;
}

namespace zand::preview {

struct RgbaImage;
struct SvgColor;
using GradientColorTable = std::array<uint32_t, 256>;

// Conversion limits.
inline constexpr uint32_t MAX_SVG_CONTAINER_DEPTH = 25;
inline constexpr uint64_t MAX_SVG_DRAWN = 200000;
inline constexpr uint64_t MAX_SVG_ELEMENTS = 1000000;
// Decoded pixel bytes of every embedded image of one document.
inline constexpr uint64_t MAX_SVG_IMAGE_BYTES = 400000000;

// What a gradient's stops make with one opacity and current colour: no
// paint, a solid colour (packed straight RGBA, R in the low byte) or a
// shared table.
struct GradientOutcome {
    std::shared_ptr<const GradientColorTable> table;
    std::optional<uint32_t> solid;
};

struct SvgContext {
    // Labels of skipped features, each once, in order of first meeting;
    // texts of the message catalogue, which live as long as the process.
    std::vector<std::string_view> missing;
    std::vector<platform::XmlNode> use_stack;
    std::optional<std::string> base_folder;
    std::unordered_map<std::string_view, platform::XmlNode> ids;
    StyleSheet style_sheet;
    SiblingIndex siblings;
    uint64_t selector_steps = 0;
    ViewportSize viewport;
    uint64_t drawn_count = 0;
    uint64_t element_count = 0;
    uint32_t effect_uses = 0;
    uint32_t filter_uses = 0;
    uint64_t image_bytes = 0;
    uint32_t effect_content_depth = 0;
    uint32_t pattern_depth = 0;
    std::shared_ptr<render::GlyphOutliner> outliner;
    // Keyed by (stop-holding element, bits of the opacity, current colour).
    std::map<std::array<uint32_t, 3>, GradientOutcome> gradient_cache;
    // Every reference text met, with its image or null for a failure.
    std::unordered_map<std::string, std::shared_ptr<const RgbaImage>> image_cache;
    uint64_t image_files_read = 0;
};

// Adds a label unless one with the same text is there.
void record_skipped_feature(SvgContext& context, std::string_view label);

// The element recorded under `id` (the first in document order), if any.
platform::XmlNode find_element_by_id(const SvgContext& context, std::string_view id);

} // namespace zand::preview
