#pragma once
// The parts of a document that an edit changes together: its text, its
// visual-row map (folds, wrap table) and its bookmarks, borrowed as one so
// that every change keeps the line-based state in step with the text
// (DocumentText::apply_changes and the target form of apply_change).

#include "zand-editor/document_text.h"
#include "zand-editor/visual_row_map.h"

#include <cstdint>
#include <vector>

namespace zand::editor {

struct TextEditTarget {
    DocumentText& text;
    VisualRowMap& rows;
    std::vector<uint64_t>& bookmarks; // line indexes, ascending, no duplicates
};

} // namespace zand::editor
