// The file tree's operations on disk: creating an entry from the name box,
// re-basing after a move, renaming through a temporary name, copying.

#include "zand-workspace/file_tree.h"

#include "zand-i18n/cached_message.h"
#include "zand-platform/fd_io.h"
#include "zand-platform/path_components.h"
#include "zand-platform/unicode.h"
#include "zand-platform/unique_fd.h"
#include "zand-platform/utf8.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace zand::workspace {

using namespace zand::platform;

namespace {

Error message_error(std::string_view text) {
    return Error::from_string(std::string(text));
}

// Trims Unicode white space from both ends.
std::string_view trim_white_space(std::string_view s) {
    size_t start = 0;
    while (start < s.size()) {
        Utf8Step step = utf8_decode(s, start);
        if (!step.valid || !is_white_space(step.cp)) break;
        start += step.len;
    }
    size_t end = s.size();
    while (end > start) {
        size_t len = utf8_prev_len(s, end);
        Utf8Step step = utf8_decode(s, end - len);
        if (step.len != len || !step.valid || !is_white_space(step.cp)) break;
        end -= len;
    }
    return s.substr(start, end - start);
}

// Takes the error_code overload so that a failure comes back as an Error instead of an exception.
// Folders that already exist are not an error, so create_file can call this for any parent.
ErrorOr<void> create_folders(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) return std::unexpected(Error::from_errno(error.value(), "mkdir", path));
    return {};
}

// Makes missing parent folders first, then the file. When the write fails, the partial file is
// removed, but folders made on the way stay.
ErrorOr<void> create_file(const std::string& path, std::string_view content) {
    TRY(create_folders(std::string(path_parent(path))));
    // O_EXCL makes the open fail when something already has this name, so a file that appeared
    // after the caller's own check is not overwritten.
    UniqueFd fd = TRY(UniqueFd::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666));
    if (auto written = write_all(fd.get(), content, path); !written) {
        fd.reset();
        ::unlink(path.c_str());
        return written;
    }
    return {};
}

} // namespace

ErrorOr<std::string> tree_create_entry(FileTree& tree, const std::string& folder, std::string_view typed_name,
                                       TreeEntryKind kind, std::string_view content) {
    // White space goes before slashes, so " /notes/ " becomes "notes" and is taken as relative to
    // `folder`, not as an absolute path.
    std::string_view name = trim_white_space(typed_name);
    while (!name.empty() && name.front() == '/')
        name.remove_prefix(1);
    while (!name.empty() && name.back() == '/')
        name.remove_suffix(1);
    bool valid = !name.empty() && path_starts_with(folder, tree.root);
    // Checks the name one component at a time. "a/b" is tested as "a" and "b", then `start`
    // becomes 4, past the size of 3, and the loop ends. "a//b" yields an empty component and is
    // refused, and refusing ".." keeps the target from climbing out of `folder`.
    for (size_t start = 0; valid && start <= name.size();) {
        size_t end = std::min(name.find('/', start), name.size());
        std::string_view component = name.substr(start, end - start);
        valid = !component.empty() && component != "." && component != "..";
        start = end + 1;
    }
    if (!valid) return std::unexpected(message_error(ZAND_CACHED_MESSAGE("workspace-tree-invalid-name")));

    std::string target = path_join(folder, name);
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0)
        return std::unexpected(message_error(ZAND_CACHED_MESSAGE("workspace-tree-name-taken")));
    if (kind == TreeEntryKind::File)
        TRY(create_file(target, content));
    else
        TRY(create_folders(target));
    tree_refresh_all(tree);
    tree_reveal(tree, target);
    return target;
}

// Changes only the tree's state, not the disk. Each expanded path under old_path keeps the
// components beyond old_path's depth: with "/w/a" moved to "/w/b", "/w/a/x/y" becomes "/w/b/x/y".
void tree_rename_path(FileTree& tree, const std::string& old_path, const std::string& new_path) {
    size_t old_depth = path_components(old_path).size();
    std::vector<std::string> moved;
    // The new paths are gathered in `moved` and inserted afterwards, because the set must not grow
    // while erase_if is going through it.
    std::erase_if(tree.expanded, [&](const std::string& p) {
        if (!path_starts_with(p, old_path)) return false;
        std::string rebased = new_path;
        std::vector<std::string_view> components = path_components(p);
        for (size_t i = old_depth; i < components.size(); ++i)
            rebased = path_join(rebased, components[i]);
        moved.push_back(std::move(rebased));
        return true;
    });
    for (std::string& p : moved)
        tree.expanded.insert(std::move(p));
    tree_refresh_all(tree);
    tree_reveal(tree, new_path);
}

// For "/w/Foo.txt" and pid 42 this gives "/w/.Foo.txt.42.rename". Staying in the source's folder
// keeps the first rename on one file system.
std::string temp_rename_temporary(const std::string& source, int pid) {
    std::string name = "." + utf8_lossy(path_file_name(source)) + "." + std::to_string(pid) + ".rename";
    return path_join(path_parent(source), name);
}

// rename() does nothing when both names already lead to the same file, as with "foo" and "Foo"
// where case is ignored, so the change goes through a third name. A negative pid means the current
// process.
ErrorOr<void> temp_rename_path(const std::string& source, const std::string& destination, int pid) {
    std::string temporary = temp_rename_temporary(source, pid >= 0 ? pid : ::getpid());
    if (::rename(source.c_str(), temporary.c_str()) != 0)
        return std::unexpected(Error::from_last_errno("rename", source));
    if (::rename(temporary.c_str(), destination.c_str()) != 0) {
        // The error is captured before the source gets its old name back, since that second rename
        // may overwrite errno.
        Error error = Error::from_last_errno("rename", destination);
        ::rename(temporary.c_str(), source.c_str());
        return std::unexpected(std::move(error));
    }
    return {};
}

// Compares device and inode, not spelling, so two names are equal when they reach the same file,
// and unequal when either does not exist. lstat keeps a link distinct from its target.
bool names_equal_ignoring_case(const std::string& a, const std::string& b) {
    struct stat x {
    }, y{};
    if (::lstat(a.c_str(), &x) != 0 || ::lstat(b.c_str(), &y) != 0) return false;
    return x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

} // namespace zand::workspace
