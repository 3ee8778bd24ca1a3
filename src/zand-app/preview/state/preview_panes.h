#pragma once
// The window's preview state: the SVG shown beside its source, the Markdown
// preview of the active tab, the image pane's last rendering and the loads
// and reads in flight. Results are matched to what asked for them by
// document id and text version, never by arrival order.
//
// Threads: main thread only.

#include "zand-app/preview/layout/layout_context.h"
#include "zand-app/preview/layout/preview_layout.h"
#include "zand-app/preview/state/relayout_animation.h"
#include "zand-editor/document.h"
#include "zand-preview/image/rgba_image.h"
#include "zand-preview/markdown/markdown_document.h"
#include "zand-render/geometry.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace zand::app {

// An SVG shown beside its source. The image stays while a newer version
// loads, and also when that load fails (then `error` says why).
struct SplitSvgPreview {
    bool shown = false;
    uint64_t document_id = 0;
    bool has_version = false;
    uint64_t version = 0;                  // the text version of the loaded image
    std::optional<uint64_t> pending;       // the version being loaded
    std::optional<std::string> error;
    std::shared_ptr<const preview::PreviewImage> image;

    // Its image is the one of the document's current text.
    bool current_for(const editor::Document& doc) const {
        return shown && document_id == doc.id && has_version && version == doc.version() && !error;
    }
};

// A selection in the preview's plain text (text offsets of the layout).
struct PreviewTextSelection {
    uint64_t anchor = 0;
    uint64_t head = 0;
};

// The editor scroll last set from the preview, so that the source
// following the preview does not make the preview follow back.
struct PreviewSourceSync {
    uint64_t document = 0;
    float scroll_rows = 0;
    float stamp = 0;
};

struct PreviewCaretGoal {
    float x = 0;
    uint64_t offset = 0; // char offset the goal belongs to
};

struct PreviewTaskScroll {
    uint64_t document = 0;
    uint64_t offset = 0; // byte offset whose block stays in place
    uint64_t version = 0;
};

struct PreviewCaretDrag {
    uint64_t start = 0; // char offsets of the pressed selection
    uint64_t end = 0;
    bool word_mode = false;
    float origin_x = 0;
    float origin_y = 0;
};

// Where the focused preview's caret was last seen, so that a move or an
// edit can be told from a repaint.
struct PreviewCaretMemory {
    uint64_t document = 0;
    uint64_t caret = 0; // byte offset
    uint64_t version = 0;
};

struct PreviewTimedNote {
    std::string text;
    std::vector<std::string> texts;
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point end;
};

// The Markdown preview of a window, pointed at one document at a time.
// The parse results arrive on the window's Markdown channel
// (`App::results.markdown`) and the anchor to scroll to waits in
// `App::pending_preview_anchor`.
struct MarkdownPreviewState {
    std::optional<uint64_t> document_id;
    std::optional<uint64_t> parsed_version;  // of `document`
    std::optional<uint64_t> pending_version; // the parse in flight; only its result is taken
    std::optional<size_t> hover;             // index in `hover_rects`
    std::optional<PreviewTextSelection> selection;
    std::optional<uint64_t> source_jump; // byte offset of the last secondary press
    std::optional<PreviewSourceSync> source_sync;
    std::optional<PreviewCaretGoal> caret_goal;
    std::optional<PreviewTaskScroll> task_scroll;
    std::optional<uint64_t> edited_from_preview; // document id
    std::optional<uint64_t> scroll_to_source;    // document id
    std::optional<editor::Document> search_document;
    std::optional<PreviewCaretDrag> caret_drag;
    std::optional<PreviewLayout> layout;
    LayoutCaches layout_cache;
    std::vector<std::string> loaded_image_paths; // arrived since the painter last looked
    std::vector<PreviewRegion> regions;
    std::vector<render::Rect> hover_rects;
    std::vector<render::Rect> code_blocks; // painted in the last frame
    std::optional<PreviewCaretMemory> caret_memory;
    // The document whose caret block the focused preview shows as source;
    // set once its caret moved or its text changed under the preview.
    std::optional<uint64_t> reveal_document;
    std::optional<RelayoutAnimation> relayout_animation;
    std::optional<std::string> last_details_action;
    std::optional<PreviewTimedNote> timed_note;
    std::unordered_map<uint64_t, float> scroll; // by document id, pixels
    PreviewImageMap images;
    std::unordered_set<uint64_t> open_details;
    std::shared_ptr<const preview::MarkdownDocument> document;
    uint64_t image_generation = 0; // raised whenever the image cache is emptied
    std::shared_ptr<const std::string> copy_text;
    render::Rect viewport;
    uint64_t search_counter = 0;
    float content_height = 0; // the painter's scroll height: content and both margins
    bool focused = false;     // beside the source, the preview has the keys

    // Points the state at another document, or at none: the parse, the
    // layout and its caches, the search document and the images go.
    void reset(std::optional<uint64_t> document);
    // Empties the image cache; the generation rises even when it was empty.
    void clear_image_cache();
    // Stores the shown document's scroll, clamped to what the content
    // leaves below the viewport; nothing without a document.
    void set_scroll(float y);
    float shown_scroll() const;
    // The first region holding a point of the viewport; whether a region
    // is one of the preview's own actions (copy, details, table, task)
    // rather than a link.
    std::optional<size_t> region_at(float x, float y) const;
    bool region_is_action(size_t index) const;
};

// The pixels last rendered for the image pane; none when the render
// failed (the size is then the one that failed).
struct RenderedPreview {
    std::shared_ptr<const preview::RgbaImage> pixels;
    uint32_t width = 0;
    uint32_t height = 0;
    std::shared_ptr<const preview::PreviewImage> source;
    uint64_t document = 0;
    // Made for this size, not resampled from a rendering of another size.
    bool exact = false;
};

// The image pane's render in flight.
struct PreviewRenderRequest {
    uint64_t document = 0;
    std::shared_ptr<const preview::PreviewImage> source;
    uint32_t width = 0;
    uint32_t height = 0;
};

using DocumentVersion = std::pair<uint64_t, uint64_t>; // (document id, text version)

struct PreviewPanes {
    SplitSvgPreview split_svg;
    MarkdownPreviewState markdown_preview;
    std::optional<RenderedPreview> rendered_preview;
    std::optional<PreviewRenderRequest> render_request;
    // The image pane was painted in the frame being drawn; when it was not,
    // `rendered_preview` is dropped at the frame's end.
    bool image_painted = false;
    // Document image loads and table reads in flight; one job per pair.
    std::set<DocumentVersion> image_loads;
    std::set<DocumentVersion> table_reads;
};

// The mode the state file's `previewMode` names: "split", "preview", else
// Source.
editor::PreviewMode preview_mode_named(const std::optional<std::string>& name);

// The document shows only its preview, and nothing else above or in place
// of its text: a Markdown preview alone always does; a placeholder, an
// image, a table alone or a diff or history header do not.
bool is_preview_only(const editor::Document& doc);

} // namespace zand::app
