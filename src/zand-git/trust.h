#pragma once
// The repository trust check: which of a repository's own settings and hook
// files would make git run programs, summed up with a fingerprint; whether the
// repository is untrusted; and whether the window should ask the user.
//
// Blocking: the inspection runs git. Thread-safe through the trust cache.

#include "zand-config/app_state.h"
#include "zand-git/runner.h"

#include <array>
#include <span>

namespace zand::git {

// Configuration keys that name a program (or allow a transport that runs
// one); "*" stands for a subsection of any text, dots included, also empty.
inline constexpr std::array<std::string_view, 26> RISKY_GIT_CONFIG_KEYS = {
    "core.fsmonitor",
    "core.hookspath",
    "core.sshcommand",
    "core.pager",
    "core.editor",
    "core.askpass",
    "core.gitproxy",
    "core.alternaterefscommand",
    "sequence.editor",
    "diff.external",
    "credential.helper",
    "credential.*.helper",
    "gpg.program",
    "gpg.*.program",
    "filter.*.clean",
    "filter.*.smudge",
    "filter.*.process",
    "diff.*.textconv",
    "diff.*.command",
    "merge.*.driver",
    "remote.*.uploadpack",
    "remote.*.receivepack",
    "remote.*.vcs",
    "uploadpack.packobjectshook",
    "protocol.allow",
    "protocol.*.allow",
};

// Whether a key as git lists it (section and variable in lower case)
// matches a pattern of RISKY_GIT_CONFIG_KEYS.
bool risky_key_matches(std::string_view pattern, std::string_view key);
// The first pattern the key matches, or nothing.
std::optional<std::string_view> risky_key_pattern(std::string_view key);

// The report of a configuration listing ("config --list --show-scope -z"
// output) for the repository `folder`: its local and worktree findings, then
// the hook files of the hooks folder it configures (else of
// `default_hooks_dir`), with `home` expanding a leading "~/".
GitTrustReport git_trust_report_from_listing(std::string_view listing, std::string_view folder,
                                             const std::optional<std::string>& default_hooks_dir,
                                             const std::optional<std::string>& home);

// Runs the configuration listing and reads the hooks; the report replaces
// the cached one.
GitResult<std::shared_ptr<const GitTrustReport>> inspect_repository_config(const GitContext& context,
                                                                            std::string_view folder);

// The report when the repository is untrusted and has findings (inspected
// when none is cached; an unreadable configuration gives a one-entry report
// with fingerprint 0, not cached); nothing when trusted or harmless.
std::shared_ptr<const GitTrustReport> git_untrusted_settings(const GitContext& context, std::string_view folder);

// After a status reply: the report to ask the user about, or nothing. A
// root the state file trusts with the report's fingerprint becomes trusted
// in the cache without a question; a fingerprint in `asked` is not asked
// again. The caller records what it asks.
std::shared_ptr<const GitTrustReport> git_trust_to_ask(const GitContext& context, std::string_view root,
                                                       const config::AppState& state,
                                                       std::span<const uint64_t> asked);

} // namespace zand::git
