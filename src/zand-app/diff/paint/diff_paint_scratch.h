#pragma once
// What a diff tab's painter reuses from one frame to the next, so that a
// warm frame allocates nothing: the columns of the line being painted, the
// followed document's selections and carets on the visible lines, and the
// fold labels already formatted. The row's chars and tokens are the
// window's row scratch (`App::row_chars`, `App::row_tokens`). Main thread
// only.

#include "zand-app/editor/paint/line_view.h"
#include "zand-i18n/ui_language.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zand::app {

// A selection on the followed document, from (start line, column) to (end
// line, column); columns count chars from the line's start.
struct DiffSelectionSpan {
    uint64_t start_line = 0;
    uint64_t start_column = 0;
    uint64_t end_line = 0;
    uint64_t end_column = 0;
    bool operator==(const DiffSelectionSpan&) const = default;
};

// A fold row's label for a count in a language.
struct DiffFoldLabel {
    uint64_t count = 0;
    i18n::UiLanguage language{};
    std::string text;
};

struct DiffPaintScratch {
    // Display column of every char boundary of the line being painted.
    std::vector<uint64_t> columns;
    std::vector<DiffSelectionSpan> spans;
    // Sorted by line.
    std::vector<CursorPlace> carets;
    // A few recent ones; emptied when it grows past a screenful.
    std::vector<DiffFoldLabel> fold_labels;
};

} // namespace zand::app
