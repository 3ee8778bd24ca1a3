#pragma once
// EditAction: one request to change the text or the caret of a document, as
// the editor pane builds it from a key, a menu command or an input-method
// commit, carried out by Document::run_edit_action.

#include "zand-editor/edit_action_kind.h"

#include <cstdint>
#include <string>
#include <utility>

namespace zand::editor {

// What flag1 means for the kinds that use it.
inline constexpr uint8_t ACTION_BY_WORD = 1; // MoveLeft, MoveRight, DeleteBackward, DeleteForward
inline constexpr uint8_t ACTION_EXTEND = 1;  // MoveUp to DocumentEnd (flag2 for MoveLeft, MoveRight)
inline constexpr uint8_t ACTION_UP = 0;      // MoveLines, CopyLines
inline constexpr uint8_t ACTION_DOWN = 1;
inline constexpr uint8_t ACTION_UPPER = 0; // TransformCase
inline constexpr uint8_t ACTION_LOWER = 1;
inline constexpr uint8_t ACTION_TITLE = 2;
inline constexpr uint8_t ACTION_ASCENDING = 0; // SortLines
inline constexpr uint8_t ACTION_DESCENDING = 1;

struct EditAction {
    EditActionKind kind = EditActionKind::MoveLeft;
    // Per kind: by word, extend, up/down, the case or the sort order; 0 when
    // unused.
    uint8_t flag1 = 0;
    // MoveLeft and MoveRight: extend the selection; 0 otherwise.
    uint8_t flag2 = 0;
    // InsertText, Paste and PasteLines only.
    std::string text;

    static EditAction of(EditActionKind kind, uint8_t flag1 = 0, uint8_t flag2 = 0) {
        return {kind, flag1, flag2, {}};
    }
    static EditAction with_text(EditActionKind kind, std::string text) {
        return {kind, 0, 0, std::move(text)};
    }
};

} // namespace zand::editor
