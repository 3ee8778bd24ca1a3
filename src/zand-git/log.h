#pragma once
// The history log's records: the format asked of git's "log" command, and
// the parsers of its records and decorations. Bad output is data: a record
// that cannot be read is skipped, never reported.
//
// Pure functions: any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zand::git {

// Commit id, parents, author name, e-mail, time and local date,
// decorations (full ref names), subject; fields end at 0x1F, records at
// 0x1E. Used with "--decorate=full" and GIT_LOG_DATE_ARGUMENT.
inline constexpr std::string_view GIT_LOG_FORMAT_ARGUMENT = "--format=%H%x1f%P%x1f%an%x1f%ae%x1f%at%x1f%ad%x1f%D%x1f%s%x1e";
inline constexpr std::string_view GIT_LOG_DATE_ARGUMENT = "--date=format-local:%Y-%m-%d %H:%M";

// One decoration of a commit.
struct GitRef {
    enum class Kind : uint8_t {
        // "HEAD -> branch".
        CurrentBranch = 0,
        // "HEAD" alone; no name.
        DetachedHead = 1,
        LocalBranch = 2,
        // Remote, "/", branch.
        RemoteBranch = 3,
        Tag = 4,
    };
    Kind kind = Kind::DetachedHead;
    std::optional<std::string> name;
    bool operator==(const GitRef&) const = default;
};

// One history row.
struct GitLogCommit {
    std::string oid;
    // First parent first; none for a root commit.
    std::vector<std::string> parents;
    std::string author;
    std::string email;
    // The author date in local time, "year-month-day hour:minute".
    std::string date;
    std::vector<GitRef> refs;
    std::string subject;
    // The author time, seconds since 1970.
    int64_t time = 0;
    bool operator==(const GitLogCommit&) const = default;
};

// The decorations of field 7 (git's "%D" with full ref names): the current
// branch, a detached HEAD, local and remote-tracking branches and tags;
// a remote's HEAD and other refs (the stash, notes) are left out.
std::vector<GitRef> parse_git_decorations(std::string_view text);
// One record without its 0x1E (leading line feeds skipped); nothing when
// its id is not 40 or 64 hexadecimal digits or it ends before field 7.
std::optional<GitLogCommit> parse_git_log_record(std::string_view record);
// Every valid record of a text, in order.
std::vector<GitLogCommit> parse_git_log_batch(std::string_view text);

// Whether a text is 40 or 64 hexadecimal digits (either case).
bool is_full_commit_id(std::string_view text);

} // namespace zand::git
