#pragma once
// The kinds of edit request that the editor pane turns keys, menu commands and
// input-method commits into, numbered as stored and as the edit engine
// dispatches them. Kinds 0 to 10 and 29 to 31 move carets and selections
// only; 11 to 28 change the text; 32 and 33 walk the undo history.

#include <cstdint>

namespace zand::editor {

enum class EditActionKind : uint8_t {
    MoveLeft = 0,
    MoveRight = 1,
    MoveUp = 2,
    MoveDown = 3,
    PageUp = 4,
    PageDown = 5,
    LineHome = 6,
    LineEnd = 7,
    DocumentStart = 8,
    DocumentEnd = 9,
    SelectAll = 10,
    InsertText = 11,
    Paste = 12,
    PasteLines = 13,
    Newline = 14,
    DeleteBackward = 15,
    DeleteForward = 16,
    DeleteToLineStart = 17,
    Tab = 18,
    IndentLines = 19,
    OutdentLines = 20,
    ToggleLineComment = 21,
    DeleteLines = 22,
    MoveLines = 23,
    CopyLines = 24,
    TransformCase = 25,
    SortLines = 26,
    JoinLines = 27,
    TrimTrailingWhitespace = 28,
    GoToBracket = 29,
    ExpandSelection = 30,
    ShrinkSelection = 31,
    Undo = 32,
    Redo = 33,
};

// Whether the kind leaves the text as it is (a caret or selection move).
constexpr bool moves_only(EditActionKind kind) {
    return kind <= EditActionKind::SelectAll ||
           (kind >= EditActionKind::GoToBracket && kind <= EditActionKind::ShrinkSelection);
}

} // namespace zand::editor
