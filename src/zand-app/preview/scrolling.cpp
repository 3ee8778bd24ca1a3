// Scrolling the Markdown preview, the source kept in step beside it, and
// the caret put at a byte of the source.

#include "zand-app/app/app.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/preview/internal.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-app/preview/internal.h"
#include "zand-app/settings/state/layout.h"
#include "zand-editor/document.h"

#include <algorithm>

namespace zand::app {

namespace {

// Where the caret's line lands when the source is shown at a place.
constexpr float REVEAL_FRACTION = 0.33333334f;

// The active Markdown tab shows its preview beside its source.
bool preview_beside_source(const App& app) {
    const editor::Document* doc = app.active_document();
    if (!doc || doc->preview_kind() != editor::PreviewKind::Markdown) return false;
    if (doc->preview_mode() != editor::PreviewMode::Split) return false;
    const render::Rect& pane = app.layout.split_preview;
    return pane.width > 0 && !(pane == app.layout.editor_area);
}

} // namespace

void App::scroll_markdown_preview(float y) {
    MarkdownPreviewState& md = previews->markdown_preview;
    md.set_scroll(y);
    needs_redraw = true;
    if (!preview_beside_source(*this) || !md.layout) return;
    editor::Document& doc = *active_document();
    // A layout of another document says nothing about this one's lines.
    if (md.document_id != doc.id) return;
    const float line = md.layout->source_line_at_y(doc.text().len_lines(), md.shown_scroll());
    const float rows = align_source_with_preview(*this, line);
    md.source_sync = PreviewSourceSync{doc.id, rows, md.layout->content_height + 2 * md.layout->top_inset};
}

void App::scroll_preview_by(float delta) {
    scroll_markdown_preview(previews->markdown_preview.shown_scroll() - delta);
}

void place_caret_at_byte(App& app, uint64_t byte) {
    editor::Document* doc = app.active_document();
    if (!doc || !doc->text().rope()) return;
    const platform::Rope& rope = *doc->text().rope();
    const uint64_t c = rope.byte_to_char(std::min(byte, rope.len_bytes()));
    doc->push_selection_history();
    const editor::Selection caret{c, c};
    doc->set_selections(std::span(&caret, 1), 0);
    app.scroll_line_into_view(rope.char_to_line(c), false, REVEAL_FRACTION);
    app.needs_redraw = true;
}

} // namespace zand::app
