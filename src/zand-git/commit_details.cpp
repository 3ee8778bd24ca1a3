/*
 * Answers two history requests, one for a commit's message and changed files and one for the files
 * between two commits. Each job looks up a git context, runs git and sends one result, carrying
 * the request's tag and revisions so the receiver can match it. Failures travel inside the result.
 */
#include "zand-git/commit_details.h"

#include "zand-config/white_space.h"
#include "zand-platform/utf8.h"

namespace zand::git {

namespace {

GitResult<std::string> commit_message(const GitContext& context, std::string_view root, const std::string& oid,
                                      std::shared_ptr<platform::ProcessCancel> cancel) {
    platform::ProcessCommand command = git_command(context, root);
    // -s suppresses the diff, and --end-of-options keeps an id that starts with a dash from being
    // read as an option.
    command.args.insert(command.args.end(), {"show", "-s", "--format=%B", "--end-of-options", oid});
    auto output = git_run_capture(std::move(command), GIT_LOOKUP_TIMEOUT, std::move(cancel));
    if (!output) return std::unexpected(std::move(output).error());
    return std::string(config::trim_end_white_space(platform::utf8_lossy(*output)));
}

} // namespace

void git_commit_details_job(GitCommitDetailsRequest request) {
    auto cancel = std::make_shared<platform::ProcessCancel>();
    GitCommitDetailsResult result;
    result.oid = request.oid;
    result.tag = request.tag;
    if (auto context = git_context(*request.slot, request.environment)) {
        result.message = commit_message(*context, request.root, request.oid, cancel);
        // Runs even if the message failed, so either half can arrive without the other.
        result.files = git_commit_changed_files(*context, request.root, request.base, request.oid, cancel);
    } else {
        result.message = std::unexpected(git_unusable_message(context.error()));
        // The reason is already in `message`; the file list gets a blank error instead of
        // repeating it.
        result.files = git_error({});
    }
    (void)request.sender.send(GitLogResult{std::move(result)});
}

void git_commit_files_job(GitCommitFilesRequest request) {
    auto cancel = std::make_shared<platform::ProcessCancel>();
    GitCommitFilesResult result;
    result.base = request.base;
    result.commit = request.commit;
    result.tag = request.tag;
    if (auto context = git_context(*request.slot, request.environment))
        result.files = git_commit_changed_files(*context, request.root, request.base, request.commit, cancel);
    else
        result.files = std::unexpected(git_unusable_message(context.error()));
    (void)request.sender.send(GitLogResult{std::move(result)});
}

} // namespace zand::git
