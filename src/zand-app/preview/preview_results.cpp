// Finished preview jobs: each channel drained in turn and each result filed
// where it is still wanted, else dropped. What asked for a result is found
// again by document id and text version; a result for a closed document, an
// older version or a state that stopped waiting goes silently. Also the
// small operations that keep the Markdown preview's document, images and
// scroll.

#include "zand-app/app/app.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-config/app_state.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/format_message.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

namespace {

editor::Document* document_with_id(App& app, uint64_t id) {
    auto& docs = app.documents.documents;
    auto it = std::find_if(docs.begin(), docs.end(), [&](const editor::Document& d) { return d.id == id; });
    return it == docs.end() ? nullptr : &*it;
}

std::shared_ptr<const preview::PreviewImage> shared_image(preview::PreviewImage image) {
    return std::make_shared<const preview::PreviewImage>(std::move(image));
}

void take_document_image(App& app, PreviewImageResult result) {
    PreviewPanes& panes = *app.previews;
    panes.image_loads.erase({result.document, result.version});
    editor::Document* doc = document_with_id(app, result.document);
    if (!doc || doc->version() != result.version || !doc->image_preview ||
        !std::holds_alternative<editor::ImagePreviewPending>(*doc->image_preview))
        return;
    if (auto* error = std::get_if<preview::PreviewImageError>(&result.image)) {
        if (doc->unsupported) {
            // The placeholder says why instead of the picture.
            doc->image_preview.reset();
            doc->unsupported = editor::UnsupportedFile{editor::UnsupportedKind::Unreadable, 0, error->message};
        } else {
            doc->image_preview = editor::ImagePreviewFailed{error->message};
        }
    } else {
        doc->image_preview = editor::ImagePreviewReady{shared_image(std::move(result.image))};
    }
    app.needs_redraw = true;
}

void take_split_svg(App& app, PreviewImageResult result) {
    SplitSvgPreview& split = app.previews->split_svg;
    if (!split.shown || split.document_id != result.document || split.pending != result.version) return;
    split.pending.reset();
    split.has_version = true;
    split.version = result.version;
    if (auto* error = std::get_if<preview::PreviewImageError>(&result.image)) {
        // The previous picture stays under the error.
        split.error = std::move(error->message);
    } else {
        split.image = shared_image(std::move(result.image));
        split.error.reset();
    }
    app.needs_redraw = true;
}

// The image the pane shows for a document: its own loaded image, else the
// split pane's.
const preview::PreviewImage* current_pane_image(const App& app, const editor::Document& doc) {
    if (doc.image_preview)
        if (auto* ready = std::get_if<editor::ImagePreviewReady>(&*doc.image_preview))
            return static_cast<const preview::PreviewImage*>(ready->image.get());
    const SplitSvgPreview& split = app.previews->split_svg;
    if (split.shown && split.document_id == doc.id) return split.image.get();
    return nullptr;
}

void take_image_render(App& app, ImageRenderResult result) {
    PreviewPanes& panes = *app.previews;
    uint32_t width = result.rendered ? result.rendered->width : 0;
    uint32_t height = result.rendered ? result.rendered->height : 0;
    if (panes.render_request && panes.render_request->document == result.document &&
        panes.render_request->source == result.image &&
        (!result.rendered || (panes.render_request->width == width && panes.render_request->height == height))) {
        if (!result.rendered) {
            // The failed size is kept so that the pane does not ask for it
            // again at once.
            width = panes.render_request->width;
            height = panes.render_request->height;
        }
        panes.render_request.reset();
        // A pane that waited for this job may now start its own.
        app.needs_redraw = true;
    }
    const editor::Document* doc = app.active_document();
    if (!doc || doc->id != result.document || !result.image) return;
    if (current_pane_image(app, *doc) != result.image.get()) return;
    RenderedPreview rendered;
    rendered.document = result.document;
    rendered.source = std::move(result.image);
    rendered.width = width;
    rendered.height = height;
    rendered.exact = true;
    if (result.rendered) {
        rendered.pixels = std::make_shared<const preview::RgbaImage>(std::move(*result.rendered));
    }
    panes.rendered_preview = std::move(rendered);
    app.needs_redraw = true;
}

// True when the result was taken (or a failed parse was reported).
bool take_markdown_message(App& app, MarkdownPreviewMessage message) {
    MarkdownPreviewState& md = app.previews->markdown_preview;
    if (auto* parsed = std::get_if<MarkdownPreviewMessage::Parsed>(&message.value)) {
        if (md.document_id != parsed->document_id || md.pending_version != parsed->version) return false;
        md.pending_version.reset();
        // A failed parse counts as parsed: the next job waits for an edit.
        md.parsed_version = parsed->version;
        if (!parsed->document) {
            app.show_notice(i18n::format_message_current("preview-markdown-parse-failed"));
            return true;
        }
        md.document = std::move(parsed->document);
        return true;
    }
    if (auto* loaded = std::get_if<MarkdownPreviewMessage::ImageLoaded>(&message.value)) {
        auto it = md.images.find(loaded->source);
        if (it == md.images.end() || !std::holds_alternative<PreviewImageEntry::Loading>(it->second.state))
            return false;
        if (auto* image = std::get_if<std::shared_ptr<const preview::PreviewImage>>(&loaded->result))
            it->second.state = PreviewImageEntry::Loaded{{}, {}, std::move(*image)};
        else
            it->second.state = PreviewImageEntry::Failed{std::move(std::get<std::string>(loaded->result))};
        md.loaded_image_paths.push_back(std::move(loaded->source));
        return true;
    }
    auto& rendered = std::get<MarkdownPreviewMessage::ImageRendered>(message.value);
    auto it = md.images.find(rendered.source);
    if (it == md.images.end()) return false;
    auto* entry = std::get_if<PreviewImageEntry::Loaded>(&it->second.state);
    if (!entry) return false;
    if (!rendered.image) {
        // One job per image runs at a time: a failed one must not keep the
        // image waiting for good.
        entry->rendering.clear();
        return false;
    }
    const uint32_t width = rendered.image->width, height = rendered.image->height;
    std::erase(entry->rendering, std::pair{width, height});
    std::erase_if(entry->rendered,
                  [&](const RenderedRgba& r) { return r.width == width && r.height == height; });
    entry->rendered.insert(entry->rendered.begin(), RenderedRgba{std::move(rendered.image), width, height});
    // The four newest sizes stay.
    if (entry->rendered.size() > 4) entry->rendered.resize(4);
    return true;
}

void take_table(App& app, TablePreviewResult result) {
    app.previews->table_reads.erase({result.document, result.version});
    editor::Document* doc = document_with_id(app, result.document);
    if (!doc || !doc->table_preview || doc->version() != result.version) return;
    editor::TablePreview& table = *doc->table_preview;
    table.version = result.version;
    if (result.workbook) {
        const uint64_t sheets = result.workbook->size();
        table.view.sheet = sheets == 0 ? 0 : std::min<uint64_t>(table.view.sheet, sheets - 1);
        table.source =
            editor::TableLoaded{std::make_shared<const preview::TableWorkbook>(std::move(result.workbook))};
    } else {
        table.source = editor::TableFailed{std::move(result.workbook.error())};
    }
    app.needs_redraw = true;
}

} // namespace

void App::take_preview_results() {
    drain_channel(results.document_previews.receiver,
                  [&](PreviewImageResult r) { take_document_image(*this, std::move(r)); });
    drain_channel(results.svg_panes.receiver, [&](PreviewImageResult r) { take_split_svg(*this, std::move(r)); });
    drain_channel(results.image_renders.receiver,
                  [&](ImageRenderResult r) { take_image_render(*this, std::move(r)); });
    bool markdown_taken = false;
    drain_channel(results.markdown.receiver, [&](MarkdownPreviewMessage m) {
        if (take_markdown_message(*this, std::move(m))) markdown_taken = true;
    });
    if (markdown_taken) needs_redraw = true;
    drain_channel(results.tables.receiver, [&](TablePreviewResult r) { take_table(*this, std::move(r)); });
}

void MarkdownPreviewState::reset(std::optional<uint64_t> id) {
    document_id = id;
    document.reset();
    parsed_version.reset();
    pending_version.reset();
    layout.reset();
    layout_cache.clear();
    search_document.reset();
    timed_note.reset();
    clear_image_cache();
    loaded_image_paths.clear();
    relayout_animation.reset();
}

void MarkdownPreviewState::clear_image_cache() {
    images.clear();
    ++image_generation;
}

void MarkdownPreviewState::set_scroll(float y) {
    if (!document_id) return;
    const float most = std::max(content_height - viewport.height, 0.0f);
    // NaN goes to the top rather than into the map.
    const float clamped = std::isnan(y) ? 0 : std::min(std::max(y, 0.0f), most);
    scroll.insert_or_assign(*document_id, clamped);
}

float MarkdownPreviewState::shown_scroll() const {
    if (!document_id) return 0;
    auto it = scroll.find(*document_id);
    return it == scroll.end() ? 0 : it->second;
}

} // namespace zand::app
