#pragma once
// Where a new Git worktree goes: the short name of a repository folder, the
// folder that holds a repository's worktrees (beside it, or under the
// `git.worktreeRoot` setting) and a free folder name for a branch in it.
// Nothing is created here; the Git panels add the worktree.

#include <optional>
#include <string>
#include <string_view>

namespace zand::workspace {

// The folder's last name (the whole path when it has none), invalid UTF-8
// replaced, without a ".git" ending: api.git is "api", .git is "".
std::string repo_name_from_path(std::string_view repository);

// The proposed folder for a new worktree of `branch`. Without a root
// setting: beside the repository, in "<name>.worktrees". With one: under
// the setting ("~/" is the home folder when HOME is set; a relative setting
// counts from the repository), in a folder of the repository's name.
std::string new_worktree_path(std::string_view repository, std::optional<std::string_view> worktree_root,
                              std::string_view branch);

// The branch name with "/" written "-", numbered -2, -3, ... until no entry
// of that name exists in `root`.
std::string worktree_dir_for_branch(std::string_view root, std::string_view branch);

} // namespace zand::workspace
