#pragma once
// The files one commit changed (or that changed between two revisions) with
// their added and deleted line counts, from one "diff-tree" run that prints
// the raw listing and then the counts.
//
// The parser is a pure function (any thread); git_commit_changed_files
// blocks on git and runs on job threads.

#include "zand-git/runner.h"
#include "zand-git/status.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zand::git {

struct GitChangedFile {
    // Lines added and deleted; none for a binary file.
    std::optional<std::pair<uint64_t, uint64_t>> counts;
    // Absolute: the root joined with git's path, bytes as git wrote them
    // (the new path of a rename or copy).
    std::string path;
    // A rename's path before it, absolute.
    std::optional<std::string> old_path;
    // Deleted, Added (copies too), Renamed or Modified (type changes and
    // unmerged entries too); never Untracked or Conflicted.
    GitFileStatus kind = GitFileStatus::Modified;
    bool operator==(const GitChangedFile&) const = default;
};

// Reads "diff-tree -r -M -z --raw --numstat" output: the raw entries, their
// counts matched in order, sorted by path component by component. Fields
// that cannot be read end the listing.
std::vector<GitChangedFile> parse_git_changed_files(std::string_view output, std::string_view root);

// The files changed from `base` to `commit`. Without a base a commit is
// compared with its first parent (a merge too), a root commit with nothing
// ("--root": every file added). One git run, 10 s.
GitResult<std::vector<GitChangedFile>> git_commit_changed_files(const GitContext& context, std::string_view root,
                                                                const std::optional<std::string>& base,
                                                                std::string_view commit,
                                                                std::shared_ptr<platform::ProcessCancel> cancel);

} // namespace zand::git
