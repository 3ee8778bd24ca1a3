/*
 * Wraps a fragment of markup into a complete document, parses it, and exposes what came out: the
 * path nodes of the tree, the names of missing features, or single pixels of an image. Typically
 * the text from svg_text goes into load_svg, whose result the other helpers inspect.
 */
#pragma once
// Loading and rendering small SVG documents in tests, and walking their
// render trees.

#include "zand-preview/svg/render/svg_render.h"
#include "zand-preview/svg/svg_document.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace zand::preview::test {

inline std::string svg_text(std::string_view body, std::string_view attributes = "viewBox='0 0 100 100'") {
    return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' " +
           std::string(attributes) + ">" + std::string(body) + "</svg>";
}

inline SvgDocument load_svg(std::string_view text, std::optional<std::string_view> base = std::nullopt,
                            std::shared_ptr<render::GlyphOutliner> outliner = nullptr) {
    auto doc = parse_svg_document(text, base, std::move(outliner));
    EXPECT_TRUE(doc) << (doc ? "" : doc.error());
    // After a reported failure the caller goes on with an empty document.
    return doc ? std::move(*doc) : SvgDocument{};
}

inline std::array<uint8_t, 4> pixel(const RgbaImage& image, uint32_t x, uint32_t y) {
    // Rows follow each other without padding, four bytes per pixel; x and y must lie inside the
    // image.
    const uint8_t* p = image.pixels.data() + (size_t(y) * image.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

using Rgba = std::array<uint8_t, 4>;

// Every Path node of the tree, depth first.
inline void collect_paths(std::span<const SvgNode> nodes, std::vector<const SvgPathNode*>& out) {
    for (const SvgNode& node : nodes) {
        if (const SvgPathNode* p = std::get_if<SvgPathNode>(&node.value))
            out.push_back(p);
        else if (const SvgGroupNode* g = std::get_if<SvgGroupNode>(&node.value))
            collect_paths(g->children, out);
    }
}
inline std::vector<const SvgPathNode*> paths_of(const SvgDocument& doc) {
    // The pointers refer into `doc` and are valid only while it lives unchanged.
    std::vector<const SvgPathNode*> out;
    collect_paths(doc.nodes, out);
    return out;
}

inline std::vector<std::string> missing_of(const SvgDocument& doc) {
    return {doc.missing.begin(), doc.missing.end()};
}

} // namespace zand::preview::test
