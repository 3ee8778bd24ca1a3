#pragma once
// The editor pane's per-window state beside the documents: the clipboard
// client and the window's whole-line copy, the fold animation, the sticky
// rows as the painter left them, and the find bar's search. Main thread only.

#include "zand-app/kit/animation.h"
#include "zand-editor/find/search_state.h"
#include "zand-editor/visual_row_map.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zand::shell {
class Clipboard;
}

namespace zand::app {

struct ClipboardState {
    // Made on first use; absent after a failed creation, which `unavailable`
    // remembers so that every later operation does nothing.
    std::shared_ptr<shell::Clipboard> handle;
    bool unavailable = false;
    // The last text this window put on the clipboard as whole lines; any
    // other write clears it.
    std::optional<std::string> whole_line_copy;
};

// A fold change playing over 160 ms: the row map before it, the band of rows
// that appear or disappear, and what it was taken for.
struct RowMapAnimation {
    editor::VisualRowMap row_map;
    Animation animation;
    uint64_t document = 0;
    uint64_t version = 0;
    uint64_t band_start = 0; // visual rows, half-open
    uint64_t band_end = 0;
    float paint_scroll = 0; // the scroll row to paint with
    float scroll_key = 0;   // the document's scroll row when taken
    bool appearing = false; // unfold: rows appear
};

// A sticky scope row as painted: its line, its index from the top and its y
// offset from the text area's top.
struct StickyRow {
    uint64_t line = 0;
    uint64_t index = 0;
    float y = 0;
};

// A find step that waits for an unfinished search.
struct FindStepRequest {
    uint64_t document = 0;
    uint64_t position = 0;
    bool previous = false;
};

// What the active document's line filter was last built from.
struct LineFilterKey {
    uint64_t document = 0;
    uint64_t version = 0;
    uint64_t match_lines = 0;
    std::optional<uint64_t> bound;
    std::optional<bool> query_non_empty; // unset after clearing
    bool filter_present = false;
    bool operator==(const LineFilterKey&) const = default;
};

struct FindBarSearch {
    editor::SearchState search;
    bool replace_shown = false;
    std::optional<FindStepRequest> pending_step;
    LineFilterKey filter_key;
};

struct EditorPane {
    // Made on first use, by queries too.
    mutable ClipboardState clipboard;
    std::optional<RowMapAnimation> row_map_animation;
    std::vector<StickyRow> sticky_rows;
    FindBarSearch find;
};

} // namespace zand::app
