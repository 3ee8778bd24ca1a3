// The preview jobs' bodies: work, one message keyed by document and
// version, then a wake-up only for a message the window took.

#include "zand-app/preview/preview_jobs.h"

#include "zand-preview/image/image_preview.h"
#include "zand-preview/markdown/markdown_document.h"
#include "zand-preview/svg/render/svg_render.h"
#include "zand-preview/svg/svg_document.h"
#include "zand-render/glyph_outliner.h"

#include <utility>
#include <variant>

namespace zand::app {

namespace {

// A window that dropped its receiver is gone or no longer wants previews:
// nothing to wake then.
template <class M> void deliver(const PreviewReply<M>& reply, M message) {
    // The message enters the channel before the event is posted, so a window woken by the event
    // finds its result when it drains. The cast drops what the post returns.
    if (reply.sender.send(std::move(message)))
        (void)post(reply.proxy, reply.target, UserEvent::PreviewReady{});
}

// Rasters resample, SVG documents render; an image's error form has
// nothing to render.
std::optional<RenderedImage> render(const preview::PreviewImage& image, uint32_t width, uint32_t height) {
    if (auto* raster = std::get_if<preview::RasterPreview>(&image))
        return preview::render_preview_image(&raster->image, width, height);
    // An SVG preview may hold a null document; the check sends it to the empty result instead of
    // handing a null pointer to the renderer.
    if (auto* svg = std::get_if<preview::SvgPreview>(&image); svg && svg->document)
        return preview::render_preview_image(svg->document.get(), width, height);
    return std::nullopt;
}

preview::PreviewImage load_svg(std::string_view text,
                               const std::optional<std::filesystem::path>& base_folder) {
    // The view points into the characters of base_folder, so the caller's path has to stay alive
    // and unchanged until the load returns. Building a view from native() works where paths store
    // plain char, as on POSIX.
    std::optional<std::string_view> base;
    if (base_folder) base = std::string_view(base_folder->native());
    return preview::load_svg_preview(text, base, render::svg_glyph_outliner());
}

} // namespace

// Text and folder move into the closure, so the loader can run on another thread after the
// caller's strings are gone.
PreviewLoader load_svg_text_preview(std::string text, std::optional<std::filesystem::path> base_folder) {
    return [text = std::move(text), base_folder = std::move(base_folder)] {
        return load_svg(text, base_folder);
    };
}

PreviewLoader load_image_file_preview(std::filesystem::path path) {
    return [path = std::move(path)] { return preview::load_image_preview(path); };
}

void svg_pane_job(SvgPaneJob job) {
    preview::PreviewImage image = load_svg(job.text, job.base_folder);
    deliver(job.reply, PreviewImageResult{job.document, job.version, std::move(image)});
}

void document_preview_job(DocumentPreviewJob job) {
    preview::PreviewImage image = job.loader();
    // Emptying the loader frees what it captured, possibly a whole document text, before the
    // result is sent. The loader must not be empty when called above.
    job.loader = nullptr;
    deliver(job.reply, PreviewImageResult{job.document, job.version, std::move(image)});
}

void image_render_job(ImageRenderJob job) {
    std::optional<RenderedImage> rendered;
    // A null image or a failed render leaves the result empty, yet the message is still sent: the
    // window needs it to clear its open render request.
    if (job.image) rendered = render(*job.image, job.width, job.height);
    // The image pointer travels back because the window compares it with the source it asked for.
    // The move is fine here since the render above has finished reading it.
    deliver(job.reply, ImageRenderResult{std::move(job.image), job.document, std::move(rendered)});
}

void markdown_parse_job(MarkdownParseJob job) {
    std::string text = job.text.to_string();
    auto document = std::make_shared<const preview::MarkdownDocument>(preview::build_markdown_document(text));
    deliver(job.reply, MarkdownPreviewMessage{
                           MarkdownPreviewMessage::Parsed{std::move(document), job.document, job.version}});
}

void markdown_image_render_job(MarkdownImageRenderJob job) {
    std::shared_ptr<const RenderedImage> shared;
    // A failure leaves the pointer null, on which the window empties the image's list of running
    // renders so that a later size can be asked for.
    if (job.image)
        if (std::optional<RenderedImage> rendered = render(*job.image, job.width, job.height))
            shared = std::make_shared<const RenderedImage>(std::move(*rendered));
    deliver(job.reply, MarkdownPreviewMessage{
                           MarkdownPreviewMessage::ImageRendered{std::move(job.source), std::move(shared)}});
}

void table_preview_job(TablePreviewJob job) {
    preview::TableWorkbook workbook = job.loader();
    // Frees the captured table text or path before the send, as in document_preview_job. A failed
    // read travels as the error inside the workbook value.
    job.loader = nullptr;
    deliver(job.reply, TablePreviewResult{job.document, job.version, std::move(workbook)});
}

} // namespace zand::app
