#pragma once
// Parsers of git's machine-readable output: the status (porcelain version 2
// with NUL separators), the branch listing and the worktree listing. Bad
// output is data: a parser skips what it cannot read or says the output is
// malformed, never more.
//
// Pure functions: any thread.

#include "zand-git/status.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zand::git {

// Calls f(line) for each "\n"-separated line of `text`, a "\r" before the
// "\n" removed; nothing after a final "\n".
template <class F> void for_each_output_line(std::string_view text, F&& f) {
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        f(line);
    }
}

// A status letter of git: A and C Added, D Deleted, M and T Modified, R
// Renamed, U Conflicted; anything else (".") unchanged.
std::optional<GitFileStatus> git_file_status_from_letter(char letter);
// The entry of a porcelain record from its two letters (index, work tree);
// nothing unless `letters` is exactly two bytes.
std::optional<GitStatusEntry> status_entry_from_codes(std::string path, std::optional<std::string> original_path,
                                                      std::string_view letters);
// The first `count` chars (Unicode scalar values) of a text.
std::string collect_chars(std::string_view text, size_t count);

// Reads "status --porcelain=v2 -z --branch" output into `status` (paths
// joined onto `root`); false when it is malformed.
bool parse_status_porcelain(std::string_view output, std::string_view root, GitStatus& status);

// Reads for-each-ref lines of "refname NUL HEAD-marker NUL upstream NUL id":
// local branches by name, then remote-tracking ones (a remote's "HEAD"
// left out).
std::vector<GitBranchRef> parse_branch_refs(std::string_view output);

// Reads "worktree list --porcelain -z" output in git's order; paths as git
// printed them.
std::vector<GitWorktree> parse_worktree_list(std::string_view output);

} // namespace zand::git
