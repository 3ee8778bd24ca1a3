/*
 * Builds git commands, runs them to their end and reduces a failure to one GitError. A GitContext
 * supplies the executable, the environment and the trust cache; git_base_command cleans the
 * environment, git_command adds the fixed options, and a subcommand is appended last.
 * git_run_capture and git_run_with_stdin run a finished command and leave the trust question to
 * the caller, while git_run_op asks git_require_trust and builds its own. A process that could not
 * be run properly is reported by git_spawn_error, a bad exit by git_failure_message.
 */
#include "zand-git/runner.h"

#include "zand-config/white_space.h"
#include "zand-git/trust.h"
#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/utf8.h"
#include "zand-tools/process_error_text.h"

#include <algorithm>
#include <sys/wait.h>

namespace zand::git {

using namespace zand::tools;

using platform::ProcessCommand;

std::string GitUnavailable::text() const {
    return std::string(ZAND_CACHED_MESSAGE("git-unavailable-not-installed"));
}

std::expected<GitContext, GitUnavailable> git_context(GitContextSlot& slot,
                                                      const std::shared_ptr<ToolEnvironment>& environment) {
    if (auto stored = git_context_cached(slot)) return std::move(*stored);
    auto git = find_in_path(*environment, "git");
    // The failure is not stored, so a later call searches again.
    if (!git) return std::unexpected(GitUnavailable{});
    GitContext fresh{std::move(*git), environment, std::make_shared<GitTrustCache>()};
    std::lock_guard lock(slot.mutex);
    // Another thread may have stored a context during the search. Keeping the first one means that
    // callers share one GitTrustCache instead of holding different ones.
    if (!slot.context) slot.context = std::move(fresh);
    return *slot.context;
}

// Returns a copy made under the lock, so the caller can use it after the lock is gone.
std::optional<GitContext> git_context_cached(GitContextSlot& slot) {
    std::lock_guard lock(slot.mutex);
    return slot.context;
}

GitError git_unusable_message(const GitUnavailable& unavailable) {
    return {i18n::format_message_current("git-unusable", i18n::MessageArgs().set("error", unavailable.text()))};
}

ProcessCommand git_base_command(const GitContext& context) {
    ProcessCommand command = build_child_environment(*context.environment, context.git);
    // Names must match exactly. Inherited GIT_CONFIG_KEY_0 and its like stay, but git ignores them
    // once GIT_CONFIG_COUNT is removed.
    std::erase_if(*command.env, [](const platform::EnvVar& var) {
        return std::find(GIT_REPOSITORY_VARIABLES.begin(), GIT_REPOSITORY_VARIABLES.end(), var.name) !=
               GIT_REPOSITORY_VARIABLES.end();
    });
    return command;
}

namespace {

// Settings that keep git from running what an untrusted repository
// configures: no file-system monitor, no hooks, and empty filter commands
// that are not required (a required filter without a command fails every
// read that needs it).
void append_untrusted_settings(ProcessCommand& command, const GitTrustReport& report) {
    // These are global options and must stand before the subcommand, which callers append later.
    // /dev/null is no folder, so git finds no hook file under it.
    command.args.insert(command.args.end(), {"-c", "core.fsmonitor=false", "-c", "core.hooksPath=/dev/null"});
    std::vector<std::pair<std::string, std::string>> by_environment;
    // A filter named "lfs" adds four options: "filter.lfs.clean=", "filter.lfs.smudge=",
    // "filter.lfs.process=" and "filter.lfs.required=false".
    for (const std::string& name : report.filter_names) {
        for (std::string_view variable : {"clean", "smudge", "process", "required"}) {
            std::string key = "filter." + name + "." + std::string(variable);
            std::string value = variable == "required" ? "false" : "";
            // "-c" splits at the first "=": a name holding one would set
            // another key to a value the repository chose. The environment
            // form keeps key and value apart.
            if (name.find('=') != std::string::npos)
                by_environment.emplace_back(std::move(key), std::move(value));
            else
                command.args.insert(command.args.end(), {"-c", key + "=" + value});
        }
    }
    if (by_environment.empty()) return;
    // git reads the pairs numbered 0 to count - 1, so the count must match the loop. One filter
    // named "a=b" gives a count of 4 and the numbers 0 to 3.
    command.set_env("GIT_CONFIG_COUNT", std::to_string(by_environment.size()));
    for (size_t i = 0; i < by_environment.size(); ++i) {
        command.set_env("GIT_CONFIG_KEY_" + std::to_string(i), by_environment[i].first);
        command.set_env("GIT_CONFIG_VALUE_" + std::to_string(i), by_environment[i].second);
    }
}

} // namespace

ProcessCommand git_command(const GitContext& context, std::string_view repo) {
    ProcessCommand command = git_base_command(context);
    // Assigns the whole list, so it has to come before the other arguments are added.
    command.args = {"-C", std::string(repo)};
    // Without optional locks a background status does not hold the index lock against a git
    // command of the user. With prompts off a missing password is a failure instead of a wait for
    // a terminal nobody sees, and ":" is a shell command that does nothing, so an editor step ends
    // at once.
    command.set_env("GIT_OPTIONAL_LOCKS", "0");
    command.set_env("GIT_TERMINAL_PROMPT", "0");
    command.set_env("GIT_EDITOR", ":");
    // A user who turned this setting on would get signature checks mixed into the log output.
    command.args.insert(command.args.end(), {"-c", "log.showSignature=false"});
    // No report means nothing has to be switched off. With one, the command is still built, so
    // reading an untrusted repository goes on working.
    if (auto report = git_untrusted_settings(context, repo)) append_untrusted_settings(command, *report);
    return command;
}

bool git_exited_ok(int status) {
    // WEXITSTATUS has a meaning only after a normal exit; a git ended by a signal counts as
    // failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

GitResult<std::string> git_run_capture(ProcessCommand command, std::chrono::milliseconds timeout,
                                       std::shared_ptr<platform::ProcessCancel> cancel, std::string input) {
    platform::ProcessRequest request;
    request.command = std::move(command);
    request.input = std::move(input);
    // The failure line is taken from standard error, so it has to be captured.
    request.command.stderr_mode = platform::StdioMode::Pipe;
    request.timeout = timeout;
    request.cancel = std::move(cancel);
    auto result = platform::run_process(std::move(request));
    if (!result) return std::unexpected(git_spawn_error(result.error()));
    if (!git_exited_ok(result->status)) return std::unexpected(git_failure_message(result->stderr));
    // Returned as raw bytes, neither trimmed nor converted: NUL separators and odd path bytes
    // reach the parsers intact.
    return std::move(result->stdout);
}

namespace {

// The first line that is not blank, trimmed.
std::string first_nonblank_line(std::string_view output) {
    std::string text = platform::utf8_lossy(output);
    std::string_view rest = text;
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        line = config::trim_white_space(line);
        if (!line.empty()) return std::string(line);
    }
    return {};
}

} // namespace

GitResult<std::string> git_run_op(const GitContext& context, std::string_view repo,
                                  std::span<const std::string> args) {
    // Asked before anything is built or started. Switching the filters off would not do for
    // commands that change state: adding or checking out files without their filters would store
    // other contents.
    if (auto trusted = git_require_trust(context, repo); !trusted) return std::unexpected(trusted.error());
    platform::ProcessRequest request;
    request.command = git_command(context, repo);
    // The first of `args` has to be the subcommand, as it lands right after the global options.
    request.command.args.insert(request.command.args.end(), args.begin(), args.end());
    request.command.stderr_mode = platform::StdioMode::Pipe;
    request.timeout = GIT_OPERATION_TIMEOUT;
    auto result = platform::run_process(std::move(request));
    if (!result) return std::unexpected(git_spawn_error(result.error()));
    // Standard error goes first, so its first line wins on success. Standard output is needed too:
    // a merge prints its "CONFLICT" lines there, and a commit its summary.
    std::string combined = std::move(result->stderr);
    combined += result->stdout;
    if (!git_exited_ok(result->status)) return std::unexpected(git_failure_message(combined));
    return first_nonblank_line(combined);
}

GitResult<void> git_run_with_stdin(ProcessCommand command, std::string input) {
    platform::ProcessRequest request;
    request.command = std::move(command);
    request.command.stderr_mode = platform::StdioMode::Pipe;
    request.input = std::move(input);
    request.timeout = GIT_OPERATION_TIMEOUT;
    auto result = platform::run_process(std::move(request));
    if (!result) return std::unexpected(git_spawn_error(result.error()));
    if (!git_exited_ok(result->status)) {
        std::string combined = std::move(result->stderr);
        combined += result->stdout;
        return std::unexpected(git_failure_message(combined));
    }
    return {};
}

GitResult<void> git_require_trust(const GitContext& context, std::string_view repo) {
    auto report = git_untrusted_settings(context, repo);
    if (!report) return {};
    std::string separator = std::string(ZAND_CACHED_MESSAGE("git-list-separator"));
    std::string commands;
    // Lists what the repository configures, with the separator between entries and none before the
    // first.
    for (size_t i = 0; i < report->entries.size(); ++i) {
        if (i) commands += separator;
        commands += report->entries[i];
    }
    return git_error(
        i18n::format_message_current("git-trust-required", i18n::MessageArgs().set("commands", commands)));
}

GitError git_spawn_error(const platform::ProcessError& error) {
    // Only a failed start carries a system error to show; other kinds, such as a time-out, are
    // worded by process_error_text after "git ".
    if (error.kind == platform::ProcessErrorKind::Spawn)
        return {i18n::format_message_current("git-run-spawn-failed",
                                             i18n::MessageArgs().set("error", error.error.text()))};
    return {"git " + process_error_text(error)};
}

GitError git_failure_message(std::string_view output) {
    std::string text = platform::utf8_lossy(output);
    std::vector<std::string_view> lines;
    std::string_view rest = text;
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        std::string_view line = config::trim_white_space(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (!line.empty()) lines.push_back(line);
    }
    if (lines.empty()) return {std::string(ZAND_CACHED_MESSAGE("git-run-failed"))};
    // Used when no line below matches. Otherwise the first matching line wins over advice printed
    // before it: "hint: x" then "error: failed to push" gives "failed to push".
    std::string_view chosen = lines.front();
    for (std::string_view line : lines) {
        if (line.starts_with("error:") || line.starts_with("fatal:") || line.starts_with("! [") ||
            line.starts_with("CONFLICT")) {
            chosen = line;
            break;
        }
    }
    // Both prefixes are 7 bytes long and may be repeated. "fatal: error: x" becomes "x", but
    // "error: fatal: x" becomes "fatal: x", since "fatal: " is stripped first.
    while (chosen.starts_with("fatal: "))
        chosen.remove_prefix(7);
    while (chosen.starts_with("error: "))
        chosen.remove_prefix(7);
    return {std::string(chosen)};
}

} // namespace zand::git
