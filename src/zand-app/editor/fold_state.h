#pragma once
// What the folding commands share with the painter: the copy of a row map
// that a fold animation paints from.

#include "zand-editor/visual_row_map.h"

#include <cstdint>

namespace zand::app {

// A copy of a row map with every table of it.
editor::VisualRowMap clone_fold_state(const editor::VisualRowMap& rows);

} // namespace zand::app
