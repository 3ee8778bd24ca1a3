#pragma once
// Reading one file's committed content (or its entry in the index) as git
// would check it out, and telling a path that is not there from a failure.
//
// Blocking (runs git); any thread.

#include "zand-git/runner.h"

#include <optional>
#include <string>

namespace zand::git {

// The file's bytes at `revision` ("HEAD", a commit id, or "" for the index)
// after git's checkout filters; nothing when the path does not exist there
// or the repository has no HEAD yet; else the error. `path` is absolute.
GitResult<std::optional<std::string>> git_read_blob(const GitContext& context, std::string_view root,
                                                    std::string_view revision, std::string_view path,
                                                    std::shared_ptr<platform::ProcessCancel> cancel);

// Whether git's error output of a failed "cat-file" (exit code 128) says
// the path is absent at `revision`.
bool git_blob_absent(std::string_view stderr_text, std::string_view revision);

} // namespace zand::git
