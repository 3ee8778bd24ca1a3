#pragma once
// One frame of the Markdown preview (`paint_markdown_preview`, declared with
// the editor area's painters in editor/paint/editor_area_kind.h): the stored layout
// is painted again unless something it depends on changed; the reader's
// place, the caret and the source beside it are followed; then the visible
// blocks, the table menu, the caret and the scrollbar.
//
// Threads: main thread only.

#include "zand-app/preview/layout/preview_layout.h"
#include "zand-render/geometry.h"

#include <optional>

namespace zand::app {

// Where the content of a pane goes.
struct PreviewGeometry {
    float margin = 0;
    float column_width = 0;
    float column_left = 0;
    float font_size = 0;
};

PreviewGeometry preview_geometry(const render::Rect& pane, float editor_font_size);

// The reveal a layout made with `reveal` and `preedit` would record.
LayoutReveal layout_reveal_of(const BlockReveal& reveal, const std::string& preedit);
// Two reveals give the same layout: the caret's value counts only for a
// kind that carries one.
bool same_reveal(const std::optional<LayoutReveal>& a, const std::optional<LayoutReveal>& b);

} // namespace zand::app
