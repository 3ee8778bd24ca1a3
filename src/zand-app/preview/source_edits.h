#pragma once
// What the preview's edits of the source share beside the `App` operations
// (source_edits.cpp).

#include <cstdint>
#include <string_view>

namespace zand::app {

struct App;

// Replaces bytes [start, end) of the active rope document by `text` as one
// insertion at a single selection, the caret after it. False without an
// active rope document or when the edit is refused.
bool replace_source_bytes(App& app, uint64_t start, uint64_t end, std::string_view text);

// Marks an edit or caret move made from the preview: no caret goal, and the
// document edited from the preview.
void note_preview_edit(App& app);

} // namespace zand::app
