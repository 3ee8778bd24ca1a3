/*
 * Loads SVG text into a finished SvgDocument. parse_svg_document expands the doctype, checks
 * nesting, parses the XML, settles the size and view box, and then walks the tree once to fill the
 * id map, sibling index and style texts. Only after that are the root's children converted,
 * because references and selectors need the complete tables. The results and counters are then
 * moved out of the context, which ends with the call. load_svg_preview wraps the document, or its
 * error message, for the image preview.
 */
#include "zand-preview/svg/svg_document.h"

#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"
#include "zand-preview/svg/dtd/svg_prepass.h"
#include "zand-preview/svg/svg_convert.h"
#include "zand-preview/svg/svg_effects.h"

#include <fmt/format.h>

#include <cmath>

namespace zand::preview {

using platform::XmlNode;

namespace {

// A positive length or none. Percentages, zero, negative and unparsable values count as absent, so
// the view box or the defaults decide instead: "50%" gives none.
std::optional<float> root_size(XmlNode root, std::string_view name) {
    std::optional<std::string_view> value = root.attribute(name);
    if (!value) return std::nullopt;
    std::string_view trimmed = svg_trim(*value);
    if (trimmed.ends_with('%')) return std::nullopt;
    std::optional<float> length = parse_length(trimmed, 0);
    if (!length || !(*length > 0)) return std::nullopt;
    return length;
}

// The text of one `style` element: its texts and comments, and the first
// text of each child element.
std::string style_text(XmlNode style) {
    std::string out;
    for (XmlNode child : style.children()) {
        switch (child.kind()) {
        case platform::XmlNodeKind::Text:
        // Style rules are often wrapped in an XML comment, so comment text is read as style text
        // too.
        case platform::XmlNodeKind::Comment:
            out.append(child.text());
            break;
        case platform::XmlNodeKind::Element: {
            XmlNode first = child.first_child();
            if (first && first.kind() == platform::XmlNodeKind::Text) out.append(first.text());
            break;
        }
        default:
            break;
        }
    }
    return out;
}

} // namespace

uint32_t svg_pixel_size(float size) {
    // NaN must be caught first: it fails both comparisons below and would reach the integer cast,
    // which is undefined for it.
    if (std::isnan(size)) return 1;
    float rounded = round_half_away(size);
    // As a float this constant is 4294967296, so every value that passes is below 2^32 and fits
    // the cast.
    if (rounded >= 4294967295.0f) return UINT32_MAX;
    // Small sizes still give a pixel: 0.4 rounds to 0 and becomes 1.
    if (rounded < 1) return 1;
    return uint32_t(rounded);
}

std::expected<SvgDocument, std::string>
parse_svg_document(std::string_view text, std::optional<std::string_view> base_folder,
                   std::shared_ptr<render::GlyphOutliner> outliner) {
    std::optional<PrepassResult> prepass = expand_svg_doctype(text);
    if (!prepass) return std::unexpected(std::string(ZAND_CACHED_MESSAGE("preview-svg-entities-too-large")));
    // `source` may view the text held by `prepass`, which therefore has to stay alive while the
    // source is used.
    std::string_view source = prepass->text ? std::string_view(*prepass->text) : text;
    // Works on the raw text, so a document nested too deeply is refused before the parser builds a
    // tree from it.
    if (!nesting_within_limit(source)) {
        i18n::MessageArgs args;
        args.set("max", MAX_SVG_NESTING);
        return std::unexpected(i18n::format_message_current("preview-svg-nesting-too-deep", args));
    }
    std::expected<platform::XmlDocument, platform::XmlError> xml = platform::XmlDocument::parse(source);
    if (!xml) {
        i18n::MessageArgs args;
        args.set("error", fmt::format("{} at line {}, column {}", xml.error().description, xml.error().line,
                                      xml.error().column));
        return std::unexpected(i18n::format_message_current("preview-svg-xml-error", args));
    }
    XmlNode root = xml->root();
    if (!root || root.local_name() != "svg")
        return std::unexpected(std::string(ZAND_CACHED_MESSAGE("preview-svg-not-svg")));

    SvgDocument document;
    std::optional<float> width = root_size(root, "width");
    std::optional<float> height = root_size(root, "height");
    std::optional<ViewBox> view_box = parse_view_box(root);
    // A single given side takes the other from the view box's proportions: width 200 with a 100 by
    // 50 view box gives height 200 * 50 / 100 = 100. Without a view box the other side falls back
    // to 300 wide or 150 high.
    if (width && height) {
        document.width = *width;
        document.height = *height;
    } else if (width) {
        document.width = *width;
        document.height = view_box ? *width * view_box->height / view_box->width : 150.0f;
    } else if (height) {
        document.width = view_box ? *height * view_box->width / view_box->height : 300.0f;
        document.height = *height;
    } else if (view_box) {
        document.width = view_box->width;
        document.height = view_box->height;
    } else {
        document.width = 300;
        document.height = 150;
    }
    // Without a view box one user unit equals one CSS pixel.
    document.view_box = view_box ? *view_box : ViewBox{0, 0, document.width, document.height};

    SvgContext context;
    std::vector<std::string> style_texts;
    // emplace leaves an existing entry alone, so the first element with a duplicate id wins. The
    // keys are views, not copies; `xml` is declared before `context` and so outlives them.
    auto visit = [&](XmlNode element) {
        context.siblings.add(element);
        if (std::optional<std::string_view> id = element.attribute("id")) context.ids.emplace(*id, element);
        if (element.local_name() == "style") style_texts.push_back(style_text(element));
    };
    visit(root);
    for (XmlNode node : root.descendants())
        if (node.is_element()) visit(node);
    // All style texts are parsed together in document order, before the first collect_declarations
    // call needs the sheet.
    ParsedStyleSheet sheet = parse_style_sheet(style_texts);
    context.style_sheet = std::move(sheet.sheet);
    if (sheet.unsupported_selector)
        context.missing.push_back(ZAND_CACHED_MESSAGE("preview-svg-missing-selectors"));
    if (base_folder) context.base_folder = std::string(*base_folder);
    // Percentages resolve against the view box, not the pixel size: with a view box 100 wide,
    // x="50%" is 50 even if the document is 200 wide.
    context.viewport = ViewportSize{document.view_box.width, document.view_box.height};
    context.outliner = std::move(outliner);

    SvgStyle initial = default_svg_style();
    std::vector<Declaration> declarations = collect_declarations(context, root);
    SvgStyle root_style = compute_style(context, declarations, initial);
    ElementEffects effects = read_element_effects(declarations);
    declarations.clear();
    std::vector<SvgNode> children;
    // The root does not pass through convert_svg_element. Its children start with the identity
    // transform, so node coordinates stay in view box units, and its opacity and blend mode go on
    // the group below.
    convert_children(context, root, root_style, Transform::identity(), children, 0);
    push_svg_group(document.nodes, effects.blend_mode, nullptr, nullptr, nullptr, std::move(children),
                   effects.opacity);

    document.preserve_aspect_ratio = parse_aspect_ratio(root.attribute("preserveAspectRatio"));
    // Has to follow the conversion, which keeps adding labels.
    document.missing = std::move(context.missing);
    // Filled by position, so the order must match the fields of SvgLoadCounters.
    document.counters = {prepass->substituted_bytes, context.drawn_count,   context.element_count,
                         context.effect_uses,        context.filter_uses,   context.image_bytes,
                         context.image_files_read,   context.selector_steps};
    return document;
}

PreviewImage load_svg_preview(std::string_view text, std::optional<std::string_view> base_folder,
                              std::shared_ptr<render::GlyphOutliner> outliner) {
    std::expected<SvgDocument, std::string> document =
        parse_svg_document(text, base_folder, std::move(outliner));
    if (!document) return PreviewImageError{std::move(document.error())};
    SvgPreview preview;
    preview.format = IMAGE_FORMAT_SVG;
    preview.file_size = text.size();
    // Both sizes are read before the document is moved from below.
    preview.width = svg_pixel_size(document->width);
    preview.height = svg_pixel_size(document->height);
    preview.has_alpha = true;
    preview.document = std::make_shared<const SvgDocument>(std::move(*document));
    return preview;
}

} // namespace zand::preview
