#pragma once
// One edit request carried out at every cursor of a document: a move runs at
// each selection in turn; an edit runs once per group of cursors, from the
// end of the text, and is recorded as one undo step.

#include "zand-editor/document.h"
#include "zand-editor/edit_action.h"
#include "zand-platform/error.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zand::app {

// Whether the document has other selections that still count.
bool has_secondary_cursors(const editor::Document& doc);

// A caret or selection move at every cursor; overlapping results merge.
platform::ErrorOr<void> move_at_every_cursor(editor::Document& doc, const editor::EditAction& action,
                                             uint64_t page_rows, uint64_t tab_width);

// A text edit at every cursor, as one undo step; nothing is recorded when it
// changes nothing.
platform::ErrorOr<void> edit_at_every_cursor(editor::Document& doc, editor::EditAction action,
                                             uint64_t tab_width);

// The pieces pasted text is dealt out in, one per cursor when their number
// matches: whole-line pastes split at each line feed; other pastes lose one
// trailing line break and the carriage return of each piece.
std::vector<std::string> paste_pieces(editor::EditActionKind kind, std::string_view text);

} // namespace zand::app
