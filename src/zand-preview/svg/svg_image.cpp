// `image` elements: data URLs and local files, decoded once per reference
// text for the document, within the document's image memory budget.

#include "zand-i18n/cached_message.h"
#include "zand-platform/ascii.h"
#include "zand-platform/utf8.h"
#include "zand-preview/image/image_preview.h"
#include "zand-preview/preview_file.h"
#include "zand-preview/svg/paint/clip_mask.h"
#include "zand-preview/svg/svg_convert_parts.h"
#include "zand-preview/svg/syntax/aspect_ratio.h"
#include "zand-preview/svg/syntax/svg_numbers.h"

#include <cmath>
#include <filesystem>

namespace zand::preview {

using platform::XmlNode;

// Decodes in a single pass, so "%2541" becomes "%41" and no further. Malformed or cut-off escapes
// are kept as they are. The result may hold any bytes, not just valid UTF-8.
std::string percent_decode_reference(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = platform::hex_value(text[i + 1]), lo = platform::hex_value(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                // "%41" gives 4 * 16 + 1 = 65, the letter A; the two digits are skipped here and
                // the '%' by the loop.
                out.push_back(char(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

std::optional<std::string> decode_base64(std::string_view text) {
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (char ch : text) {
        int v;
        if (ch >= 'A' && ch <= 'Z')
            v = ch - 'A';
        else if (ch >= 'a' && ch <= 'z')
            v = ch - 'a' + 26;
        else if (ch >= '0' && ch <= '9')
            v = ch - '0' + 52;
        else if (ch == '+' || ch == '-')
            v = 62;
        else if (ch == '/' || ch == '_')
            v = 63;
        else if (ch == '\t' || ch == '\n' || ch == '\r' || ch == ' ')
            continue;
        else if (ch == '=')
            break;
        else
            return std::nullopt;
        // Bits already written out move up and fall off the top of the unsigned value; only the
        // lowest `count` bits still matter.
        bits = (bits << 6) | uint32_t(v);
        count += 6;
        // At most one byte is ready per character. For "TQ==", T is 19 and Q is 16, so bits is
        // 1232 and count 12; 1232 >> 4 is 77, the letter M. The four bits left over are dropped,
        // so padding is not required.
        if (count >= 8) {
            count -= 8;
            out.push_back(char((bits >> count) & 0xFF));
        }
    }
    return out;
}

namespace {

// Absent bytes mean failure, and the label then says what to report, if anything.
struct Loaded {
    std::optional<std::string> bytes;
    std::string_view label; // empty: no label
};

// Picks the source by the form of the reference: data URL, remote URL, or local path. Nothing is
// fetched over a network.
Loaded load_reference(SvgContext& context, std::string_view reference) {
    if (reference.starts_with("data:")) {
        std::string_view rest = reference.substr(5);
        size_t comma = rest.find(',');
        if (comma == std::string_view::npos) return {};
        std::string_view header = rest.substr(0, comma), data = rest.substr(comma + 1);
        // The media type is not consulted: only a closing ";base64" matters, and the image format
        // is left to the decoder. Other data is taken as percent-encoded.
        if (header.size() >= 7 && header.ends_with(";base64")) return {decode_base64(data), {}};
        return {percent_decode_reference(data), {}};
    }
    if (reference.find("://") != std::string_view::npos && !reference.starts_with("file://"))
        return {std::nullopt, ZAND_CACHED_MESSAGE("preview-svg-missing-remote-images")};
    std::string_view path_text = reference;
    if (path_text.starts_with("file://")) path_text.remove_prefix(7);
    std::string decoded = percent_decode_reference(path_text);
    // Tested after decoding, because escapes can produce bytes that are not UTF-8.
    if (!platform::utf8_is_valid(decoded)) return {};
    std::filesystem::path path;
    if (decoded.starts_with('/')) {
        path = decoded;
    } else {
        // A relative path has no meaning without a base folder and fails without a label.
        if (!context.base_folder) return {};
        path = std::filesystem::path(*context.base_folder) / decoded;
    }
    // Counts attempts, so a file that cannot be read is included.
    ++context.image_files_read;
    // One descriptor, opened without blocking and checked itself, so a FIFO
    // put in the file's place cannot hold the job.
    std::expected<std::string, PreviewFileError> bytes = read_preview_file(path, MAX_IMAGE_FILE_BYTES);
    if (!bytes) return {std::nullopt, ZAND_CACHED_MESSAGE("preview-svg-missing-image-not-found")};
    return {std::move(*bytes), {}};
}

// The cache key is the exact reference text, so two spellings of one file are decoded and charged
// twice. Failures are stored as null, which keeps a repeated bad reference from being read again.
std::shared_ptr<const RgbaImage> resolve_image(SvgContext& context, const std::string& reference) {
    auto cached = context.image_cache.find(reference);
    if (cached != context.image_cache.end()) return cached->second;
    std::shared_ptr<const RgbaImage> image;
    auto fail = [&](std::string_view label) {
        if (!label.empty()) record_skipped_feature(context, label);
        context.image_cache.emplace(reference, nullptr);
        return nullptr;
    };
    Loaded loaded = load_reference(context, reference);
    if (!loaded.bytes) return fail(loaded.label);
    std::string_view data = *loaded.bytes;
    size_t first = data.find_first_not_of("\t\n\r ");
    // Content whose first non-blank character is '<' is taken for markup and gets its own label
    // instead of reaching the decoder.
    if (first != std::string_view::npos && data[first] == '<')
        return fail(ZAND_CACHED_MESSAGE("preview-svg-missing-nested-svg"));
    platform::ErrorOr<RgbaImage> decoded = decode_image_bytes(
        std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
    if (!decoded) return fail(ZAND_CACHED_MESSAGE("preview-svg-missing-image-undecodable"));
    // Four bytes per pixel, widened before multiplying: 1000 by 1000 is 4000000 bytes, so 100 such
    // images exactly fill the budget.
    uint64_t bytes = uint64_t(decoded->width) * decoded->height * 4;
    // A refused image is not charged, so a smaller one later may still fit.
    if (context.image_bytes + bytes > MAX_SVG_IMAGE_BYTES)
        return fail(ZAND_CACHED_MESSAGE("preview-svg-missing-images-too-large"));
    context.image_bytes += bytes;
    image = std::make_shared<const RgbaImage>(std::move(*decoded));
    context.image_cache.emplace(reference, image);
    return image;
}

// A size attribute; none for absent, invalid or "auto".
std::optional<float> size_attribute(XmlNode element, std::string_view name, float reference) {
    std::optional<std::string_view> v = element.attribute(name);
    if (!v || svg_trim(*v) == "auto") return std::nullopt;
    return parse_length(*v, reference);
}

} // namespace

void convert_image(SvgContext& context, XmlNode element, bool visible, bool pixelated, const Transform& transform,
                   std::vector<SvgNode>& out) {
    // Comes before loading, so a hidden image costs no read or budget and leaves no label.
    if (!visible) return;
    std::optional<std::string_view> href = element.attribute(XLINK_NAMESPACE, "href");
    if (!href) href = element.attribute("href");
    if (!href) return;
    std::shared_ptr<const RgbaImage> image = resolve_image(context, std::string(svg_trim(*href)));
    if (!image) return;
    ViewportSize vp = context.viewport;
    float x = length_attribute(element, "x", vp.width), y = length_attribute(element, "y", vp.height);
    std::optional<float> given_w = size_attribute(element, "width", vp.width);
    std::optional<float> given_h = size_attribute(element, "height", vp.height);
    float iw = float(image->width), ih = float(image->height);
    // A single given side keeps the image's proportions: for a 200 by 100 image, width 50 gives
    // height 50 * 100 / 200 = 25. With neither side the pixel size is used.
    float w = given_w ? *given_w : given_h ? *given_h * iw / ih : iw;
    float h = given_h ? *given_h : given_w ? *given_w * ih / iw : ih;
    // Written as negated comparisons so that NaN is rejected along with zero and negative sizes.
    if (!(w > 0) || !(h > 0)) return;
    AspectRatio ratio = parse_aspect_ratio(element.attribute("preserveAspectRatio"));
    BoxFit f = fit_to_box(ratio, w, h, iw, ih);
    ++context.drawn_count;
    // Maps image pixels into the box at (x, y) first, then through the element's transform.
    SvgImageNode node{image, Transform{f.sx, 0, 0, f.sy, x + f.tx, y + f.ty}.then(transform), pixelated};
    std::vector<SvgNode> nodes;
    nodes.push_back(SvgNode{std::move(node)});
    // With slice the scaled image can overhang the box, so the node goes into a group clipped to
    // it. That group has opacity 1 and blend mode 0; the element's own effects are added by
    // convert_svg_element.
    if (ratio.slice)
        push_svg_group(out, 0, viewport_clip_path(x, y, w, h, transform), nullptr, nullptr, std::move(nodes), 1);
    else
        out.push_back(std::move(nodes[0]));
}

} // namespace zand::preview
