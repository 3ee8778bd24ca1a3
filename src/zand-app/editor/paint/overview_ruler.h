#pragma once
// The overview ruler: the narrow strip along the editor pane's right edge,
// beside the scrollbar, that marks where in the whole document the changed
// lines, the find matches or the selected word's occurrences, the bookmarks
// and the caret lie. Main thread only.

#include "zand-app/kit/pointer_target.h"
#include "zand-core/line_diff.h"
#include "zand-render/color.h"
#include "zand-render/geometry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace zand::render {
class Canvas;
}
namespace zand::editor {
class Document;
class VisualRowMap;
} // namespace zand::editor

namespace zand::app {

struct App;

// Rope documents larger than this get no occurrence marks: the scan reads
// every line.
inline constexpr uint64_t OCCURRENCE_MARK_TEXT_LIMIT = 524288;

// Where the ruler lies: visual row r maps to y = top + r / rows × height.
struct OverviewTrack {
    // The pane's right edge; every mark hangs left of it.
    float right = 0;
    float top = 0;
    float height = 0;
    // The document's visual rows, at least 1.
    uint64_t rows = 1;

    float y_of_row(uint64_t row) const { return top + float(double(row) / double(rows)) * height; }
};

// The track beside the pane: 6 px in from its top and bottom.
OverviewTrack overview_track(const render::Rect& pane, uint64_t visual_rows);

// The visual rows [first, end) of the lines [first_line, end_line); an empty
// range gives its first line's row twice (the row count past the end).
std::pair<uint64_t, uint64_t> changed_range_lines(const editor::Document& doc, uint64_t first_line,
                                                  uint64_t end_line);

// Marks `lines` (ascending) on the track, each at least 4 px high, marks
// that touch or nearly touch merged into one, so that a track never gets
// more than one rectangle per 5 px.
void draw_overview_marks(render::Canvas& canvas, const editor::VisualRowMap& rows,
                         std::span<const uint64_t> lines, const render::Color& color,
                         const OverviewTrack& track, const render::Rect& clip);

// One mark per hunk, coloured by what the hunk did; the hunk whose mark the
// pointer is over (`PointerTargetKind::ChangeOverviewMark` with its index)
// is drawn wider.
void draw_change_marks(const App& app, render::Canvas& canvas, const editor::Document& doc,
                       std::span<const core::DiffHunk> hunks, const PointerTarget& hover,
                       const OverviewTrack& track, const render::Rect& clip);

struct OccurrenceMarkKey {
    uint64_t document_id = 0;
    uint64_t version = 0;
    std::u32string word;
    bool whole_word = true;
    bool operator==(const OccurrenceMarkKey&) const = default;
};

// The lines of the selected word's occurrences over the whole document, for
// the last document version and word looked at.
struct OccurrenceMarkCache {
    std::optional<OccurrenceMarkKey> key;
    // The lines that hold the word, ascending; null when the word occurs
    // fewer than twice.
    std::shared_ptr<const std::vector<uint64_t>> lines;
};

// The occurrence lines to mark, or null for none. Only a non-empty primary
// selection that is a word (`word_at_cursor`) in a rope document of at most
// OCCURRENCE_MARK_TEXT_LIMIT bytes is looked for, and only while the find
// bar is closed; otherwise the cache is left as it is. A new document
// version or word scans every line once.
std::shared_ptr<const std::vector<uint64_t>>
occurrence_mark_lines(OccurrenceMarkCache& cache, const editor::Document& doc, bool find_bar_open);

// What the area painter hands the ruler.
struct OverviewRulerInput {
    // The editor pane as laid out.
    render::Rect pane;
    // The document's change hunks, ascending.
    std::span<const core::DiffHunk> hunks;
    PointerTarget hover;
    bool find_bar_open = false;
    // Lines that hold a find match, ascending; read while the find bar is
    // open.
    std::span<const uint64_t> find_match_lines;
};

// The marks drawn before the scrollbar: change marks, then the find or
// occurrence marks, then the bookmarks.
void draw_overview_ruler_marks(const App& app, render::Canvas& canvas, const editor::Document& doc,
                               const OverviewRulerInput& input, OccurrenceMarkCache& cache);

// The caret's mark, drawn over the scrollbar and faded with it: nothing
// while the bar's `opacity` is 0.
void draw_caret_mark(const App& app, render::Canvas& canvas, const editor::Document& doc,
                     const render::Rect& pane, float opacity);

// All of the ruler for the active document `doc`, in order: the marks, the
// editor's scrollbar over the pane (scrolled by the document's scroll row,
// over `App::scroll_extent_px`), then the caret mark faded with that bar.
void draw_overview_ruler(App& app, render::Canvas& canvas, const editor::Document& doc,
                         const OverviewRulerInput& input, OccurrenceMarkCache& cache);

} // namespace zand::app
