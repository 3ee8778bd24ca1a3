// The active tab's preview mode: the preview command, the mode buttons, the
// switch itself (carrying a loaded SVG along, keeping the source where the
// preview was), the window's remembered mode, and which side takes the keys.

#include "zand-app/app/app.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-app/preview/internal.h"
#include "zand-app/settings/state/layout.h"
#include "zand-config/app_state.h"
#include "zand-config/state_file.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/format_message.h"
#include "zand-preview/image/rgba_image.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

using editor::PreviewKind;
using editor::PreviewMode;

namespace {

// Source has no name, so the remembered mode is then stored as an absent value, which
// preview_mode_named turns back into Source.
std::optional<std::string> preview_mode_state_name(PreviewMode mode) {
    switch (mode) {
    case PreviewMode::Split:
        return "split";
    case PreviewMode::Preview:
        return "preview";
    case PreviewMode::Source:
        break;
    }
    return std::nullopt;
}

// Hands out shared ownership of the tab's own image, or null while it is pending, failed or
// absent. The static cast checks nothing at run time, so whatever fills ImagePreviewReady must
// store a PreviewImage.
std::shared_ptr<const preview::PreviewImage> loaded_preview_image(const editor::Document& doc) {
    if (!doc.image_preview) return nullptr;
    const auto* ready = std::get_if<editor::ImagePreviewReady>(&*doc.image_preview);
    if (!ready) return nullptr;
    return std::static_pointer_cast<const preview::PreviewImage>(ready->image);
}

} // namespace

// An absent or unknown name compares unequal to both literals and falls back to Source.
PreviewMode preview_mode_named(const std::optional<std::string>& name) {
    if (name == "split") return PreviewMode::Split;
    if (name == "preview") return PreviewMode::Preview;
    return PreviewMode::Source;
}

// The order of the tests matters: the Markdown flag wins over the others, and a table counts here
// only when it is split, provided that it is no diff or log tab.
bool is_preview_only(const editor::Document& doc) {
    if (doc.markdown_preview_only) return true;
    if (doc.unsupported || doc.image_preview) return false;
    if (doc.table_preview && !doc.preview_split) return false;
    return !doc.diff_tab && !doc.log_tab;
}

render::Rect preview_rect(const App& app) {
    const editor::Document* doc = app.active_document();
    if (!doc) return {};
    switch (doc->preview_mode()) {
    case PreviewMode::Preview:
        return app.layout.editor_area;
    case PreviewMode::Split:
        return app.layout.split_preview;
    case PreviewMode::Source:
        break;
    }
    return {};
}

bool App::markdown_preview_visible() const {
    const editor::Document* doc = active_document();
    if (!doc || doc->preview_kind() != PreviewKind::Markdown) return false;
    switch (doc->preview_mode()) {
    case PreviewMode::Preview:
        return true;
    case PreviewMode::Split:
        // A split pane can be laid out with no width. It then counts as hidden, and
        // request_previews starts no parse for it and drops the Markdown state.
        return layout.split_preview.width > 0;
    case PreviewMode::Source:
        break;
    }
    return false;
}

float align_source_with_preview(App& app, float line) {
    editor::Document* doc = app.active_document();
    if (!doc) return 0;
    // At least one line is assumed, since lines - 1 on an unsigned zero would wrap round to a huge
    // number.
    const uint64_t lines = std::max<uint64_t>(doc->text().len_lines(), 1);
    const float s = std::isfinite(line) ? line : 0;
    // Negative input is raised to zero before the cast, because converting a negative float to an
    // unsigned integer is undefined. NaN and infinity became 0 above.
    const uint64_t top = std::min<uint64_t>(lines - 1, uint64_t(std::floor(std::max(s, 0.0f))));
    const float rows_of_line = float(1 + doc->rows().extra_rows_of(top));
    const float fraction = std::min(std::max(s - float(top), 0.0f), 1.0f);
    const float target = float(doc->rows().row_of_line(top)) + fraction * rows_of_line;
    doc->scroll_y = std::min(std::max(target, 0.0f), app.max_scroll_rows());
    return doc->scroll_y;
}

void App::toggle_preview() {
    const editor::Document* doc = active_document();
    if (!doc) return;
    // A document without a preview gets the notice from the switch.
    if (!doc->has_preview_kind()) {
        set_preview_mode(PreviewMode::Preview);
        return;
    }
    // Split counts as not yet in Preview, so the toggle leads from Split to the full preview and
    // from there to Source.
    set_preview_mode(doc->preview_mode() == PreviewMode::Preview ? PreviewMode::Source : PreviewMode::Preview);
}

void App::set_preview_mode(PreviewMode mode) {
    apply_preview_mode(mode);
    const editor::Document* doc = active_document();
    // A refused Preview or Split leaves the remembered mode alone; Source
    // is what such a document shows, so it is remembered.
    if (!doc || doc->preview_mode() != mode) return;
    documents.default_preview_mode = mode;
    // The name is computed when the closure is built and held by value, so the update does not
    // depend on this call's locals.
    config::update_state_file(state_path, state,
                              [name = preview_mode_state_name(mode)](config::AppState& s) { s.previewMode = name; });
}

void App::apply_preview_mode(PreviewMode mode) {
    PreviewPanes& panes = *previews;
    MarkdownPreviewState& md = panes.markdown_preview;
    // 1, 2.
    md.focused = false;
    editor::Document* doc = active_document();
    if (!doc) return;
    md.task_scroll.reset();
    md.edited_from_preview.reset();
    // 3. Leaving the preview keeps its top line at the top of the source.
    const std::optional<PreviewKind> kind = doc->preview_kind();
    // Kind and mode are read before the switch below, because the decisions that follow compare
    // the old mode with the new one.
    const PreviewMode current = doc->preview_mode();
    std::optional<float> realign;
    if (kind == PreviewKind::Markdown && current != mode) {
        if (mode == PreviewMode::Preview) md.scroll_to_source = doc->id;
        // The layout may belong to another document, so the ids must match. The line is computed
        // now, while the preview's scroll and layout are still those the user saw.
        if (current == PreviewMode::Preview && md.layout && md.document_id == doc->id)
            realign = md.layout->source_line_at_y(doc->text().len_lines(), md.shown_scroll());
    }
    // 4. A loaded SVG image is not loaded again.
    SplitSvgPreview& split = panes.split_svg;
    // Both pointers share ownership, so a picture survives even if the mode switch or the
    // assignment to split below drops its former holder.
    std::shared_ptr<const preview::PreviewImage> from_split = split.current_for(*doc) ? split.image : nullptr;
    std::shared_ptr<const preview::PreviewImage> from_preview = loaded_preview_image(*doc);
    // 5.
    if (!doc->set_preview_mode(mode)) {
        show_notice(i18n::format_message_current("preview-mode-unsupported"));
        return;
    }
    // 6.
    if (kind == PreviewKind::Svg) {
        if (mode == PreviewMode::Split && from_preview && !split.current_for(*doc)) {
            // The state is filled in as already loaded for the current text version with nothing
            // pending, which makes request_split_svg skip its job.
            split = SplitSvgPreview{true, doc->id, true, doc->version(), std::nullopt, std::nullopt, from_preview};
        } else if (mode == PreviewMode::Preview) {
            // From the split pane, or the image the tab already showed.
            if (auto image = from_split ? from_split : from_preview)
                doc->image_preview = editor::ImagePreviewReady{std::move(image)};
        }
    }
    // 7.
    relayout();
    // Has to follow relayout(), so that line wrapping and the scroll limit are those of the new
    // layout. The document is compared again in case the active one changed meanwhile.
    if (realign && active_document() == doc) align_source_with_preview(*this, *realign);
    // 8. The images not kept go with their last references here.
    needs_redraw = true;
}

// True when an editable document's Markdown preview fills the whole editor area. The split pane's
// focus flag plays no part here; preview_takes_input reads that.
bool App::markdown_preview_focused() const {
    const editor::Document* doc = active_document();
    if (!doc || doc->preview_kind() != PreviewKind::Markdown) return false;
    if (!markdown_preview_visible()) return false;
    return preview_rect(*this) == layout.editor_area && is_preview_only(*doc) && !doc->read_only;
}

bool App::preview_takes_input() const {
    if (!markdown_preview_visible()) return false;
    const render::Rect rect = preview_rect(*this);
    // In the full area the two answers are opposites: a read-only document's preview takes the
    // input here, while an editable one reports markdown_preview_focused instead.
    if (rect == layout.editor_area) return !markdown_preview_focused();
    return previews->markdown_preview.focused;
}

} // namespace zand::app
