#pragma once
// What the files of the previews share of the window, and no other room calls.

#include "zand-app/app/app.h"
#include "zand-app/preview/state/preview_panes.h"

namespace zand::app {

// A single caret at a byte offset of the active document, its line a
// third down the editor.
void place_caret_at_byte(App& app, uint64_t byte);
// Opens a file reached from a link (`link` the link text as written,
// its "#anchor" waited for), carrying the preview mode over.
void open_linked_file(App& app, const std::filesystem::path& path, std::string_view link);
// The byte offset of the active document's primary caret; none for a
// large document or without a tab.
std::optional<uint64_t> caret_byte_offset(const App& app);
// The block the focused preview shows as source around the caret, with
// the document's version (preview/paint/markdown_painter.cpp); none
// when the preview is not focused or the caret is in no block.
std::optional<BlockReveal> block_reveal(const App& app);

// Where the active tab's preview is drawn: the editor area in Preview mode,
// the split pane in Split mode (empty when too narrow), else nothing.
render::Rect preview_rect(const App& app);

// Scrolls the active document's source so that the fractional source line
// `line` stands at the top, the fraction spread over the line's visual
// rows, within the editor's scroll range; the scroll set, in rows.
float align_source_with_preview(App& app, float line);

} // namespace zand::app
