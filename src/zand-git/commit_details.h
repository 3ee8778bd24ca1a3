#pragma once
// The history tab's details of one commit (its message and changed files)
// and the files changed between two chosen commits, each read by a job that
// answers on the window's history channel.
//
// The jobs block on git; each runs on a job thread of its own.

#include "zand-git/log_stream.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zand::git {

// What the history tab keeps for one commit.
struct GitCommitDetails {
    std::string oid;
    // The full message; none when it could not be read.
    std::optional<std::string> message;
    // None until known, or when they could not be read.
    std::optional<std::vector<GitChangedFile>> files;
    // The failure to show instead.
    std::optional<std::string> error;
    bool operator==(const GitCommitDetails&) const = default;
};

struct GitCommitDetailsRequest {
    platform::Sender<GitLogResult> sender;
    std::string root;
    std::string oid;
    // None: the commit's parent.
    std::optional<std::string> base;
    // The window's, returned with the result.
    uint64_t tag = 0;
    std::shared_ptr<GitContextSlot> slot;
    std::shared_ptr<tools::ToolEnvironment> environment;
};

struct GitCommitFilesRequest {
    platform::Sender<GitLogResult> sender;
    std::string root;
    // The older revision, then the newer.
    std::string base;
    std::string commit;
    uint64_t tag = 0;
    std::shared_ptr<GitContextSlot> slot;
    std::shared_ptr<tools::ToolEnvironment> environment;
};

// Sends one GitLogResult of the commit-details kind.
void git_commit_details_job(GitCommitDetailsRequest request);
// Sends one GitLogResult of the changed-files kind.
void git_commit_files_job(GitCommitFilesRequest request);

} // namespace zand::git
