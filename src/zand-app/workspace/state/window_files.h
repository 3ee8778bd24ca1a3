#pragma once
// The window's side of its documents' files, as far as the window record
// keeps it: the anchor a Markdown preview scrolls to once it is laid out.

#include <cstdint>
#include <string>

namespace zand::app {

// A Markdown preview's anchor to scroll to once the document's preview is
// laid out; a newer link replaces it.
struct PendingPreviewAnchor {
    uint64_t document = 0;
    std::string anchor;
    bool operator==(const PendingPreviewAnchor&) const = default;
};

} // namespace zand::app
