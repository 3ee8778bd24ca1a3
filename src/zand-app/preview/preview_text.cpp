// The Markdown preview's plain text as the window's find and copy see it:
// the selection in it, the text between its ends, and a document of the
// whole text for find, made once per laid-out document.

#include "zand-app/app/app.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-app/preview/internal.h"
#include "zand-editor/document.h"

#include <algorithm>

namespace zand::app {

namespace {

// Text lines of the preview are 1.5 times their font size apart.
constexpr float PREVIEW_LINE_FACTOR = 1.5f;

} // namespace

bool App::return_keys_to_source() {
    MarkdownPreviewState& md = previews->markdown_preview;
    const editor::Document* doc = active_document();
    if (!md.focused || !doc || doc->preview_mode() != editor::PreviewMode::Split) return false;
    if (!preview_takes_input() || preview_rect(*this) == layout.editor_area) return false;
    md.focused = false;
    md.selection.reset();
    needs_redraw = true;
    return true;
}

void App::preview_select_all() {
    MarkdownPreviewState& md = previews->markdown_preview;
    if (!md.layout) return;
    md.selection = PreviewTextSelection{0, md.layout->text_len};
    needs_redraw = true;
}

bool App::clear_preview_selection() {
    MarkdownPreviewState& md = previews->markdown_preview;
    if (!md.selection) return false;
    md.selection.reset();
    needs_redraw = true;
    return true;
}

std::optional<std::string> App::copy_preview_selection() const {
    const MarkdownPreviewState& md = previews->markdown_preview;
    if (!md.selection || !md.layout) return std::nullopt;
    const uint64_t start = std::min(md.selection->anchor, md.selection->head);
    const uint64_t end = std::max(md.selection->anchor, md.selection->head);
    // A bare caret copies nothing rather than emptying the clipboard.
    if (start == end) return std::nullopt;
    return md.layout->text_between(start, end);
}

editor::Document* App::preview_search_document() {
    MarkdownPreviewState& md = previews->markdown_preview;
    if (md.search_document) return &*md.search_document;
    if (!md.layout) return nullptr;
    std::string text;
    size_t bytes = 0;
    for (const auto& [key, block] : md.layout->blocks)
        if (block) bytes += block->text.size();
    text.reserve(bytes);
    for (const auto& [key, block] : md.layout->blocks)
        if (block) text += block->text;
    // Ids count down from -3 in two's complement, so that no real
    // document's id (counted up from 1) is ever one of them.
    const uint64_t id = uint64_t(0) - md.search_counter - 3;
    ++md.search_counter;
    md.search_document.emplace(editor::Document::new_document(id, platform::Rope(text)));
    return &*md.search_document;
}

float App::preview_visible_height() const {
    return previews->markdown_preview.viewport.height;
}

float App::preview_line_height() const {
    const MarkdownPreviewState& md = previews->markdown_preview;
    const float size =
        md.layout && md.layout->key.font_size > 0 ? md.layout->key.font_size : fonts.ui_font_size;
    return size * PREVIEW_LINE_FACTOR;
}

} // namespace zand::app
