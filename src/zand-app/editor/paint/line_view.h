#pragma once
// What the editor area hands every line painter for one frame, and the
// buffers the line painters share so that a warm frame allocates nothing
// per line. The area painter fills one `EditorLineView` on its stack; the
// line, gutter and selection painters only read it. Main thread only.

#include "zand-app/kit/pointer_target.h"
#include "zand-app/kit/hit_rect.h"
#include "zand-core/line_diff.h"
#include "zand-core/table_layout.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-git/blame.h"
#include "zand-render/geometry.h"
#include "zand-syntax/token.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zand::syntax {
struct Language;
}
namespace zand::editor {
class Document;
}

namespace zand::app {

struct App;

// Chars of a line that are laid out and painted; one more is read to know
// that the line is longer.
inline constexpr size_t LINE_PAINT_CHAR_LIMIT = 10000;

// The running fold or scroll animation's band: rows [start_row, end_row)
// change; rows at or after end_row are drawn `raise` px higher; lines whose
// first row is in the band paint clipped to `clip`.
struct FoldBand {
    uint64_t start_row = 0;
    uint64_t end_row = 0;
    float raise = 0;
    render::Rect clip;
};

// A cursor's place: its line and its char index within that line.
struct CursorPlace {
    uint64_t line = 0;
    uint64_t column = 0;
    bool operator==(const CursorPlace&) const = default;
};

// Char offsets of a matching pair of brackets, lower first.
struct BracketPair {
    uint64_t open = 0;
    uint64_t close = 0;
    bool operator==(const BracketPair&) const = default;
};

enum class WordHighlightMode : uint8_t { None, All, AllButSource };

// The word whose occurrences the lines mark.
struct WordHighlight {
    WordHighlightMode mode = WordHighlightMode::None;
    std::u32string needle;
    bool whole_word = true;
    // The document chars of the occurrence the mode may skip.
    uint64_t source_start = 0;
    uint64_t source_end = 0;
};

// The indent guide at `column` is the active one on lines [first_line,
// end_line).
struct ActiveGuide {
    uint64_t column = 0;
    uint64_t first_line = 0;
    uint64_t end_line = 0;
    bool operator==(const ActiveGuide&) const = default;
};

// A fold chevron turning: p runs from 0 (folded) to 1 (open).
struct ChevronAnimation {
    uint64_t line = 0;
    float p = 1;
};

struct EditorLineView {
    // Theme, fonts and messages.
    App* app = nullptr;
    const editor::Document* document = nullptr;
    // The first visual row at the area's top, and how far it is scrolled up
    // past that top, in px.
    uint64_t first_row = 0;
    float scroll_offset = 0;
    render::Rect text_clip;
    render::Rect gutter;
    // x of display column 0.
    float text_left = 0;
    // One display column, one visual row.
    float advance = 0;
    float row_height = 0;
    // The editor font's.
    float ascent = 0;
    float descent = 0;
    uint64_t tab_width = 4;
    // Columns between indent guides; 0 is taken as 1.
    uint64_t indent_size = 4;
    // Set while the document shows as an aligned table.
    std::shared_ptr<const core::TableLayout> table_layout;
    const syntax::Language* language = nullptr;
    std::optional<FoldBand> fold_band;
    // Every cursor, sorted by line; the primary one again below.
    std::vector<CursorPlace> cursor_lines;
    uint64_t primary_line = 0;
    uint64_t primary_column = 0;
    // Carets and the composition are drawn at all; the blink phase shows
    // the bars.
    bool carets_shown = false;
    bool caret_blink_on = true;
    // The input method's composition, drawn at the primary cursor.
    std::string_view preedit;
    // Find matches of the document, sorted, with the current one.
    bool find_shown = false;
    std::span<const editor::FindMatch> find_matches;
    std::optional<editor::FindMatch> current_match;
    std::optional<BracketPair> bracket_pair;
    WordHighlight word_highlight;
    std::optional<ActiveGuide> active_guide;
    // Lines that start a foldable scope, sorted: the gutter's chevrons.
    std::span<const uint64_t> foldable_lines;
    // The gutter's Git items: the document's hunks against its base, sorted,
    // and the hunk whose change popup is open.
    std::span<const core::DiffHunk> hunks;
    std::optional<size_t> popup_hunk;
    bool blame_shown = false;
    const git::BlameResult* blame = nullptr;
    int64_t blame_oldest = 0;
    int64_t blame_newest = 0;
    // Seconds since 1970.
    int64_t now = 0;
    float blame_width = 0;
    // The commit index under the pointer.
    std::optional<uint32_t> hovered_blame;
    std::optional<ChevronAnimation> chevron_animation;
    // The window's hover target.
    PointerTarget hover;
    // The walk stops at this line.
    uint64_t end_line = 0;
};

// The top of visual row `row` this frame: rows at or after a running band's
// end sit higher by its raise.
inline float visual_row_top(const EditorLineView& view, uint64_t row) {
    float y =
        float(double(row) - double(view.first_row)) * view.row_height + view.text_clip.y - view.scroll_offset;
    if (view.fold_band && row >= view.fold_band->end_row) y -= view.fold_band->raise;
    return y;
}

// Buffers shared by the lines of one frame, and the two outputs the window
// reads after painting.
struct LinePaintScratch {
    std::vector<char32_t> chars;
    // Display column of every char boundary (chars + 1 entries).
    std::vector<uint64_t> columns;
    // Table mode: the cell of every char.
    std::vector<uint32_t> cells;
    // Table mode: the line as UTF-8 and the cells as the table layout's
    // column walk gives them.
    std::string table_text;
    std::vector<uint64_t> table_cells;
    std::vector<syntax::Token> tokens;
    std::string number;
    // The indentation width of the last non-blank painted line.
    uint64_t carried_indent = 0;
    // Placeholders of folded ranges as painted, with their lines.
    std::vector<HitRectU64> placeholders;
    // The primary caret's (or composition's) rectangle, for the input method.
    std::optional<render::Rect> ime_rect;
};

} // namespace zand::app
