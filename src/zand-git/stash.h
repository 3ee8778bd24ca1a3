#pragma once
// The repository's stashes, newest first, read with one listing.
//
// Blocking (runs git); any thread.

#include "zand-git/runner.h"

#include <string>
#include <vector>

namespace zand::git {

struct GitStash {
    // The reflog name, "stash@{n}".
    std::string name;
    std::string oid;
    // The reflog subject as git writes it.
    std::string message;
    bool operator==(const GitStash&) const = default;
};

// Lines of "name 0x1F oid 0x1F message" (the message keeps further 0x1F
// bytes); a line with fewer than two 0x1F bytes is skipped.
std::vector<GitStash> parse_stash_list(std::string_view output);

// "stash list --format=%gd%x1f%H%x1f%gs", 30 s.
GitResult<std::vector<GitStash>> git_stash_list(const GitContext& context, std::string_view root,
                                                std::shared_ptr<platform::ProcessCancel> cancel);

} // namespace zand::git
