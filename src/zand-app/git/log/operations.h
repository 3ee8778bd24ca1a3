#pragma once
// What the commit menu of a history tab reads of a commit.

#include "zand-git/log.h"

#include <string>

namespace zand::app {

// The name of the first decoration, in the commit's order, that is a local
// branch, the current branch included; tags, remote branches and a detached
// HEAD never count. None when there is no such decoration.
const std::string* local_branch_decoration(const git::GitLogCommit& commit);

} // namespace zand::app
