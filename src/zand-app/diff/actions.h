#pragma once
// What the diff tab actions share with their tests.

#include "zand-git/commit.h"

namespace zand::app {

// Whether a current hunk (old range and hash) is the change a stored
// left-out hunk names: the same hash, or old ranges that overlap (an empty
// range matches one it touches).
bool diff_hunk_matches(const git::ExcludedHunk& hunk, const git::ExcludedHunk& left_out);

} // namespace zand::app
