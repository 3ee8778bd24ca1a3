#pragma once
// Bringing the current branch and its upstream together in one operation:
// fetch, then pull what is new upstream, then push what is new locally; a
// branch rewritten after it was pushed is force-pushed with a lease instead
// of pulling its old commits back in.
//
// Blocking (runs git); the job runs on its own job thread.

#include "zand-git/operations.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zand::git {

// Sends one GitJobResult: the push's summary, else the pull's, else empty.
void git_sync_job(OperationRequest request);

// "rev-list --count <range>", 30 s.
GitResult<uint64_t> git_rev_list_count(const GitContext& context, std::string_view root, std::string_view range,
                                       std::shared_ptr<platform::ProcessCancel> cancel);
// The count in rev-list's output: trimmed, an unsigned decimal with an
// optional leading "+"; anything else (empty, other characters, more than
// 64 bits) is 0.
uint64_t parse_rev_list_count(std::string_view output);

// True when every commit of the upstream that HEAD lacks was once on the
// current branch (by its reflog): the upstream holds only earlier states of
// a branch that was rewritten after it was pushed.
GitResult<bool> git_count_incoming(const GitContext& context, std::string_view root,
                                   std::shared_ptr<platform::ProcessCancel> cancel);

// The value of pull.rebase when it is set; nothing when it is not or git
// fails.
std::optional<std::string> git_pull_rebase_setting(const GitContext& context, std::string_view root,
                                                   std::shared_ptr<platform::ProcessCancel> cancel);

} // namespace zand::git
