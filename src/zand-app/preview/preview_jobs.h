#pragma once
// The bodies of the preview jobs: each runs on the worker pool, does its
// work on inputs it owns, sends one message on its window's channel and,
// only when the window took it, posts `UserEvent::PreviewReady`. Failures
// travel inside the message (an image's error form, an error text, no
// rendering), so a job never fails as a whole.

#include "zand-app/app/state/user_event.h"
#include "zand-app/preview/state/preview_messages.h"
#include "zand-platform/channel.h"
#include "zand-platform/rope.h"
#include "zand-shell/shell.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zand::render {
class GlyphOutliner;
}

namespace zand::app {

// Where a preview job reports: a clone of one channel's sender, and the
// window's proxy with its address.
template <class M> struct PreviewReply {
    platform::Sender<M> sender;
    shell::LoopProxy proxy;
    EventTarget target;
};

// Run-once loaders that own their inputs: the job does not know what it
// loads.
using PreviewLoader = std::move_only_function<preview::PreviewImage()>;
using TableLoader = std::move_only_function<preview::TableWorkbook()>;

// An SVG text (a document shown as an image from its text), relative
// references resolved from `base_folder` when there is one; the process's
// glyph outliner is taken when the loader runs.
PreviewLoader load_svg_text_preview(std::string text, std::optional<std::filesystem::path> base_folder);
// An image file.
PreviewLoader load_image_file_preview(std::filesystem::path path);

struct SvgPaneJob {
    PreviewReply<PreviewImageResult> reply;
    uint64_t document = 0;
    uint64_t version = 0;
    std::string text;
    // The parent folder of the document's path; none without a path.
    std::optional<std::filesystem::path> base_folder;
};
void svg_pane_job(SvgPaneJob job);

struct DocumentPreviewJob {
    PreviewReply<PreviewImageResult> reply;
    uint64_t document = 0;
    uint64_t version = 0;
    PreviewLoader loader;
};
void document_preview_job(DocumentPreviewJob job);

// An SVG image rendered at a pane's pixel size.
struct ImageRenderJob {
    PreviewReply<ImageRenderResult> reply;
    std::shared_ptr<const preview::PreviewImage> image;
    uint64_t document = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};
void image_render_job(ImageRenderJob job);

// The Markdown model of a text version; the snapshot is turned into a string
// here, off the main thread.
struct MarkdownParseJob {
    PreviewReply<MarkdownPreviewMessage> reply;
    uint64_t document = 0;
    uint64_t version = 0;
    platform::Rope text;
};
void markdown_parse_job(MarkdownParseJob job);

// An image of a Markdown preview at a new pixel size, keyed by its source.
struct MarkdownImageRenderJob {
    PreviewReply<MarkdownPreviewMessage> reply;
    std::string source;
    std::shared_ptr<const preview::PreviewImage> image;
    uint32_t width = 0;
    uint32_t height = 0;
};
void markdown_image_render_job(MarkdownImageRenderJob job);

// A table document's workbook: `preview::parse_delimited_table` over the
// text for CSV and TSV, `preview::load_xlsx_table` for a workbook file.
struct TablePreviewJob {
    PreviewReply<TablePreviewResult> reply;
    uint64_t document = 0;
    uint64_t version = 0;
    TableLoader loader;
};
void table_preview_job(TablePreviewJob job);

} // namespace zand::app
