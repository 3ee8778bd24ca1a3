#pragma once
// What the diff tab actions share with their tests.

#include "zand-git/commit.h"

namespace zand::editor {
struct DiffView;
}
namespace zand::git {
struct GitStatusEntry;
}

namespace zand::app {

struct App;

// Whether a current hunk (old range and hash) is the change a stored
// left-out hunk names: the same hash, or old ranges that overlap (an empty
// range matches one it touches).
bool diff_hunk_matches(const git::ExcludedHunk& hunk, const git::ExcludedHunk& left_out);

// The status entry that lists the view's file (`repo_path`), not a folder
// git listed whole; none without a repository, a status or a match.
const git::GitStatusEntry* diff_status_entry(const App& app, const editor::DiffView& view);

} // namespace zand::app
