/*
 * Decides which paths below a root are ignored by git-style rules, and walks folders while leaving
 * those paths out. Building an IgnoreStack climbs from the root to gather the rules of the folders
 * above it, finds the repository, and loads its exclude file and the global one; rules at and
 * below the root are read on first use and kept. A query asks the nearest rules first and stops at
 * the first opinion. DirectoryWalker opens the starting folder and passes it to Walker, which
 * queries the stack for entries its filter leaves undecided. A query judges only the path it is
 * given, not its parents; the walk covers those by never entering an excluded folder.
 */
#include "zand-workspace/workspace_ignore.h"

#include "zand-git/files.h"
#include "zand-git/repository.h"
#include "zand-platform/ascii.h"
#include "zand-platform/path_components.h"
#include "zand-platform/unique_fd.h"
#include "zand-platform/utf8.h"
#include "zand-workspace/directory_listing.h"

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace zand::workspace {

using namespace zand::git;

namespace {

// A variable set to the empty string counts as unset, so the fallbacks apply to it too.
std::optional<std::string> env_value(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

std::string lower_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// A carriage return is trimmed only at the end, which lets files with CRLF line ends parse like
// the others.
std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// A config value as git reads it: quotes removed, the escapes \\ \" \n \t
// \b taken, a comment outside quotes ends it, blanks outside quotes trimmed
// at the ends.
std::string config_value(std::string_view raw) {
    std::string out;
    bool quoted = false;
    // Blanks are appended as they come and cut at the end if nothing follows. For `a b  # c`,
    // `out` holds "a b" and two blanks when the comment stops the loop, `kept` is 3, and the
    // result is "a b". Quoted or escaped blanks advance `kept`, so they survive.
    size_t kept = 0; // length of `out` up to its last char that is not a trailing blank
    for (size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '"') {
            quoted = !quoted;
            kept = out.size();
            continue;
        }
        if (!quoted && (c == '#' || c == ';')) break;
        if (c == '\\' && i + 1 < raw.size()) {
            char e = raw[++i];
            // Any other escaped character stands for itself. A lone backslash at the very end does
            // not get here and is kept as it is.
            out += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'b' ? '\b' : e;
            kept = out.size();
            continue;
        }
        if (!quoted && (c == ' ' || c == '\t' || c == '\r')) {
            if (!out.empty()) out += c;
            continue;
        }
        out += c;
        kept = out.size();
    }
    out.resize(kept);
    return out;
}

std::optional<std::string> read_config_excludes(const std::string& path) {
    auto text = read_git_file(path, GIT_IGNORE_FILE_LIMIT);
    if (!text) return std::nullopt;
    return git_config_excludes_file(*text);
}

std::string expand_home(std::string path, const IgnoreEnvironment& env) {
    // Only a leading "~/" is expanded: with home "/h", "~/x" becomes "/h/x". Without a home the
    // path stays unchanged.
    if (path.starts_with("~/") && env.home) return platform::path_join(*env.home, path.substr(2));
    return path;
}

bool is_directory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists_no_follow(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// The root without trailing slashes ("/" stays).
std::string normal_root(std::string root) {
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    return root;
}

} // namespace

IgnoreEnvironment IgnoreEnvironment::from_process() {
    return {env_value("HOME"), env_value("XDG_CONFIG_HOME")};
}

// Scans the whole text instead of returning at the first match, because the last excludesfile key
// under [core] wins. Section and key names are compared in lower case, and a final value that is
// empty counts as none.
std::optional<std::string> git_config_excludes_file(std::string_view text) {
    std::optional<std::string> found;
    std::string section;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        line = trim_blanks(line);
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        if (line.front() == '[') {
            size_t close = line.find(']');
            if (close == std::string_view::npos) {
                // After a broken header the section is unknown, so the keys that follow must not
                // be credited to the previous one.
                section.clear();
                continue;
            }
            std::string_view name = trim_blanks(line.substr(1, close - 1));
            // `[core "x"]` is a subsection, not core itself.
            section =
                name.find_first_of(" \t\"") == std::string_view::npos ? lower_ascii(name) : std::string();
            // A key may share the line with its header, as in `[core] excludesfile = ~/x`, so the
            // rest of the line is parsed as well.
            line = trim_blanks(line.substr(close + 1));
            if (line.empty()) continue;
        }
        if (section != "core") continue;
        size_t eq = line.find('=');
        // Without "=" the whole line becomes the key; the test below then rejects it, before eq +
        // 1 is used.
        std::string key = lower_ascii(trim_blanks(line.substr(0, eq)));
        if (key != "excludesfile" || eq == std::string_view::npos) continue;
        found = config_value(trim_blanks(line.substr(eq + 1)));
    }
    if (found && found->empty()) return std::nullopt;
    return found;
}

std::optional<std::string> global_excludes_path(const IgnoreEnvironment& env,
                                                const std::optional<std::string>& common_dir) {
    std::optional<std::string> configured;
    // Each file that yields a value replaces the one before, so the order of the calls below is
    // the order of precedence. A file without a value leaves the earlier one in place.
    auto take = [&](const std::optional<std::string>& path) {
        if (!path) return;
        if (auto value = read_config_excludes(*path)) configured = std::move(value);
    };
    // git's order: the XDG file, then ~/.gitconfig, then the repository's.
    if (env.xdg_config_home)
        take(platform::path_join(*env.xdg_config_home, "git/config"));
    else if (env.home)
        take(platform::path_join(*env.home, ".config/git/config"));
    if (env.home) take(platform::path_join(*env.home, ".gitconfig"));
    if (common_dir) take(platform::path_join(*common_dir, "config"));
    // A configured path beats the default locations. The path returned is not checked for
    // existence.
    if (configured) return expand_home(std::move(*configured), env);
    if (env.xdg_config_home) return platform::path_join(*env.xdg_config_home, "git/ignore");
    if (env.home) return platform::path_join(*env.home, ".config/git/ignore");
    return std::nullopt;
}

// Climbs from the root to "/". The root's own .ignore and .gitignore are not read here; rules_of
// reads them when a query reaches the root.
IgnoreStack::IgnoreStack(std::string root, const IgnoreEnvironment& env)
    : m_root(normal_root(std::move(root))) {
    // The folders above the root and the repository holding it.
    std::optional<std::string> common_dir;
    bool repo_found = false;
    std::string below; // the root's path as seen from the current folder
    std::string folder = m_root;
    for (;;) {
        // The nearest repository wins. A ".git" that does not resolve to a git folder does not end
        // the search, so a parent can still supply the repository.
        if (!repo_found && exists_no_follow(platform::path_join(folder, ".git"))) {
            if (auto git_dir = resolve_git_dir(folder)) {
                repo_found = true;
                common_dir = git_common_dir(folder);
                m_repo_prefix = below;
            }
        }
        if (folder == "/" || folder.empty()) break;
        std::string_view name = platform::path_file_name(folder);
        // `below` turns a path relative to the root into one relative to the current folder. For
        // root "/a/b/c" it is "c/" at "/a/b" and "b/c/" at "/a"; with the repository at "/a",
        // m_repo_prefix is "b/c/".
        below = std::string(name) + "/" + below;
        folder = std::string(platform::path_parent(folder));
        if (folder.empty()) break;
        FolderRules rules{IgnoreMatcher::read_file(platform::path_join(folder, ".ignore")),
                          IgnoreMatcher::read_file(platform::path_join(folder, ".gitignore"))};
        // Appended while climbing, so m_above runs from the nearest folder to the farthest, the
        // order is_excluded relies on.
        if (!rules.empty()) m_above.emplace_back(below, std::move(rules));
    }
    if (!repo_found) m_repo_prefix.clear();
    if (common_dir && is_directory(*common_dir))
        m_exclude = IgnoreMatcher::read_file(platform::path_join(*common_dir, "info/exclude"));
    // The global file is looked up even when there is no repository; only the repository's own
    // config is then missing from the search.
    if (auto global = global_excludes_path(env, common_dir)) m_global = IgnoreMatcher::read_file(*global);
}

// `folder` is relative to the root, and empty for the root itself. Results are kept even when they
// hold no rules, so a folder's two files are not read again on every query.
const IgnoreStack::FolderRules& IgnoreStack::rules_of(std::string_view folder) {
    auto it = m_folders.find(folder);
    if (it != m_folders.end()) return it->second;
    std::string dir = folder.empty() ? m_root : platform::path_join(m_root, folder);
    FolderRules rules{IgnoreMatcher::read_file(platform::path_join(dir, ".ignore")),
                      IgnoreMatcher::read_file(platform::path_join(dir, ".gitignore"))};
    return m_folders.emplace(std::string(folder), std::move(rules)).first->second;
}

// Within one folder .ignore outranks .gitignore, which is asked only if the first is silent. None
// tells the caller to go on to the next folder.
std::optional<IgnoreVerdict> IgnoreStack::opinion(const FolderRules& rules, std::string_view path,
                                                  bool is_folder) {
    IgnoreVerdict v = rules.dot_ignore.verdict(path, is_folder);
    if (v == IgnoreVerdict::NoOpinion) v = rules.gitignore.verdict(path, is_folder);
    if (v == IgnoreVerdict::NoOpinion) return std::nullopt;
    return v;
}

// The first opinion settles the answer, so a nearer rule that takes a path back in beats a farther
// one that ignores it. Queries fill m_folders and reuse m_scratch, so two must not run on one
// stack at the same time.
bool IgnoreStack::is_excluded(std::string_view relative, bool is_folder) {
    // From the path's own folder up to the root.
    size_t end = relative.size();
    for (;;) {
        // Each pass looks left of the slash just handled. "a/b/c.txt" is tested as "c.txt" with
        // the rules of "a/b", then as "b/c.txt" with those of "a", then whole with the root's.
        size_t slash = relative.rfind('/', end == 0 ? 0 : end - 1);
        bool at_root = slash == std::string_view::npos || end == 0;
        std::string_view folder = at_root ? std::string_view() : relative.substr(0, slash);
        const FolderRules& rules = rules_of(folder);
        if (!rules.empty()) {
            std::string_view below = at_root ? relative : relative.substr(slash + 1);
            if (auto v = opinion(rules, below, is_folder)) return *v == IgnoreVerdict::Ignore;
        }
        if (at_root) break;
        end = slash;
    }
    for (const auto& [prefix, rules] : m_above) {
        m_scratch.assign(prefix).append(relative);
        if (auto v = opinion(rules, m_scratch, is_folder)) return *v == IgnoreVerdict::Ignore;
    }
    if (!m_exclude.empty() || !m_global.empty()) {
        // Patterns in these two files are matched from the repository's top, hence the prefix;
        // without a repository it is empty and they apply from the root. The repository's exclude
        // file is asked before the global one.
        m_scratch.assign(m_repo_prefix).append(relative);
        IgnoreVerdict v = m_exclude.verdict(m_scratch, is_folder);
        if (v == IgnoreVerdict::NoOpinion) v = m_global.verdict(m_scratch, is_folder);
        return v == IgnoreVerdict::Ignore;
    }
    return false;
}

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// State of one walk. `relative` is a single buffer shared by all levels of the recursion: each
// level remembers its own length and cuts back to it before adding the next name.
struct Walker {
    IgnoreStack& stack;
    const WalkOptions& options;
    uint32_t max_depth;
    const DirectoryWalker::Visit& visit;
    std::string relative;

    // Walks the open folder `fd` (owned) whose relative path is `relative`;
    // false when the visitor stopped.
    bool walk(int fd, uint32_t depth) {
        // On success the stream owns `fd` and closedir closes it. On failure `fd` is still ours
        // and has to be closed by hand; the folder is then skipped and the walk goes on.
        DirHandle dir(::fdopendir(fd));
        if (!dir) {
            ::close(fd);
            return true;
        }
        const size_t base = relative.size();
        while (dirent* ent = ::readdir(dir.get())) {
            std::string_view name = ent->d_name;
            if (name == "." || name == "..") continue;
            if (is_always_hidden(name)) continue;
            if (options.skip_invalid_names && !platform::utf8_is_valid(name)) continue;
            std::optional<WalkKind> kind = entry_kind(::dirfd(dir.get()), ent);
            if (!kind) continue;
            // Drops the previous entry's name and whatever a deeper level left behind. With
            // `relative` at "src", the entry "a.c" makes it "src/a.c".
            relative.resize(base);
            if (base > 0) relative += '/';
            relative += name;
            // Leaving here also keeps an excluded folder from being opened, so nothing below it is
            // visited.
            if (!passes(*kind)) continue;
            // The entry's name is a view into `relative`, which the next entry overwrites, so a
            // visitor must copy whatever it keeps.
            WalkEntry entry{relative, std::string_view(relative).substr(relative.size() - name.size()),
                            *kind};
            if (visit(entry) == WalkStep::Stop) return false;
            // Depth starts at 1 for the starting folder, so max_depth 1 lists only its direct
            // children, and 0 sets no limit.
            if (*kind == WalkKind::Folder && (max_depth == 0 || depth < max_depth)) {
                int child = ::openat(::dirfd(dir.get()), ent->d_name,
                                     O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                // The visitor has already been given this folder; failing to open it only means
                // that its contents are left out.
                if (child < 0) continue;
                if (!walk(child, depth + 1)) return false;
            }
        }
        relative.resize(base);
        return true;
    }

    static std::optional<WalkKind> entry_kind(int dirfd, const dirent* ent) {
        unsigned char type = ent->d_type;
        // Some file systems do not report a type in the listing, so it is asked for here, without
        // following links so that a link is still seen as one.
        if (type == DT_UNKNOWN) {
            struct stat st;
            if (::fstatat(dirfd, ent->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
            type = S_ISREG(st.st_mode)   ? DT_REG
                   : S_ISDIR(st.st_mode) ? DT_DIR
                   : S_ISLNK(st.st_mode) ? DT_LNK
                                         : 0;
        }
        if (type == DT_REG) return WalkKind::File;
        if (type == DT_DIR) return WalkKind::Folder;
        if (type == DT_LNK) {
            // A link counts only when it leads to a regular file.
            struct stat st;
            // Flag 0 follows the link. A link to a folder gives none, which keeps the walk out of
            // link cycles; so do broken links, sockets and devices.
            if (::fstatat(dirfd, ent->d_name, &st, 0) == 0 && S_ISREG(st.st_mode)) return WalkKind::File;
        }
        return std::nullopt;
    }

    // The filter speaks first: Take lets an entry through even if the rules ignore it, Leave drops
    // it without asking them, and Default hands the decision to the stack.
    bool passes(WalkKind kind) {
        if (options.filter) {
            switch (options.filter(relative, kind)) {
            case WalkFilterVerdict::Take:
                return true;
            case WalkFilterVerdict::Leave:
                return false;
            case WalkFilterVerdict::Default:
                break;
            }
        }
        return !stack.is_excluded(relative, kind == WalkKind::Folder);
    }
};

} // namespace

namespace {

// Opens the folder `start` below `root` one name at a time, never through a
// link, as a walk enters folders: a folder swapped for a link after it was
// listed is not entered, and no path grows past the system's limit however
// deep the tree.
int open_folder_below(const std::string& root, std::string_view start) {
    // The root itself may be a link, as O_NOFOLLOW is used only for the names below it.
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string name;
    while (fd >= 0 && !start.empty()) {
        const size_t slash = start.find('/');
        name.assign(start.substr(0, slash));
        start = slash == std::string_view::npos ? std::string_view() : start.substr(slash + 1);
        // Doubled or trailing slashes give empty names, which are skipped: "a//b" opens "a" and
        // then "b".
        if (name.empty()) continue;
        const int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        // A failed openat leaves -1 here, which ends the loop and is returned to the caller; the
        // parent is closed by then, so no descriptor leaks.
        fd = child;
    }
    return fd;
}

} // namespace

// False means only that the visitor stopped; a start that cannot be opened gives true, like an
// empty folder. The start itself is neither visited nor tested against the rules.
bool DirectoryWalker::walk_to(std::string_view start, uint32_t max_depth, const Visit& visit) {
    int fd = open_folder_below(m_stack.root(), start);
    if (fd < 0) return true;
    // `relative` begins as `start`, so visitors and ignore rules see paths from the root, not from
    // the starting folder.
    Walker walker{m_stack, m_options, max_depth, visit, std::string(start)};
    return walker.walk(fd, 1);
}

bool DirectoryWalker::walk(std::string_view start, const Visit& visit) {
    return walk_to(start, m_options.max_depth, visit);
}

// Passes depth 1 in place of the max_depth option; the filter, the ignore rules and the other
// options still apply.
bool DirectoryWalker::read_children(std::string_view folder, const Visit& visit) {
    return walk_to(folder, 1, visit);
}

} // namespace zand::workspace
