#pragma once
// What every git job shares: the located git with its environment and the
// window's trust cache (GitContext), the window's slot that holds it, and the
// failure types of git steps.
//
// Concurrency: GitContextSlot and GitTrustCache lock themselves; every method
// may run on any thread at once. A GitContext is a value copied into jobs.

#include "zand-tools/login_environment.h"

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zand::git {

// A failed git step as one finished user text in the current language.
struct GitError {
    std::string message;
    bool operator==(const GitError&) const = default;
};

// A result that must be looked at, like ErrorOr.
template <class T> class [[nodiscard]] GitResult : public std::expected<T, GitError> {
  public:
    using Base = std::expected<T, GitError>;
    using Base::Base;
    GitResult(Base base) : Base(std::move(base)) {}
};

inline std::unexpected<GitError> git_error(std::string message) {
    return std::unexpected(GitError{std::move(message)});
}

// Why no GitContext could be made: git is not on the search path.
struct GitUnavailable {
    // "Git not found".
    std::string text() const;
};

// What the trust check found in one repository: the findings' texts (the
// configuration's in git's order, then the hooks by name), the filter-driver
// names they mention, and the FNV-1a fingerprint of the findings.
struct GitTrustReport {
    std::vector<std::string> entries;
    std::vector<std::string> filter_names;
    uint64_t fingerprint = 0;
    bool operator==(const GitTrustReport&) const = default;
};

// Per window: the latest report of each repository folder and the folders
// the user trusted, with the fingerprint trusted. Folders compare as paths.
class GitTrustCache {
  public:
    std::shared_ptr<const GitTrustReport> report(std::string_view folder) const;
    void store_report(std::string_view folder, std::shared_ptr<const GitTrustReport> report);
    // Records the folder as trusted with `fingerprint`, replacing an earlier value.
    void set_trusted(std::string_view folder, uint64_t fingerprint);
    std::optional<uint64_t> trusted(std::string_view folder) const;

  private:
    mutable std::mutex m_mutex;
    // Keyed by the folder's components joined with "/".
    std::map<std::string, std::shared_ptr<const GitTrustReport>, std::less<>> m_reports;
    std::map<std::string, uint64_t, std::less<>> m_trusted;
};

struct GitContext {
    // The git executable found on the login environment's search path.
    std::string git;
    std::shared_ptr<tools::ToolEnvironment> environment;
    std::shared_ptr<GitTrustCache> trust;
};

// One per window, shared with its jobs: empty until git is first located,
// emptied by the window when its repository changes.
struct GitContextSlot {
    std::mutex mutex;
    std::optional<GitContext> context;
};

} // namespace zand::git
