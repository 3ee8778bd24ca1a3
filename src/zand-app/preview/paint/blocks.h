#pragma once
// Painting the visible blocks of a laid-out Markdown preview: finding the
// blocks and, within each, the pieces that meet the pane; drawing every
// piece kind with its find and selection highlights; and recording what
// the frame offers to the pointer (links, task boxes, the copy button),
// the code blocks, the table that wants its toolbar and the images that
// still lack pixels at the size they are shown.

#include "zand-app/preview/layout/layout_context.h"
#include "zand-app/preview/layout/preview_layout.h"
#include "zand-app/preview/paint/polygon_fill.h"
#include "zand-app/preview/paint/renditions.h"
#include "zand-app/preview/paint/table_menu.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-render/geometry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace zand::platform {
class Rope;
}
namespace zand::render {
class Canvas;
struct Theme;
} // namespace zand::render

namespace zand::app {

struct App;

// The text runs of one block that fade in after a relayout, by piece index
// (ascending).
struct FadingRuns {
    uint64_t block = 0;
    std::span<const uint64_t> pieces;
};

// Where the relayout animation has the blocks this frame.
struct BlockMotion {
    std::span<const float> offsets;     // the animated offset of each block; missing ones are 0
    bool band_clip = false;             // some block still starts half a pixel or more away
    float fade = 1;                     // the eased progress of fading runs
    std::span<const FadingRuns> fading; // sorted by block
};

// Highlights of the source document shown through source-mapped runs, in
// the focused preview with a caret.
struct SourceHighlights {
    const platform::Rope* text = nullptr;       // the active document's text
    std::span<const editor::FindMatch> matches; // char offsets of the source; empty without find
    std::optional<editor::FindMatch> current;
    std::optional<std::pair<uint64_t, uint64_t>> selection; // byte offsets, smaller first, not empty
};

struct PreviewHighlights {
    // Find over the preview's plain text (its search document).
    std::span<const editor::FindMatch> matches;
    std::optional<editor::FindMatch> current;
    // The preview's own selection, in plain-text offsets, smaller first.
    std::optional<std::pair<uint64_t, uint64_t>> selection;
    std::optional<SourceHighlights> source;
};

// The highlight sources of this frame: the find bar's matches when it
// shows and searches the preview's text; the preview's selection; and in
// the focused preview with a caret (`source_caret`) the find matches and
// the selection of the active document.
PreviewHighlights preview_highlights(App& app, bool source_caret);

struct BlockPaintFrame {
    const PreviewLayout* layout = nullptr;
    float column_left = 0;
    render::Rect pane;
    float scroll = 0;
    float margin = 0;
    std::optional<std::pair<float, float>> pointer; // window coordinates; none outside the pane
    const render::Theme* theme = nullptr;
    BlockMotion motion;
    PreviewHighlights highlights;
    const PreviewImageMap* images = nullptr; // none: no image is drawn
};

// The earlier name of the image requests, kept for callers written
// against it.
using PreviewImageRequest = ImageRenditionRequest;

// What the frame's blocks asked of the painter's later steps.
struct BlockPaintOutcome {
    std::optional<TableMenuRequest> table_menu; // the last table offering it
    std::vector<ImageRenditionRequest> images;  // in painting order
};

// The frame's destinations: regions and code blocks are appended; the
// copy text is set when the copy button shows.
struct BlockPaintTargets {
    std::vector<PreviewRegion>* regions = nullptr;
    std::vector<render::Rect>* code_blocks = nullptr;
    std::shared_ptr<const std::string>* copy_text = nullptr;
};

BlockPaintOutcome paint_preview_blocks(render::Canvas& canvas, const BlockPaintFrame& frame,
                                       const BlockPaintTargets& targets);

// The indices of the pieces of `block` whose vertical extent meets
// [band_top, band_bottom] (block coordinates), ascending.
void visible_piece_indices(const BlockLayout& block, float band_top, float band_bottom,
                           std::vector<uint32_t>& out);

} // namespace zand::app
