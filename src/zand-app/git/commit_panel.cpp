// The commit panel's own state rules: what is checked for the next commit and
// what a new repository keeps of the old panel.

#include "zand-app/git/commit_panel.h"

#include <algorithm>

namespace zand::app {

using git::GitFileStatus;

// A conflict on either side is enough: a file modified in the index but conflicted in the work
// tree goes to Conflicts.
ChangeGroup change_group_of(const git::GitStatusEntry& entry) {
    return entry.index == GitFileStatus::Conflicted || entry.worktree == GitFileStatus::Conflicted
               ? ChangeGroup::Conflicts
               : ChangeGroup::Changes;
}

// With both sides set the greater enumerator wins, so the order of GitFileStatus decides what is
// shown, and reordering it changes the result.
GitFileStatus entry_display_status(const git::GitStatusEntry& entry) {
    if (!entry.index && !entry.worktree) return GitFileStatus::Modified;
    if (!entry.index) return *entry.worktree;
    if (!entry.worktree) return *entry.index;
    return std::max(*entry.index, *entry.worktree);
}

void CommitPanel::set_checked(const std::string& path, bool checked) {
    ++check_version;
    // A choice for the whole file replaces any choice by hunk, so has_partial_selection is false
    // for this path afterwards.
    excluded_hunks.erase(path);
    if (checked)
        platform::path_set_remove(unchecked, path);
    else
        platform::path_set_insert(unchecked, path);
}

void CommitPanel::clear_file_selection() {
    selected.reset();
    anchor.reset();
    multi_selection.clear();
}

bool CommitPanel::has_partial_selection(const std::string& path) const {
    auto found = excluded_hunks.find(path);
    return found != excluded_hunks.end() && !found->second.empty();
}

// Weighs whole files through the unchecked set alone: two in and one out give Mixed, three in and
// none out give Checked.
CheckState CommitPanel::check_state_of(const std::vector<git::GitStatusEntry>& entries,
                                       const std::vector<size_t>& indices) const {
    size_t in = 0, out = 0;
    for (size_t i : indices) {
        if (i >= entries.size()) continue;
        if (platform::path_set_contains(unchecked, entries[i].path))
            ++out;
        else
            ++in;
    }
    // Also the answer for an empty list, or one whose indices all lie past the end of entries.
    if (in == 0) return CheckState::Unchecked;
    return out == 0 ? CheckState::Checked : CheckState::Mixed;
}

// The user's choices come before what Git reports: an unchecked file is Unchecked even if hunks
// are excluded too.
CheckState CommitPanel::file_check_state(const git::GitStatusEntry& entry) const {
    if (platform::path_set_contains(unchecked, entry.path)) return CheckState::Unchecked;
    if (has_partial_selection(entry.path)) return CheckState::Mixed;
    const auto& index = entry.index;
    const auto& work = entry.worktree;
    // An entry changed on one side only is Checked; Modified in both index and work tree falls
    // through to Mixed.
    if (index == GitFileStatus::Conflicted || !work || work == GitFileStatus::Untracked ||
        work == GitFileStatus::Conflicted || !index || index == GitFileStatus::Deleted)
        return CheckState::Checked;
    // Staged changes with more in the work tree: only the staged content goes
    // in by default.
    return CheckState::Mixed;
}

void CommitPanel::expand_all_directories() {
    collapsed_folders[0].clear();
    collapsed_folders[1].clear();
    ++row_version;
}

// Only the view settings copied here survive; a new CommitPanel field starts at its default unless
// it is added.
CommitPanel fresh_commit_panel(const CommitPanel& old) {
    CommitPanel panel;
    panel.flat = old.flat;
    panel.group_collapsed = old.group_collapsed;
    return panel;
}

} // namespace zand::app
