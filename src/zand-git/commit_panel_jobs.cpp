// The commit panel's small jobs: roll back checked files, read the last
// commit's message and facts, undo the last commit.

#include "zand-config/white_space.h"
#include "zand-git/commit.h"
#include "zand-git/repository.h"
#include "zand-platform/utf8.h"

#include <charconv>

namespace zand::git {

using platform::ProcessCommand;

namespace {

ProcessCommand git_with(const GitContext& context, std::string_view root, std::initializer_list<std::string_view> args) {
    ProcessCommand command = git_command(context, root);
    for (std::string_view arg : args)
        command.args.emplace_back(arg);
    return command;
}

GitResult<std::string> run(ProcessCommand command, std::chrono::seconds timeout) {
    // The cancel handle is created here and not handed to the caller, so callers bound a run
    // through `timeout`.
    return git_run_capture(std::move(command), timeout, std::make_shared<platform::ProcessCancel>());
}

// A signed decimal with an optional sign; nothing for anything else
// (a lone sign, other characters, overflow).
std::optional<int64_t> parse_signed(std::string_view text) {
    std::string_view digits = text;
    if (digits.starts_with('+') || digits.starts_with('-')) digits.remove_prefix(1);
    // Only the first sign was removed, so "+-5" still has a dash here and is refused.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    // from_chars accepts a minus but no plus. "+15" is therefore read as "15", while "-15" is
    // passed whole.
    std::string_view number = text.starts_with('+') ? digits : text;
    int64_t value = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // Digits alone can still overflow: 9223372036854775808 is one too large and gives nothing,
    // while the same digits with a minus are the smallest valid value.
    if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
    return value;
}

} // namespace

// The work sits in a lambda so that an early return sets the outcome and the result is still sent.
// Unstaging comes first, and if it fails no file is restored.
void git_rollback_job(RollbackRequest request) {
    CommitPanelResult::Rollback result;
    result.root = request.job.root;
    result.outcome = [&]() -> GitResult<uint64_t> {
        auto context = git_context(*request.job.slot, request.job.environment);
        if (!context) return std::unexpected(git_unusable_message(context.error()));
        const std::string& root = request.job.root;
        if (auto trusted = git_require_trust(*context, root); !trusted) return std::unexpected(trusted.error());
        // An empty list skips its command, since git treats a removal or restore without paths as
        // an error.
        if (!request.unstage_paths.empty()) {
            ProcessCommand command = git_with(*context, root, {"rm", "--cached", "--quiet", "--"});
            push_literal_pathspecs(command, request.unstage_paths, root);
            if (auto done = run(std::move(command), GIT_LISTING_TIMEOUT); !done)
                return std::unexpected(std::move(done).error());
        }
        if (!request.restore_paths.empty()) {
            // Naming both --staged and --worktree overwrites the index entry and the file on disk,
            // so local edits to these files are lost.
            ProcessCommand command =
                git_with(*context, root, {"restore", "--source=HEAD", "--staged", "--worktree", "--"});
            push_literal_pathspecs(command, request.restore_paths, root);
            if (auto done = run(std::move(command), GIT_LISTING_TIMEOUT); !done)
                return std::unexpected(std::move(done).error());
        }
        // The number the request brought along, not one counted from git's work.
        return request.count;
    }();
    (void)request.job.sender.send(CommitPanelResult{std::move(result)});
}

// A failure is not reported: the message stays empty and is sent all the same.
void git_last_message_job(CommitPanelJob job) {
    CommitPanelResult::LastMessage result;
    if (auto context = git_context(*job.slot, job.environment)) {
        auto output = run(git_with(*context, job.root, {"log", "-1", "--format=%B"}), GIT_LOOKUP_TIMEOUT);
        if (output) result.message = std::string(config::trim_end_white_space(platform::utf8_lossy(*output)));
    }
    (void)job.sender.send(CommitPanelResult{std::move(result)});
}

void git_undo_commit_job(UndoCommitRequest request) {
    CommitPanelResult::UndoCommit result;
    result.root = request.job.root;
    result.outcome = [&]() -> GitResult<void> {
        auto context = git_context(*request.job.slot, request.job.environment);
        if (!context) return std::unexpected(git_unusable_message(context.error()));
        const std::string& root = request.job.root;
        if (auto trusted = git_require_trust(*context, root); !trusted) return trusted;
        const std::string& oid = request.commit.oid;
        // Stays empty for a root commit, whose "^" does not resolve; the ref is then deleted and
        // the branch has no commits again. For a merge "^" means the first parent. HEAD is
        // normally symbolic, so update-ref moves the branch it points to.
        std::string parent;
        if (auto found = run(git_with(*context, root, {"rev-parse", "--verify", "--quiet", oid + "^"}),
                             GIT_LOOKUP_TIMEOUT))
            parent = std::string(config::trim_white_space(platform::utf8_lossy(*found)));
        // The old value makes git refuse when HEAD moved meanwhile. Index
        // and work tree stay, so the commit's changes show as staged.
        ProcessCommand command =
            parent.empty() ? git_with(*context, root, {"update-ref", "-m", "reset: undo commit", "-d", "HEAD", oid})
                           : git_with(*context, root, {"update-ref", "-m", "reset: undo commit", "HEAD", parent, oid});
        if (auto done = run(std::move(command), GIT_LOOKUP_TIMEOUT); !done) return std::unexpected(std::move(done).error());
        return {};
    }();
    // Moved only now, because the lambda above still reads the id from request.commit.
    result.commit = std::move(request.commit);
    (void)request.job.sender.send(CommitPanelResult{std::move(result)});
}

// Cuts at the first three NULs and takes the rest as the message. Fields "ab12", "1700000000",
// "2023-11-14 22:13" and "Fix\n\nBody\n" give the time 1700000000, the message "Fix\n\nBody" and
// the subject "Fix".
std::optional<LastCommitInfo> parse_last_commit_info(std::string_view output) {
    std::string text = platform::utf8_lossy(output);
    std::string_view rest = text;
    std::vector<std::string_view> fields;
    // Stops after three fields, so a NUL further on stays part of the message.
    while (fields.size() < 3) {
        size_t nul = rest.find('\0');
        if (nul == std::string_view::npos) break;
        fields.push_back(rest.substr(0, nul));
        rest.remove_prefix(nul + 1);
    }
    if (fields.size() < 3) return std::nullopt;
    fields.push_back(rest);
    LastCommitInfo info;
    info.oid = std::string(config::trim_white_space(fields[0]));
    if (info.oid.empty()) return std::nullopt;
    auto time = parse_signed(config::trim_white_space(fields[1]));
    if (!time) return std::nullopt;
    info.time = *time;
    info.date = std::string(fields[2]);
    info.message = std::string(config::trim_end_white_space(fields[3]));
    std::string_view subject = info.message;
    // Without a newline find returns npos and substr keeps the whole message; an empty message
    // gives an empty subject.
    subject = subject.substr(0, subject.find('\n'));
    // With CRLF line ends the cut at the newline leaves a carriage return behind.
    if (subject.ends_with('\r')) subject.remove_suffix(1);
    info.subject = std::string(subject);
    return info;
}

void git_last_commit_info_job(CommitPanelJob job) {
    CommitPanelResult::LastCommit result;
    result.root = job.root;
    if (auto context = git_context(*job.slot, job.environment)) {
        // The order of the format's fields and their %x00 separators must match
        // parse_last_commit_info. A failed run, such as in a repository without commits, leaves
        // `info` empty.
        auto output = run(git_with(*context, job.root,
                                   {"log", "-1", "--date=format-local:%Y-%m-%d %H:%M",
                                    "--format=%H%x00%ct%x00%ad%x00%B"}),
                          GIT_LOOKUP_TIMEOUT);
        if (output) result.info = parse_last_commit_info(*output);
    }
    (void)job.sender.send(CommitPanelResult{std::move(result)});
}

} // namespace zand::git
