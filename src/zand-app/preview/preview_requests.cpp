// The frame's preview requests for the active document: each preview job is
// submitted at most once per document version and kind, and only the
// active document and the one active before it keep preview memory.

#include "zand-app/app/app.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/preview/preview_jobs.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-editor/document_list.h"
#include "zand-platform/background_pool.h"
#include "zand-preview/table/delimited_table.h"
#include "zand-preview/table/xlsx_workbook.h"

#include <utility>

namespace zand::app {

namespace {

// Copies the sender and the proxy into the reply so that the job can own them on its thread.
// app.proxy is dereferenced unchecked; request_previews tests it before any request.
template <class M> PreviewReply<M> reply_on(App& app, ResultChannel<M>& channel) {
    return {channel.sender, *app.proxy, EventTarget::of(app.window_id)};
}

// A path with no folder part, such as "a.svg", gives an empty path rather than no value; no value
// means that the document has no path.
std::optional<std::filesystem::path> parent_folder(const editor::Document& doc) {
    if (!doc.path) return std::nullopt;
    return doc.path->parent_path();
}

void release_inactive_previews(App& app, const editor::Document* active) {
    std::optional<uint64_t> active_id = active ? std::optional<uint64_t>(active->id) : std::nullopt;
    // Nothing changes while the same document stays active. Without this test a second frame would
    // push the active id into both slots and lose the previous document. Visiting 1, 2, then 3
    // leaves 3 and 2 kept, and 1 is released.
    if (active_id == app.preview_keep[0]) return;
    app.preview_keep[1] = app.preview_keep[0];
    app.preview_keep[0] = active_id;
    for (editor::Document& other : app.documents.documents) {
        if (app.preview_keep[0] == other.id || app.preview_keep[1] == other.id) continue;
        // Going back to Pending lets request_document_image load the picture again when the
        // document returns. A failed image is left as it is, so its error stays.
        if (other.image_preview && std::holds_alternative<editor::ImagePreviewReady>(*other.image_preview))
            other.image_preview = editor::ImagePreviewPending{};
        // Both loaded and failed tables go back to loading, which makes request_table read them
        // again even at an unchanged version.
        if (other.table_preview && !std::holds_alternative<editor::TableLoading>(other.table_preview->source))
            other.table_preview->source = editor::TableLoading{};
    }
}

void request_split_svg(App& app, const editor::Document& doc, const platform::Rope& text) {
    SplitSvgPreview& split = app.previews->split_svg;
    // A split pane that was hidden or showed another document starts from an empty state, which
    // drops the old picture, error and pending version together.
    if (!split.shown || split.document_id != doc.id) {
        split = SplitSvgPreview{};
        split.shown = true;
        split.document_id = doc.id;
    }
    // One job runs at a time. If the text goes from version 5 to 7 during a job, the result for 5
    // is still taken, and a later request then sees the difference and submits 7.
    if ((split.has_version && split.version == doc.version()) || split.pending) return;
    split.pending = doc.version();
    // The text is copied into a string on this thread, so the job is unaffected by later edits.
    // The closure is mutable because the job is moved out of it, which allows a single run.
    platform::submit_background_job([job = SvgPaneJob{reply_on(app, app.results.svg_panes), doc.id, doc.version(),
                                                      text.to_string(), parent_folder(doc)}]() mutable {
        svg_pane_job(std::move(job));
    });
}

void request_markdown_parse(App& app, const editor::Document& doc, const platform::Rope& text) {
    MarkdownPreviewState& md = app.previews->markdown_preview;
    // Any pending version blocks a new parse, not just the current one; take_markdown_message
    // clears it when the result for that version arrives.
    if (md.parsed_version == doc.version() || md.pending_version) return;
    md.pending_version = doc.version();
    platform::submit_background_job(
        [job = MarkdownParseJob{reply_on(app, app.results.markdown), doc.id, doc.version(), text}]() mutable {
            markdown_parse_job(std::move(job));
        });
}

// An SVG shown alone from its text, or an image file's picture.
void request_document_image(App& app, const editor::Document& doc) {
    // Acts on the pending state alone, so a loaded or failed image is not requested again until
    // something sets it back to pending.
    if (!doc.image_preview || !std::holds_alternative<editor::ImagePreviewPending>(*doc.image_preview)) return;
    PreviewLoader loader;
    if (doc.unsupported && doc.unsupported->kind == editor::UnsupportedKind::Image && doc.path) {
        loader = load_image_file_preview(*doc.path);
    } else if (doc.preview_kind() == editor::PreviewKind::Svg && doc.text().rope()) {
        loader = load_svg_text_preview(doc.text().rope()->to_string(), parent_folder(doc));
    } else {
        return;
    }
    // The set holds the jobs in flight, and take_document_image erases the key when the result
    // arrives. A newer version has its own key, so its job may overlap an older one, whose result
    // is then dropped by the version check.
    if (!app.previews->image_loads.insert({doc.id, doc.version()}).second) return;
    platform::submit_background_job([job = DocumentPreviewJob{reply_on(app, app.results.document_previews), doc.id,
                                                              doc.version(), std::move(loader)}]() mutable {
        document_preview_job(std::move(job));
    });
}

void request_table(App& app, const editor::Document& doc) {
    if (!doc.table_preview) return;
    // A table that loaded or failed at the current version is left alone. After an edit the
    // version differs, and the old table stays in place until the new result replaces it.
    if (!std::holds_alternative<editor::TableLoading>(doc.table_preview->source) &&
        doc.table_preview->version == doc.version())
        return;
    TableLoader loader;
    if (doc.unsupported && doc.unsupported->kind == editor::UnsupportedKind::Workbook && doc.path) {
        loader = [path = *doc.path] { return preview::load_xlsx_table(path); };
    } else if (doc.preview_kind() == editor::PreviewKind::Table && doc.text().rope()) {
        // The text, not the file: unsaved edits show.
        loader = [text = doc.text().rope()->to_string(), path = doc.path]() mutable {
            return preview::parse_delimited_table(std::move(text), path);
        };
    } else {
        return;
    }
    // Same guard as for images: further frames find the key and start no second read until
    // take_table erases it.
    if (!app.previews->table_reads.insert({doc.id, doc.version()}).second) return;
    platform::submit_background_job([job = TablePreviewJob{reply_on(app, app.results.tables), doc.id, doc.version(),
                                                           std::move(loader)}]() mutable {
        table_preview_job(std::move(job));
    });
}

} // namespace

void App::request_previews() {
    const editor::Document* doc = active_document();
    MarkdownPreviewState& md = previews->markdown_preview;
    const bool markdown_shown = markdown_preview_visible();
    // doc needs no null test here, because markdown_preview_visible() is false without an active
    // document.
    if (markdown_shown && md.document_id != doc->id) md.reset(doc->id);
    // Without a loop nothing could report back: no job starts.
    if (doc && !doc->pending && proxy) {
        const platform::Rope* text = doc->text().rope();
        const std::optional<editor::PreviewKind> kind = doc->preview_kind();
        if (kind == editor::PreviewKind::Svg && text && doc->preview_mode() == editor::PreviewMode::Split &&
            layout.split_preview.width > 0)
            request_split_svg(*this, *doc, *text);
        if (markdown_shown && text) request_markdown_parse(*this, *doc, *text);
        request_document_image(*this, *doc);
        request_table(*this, *doc);
    }
    // The id test keeps this from resetting on each frame without a Markdown preview. The reset
    // leaves the scroll map alone, so a document gets its position back when shown again.
    if (!markdown_shown && md.document_id) md.reset(std::nullopt);
    // Runs even when no job could start, so switching documents still frees preview memory.
    release_inactive_previews(*this, doc);
}

} // namespace zand::app
