#pragma once
// The window's side of its documents' files, as far as the window record
// keeps it: the comparison a disk conflict opened, and the anchor a Markdown
// preview scrolls to once it is laid out.

#include "zand-core/line_diff.h"
#include "zand-editor/text_snapshot.h"

#include <cstdint>
#include <string>

namespace zand::app {

// The two sides of a disk conflict as the comparison tab shows them: the
// file on disk on the left, the unsaved text on the right.
struct ConflictComparison {
    editor::TextSnapshot disk;
    editor::TextSnapshot unsaved;
    core::LineDiff diff;
};

// A Markdown preview's anchor to scroll to once the document's preview is
// laid out; a newer link replaces it.
struct PreviewAnchor {
    uint64_t document = 0;
    std::string anchor;
    bool operator==(const PreviewAnchor&) const = default;
};

} // namespace zand::app
