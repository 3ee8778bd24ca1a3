#pragma once
// The ignore files a folder walk honours, inside a repository or not:
// ".gitignore" and ".ignore" in every folder, the repository's
// "info/exclude", git's global excludes file and the ignore files of every
// folder above the root up to "/". A path's verdict comes from the deepest
// folder with an opinion (".ignore" before ".gitignore" in one folder), then
// the folders above the root, then "info/exclude", then the global file.
// A folder's matchers are read on first use and kept; a missing or
// unreadable file counts as empty.
//
// And the walker over it: depth first with one descriptor per depth, one
// folder's children, a subtree with a depth limit. An excluded folder is
// never entered, so verdicts never look at ancestors.
//
// Threads: an IgnoreStack and a walk belong to one thread.

#include "zand-git/ignore_matcher.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zand::workspace {

// Where git's user files are: HOME and XDG_CONFIG_HOME (a seam for tests).
struct IgnoreEnvironment {
    std::optional<std::string> home;
    std::optional<std::string> xdg_config_home;
    static IgnoreEnvironment from_process();
};

// The `core.excludesFile` value of a git config file's text (the last one
// set; sections and keys caseless, quotes and escapes as git reads them;
// include directives not followed).
std::optional<std::string> git_config_excludes_file(std::string_view config_text);

// The global excludes file git would read for a repository whose common
// folder is `common_dir` (none outside a repository): core.excludesFile of
// the user's configs and the repository's, the last set wins, "~/"
// expanded; else $XDG_CONFIG_HOME/git/ignore, else ~/.config/git/ignore.
std::optional<std::string> global_excludes_path(const IgnoreEnvironment& env,
                                                const std::optional<std::string>& common_dir);

class IgnoreStack {
  public:
    // The sources of an absolute root folder.
    explicit IgnoreStack(std::string root, const IgnoreEnvironment& env = IgnoreEnvironment::from_process());

    const std::string& root() const { return m_root; }
    // Whether the ignore files exclude a path relative to the root ("/"
    // between components). Its folders are taken as not excluded.
    bool is_excluded(std::string_view relative, bool is_folder);
    // Folders whose ignore files were read (for tests of the caching).
    size_t folders_read() const { return m_folders.size(); }

  private:
    struct FolderRules {
        git::IgnoreMatcher dot_ignore;
        git::IgnoreMatcher gitignore;
        bool empty() const { return dot_ignore.empty() && gitignore.empty(); }
    };
    const FolderRules& rules_of(std::string_view folder);
    static std::optional<git::IgnoreVerdict> opinion(const FolderRules& rules, std::string_view path,
                                                     bool is_folder);

    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
    };
    std::string m_root;
    std::unordered_map<std::string, FolderRules, KeyHash, std::equal_to<>> m_folders;
    // Folders above the root, nearest first, with the root's path as seen
    // from each ("name/", "parent/name/", ...).
    std::vector<std::pair<std::string, FolderRules>> m_above;
    // The root's path below the work tree's top ("" or ending in "/").
    std::string m_repo_prefix;
    git::IgnoreMatcher m_exclude;
    git::IgnoreMatcher m_global;
    std::string m_scratch;
};

// The one name of a walk's entry and how it counts.
enum class WalkKind : uint8_t { File, Folder };

struct WalkEntry {
    std::string_view relative; // from the root, "/" between components
    std::string_view name;
    WalkKind kind = WalkKind::File;
};

// What a caller's filter says of an entry before the ignore files.
enum class WalkFilterVerdict : uint8_t {
    // Taken whatever the ignore files say.
    Take,
    // Left out.
    Leave,
    // The ignore files decide.
    Default,
};

enum class WalkStep : uint8_t { Continue, Stop };

struct WalkOptions {
    // Entries whose names are not valid UTF-8 are left out (a folder with
    // everything below it).
    bool skip_invalid_names = false;
    // Levels below the start folder: 1 is its children only; 0 no limit.
    uint32_t max_depth = 0;
    // Asked before the ignore files; empty: they decide.
    std::function<WalkFilterVerdict(std::string_view relative, WalkKind kind)> filter;
};

// The walker over an ignore stack. Entries that pass go to the visitor:
// files (regular files and links to them) and folders (never links), a
// folder before what is in it. Other types, always-hidden names, unreadable
// entries and excluded entries are passed over; an excluded folder is not
// entered. A walk ends early when the visitor says Stop (false then).
class DirectoryWalker {
  public:
    using Visit = std::function<WalkStep(const WalkEntry&)>;
    DirectoryWalker(IgnoreStack& stack, WalkOptions options = {})
        : m_stack(stack), m_options(std::move(options)) {}

    // Depth first from the folder `start` (relative to the root, "" for the
    // root), one descriptor per depth, to the options' depth limit.
    bool walk(std::string_view start, const Visit& visit);
    // The children of one folder: the level reader of breadth-first scans.
    bool read_children(std::string_view folder, const Visit& visit);

  private:
    bool walk_to(std::string_view start, uint32_t max_depth, const Visit& visit);
    IgnoreStack& m_stack;
    WalkOptions m_options;
};

} // namespace zand::workspace
