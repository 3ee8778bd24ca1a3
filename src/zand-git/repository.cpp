/*
 * Finds a repository's git folders and running operation from files on disk, and shapes paths and
 * ids for git commands. resolve_git_dir comes first: git_common_dir follows one more pointer from
 * its result, and git_operation_state expects a git folder, not a work tree root. Paths are placed
 * in the repository by relative_components, where repo_relative_path reports a miss as an error
 * and literal_pathspecs falls back to the path as given. Only git_short_head starts a git process.
 */
#include "zand-git/repository.h"

#include "zand-config/white_space.h"
#include "zand-git/files.h"
#include "zand-i18n/cached_message.h"
#include "zand-platform/path_components.h"
#include "zand-platform/utf8.h"

#include <sys/stat.h>
#include <unordered_set>

namespace zand::git {

using platform::path_join;

namespace {

// stat follows symbolic links, so a link to a folder counts as one. A failed stat counts as "not a
// folder".
bool is_dir(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
bool is_regular(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// `base` joined with `path`; an absolute `path` replaces it.
std::string join_or_absolute(std::string_view base, std::string_view path) {
    if (!path.empty() && path.front() == '/') return std::string(path);
    return path_join(base, path);
}

// The trimmed text of a small file in a repository's git folder.
std::optional<std::string> read_trimmed(const std::string& path) {
    auto text = read_git_file(path);
    if (!text) return std::nullopt;
    return std::string(config::trim_white_space(*text));
}

} // namespace

std::optional<std::string> resolve_git_dir(std::string_view root) {
    std::string dot_git = path_join(root, ".git");
    if (is_dir(dot_git)) return dot_git;
    // In a linked worktree or a submodule ".git" is a file that points to the real folder.
    // "gitdir: ../main/.git/worktrees/x" gives the part after the 7 bytes of "gitdir:", trimmed,
    // and joined to the root as it is relative.
    auto text = read_trimmed(dot_git);
    if (!text || text->size() <= 6 || !text->starts_with("gitdir:")) return std::nullopt;
    std::string_view target = config::trim_white_space(std::string_view(*text).substr(7));
    if (target.empty()) return std::nullopt;
    return join_or_absolute(root, target);
}

std::optional<std::string> git_common_dir(std::string_view root) {
    auto git_dir = resolve_git_dir(root);
    if (!git_dir) return std::nullopt;
    auto common = read_trimmed(path_join(*git_dir, "commondir"));
    // No "commondir" file, or an empty one, means the git folder is itself the common one.
    if (!common || common->empty()) return git_dir;
    // Relative to the git folder, not to the root: "../.." read in ".git/worktrees/x" leads back
    // to ".git".
    return join_or_absolute(*git_dir, *common);
}

std::string_view git_operation_label(GitOperation operation) {
    switch (operation) {
    case GitOperation::Merge:
        return ZAND_CACHED_MESSAGE("git-operation-merge");
    case GitOperation::Rebase:
        return ZAND_CACHED_MESSAGE("git-operation-rebase");
    case GitOperation::CherryPick:
        return ZAND_CACHED_MESSAGE("git-operation-cherry-pick");
    case GitOperation::Revert:
        return ZAND_CACHED_MESSAGE("git-operation-revert");
    }
    return {};
}

std::optional<GitOperation> git_operation_state(std::string_view git_dir) {
    // Must come before the files below: a rebase that stops at a step can leave CHERRY_PICK_HEAD
    // or MERGE_HEAD as well, and would then be reported as the wrong operation.
    if (is_dir(path_join(git_dir, "rebase-merge")) || is_dir(path_join(git_dir, "rebase-apply")))
        return GitOperation::Rebase;
    if (is_regular(path_join(git_dir, "MERGE_HEAD"))) return GitOperation::Merge;
    if (is_regular(path_join(git_dir, "CHERRY_PICK_HEAD"))) return GitOperation::CherryPick;
    if (is_regular(path_join(git_dir, "REVERT_HEAD"))) return GitOperation::Revert;
    return std::nullopt;
}

namespace {

// The components of `path` after those of `root`, joined by "/"; nothing
// when the path does not lie in the root (or is it).
std::optional<std::string> relative_components(std::string_view path, std::string_view root) {
    std::vector<std::string_view> p = platform::path_components(path), r = platform::path_components(root);
    // Also keeps p[i] in range in the loop below.
    if (r.size() > p.size()) return std::nullopt;
    for (size_t i = 0; i < r.size(); ++i)
        if (p[i] != r[i]) return std::nullopt;
    std::string out;
    for (size_t i = r.size(); i < p.size(); ++i) {
        if (!out.empty()) out += '/';
        out += p[i];
    }
    return out;
}

} // namespace

GitResult<std::string> repo_relative_path(std::string_view path, std::string_view root) {
    auto relative = relative_components(path, root);
    if (!relative) return git_error(std::string(ZAND_CACHED_MESSAGE("git-file-outside-repository")));
    return std::move(*relative);
}

GitResult<std::string> git_short_head(const GitContext& context, std::string_view repo,
                                      std::shared_ptr<platform::ProcessCancel> cancel) {
    platform::ProcessCommand command = git_command(context, repo);
    // git_command has already set the global options, which git accepts only before the
    // subcommand, so these go at the end. In a repository without commits HEAD names nothing and
    // git's failure is returned.
    command.args.insert(command.args.end(), {"rev-parse", "--short", "HEAD"});
    auto out = git_run_capture(std::move(command), GIT_LOOKUP_TIMEOUT, std::move(cancel));
    if (!out) return std::unexpected(std::move(out).error());
    return std::string(config::trim_white_space(platform::utf8_lossy(*out)));
}

std::vector<std::string> literal_pathspecs(std::span<const std::string> paths, std::string_view root) {
    std::vector<std::string> specs;
    specs.reserve(paths.size());
    for (const std::string& path : paths) {
        auto relative = relative_components(path, root);
        // For the root "/r", the path "/r/a*.c" becomes ":(literal)a*.c" and matches just the file
        // of that name, not "ab.c".
        specs.push_back(":(literal)" + (relative ? *relative : path));
    }
    return specs;
}

void push_literal_pathspecs(platform::ProcessCommand& command, std::span<const std::string> paths,
                            std::string_view root) {
    for (std::string& spec : literal_pathspecs(paths, root))
        command.args.push_back(std::move(spec));
}

std::vector<std::string> paths_not_in_entries(std::span<const std::string> paths,
                                              std::span<const std::string> entry_paths) {
    // Both sides are compared by git_path_key, so "/a//b" and "/a/b" meet. The result keeps the
    // caller's spelling, order and duplicates.
    std::unordered_set<std::string> taken;
    for (const std::string& entry : entry_paths)
        taken.insert(git_path_key(entry));
    std::vector<std::string> out;
    for (const std::string& path : paths)
        if (!taken.contains(git_path_key(path))) out.push_back(path);
    return out;
}

// git reads "^id" in a list of revisions as "leave out what this commit reaches". "a\n\nb" gives
// "^a\n^b\n": the blank line is dropped and the last line gets its newline.
std::string caret_lines(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty()) continue;
        out += '^';
        out += line;
        out += '\n';
    }
    return out;
}

std::string git_path_key(std::string_view path) {
    std::string key;
    platform::for_each_path_component(path, [&](std::string_view component) {
        // An absolute path starts with the component "/", which already separates: without the
        // second test "/a" would become "//a".
        if (!key.empty() && key != "/") key += '/';
        key += component;
    });
    return key;
}

} // namespace zand::git
