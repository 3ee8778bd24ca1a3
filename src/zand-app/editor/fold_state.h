#pragma once
// What the folding commands share with their callers and the painter: the
// command byte of App::fold_command and the copy of a row map that a fold
// animation paints from.

#include "zand-editor/visual_row_map.h"

#include <cstdint>

namespace zand::app {

// App::fold_command's command; FoldLevel takes a level 1..7 beside it.
enum class FoldCommand : uint8_t {
    Fold = 0,
    Unfold = 1,
    Toggle = 2,
    FoldRecursively = 3,
    UnfoldRecursively = 4,
    FoldAll = 5,
    UnfoldAll = 6,
    FoldLevel = 7,
};

// A copy of a row map with every table of it.
editor::VisualRowMap clone_fold_state(const editor::VisualRowMap& rows);

} // namespace zand::app
