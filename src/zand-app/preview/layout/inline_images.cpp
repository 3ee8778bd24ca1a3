/*
 * Turns one image of a text into layout items. The source is resolved to a path, and that path is
 * looked up among the context's images: a missing entry is requested and given an empty box, a
 * loading one gets the box alone, and a loaded one is sized from its own pixels. Where no path or
 * no size can be had, the alt text is pushed as ordinary chars instead.
 */
#include "zand-app/preview/layout/inline_images.h"

#include "zand-app/preview/layout/image_cache_path.h"
#include "zand-app/preview/layout/links.h"
#include "zand-i18n/cached_message.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

namespace {

void push_alt_text(MarkdownLayoutContext& context, const preview::InlineImage& image, InlineItems& items,
                   uint32_t style_index, bool has_source, uint32_t source_offset) {
    std::string_view alt = image.alternative_text;
    if (alt.empty()) alt = ZAND_CACHED_MESSAGE("preview-markdown-image-alt");
    // This reference stays valid through the loop because `push_inline_char` adds to the items,
    // not to the styles.
    const InlineRunStyle& style = items.styles[style_index];
    for (size_t i = 0; i < alt.size();) {
        platform::Utf8Step step = platform::utf8_decode(alt, i);
        push_inline_char(*context.fonts, items.items, step.cp, style_index, style, has_source, source_offset);
        i += step.len;
    }
}

void push_image_box(InlineItems& items, std::string path, float width, float height, uint32_t style_index,
                    bool has_source, uint32_t source_offset) {
    InlineItem item;
    item.kind = InlineItem::Kind::Image;
    item.break_opportunity = true;
    item.width = width;
    item.has_source = has_source;
    item.source_offset = source_offset;
    item.style = style_index;
    // Read before `images` grows, so it is the index of the record pushed below; the two pushes
    // belong together.
    item.payload = uint32_t(items.images.size());
    items.items.push_back(item);
    items.images.push_back({std::move(path), width, height});
}

// The image's own pixel size; none when what was loaded is not an image.
std::optional<std::pair<uint32_t, uint32_t>> natural_size(const preview::PreviewImage& image) {
    if (const auto* raster = std::get_if<preview::RasterPreview>(&image))
        return std::pair{raster->width, raster->height};
    if (const auto* svg = std::get_if<preview::SvgPreview>(&image)) return std::pair{svg->width, svg->height};
    return std::nullopt;
}

} // namespace

std::optional<std::string> inline_image_path(const MarkdownLayoutContext& context, std::string_view source) {
    // A remote source with remote images turned off ends here and is not tried as a local file.
    if (is_http_url(source)) {
        if (!context.remote_images) return std::nullopt;
        return markdown_image_cache_path(source).string();
    }
    if (!context.folder) return std::nullopt;
    std::optional<std::filesystem::path> path = resolve_link_target_in_folder(*context.folder, source);
    if (!path) return std::nullopt;
    return path->string();
}

std::pair<float, float> inline_image_size(const preview::InlineImage& image, uint32_t w0, uint32_t h0,
                                          float available) {
    using Kind = preview::ImageWidth::Kind;
    // At least 1, so that an image reporting a zero side does not cause a division by zero below.
    const double natural_width = std::max<uint32_t>(w0, 1);
    const double natural_height = std::max<uint32_t>(h0, 1);
    const bool bounded = std::isfinite(available);
    double width = natural_width, height = natural_height;
    // A height in the record is taken as it is, even if that distorts the image; otherwise the
    // ratio is kept, so 800 x 400 at width 200 becomes 200 x 100.
    auto with_width = [&](double v) {
        width = v;
        height = image.height ? double(*image.height) : natural_height * v / natural_width;
    };
    if (image.width.kind == Kind::Pixels) {
        with_width(image.width.value);
    } else if (image.width.kind == Kind::Percent && bounded) {
        // The value is in hundredths of a percent: 5000 of 601 available gives 300.5, floored to
        // 300. While measuring there is no width to take a share of, so such an image falls
        // through to its height or natural size.
        double v = std::floor(double(image.width.value) * double(available) / 10000.0);
        with_width(std::clamp(v, 1.0, double(UINT32_MAX)));
    } else if (image.height) {
        width = natural_width * *image.height / natural_height;
        height = *image.height;
    }
    // Only ever scaled down to the room there is.
    double scale = bounded && width > 0 ? std::min(double(available) / width, 1.0) : 1.0;
    // For example, 800 x 400 in 600 is scaled by 0.75 to 600 x 300. A side that floors to 0 is
    // raised to 1, as for the height of 1000 x 2 in 100.
    return {float(std::max(1.0, std::floor(width * scale))),
            float(std::max(1.0, std::floor(height * scale)))};
}

void push_inline_image(MarkdownLayoutContext& context, const preview::InlineImage& image, InlineItems& items,
                       uint32_t style_index, bool has_source, uint32_t source_offset, float available) {
    // Chosen before the path is made, so that the lookup and the request both concern the variant
    // that is shown.
    const std::string& source = context.dark && image.dark_source ? *image.dark_source : image.source;
    std::optional<std::string> path = inline_image_path(context, source);
    if (!path) return push_alt_text(context, image, items, style_index, has_source, source_offset);

    const PreviewImageEntry* entry = nullptr;
    if (context.images) {
        auto found = context.images->find(*path);
        if (found != context.images->end()) entry = &found->second;
    }
    if (!entry) {
        // Laid out again, at its size, once the image has arrived.
        context.image_requests.push_back({*path, source});
        // The request holds its own copy of the path, so it can be moved from here. The box has no
        // size yet but keeps the image's place and source offset.
        return push_image_box(items, std::move(*path), 0, 0, style_index, has_source, source_offset);
    }
    // An entry exists, so the image is not requested again.
    if (std::holds_alternative<PreviewImageEntry::Loading>(entry->state))
        return push_image_box(items, std::move(*path), 0, 0, style_index, has_source, source_offset);
    const auto* loaded = std::get_if<PreviewImageEntry::Loaded>(&entry->state);
    std::optional<std::pair<uint32_t, uint32_t>> size =
        loaded && loaded->source ? natural_size(*loaded->source) : std::nullopt;
    // Reached for an entry that is neither loading nor loaded, for one loaded without a source,
    // and for content that is not a raster or SVG image.
    if (!size) return push_alt_text(context, image, items, style_index, has_source, source_offset);
    auto [width, height] = inline_image_size(image, size->first, size->second, available);
    push_image_box(items, std::move(*path), width, height, style_index, has_source, source_offset);
}

} // namespace zand::app
