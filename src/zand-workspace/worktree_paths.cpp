/*
 * Works out the folder proposed for a new worktree from strings, the HOME variable and stat
 * probes. The containing folder is chosen first, from the repository's short name and the optional
 * setting. The flattened branch name is then tried inside it, with rising numbers, until a probe
 * fails.
 */
#include "zand-workspace/worktree_paths.h"

#include "zand-platform/path_components.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <cstdlib>
#include <fmt/format.h>
#include <sys/stat.h>

namespace zand::workspace {

namespace {

// Any stat failure counts as "not there", so the numbering loop also ends when the folder cannot
// be read.
bool metadata_readable(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// `base` joined with `name`; an absolute name stands for itself.
std::string join_or_absolute(std::string_view base, std::string_view name) {
    if (name.starts_with('/')) return std::string(name);
    return platform::path_join(base, name);
}

} // namespace

std::string repo_name_from_path(std::string_view repository) {
    std::string_view name = platform::path_file_name(repository);
    std::string text = platform::utf8_lossy(name.empty() ? repository : name);
    if (text.size() >= 4 && text.ends_with(".git")) text.resize(text.size() - 4);
    return text;
}

std::string new_worktree_path(std::string_view repository, std::optional<std::string_view> worktree_root,
                              std::string_view branch) {
    std::string name = repo_name_from_path(repository);
    std::string root;
    if (!worktree_root) {
        // path_parent gives "/" for "/" itself, "" for a bare relative name.
        std::string_view parent = platform::path_parent(repository);
        root = platform::path_join(parent, name + ".worktrees");
    } else {
        std::string_view setting = *worktree_root;
        const char* home = std::getenv("HOME");
        std::string base;
        // With HOME=/home/u, "~/trees" for /src/api gives /home/u/trees/api. A bare "~", or "~/"
        // without a valid UTF-8 HOME, is an ordinary relative name below the repository.
        if (setting.size() >= 2 && setting.starts_with("~/") && home && platform::utf8_is_valid(home))
            base = join_or_absolute(home, setting.substr(2));
        else
            base = join_or_absolute(repository, setting);
        // A repository without a name (".git") puts its worktrees in the root itself.
        root = name.empty() ? base : platform::path_join(base, name);
    }
    return worktree_dir_for_branch(root, branch);
}

std::string worktree_dir_for_branch(std::string_view root, std::string_view branch) {
    std::string name(branch);
    // A kept "/" would nest folders. feature/login and feature-login now share a name, which the
    // numbering tells apart.
    std::replace(name.begin(), name.end(), '/', '-');
    std::string candidate = platform::path_join(root, name);
    // The bare name counts as the first, so with fix and fix-2 present the result is fix-3. Each
    // number is added to the original name, not to the last candidate.
    for (uint64_t n = 2; metadata_readable(candidate); ++n)
        candidate = platform::path_join(root, fmt::format("{}-{}", name, n));
    return candidate;
}

} // namespace zand::workspace
