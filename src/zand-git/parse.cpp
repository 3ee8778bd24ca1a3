/*
 * Turns the bytes git prints for status, branch refs and worktrees into typed records. The parsers
 * walk their input as a view that shrinks by one record at a time, and copy text into strings when
 * they store it, so results don't point into the input. Status records are cut into fixed columns
 * by split_fields, then mapped from two letters by status_entry_from_codes. Headers fill the
 * branch part of the same GitStatus through read_header. Branch refs and worktrees are collected
 * into vectors, with incomplete ref lines skipped.
 */
#include "zand-git/parse.h"

#include "zand-platform/decimal.h"
#include "zand-platform/path_components.h"
#include "zand-platform/utf8.h"

#include <algorithm>

namespace zand::git {

std::optional<GitFileStatus> git_file_status_from_letter(char letter) {
    switch (letter) {
    case 'A':
    case 'C':
        return GitFileStatus::Added;
    case 'D':
        return GitFileStatus::Deleted;
    case 'M':
    case 'T':
        return GitFileStatus::Modified;
    case 'R':
        return GitFileStatus::Renamed;
    case 'U':
        return GitFileStatus::Conflicted;
    // "." lands here, and so does a letter this switch does not know: the side is then shown as
    // unchanged and the record is kept.
    default:
        return std::nullopt;
    }
}

std::optional<GitStatusEntry> status_entry_from_codes(std::string path, std::optional<std::string> original_path,
                                                      std::string_view letters) {
    // Both index reads below rely on this check. ".M" gives an empty index side and a Modified
    // work tree side.
    if (letters.size() != 2) return std::nullopt;
    GitStatusEntry entry;
    entry.path = std::move(path);
    entry.original_path = std::move(original_path);
    entry.index = git_file_status_from_letter(letters[0]);
    entry.worktree = git_file_status_from_letter(letters[1]);
    return entry;
}

std::string collect_chars(std::string_view text, size_t count) {
    // The char count becomes a byte offset first, because substr counts bytes and could cut a
    // multi-byte char in half.
    return std::string(text.substr(0, platform::utf8_char_to_byte(text, count)));
}

namespace {

// The item's first `count` blank-separated fields and what follows the last
// of their blanks; nothing when it has fewer.
struct Fields {
    std::vector<std::string_view> fields;
    std::string_view rest;
};
std::optional<Fields> split_fields(std::string_view item, size_t count) {
    Fields out;
    for (size_t i = 0; i < count; ++i) {
        size_t blank = item.find(' ');
        if (blank == std::string_view::npos) return std::nullopt;
        out.fields.push_back(item.substr(0, blank));
        item.remove_prefix(blank + 1);
    }
    out.rest = item;
    return out;
}

// A count after its sign: 0 unless all digits and within 32 bits.
uint32_t parse_count(std::string_view digits) {
    return platform::parse_whole_decimal<uint32_t>(digits).value_or(0);
}

// A header that is too short or has another name is ignored and does not make the whole output
// malformed.
void read_header(std::string_view item, GitStatus& status) {
    auto named = split_fields(item, 2);
    if (!named) return;
    std::string_view name = named->fields[1], value = named->rest;
    if (name == "branch.oid") {
        // Printed for a branch without commits: there is no id to store, and branch.head still
        // supplies the name.
        if (value == "(initial)") return;
        status.head_id = std::string(value);
        // The id stands in as the head only while no branch name is known, and branch.head
        // overwrites it unless it says "(detached)". The result is therefore the same whichever of
        // the two headers comes first.
        if (status.head.kind == GitHead::Kind::Unknown) status.head = {GitHead::Kind::Detached, collect_chars(value, 7)};
    } else if (name == "branch.head") {
        if (value != "(detached)") status.head = {GitHead::Kind::Branch, std::string(value)};
    } else if (name == "branch.ab") {
        // "+2 -1" is read as "+2", setting ahead to 2, then as "-1", setting behind to 1. The sign
        // picks the counter, not the position.
        while (!value.empty()) {
            size_t blank = value.find(' ');
            std::string_view field = value.substr(0, blank);
            value.remove_prefix(blank == std::string_view::npos ? value.size() : blank + 1);
            if (field.starts_with('+')) status.ahead = parse_count(field.substr(1));
            if (field.starts_with('-')) status.behind = parse_count(field.substr(1));
        }
    }
}

std::string strip_trailing_slash(std::string_view path, bool& had_one) {
    had_one = path.ends_with('/');
    if (had_one) path.remove_suffix(1);
    return std::string(path);
}

} // namespace

// Adds to `status` without clearing it, so the caller should pass a fresh one. When it returns
// false, what was read before the bad record is still in there.
bool parse_status_porcelain(std::string_view output, std::string_view root, GitStatus& status) {
    // Consumes `output` for both the main loop and the rename case. Empty items are skipped, so
    // item->front() has a byte to read.
    auto next_item = [&]() -> std::optional<std::string_view> {
        while (!output.empty()) {
            size_t end = output.find('\0');
            std::string_view item = output.substr(0, end);
            // Without the npos case, end + 1 would wrap to 0 and the last item would be read
            // forever.
            output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
            if (!item.empty()) return item;
        }
        return std::nullopt;
    };
    // Past the limit entries are dropped but reading goes on, so later headers, ignored paths and
    // malformed records still count. Exactly the limit is not yet truncated; the next entry sets
    // the flag.
    auto add = [&](GitStatusEntry entry) {
        if (status.entries.size() >= GIT_STATUS_ENTRY_LIMIT)
            status.truncated = true;
        else
            status.entries.push_back(std::move(entry));
    };
    auto full = [&](std::string_view relative) { return platform::path_join(root, relative); };
    while (auto item = next_item()) {
        switch (item->front()) {
        case '#':
            read_header(*item, status);
            break;
        case '1':
        case '2':
        case 'u': {
            char kind = item->front();
            // Columns before the path, the record type included: a rename or copy has one more for
            // its score, an unmerged record has the modes and ids of three stages.
            size_t count = kind == '1' ? 8 : kind == '2' ? 9 : 10;
            auto fields = split_fields(*item, count);
            if (!fields || fields->fields[1].size() != 2) return false;
            std::optional<std::string> original;
            // With NUL separators the original path is an item of its own after the record. It
            // must be taken here, or the main loop would read it as a record and judge it by its
            // first byte.
            if (kind == '2') {
                auto from = next_item();
                if (!from) return false;
                original = full(*from);
            }
            auto entry = status_entry_from_codes(full(fields->rest), std::move(original), fields->fields[1]);
            // The two letters of an unmerged record name what each side did, so "AA" would read as
            // Added on both. They are replaced by a single Conflicted on the work tree side.
            if (kind == 'u') {
                entry->index.reset();
                entry->worktree = GitFileStatus::Conflicted;
            }
            add(std::move(*entry));
            break;
        }
        case '?':
        case '!': {
            // Needs the type, a blank and at least an empty path; anything else is skipped. "?
            // build/" gives the path "build" under the root with is_directory set.
            if (item->size() < 2 || (*item)[1] != ' ') break;
            bool folder = false;
            std::string path = full(strip_trailing_slash(item->substr(2), folder));
            if (item->front() == '!') {
                status.ignored.push_back(std::move(path));
                break;
            }
            GitStatusEntry entry;
            entry.path = std::move(path);
            entry.is_directory = folder;
            entry.worktree = GitFileStatus::Untracked;
            add(std::move(entry));
            break;
        }
        default:
            break;
        }
    }
    return true;
}

std::vector<GitBranchRef> parse_branch_refs(std::string_view output) {
    std::vector<GitBranchRef> local, remote;
    // The field views below point into this copy, so it has to live through the loop.
    std::string text = platform::utf8_lossy(output);
    for_each_output_line(text, [&](std::string_view line) {
        std::string_view fields[4];
        // The first three fields end at a NUL and the fourth takes the rest of the line. The
        // return leaves only the lambda, so a line with too few NULs is dropped and the next one
        // is read.
        for (size_t i = 0; i < 4; ++i) {
            size_t end = i < 3 ? line.find('\0') : line.size();
            if (end == std::string_view::npos) return;
            fields[i] = line.substr(0, end);
            line.remove_prefix(i < 3 ? end + 1 : end);
        }
        GitBranchRef ref;
        ref.commit_id = std::string(fields[3]);
        ref.is_current = fields[1] == "*";
        if (fields[0].starts_with("refs/heads/")) {
            ref.name = std::string(fields[0].substr(11));
            if (!fields[2].empty()) ref.upstream = std::string(fields[2]);
            local.push_back(std::move(ref));
        } else if (fields[0].starts_with("refs/remotes/")) {
            std::string_view name = fields[0].substr(13);
            // "origin/HEAD" points at the remote's default branch and is no branch itself.
            if (name.ends_with("/HEAD")) return;
            ref.name = std::string(name);
            ref.is_remote = true;
            remote.push_back(std::move(ref));
        }
    });
    // The lists are sorted apart and joined afterwards, so a remote branch follows the local ones
    // whatever its name. Names compare by bytes: "Z" comes before "a".
    auto by_name = [](const GitBranchRef& a, const GitBranchRef& b) { return a.name < b.name; };
    std::stable_sort(local.begin(), local.end(), by_name);
    std::stable_sort(remote.begin(), remote.end(), by_name);
    local.insert(local.end(), std::make_move_iterator(remote.begin()), std::make_move_iterator(remote.end()));
    return local;
}

std::vector<GitWorktree> parse_worktree_list(std::string_view output) {
    std::vector<GitWorktree> worktrees;
    struct Open {
        GitWorktree worktree;
        std::optional<std::string> head_id;
        std::optional<std::string> branch;
    };
    std::optional<Open> open;
    // Closes the record being collected, if there is one. A branch name wins over the commit id,
    // in whatever order they came; with neither, head keeps its default value.
    auto finish = [&]() {
        if (!open) return;
        if (open->branch)
            open->worktree.head = {GitHead::Kind::Branch, std::move(*open->branch)};
        else if (open->head_id)
            open->worktree.head = {GitHead::Kind::Detached, collect_chars(*open->head_id, 7)};
        worktrees.push_back(std::move(open->worktree));
        open.reset();
    };
    // Paths are bytes: kept as git printed them.
    std::string_view rest = output;
    while (!rest.empty()) {
        size_t end = rest.find('\0');
        std::string_view item = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        size_t blank = item.find(' ');
        std::string_view key = item.substr(0, blank);
        // An attribute may stand alone or carry text: "locked" and "locked on a USB disk" both
        // give the key "locked". The empty item between two records has an empty key and matches
        // nothing below.
        std::string_view value = blank == std::string_view::npos ? std::string_view() : item.substr(blank + 1);
        if (key == "worktree") {
            finish();
            open = Open{};
            open->worktree.path = std::string(value);
            continue;
        }
        if (!open) continue;
        if (key == "HEAD") {
            open->head_id = std::string(value);
        } else if (key == "branch") {
            if (value.starts_with("refs/heads/")) value.remove_prefix(11);
            open->branch = std::string(value);
        } else if (key == "locked") {
            open->worktree.locked = true;
        } else if (key == "prunable") {
            open->worktree.prunable = true;
        }
    }
    // The last record has no following "worktree" item to close it.
    finish();
    return worktrees;
}

} // namespace zand::git
