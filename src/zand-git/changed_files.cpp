#include "zand-git/changed_files.h"

#include "zand-platform/decimal.h"
#include "zand-platform/path_components.h"

#include <algorithm>

namespace zand::git {

namespace {

// The NUL-ended fields of "-z" output, one at a time.
class FieldReader {
  public:
    explicit FieldReader(std::string_view text) : m_rest(text) {}
    bool done() const { return m_rest.empty(); }
    std::string_view peek() const { return m_rest.substr(0, m_rest.find('\0')); }
    std::optional<std::string_view> next() {
        if (m_rest.empty()) return std::nullopt;
        size_t end = m_rest.find('\0');
        std::string_view field = m_rest.substr(0, end);
        m_rest.remove_prefix(end == std::string_view::npos ? m_rest.size() : end + 1);
        return field;
    }

  private:
    std::string_view m_rest;
};

// An unsigned decimal with an optional "+"; none for git's "-" and the rest.
std::optional<uint64_t> parse_count(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    return platform::parse_whole_decimal<uint64_t>(text);
}

// One raw line (":mode mode id id status"): the entry, with its paths read
// from the fields that follow; none when they are missing.
std::optional<GitChangedFile> read_raw_entry(std::string_view line, FieldReader& fields, std::string_view root) {
    size_t space = line.rfind(' ');
    char status = space == std::string_view::npos || space + 1 >= line.size() ? '\0' : line[space + 1];
    GitChangedFile entry;
    bool two_paths = status == 'R' || status == 'C';
    switch (status) {
    case 'A':
    case 'C':
        entry.kind = GitFileStatus::Added;
        break;
    case 'D':
        entry.kind = GitFileStatus::Deleted;
        break;
    case 'R':
        entry.kind = GitFileStatus::Renamed;
        break;
    default:
        entry.kind = GitFileStatus::Modified;
        break;
    }
    auto first = fields.next();
    if (!first) return std::nullopt;
    if (two_paths) {
        auto second = fields.next();
        if (!second) return std::nullopt;
        // A copy keeps its source: only the new file is listed.
        if (status == 'R') entry.old_path = platform::path_join(root, *first);
        entry.path = platform::path_join(root, *second);
    } else {
        entry.path = platform::path_join(root, *first);
    }
    return entry;
}

} // namespace

std::vector<GitChangedFile> parse_git_changed_files(std::string_view output, std::string_view root) {
    std::vector<GitChangedFile> entries;
    FieldReader fields(output);
    while (!fields.done() && fields.peek().starts_with(':')) {
        std::string_view line = *fields.next();
        auto entry = read_raw_entry(line, fields, root);
        if (!entry) break;
        entries.push_back(std::move(*entry));
    }
    for (GitChangedFile& entry : entries) {
        auto field = fields.next();
        if (!field) break;
        size_t tab1 = field->find('\t');
        size_t tab2 = tab1 == std::string_view::npos ? tab1 : field->find('\t', tab1 + 1);
        if (tab2 == std::string_view::npos) break;
        // A rename or copy leaves the path empty and names both in the next fields.
        if (tab2 + 1 == field->size() && (!fields.next() || !fields.next())) break;
        auto added = parse_count(field->substr(0, tab1));
        auto deleted = parse_count(field->substr(tab1 + 1, tab2 - tab1 - 1));
        if (added && deleted) entry.counts = std::pair(*added, *deleted);
    }
    std::stable_sort(entries.begin(), entries.end(), [](const GitChangedFile& a, const GitChangedFile& b) {
        return platform::compare_paths(a.path, b.path) < 0;
    });
    return entries;
}

GitResult<std::vector<GitChangedFile>> git_commit_changed_files(const GitContext& context, std::string_view root,
                                                                const std::optional<std::string>& base,
                                                                std::string_view commit,
                                                                std::shared_ptr<platform::ProcessCancel> cancel) {
    platform::ProcessCommand command = git_command(context, root);
    command.args.insert(command.args.end(), {"diff-tree", "-r", "-M", "-z", "--no-commit-id", "--raw", "--numstat"});
    if (base) {
        command.args.insert(command.args.end(), {"--end-of-options", *base, std::string(commit)});
    } else {
        // Plain "--root" lists nothing for a merge: compare it with its first
        // parent. A root commit is still listed as created, and the one git
        // run spares a parent look-up of its own.
        command.args.insert(command.args.end(),
                            {"--diff-merges=first-parent", "--root", "--end-of-options", std::string(commit)});
    }
    auto output = git_run_capture(std::move(command), GIT_LOOKUP_TIMEOUT, std::move(cancel));
    if (!output) return std::unexpected(std::move(output).error());
    return parse_git_changed_files(*output, root);
}

} // namespace zand::git
