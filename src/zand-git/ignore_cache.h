#pragma once
// The window's view of its repository's ignore rules, to tell whether a
// change on disk calls for a status refresh: one matcher per folder's
// ".gitignore" and one for the exclude list, built on first use, and the
// verdicts of folders.
//
// Belongs to the window's event-loop thread: not thread-safe.

#include "zand-git/ignore_matcher.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zand::git {

class GitIgnoreCache {
  public:
    explicit GitIgnoreCache(std::string root);

    const std::string& root() const { return m_root; }
    // Asks the ".gitignore" of each folder from the path's parent up to the
    // root (the first opinion decides), then the exclude list. A path that is
    // not inside the root is not ignored.
    bool is_ignored(std::string_view path, bool is_folder);
    // Whether the folder, or a folder between it and the root, is ignored.
    bool is_dir_ignored(std::string_view folder);
    void clear();

    // Matchers built since the last clearing (for tests of the caching).
    size_t matchers_built() const { return m_matchers.size() + (m_exclude ? 1 : 0); }

  private:
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
    };
    template <class T> using KeyMap = std::unordered_map<std::string, T, KeyHash, std::equal_to<>>;

    // The path below the root with its components joined by "/" ("" for the
    // root), and where each component starts in it; nothing outside the root.
    struct Relative {
        std::string path;
        std::vector<size_t> starts;
    };
    std::optional<Relative> relative_to_root(std::string_view path) const;
    // Whether the first `count` components of `relative` are ignored.
    bool is_ignored_relative(const Relative& relative, size_t count, bool is_folder);
    const IgnoreMatcher& matcher_of(std::string_view folder_key);

    std::string m_root;
    std::vector<std::string> m_root_components;
    // Keyed by the folder's path relative to the root ("" for the root).
    KeyMap<IgnoreMatcher> m_matchers;
    std::optional<IgnoreMatcher> m_exclude;
    KeyMap<bool> m_folder_verdicts;
};

enum class GitRefresh : uint8_t {
    // The batch touched nothing git shows.
    None,
    // The status is refreshed.
    Refresh,
    // The status is refreshed with the full listing (branches, stashes,
    // worktrees), as after starting afresh.
    Fresh,
};

// What a batch of changed paths released by the folder watcher asks of the
// status: a change of the repository's state inside its git folder, or a
// batch too large to list, starts afresh; otherwise the first changed path
// inside the root that is neither ignored nor inside an ignored folder asks
// for a refresh. Paths inside the root's ".git" never count by themselves
// (the watcher reports the state changes). The cache is cleared when the
// git state changed, when the batch is over-full, and when a ".gitignore"
// changed (before the paths are checked).
GitRefresh git_refresh_for_batch(GitIgnoreCache& cache, std::span<const std::string> changed_paths,
                                 bool over_full, bool git_state_changed);

} // namespace zand::git
