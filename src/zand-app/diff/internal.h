#pragma once
// What the files of the diff tabs share of the window, and no other room
// calls.

#include "zand-app/app/app.h"

namespace zand::app {

// Folds long unchanged runs, or shows them all, keeping the top line.
void toggle_diff_folding(App& app);
// Leaves a change out of the next commit, or takes it in again.
void toggle_diff_hunk_included(App& app, uint64_t hunk);

} // namespace zand::app
