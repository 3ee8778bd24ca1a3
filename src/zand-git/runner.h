#pragma once
// The one door to git: locating it, building every command with the same
// fixed arguments and environment (defanged in an untrusted repository),
// running it with a time-out, and turning every failure into one line.
//
// Blocking: every run waits for git; call them on job threads. Any number of
// threads may run them at once.

#include "zand-git/context.h"
#include "zand-platform/process_runner.h"

#include <array>
#include <chrono>
#include <span>

namespace zand::git {

// Time-outs: short lookups, listings, state-changing commands.
inline constexpr std::chrono::seconds GIT_LOOKUP_TIMEOUT{10};
inline constexpr std::chrono::seconds GIT_LISTING_TIMEOUT{30};
inline constexpr std::chrono::seconds GIT_OPERATION_TIMEOUT{600};

// Variables that point git at another repository or index, or add
// configuration: set when the editor runs as git's editor or from a hook,
// they would aim our commands at the outer command's repository. Every git
// child starts without them (the names git 2.39 lists for
// "rev-parse --local-env-vars", and GIT_NAMESPACE).
inline constexpr std::array<std::string_view, 17> GIT_REPOSITORY_VARIABLES = {
    "GIT_ALTERNATE_OBJECT_DIRECTORIES",
    "GIT_CONFIG",
    "GIT_CONFIG_PARAMETERS",
    "GIT_CONFIG_COUNT",
    "GIT_OBJECT_DIRECTORY",
    "GIT_DIR",
    "GIT_WORK_TREE",
    "GIT_IMPLICIT_WORK_TREE",
    "GIT_GRAFT_FILE",
    "GIT_INDEX_FILE",
    "GIT_NO_REPLACE_OBJECTS",
    "GIT_REPLACE_REF_BASE",
    "GIT_PREFIX",
    "GIT_INTERNAL_SUPER_PREFIX",
    "GIT_SHALLOW_FILE",
    "GIT_COMMON_DIR",
    "GIT_NAMESPACE",
};

// The context stored in the slot, else git located on the login PATH (the
// search runs without the lock; when two jobs race, the first stored
// context wins and both get it). Nothing is stored when git is missing.
std::expected<GitContext, GitUnavailable>
git_context(GitContextSlot& slot, const std::shared_ptr<tools::ToolEnvironment>& environment);
// The stored context; never searches.
std::optional<GitContext> git_context_cached(GitContextSlot& slot);
// "Can't use Git: …" around the reason.
GitError git_unusable_message(const GitUnavailable& unavailable);

// A command for the git executable with the login environment (plus
// NO_COLOR) and without GIT_REPOSITORY_VARIABLES; no arguments yet.
platform::ProcessCommand git_base_command(const GitContext& context);
// git -C <repo> -c log.showSignature=false, with GIT_OPTIONAL_LOCKS=0,
// GIT_TERMINAL_PROMPT=0 and GIT_EDITOR=:, and, in an untrusted repository
// that configures programs, the settings that switch them off. The caller
// appends the subcommand.
platform::ProcessCommand git_command(const GitContext& context, std::string_view repo);

// Runs with `input` on standard input (nothing when empty): standard
// output, or the error (a failed exit: the failure line of standard error).
GitResult<std::string> git_run_capture(platform::ProcessCommand command, std::chrono::milliseconds timeout,
                                       std::shared_ptr<platform::ProcessCancel> cancel,
                                       std::string input = {});
// A state-changing subcommand: refused before git starts in an untrusted
// repository; 600 s. The first non-blank line of standard error then
// standard output, trimmed (possibly empty).
GitResult<std::string> git_run_op(const GitContext& context, std::string_view repo,
                                  std::span<const std::string> args);
// Writes `input` to standard input; 600 s; output dropped. Checks no trust.
GitResult<void> git_run_with_stdin(platform::ProcessCommand command, std::string input);
// The trust error when the repository is untrusted and configures programs.
GitResult<void> git_require_trust(const GitContext& context, std::string_view repo);

GitError git_spawn_error(const platform::ProcessError& error);
// The one line of git's output that says what went wrong.
GitError git_failure_message(std::string_view output);

// Whether a wait status is a normal exit with code 0.
bool git_exited_ok(int status);

} // namespace zand::git
