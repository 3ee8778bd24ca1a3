/*
 * Turns the text of git's log output into commits. A batch is cut at 0x1E into records, a record
 * at 0x1F into fields, and the seventh field at ", " into decorations, which are told apart by
 * their prefix. Failure stays local: an unreadable record or decoration yields nothing and its
 * caller leaves it out, while a bad time becomes 0. No state is shared between calls, so a long
 * output may be parsed in pieces, provided they are cut between records.
 */
#include "zand-git/log.h"

#include "zand-config/white_space.h"

#include <charconv>

namespace zand::git {

namespace {

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A decimal with an optional sign; 0 for anything else or an overflow.
int64_t parse_time(std::string_view text) {
    std::string_view digits = text;
    if (digits.starts_with('+') || digits.starts_with('-')) digits.remove_prefix(1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return 0;
    // std::from_chars takes a leading "-" but not a "+": "+60" is parsed as "60", while "-60" is
    // handed on whole.
    std::string_view number = text.starts_with('+') ? digits : text;
    int64_t value = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size()) return 0;
    return value;
}

std::string without_prefix(std::string_view text, std::string_view prefix) {
    if (text.starts_with(prefix)) text.remove_prefix(prefix.size());
    return std::string(text);
}

} // namespace

bool is_full_commit_id(std::string_view text) {
    if (text.size() != 40 && text.size() != 64) return false;
    for (char c : text)
        if (!is_hex_digit(c)) return false;
    return true;
}

namespace {

// One trimmed piece of the decorations; nothing for a ref that is not shown.
std::optional<GitRef> classify_decoration(std::string_view piece) {
    if (piece == "HEAD") return GitRef{GitRef::Kind::DetachedHead, std::nullopt};
    // "HEAD -> refs/heads/main" loses its first 8 characters, then the branch prefix, leaving
    // "main".
    if (piece.starts_with("HEAD -> "))
        return GitRef{GitRef::Kind::CurrentBranch, without_prefix(piece.substr(8), "refs/heads/")};
    if (piece.starts_with("tag: ")) return GitRef{GitRef::Kind::Tag, without_prefix(piece.substr(5), "refs/tags/")};
    if (piece.starts_with("refs/heads/")) return GitRef{GitRef::Kind::LocalBranch, std::string(piece.substr(11))};
    // A remote's HEAD only repeats one of its branches.
    if (piece.starts_with("refs/remotes/") && !piece.ends_with("/HEAD"))
        return GitRef{GitRef::Kind::RemoteBranch, std::string(piece.substr(13))};
    return std::nullopt;
}

} // namespace

std::vector<GitRef> parse_git_decorations(std::string_view text) {
    std::vector<GitRef> refs;
    while (true) {
        // Ref names cannot contain a space, so ", " never falls inside one, though a lone comma
        // may.
        size_t end = text.find(", ");
        std::string_view piece = config::trim_white_space(text.substr(0, end));
        if (auto ref = classify_decoration(piece)) refs.push_back(std::move(*ref));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 2);
    }
    return refs;
}

std::optional<GitLogCommit> parse_git_log_record(std::string_view record) {
    // Git ends its own output line after the 0x1E, so the line feed lands at the start of the next
    // record and would spoil its id.
    while (record.starts_with('\n'))
        record.remove_prefix(1);
    std::string_view fields[8];
    size_t count = 0;
    while (count < 8) {
        // The eighth field takes all that is left, so a 0x1F inside a subject stays part of it.
        size_t end = count == 7 ? std::string_view::npos : record.find('\x1f');
        fields[count++] = record.substr(0, end);
        if (end == std::string_view::npos) break;
        record.remove_prefix(end + 1);
    }
    // Seven fields are enough: a record ending after its decorations gets an empty subject.
    if (count < 7 || !is_full_commit_id(fields[0])) return std::nullopt;
    GitLogCommit commit;
    commit.oid = std::string(fields[0]);
    std::string_view parents = fields[1];
    while (!parents.empty()) {
        size_t start = parents.find_first_not_of(" \t\r\n");
        if (start == std::string_view::npos) break;
        parents.remove_prefix(start);
        // The last parent has no blank after it; the minimum turns npos into the rest of the text.
        size_t end = std::min(parents.find_first_of(" \t\r\n"), parents.size());
        commit.parents.emplace_back(parents.substr(0, end));
        parents.remove_prefix(end);
    }
    commit.author = std::string(fields[2]);
    commit.email = std::string(fields[3]);
    commit.time = parse_time(fields[4]);
    commit.date = std::string(fields[5]);
    commit.refs = parse_git_decorations(fields[6]);
    if (count == 8) commit.subject = std::string(fields[7]);
    return commit;
}

std::vector<GitLogCommit> parse_git_log_batch(std::string_view text) {
    std::vector<GitLogCommit> commits;
    while (!text.empty()) {
        size_t end = text.find('\x1e');
        // What follows the last 0x1E, usually a lone line feed, is tried as a record too and
        // dropped for want of fields.
        if (auto commit = parse_git_log_record(text.substr(0, end))) commits.push_back(std::move(*commit));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return commits;
}

} // namespace zand::git
