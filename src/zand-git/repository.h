#pragma once
// Facts about a repository read from its files without running git (its git
// folder, the common git folder, the operation in progress), paths inside it,
// and small helpers of the git jobs.
//
// No shared state: any thread may call these.

#include "zand-git/runner.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zand::git {

// The work tree's git folder: "<root>/.git" when it is a folder, else the
// path named by a "gitdir:" line in that file (relative to the root).
std::optional<std::string> resolve_git_dir(std::string_view root);
// The git folder, or the folder its "commondir" file names (a linked
// worktree reaches the main repository's folder this way).
std::optional<std::string> git_common_dir(std::string_view root);

enum class GitOperation : uint8_t { Merge = 0, Rebase = 1, CherryPick = 2, Revert = 3 };

// "Merge", "Rebase", "Cherry-Pick", "Revert" in the current language.
std::string_view git_operation_label(GitOperation operation);
// The operation in progress by the files in the git folder: a rebase folder
// first, then MERGE_HEAD, CHERRY_PICK_HEAD, REVERT_HEAD as regular files.
std::optional<GitOperation> git_operation_state(std::string_view git_dir);

// The path inside the repository with "/" separators ("" for the root
// itself; "." and ".." kept as written), or "File isn't in a Git repository".
GitResult<std::string> repo_relative_path(std::string_view path, std::string_view root);

// The short id of HEAD ("rev-parse --short HEAD", 10 s).
GitResult<std::string> git_short_head(const GitContext& context, std::string_view repo,
                                      std::shared_ptr<platform::ProcessCancel> cancel);

// Appends one ":(literal)" pathspec per path, relative to the root when the
// path lies inside it (else the path as given), so git reads no wildcard or
// other magic in it.
void push_literal_pathspecs(platform::ProcessCommand& command, std::span<const std::string> paths,
                            std::string_view root);
// The same pathspecs as a list, for git_run_op.
std::vector<std::string> literal_pathspecs(std::span<const std::string> paths, std::string_view root);

// The paths, in order, that equal (as paths) none of `entry_paths`.
std::vector<std::string> paths_not_in_entries(std::span<const std::string> paths,
                                              std::span<const std::string> entry_paths);

// "^" + line + "\n" for each non-empty line of the text ("\n"-separated).
std::string caret_lines(std::string_view text);

// The components of a path joined by "/" ("/a//b/./c/" gives "/a/b/c"): a key
// under which paths that compare equal meet.
std::string git_path_key(std::string_view path);

} // namespace zand::git
