#pragma once
// The folding commands.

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

} // namespace zand::app
