/*
 * Decides whether paths under a repository root are ignored, and from that whether a batch of
 * changed paths calls for a git refresh. A path is first cut into components relative to the root,
 * then tested against the .gitignore rules of the folders above it and last against the exclude
 * list. Rules and folder verdicts are read on first use and kept until clear(), so the batch
 * function has to clear the cache before it asks about paths whose rules may have changed.
 */
#include "zand-git/ignore_cache.h"

#include "zand-git/repository.h"
#include "zand-platform/path_components.h"

namespace zand::git {

using platform::path_join;

GitIgnoreCache::GitIgnoreCache(std::string root) : m_root(std::move(root)) {
    platform::for_each_path_component(m_root, [&](std::string_view c) { m_root_components.emplace_back(c); });
}

void GitIgnoreCache::clear() {
    m_matchers.clear();
    m_exclude.reset();
    m_folder_verdicts.clear();
}

// Whole components are compared, so with root /a/b the path /a/bc is outside. The root itself
// gives an empty path with no starts; src/gen/a.o below it gives starts 0, 4 and 8.
std::optional<GitIgnoreCache::Relative> GitIgnoreCache::relative_to_root(std::string_view path) const {
    Relative relative;
    size_t index = 0;
    bool inside = true;
    platform::for_each_path_component(path, [&](std::string_view c) {
        if (!inside) return;
        if (index < m_root_components.size()) {
            inside = c == m_root_components[index++];
            return;
        }
        if (!relative.path.empty() || !relative.starts.empty()) relative.path += '/';
        relative.starts.push_back(relative.path.size());
        relative.path += c;
    });
    if (!inside || index < m_root_components.size()) return std::nullopt;
    return relative;
}

const IgnoreMatcher& GitIgnoreCache::matcher_of(std::string_view folder_key) {
    auto it = m_matchers.find(folder_key);
    if (it != m_matchers.end()) return it->second;
    std::string folder = folder_key.empty() ? m_root : path_join(m_root, folder_key);
    // The result stays in the map, so a later edit of this .gitignore goes unseen until clear().
    return m_matchers.emplace(std::string(folder_key), IgnoreMatcher::read_file(path_join(folder, ".gitignore")))
        .first->second;
}

// Judges the first `count` components by their own rules alone; whether a parent folder is ignored
// is left to the caller.
bool GitIgnoreCache::is_ignored_relative(const Relative& relative, size_t count, bool is_folder) {
    if (count == 0) return false;
    std::string_view path = relative.path;
    size_t end = count == relative.starts.size() ? path.size() : relative.starts[count] - 1;
    // The deepest folder is asked first and the first opinion wins. For src/gen/a.o with count 3,
    // src/gen is asked about a.o, then src about gen/a.o, then the root about the full path.
    for (size_t level = count; level-- > 0;) {
        std::string_view folder_key = level == 0 ? std::string_view() : path.substr(0, relative.starts[level] - 1);
        std::string_view below = path.substr(relative.starts[level], end - relative.starts[level]);
        switch (matcher_of(folder_key).verdict(below, is_folder)) {
        case IgnoreVerdict::Ignore:
            return true;
        case IgnoreVerdict::Keep:
            return false;
        case IgnoreVerdict::NoOpinion:
            break;
        }
    }
    if (!m_exclude) {
        auto common = git_common_dir(m_root);
        std::string git_dir = common ? *common : path_join(m_root, ".git");
        m_exclude = IgnoreMatcher::read_file(path_join(path_join(git_dir, "info"), "exclude"));
    }
    return m_exclude->verdict(path.substr(0, end), is_folder) == IgnoreVerdict::Ignore;
}

bool GitIgnoreCache::is_ignored(std::string_view path, bool is_folder) {
    auto relative = relative_to_root(path);
    return relative && is_ignored_relative(*relative, relative->starts.size(), is_folder);
}

bool GitIgnoreCache::is_dir_ignored(std::string_view folder) {
    auto relative = relative_to_root(folder);
    if (!relative) return false;
    if (auto it = m_folder_verdicts.find(relative->path); it != m_folder_verdicts.end()) return it->second;
    // From the top down, so that a folder inside an ignored one is settled
    // by its parent; a folder's own verdict is remembered.
    bool ignored = false;
    size_t depth = relative->starts.size();
    for (size_t count = 1; count <= depth; ++count) {
        std::string_view key = std::string_view(relative->path)
                                   .substr(0, count == depth ? relative->path.size() : relative->starts[count] - 1);
        if (auto it = m_folder_verdicts.find(key); it != m_folder_verdicts.end()) {
            ignored = it->second;
            continue;
        }
        // Nothing below an ignored folder is evaluated or stored, so a deeper keep rule cannot
        // bring it back.
        if (ignored) continue;
        ignored = is_ignored_relative(*relative, count, true);
        m_folder_verdicts.emplace(std::string(key), ignored);
    }
    return ignored;
}

GitRefresh git_refresh_for_batch(GitIgnoreCache& cache, std::span<const std::string> changed_paths,
                                 bool over_full, bool git_state_changed) {
    if (git_state_changed || over_full) {
        cache.clear();
        return GitRefresh::Fresh;
    }
    // This pass comes before any verdict, so that the loop below judges every path by the new
    // rules.
    for (const std::string& path : changed_paths) {
        if (platform::path_file_name(path) == ".gitignore") {
            cache.clear();
            break;
        }
    }
    std::string git_folder = path_join(cache.root(), ".git");
    for (const std::string& path : changed_paths) {
        if (!platform::path_starts_with(path, cache.root())) continue;
        if (platform::path_starts_with(path, git_folder)) continue;
        std::string_view parent = platform::path_parent(path);
        // The parent is tested separately because is_ignored() does not look at the verdicts of
        // enclosing folders.
        if (!platform::paths_equal(parent, cache.root()) && cache.is_dir_ignored(parent)) continue;
        // One path that is not ignored settles the batch.
        if (!cache.is_ignored(path, false)) return GitRefresh::Refresh;
    }
    return GitRefresh::None;
}

} // namespace zand::git
