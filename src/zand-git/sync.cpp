/*
 * Fetches, compares the branch with its upstream by counting commits each way, and from the two
 * counts chooses between pulling, pushing, both, or a push with a lease. The order matters: the
 * counts read the upstream ref that the fetch has just updated, and the count of local commits is
 * taken again after a pull. The first step that fails ends the operation with its error, and steps
 * already done are not undone.
 */
#include "zand-git/sync.h"

#include "zand-config/white_space.h"
#include "zand-platform/utf8.h"

#include <charconv>

namespace zand::git {

namespace {

using Args = std::vector<std::string>;

GitResult<std::string> capture(const GitContext& context, std::string_view root, std::initializer_list<std::string_view> args,
                               const std::shared_ptr<platform::ProcessCancel>& cancel) {
    platform::ProcessCommand command = git_command(context, root);
    for (std::string_view arg : args)
        command.args.emplace_back(arg);
    return git_run_capture(std::move(command), GIT_LISTING_TIMEOUT, cancel);
}

GitResult<GitOperationDone> sync(const GitContext& context, const std::string& root) {
    // Counts and look-ups share one handle that nothing cancels.
    auto cancel = std::make_shared<platform::ProcessCancel>();
    // Checked before the fetch, so a refusal ends the operation with nothing changed.
    if (auto trusted = git_require_trust(context, root); !trusted) return std::unexpected(trusted.error());
    if (auto fetched = git_run_op(context, root, Args{"fetch"}); !fetched)
        return std::unexpected(std::move(fetched).error());
    // A branch without an upstream fails here, because git can't resolve "@{upstream}".
    auto behind = git_rev_list_count(context, root, "HEAD..@{upstream}", cancel);
    if (!behind) return std::unexpected(std::move(behind).error());
    auto ahead = git_rev_list_count(context, root, "@{upstream}..HEAD", cancel);
    if (!ahead) return std::unexpected(std::move(ahead).error());

    auto finish = [](GitResult<std::string> summary) -> GitResult<GitOperationDone> {
        if (!summary) return std::unexpected(std::move(summary).error());
        return GitOperationDone{std::move(*summary), FollowUpNothing{}};
    };
    // Only a diverged branch can be a rewritten one. After amending a pushed commit both counts
    // are 1: the new commit is ahead and the old one behind.
    if (*ahead > 0 && *behind > 0) {
        auto rewritten = git_count_incoming(context, root, cancel);
        if (!rewritten) return std::unexpected(std::move(rewritten).error());
        // The lease refuses the push when the remote branch moved since the fetch.
        if (*rewritten) return finish(git_run_op(context, root, Args{"push", "--force-with-lease"}));
    }
    std::string summary;
    // Only whether pull.rebase is set decides the arguments, not its value: with "false" a plain
    // pull runs too, and git applies the setting itself.
    if (*behind > 0) {
        // Without the user's own choice a pull merges.
        Args pull = git_pull_rebase_setting(context, root, cancel) ? Args{"pull"} : Args{"pull", "--no-rebase"};
        auto pulled = git_run_op(context, root, pull);
        if (!pulled) return std::unexpected(std::move(pulled).error());
        summary = std::move(*pulled);
    }
    // The pull may have changed the count: 2 ahead and 1 behind become 3 ahead once a merge commit
    // is added.
    ahead = git_rev_list_count(context, root, "@{upstream}..HEAD", cancel);
    if (!ahead) return std::unexpected(std::move(ahead).error());
    if (*ahead == 0) return GitOperationDone{std::move(summary), FollowUpNothing{}};
    return finish(git_run_op(context, root, Args{"push"}));
}

} // namespace

void git_sync_job(OperationRequest request) {
    // The lambda refers to this call's own request, so it must not be kept after the call returns.
    run_operation_job(request, [&](const GitContext& context) { return sync(context, request.root); });
}

uint64_t parse_rev_list_count(std::string_view output) {
    std::string text = platform::utf8_lossy(output);
    std::string_view digits = config::trim_white_space(text);
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return 0;
    uint64_t count = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    // A number too large for 64 bits, such as 18446744073709551616, passes the digit check and is
    // turned into 0 here.
    if (error != std::errc() || end != digits.data() + digits.size()) return 0;
    return count;
}

GitResult<uint64_t> git_rev_list_count(const GitContext& context, std::string_view root, std::string_view range,
                                       std::shared_ptr<platform::ProcessCancel> cancel) {
    auto output = capture(context, root, {"rev-list", "--count", range}, cancel);
    if (!output) return std::unexpected(std::move(output).error());
    return parse_rev_list_count(*output);
}

GitResult<bool> git_count_incoming(const GitContext& context, std::string_view root,
                                   std::shared_ptr<platform::ProcessCancel> cancel) {
    // On a detached HEAD symbolic-ref exits with an error, so the result is a failure and not
    // false.
    auto head = capture(context, root, {"symbolic-ref", "--quiet", "HEAD"}, cancel);
    if (!head) return std::unexpected(std::move(head).error());
    std::string branch(config::trim_white_space(*head));
    // Lists the commit the branch pointed to at each reflog entry. "--end-of-options" keeps the
    // branch name from being read as an option.
    auto states = capture(context, root, {"log", "--walk-reflogs", "--format=%H", "--end-of-options", branch}, cancel);
    if (!states) return std::unexpected(std::move(states).error());

    // Counts the upstream's commits reachable neither from HEAD nor from
    // any earlier state of the branch.
    platform::ProcessRequest request;
    request.command = git_command(context, root);
    request.command.args.insert(request.command.args.end(), {"rev-list", "--count", "@{upstream}", "^HEAD", "--stdin"});
    request.command.stderr_mode = platform::StdioMode::Pipe;
    // The earlier states go through standard input, where a long reflog can't exceed the limit on
    // argument length. If the upstream holds only a commit since amended, that commit is excluded
    // and the count is 0; a colleague's new commit makes it 1.
    request.input = caret_lines(*states);
    request.timeout = GIT_LISTING_TIMEOUT;
    request.cancel = std::move(cancel);
    auto result = platform::run_process(std::move(request));
    if (!result) return std::unexpected(git_spawn_error(result.error()));
    if (!git_exited_ok(result->status)) return std::unexpected(git_failure_message(result->stderr));
    // Compared as text, not through parse_rev_list_count, which turns unreadable output into 0.
    // True leads sync to a forced push, so only a literal "0" may give it.
    return config::trim_white_space(platform::utf8_lossy(result->stdout)) == "0";
}

std::optional<std::string> git_pull_rebase_setting(const GitContext& context, std::string_view root,
                                                   std::shared_ptr<platform::ProcessCancel> cancel) {
    auto value = capture(context, root, {"config", "--get", "pull.rebase"}, cancel);
    if (!value) return std::nullopt;
    return std::string(config::trim_white_space(*value));
}

} // namespace zand::git
