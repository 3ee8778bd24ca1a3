#pragma once
// What a git diff hands to the side-by-side diff view: the older side, the
// newer side and the hunks of their line diff. The diff tab builds its view
// from it on the window's thread.

#include "zand-core/line_diff.h"
#include "zand-editor/text_snapshot.h"

namespace zand::git {

struct GitDiffModel {
    editor::TextSnapshot left;  // the older side (HEAD, the base revision)
    editor::TextSnapshot right; // the newer side (the work tree, the commit)
    core::LineDiff hunks;

    // The two sides with the hunks of their texts; no hunks: identical.
    static GitDiffModel from_sides(editor::TextSnapshot left, editor::TextSnapshot right);
};

} // namespace zand::git
