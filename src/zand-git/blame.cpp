#include "zand-git/blame.h"

#include "zand-editor/files/save_file.h"

#include "zand-git/log.h"
#include "zand-git/parse.h"
#include "zand-git/repository.h"
#include "zand-platform/decimal.h"
#include "zand-platform/utf8.h"

#include <cctype>
#include <optional>
#include <unordered_map>

namespace zand::git {

namespace {

// A signed decimal with an optional "+" or "-"; 0 when empty, unreadable or
// out of range.
int64_t parse_signed_decimal(std::string_view text) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) return 0;
    }
    return platform::parse_whole_decimal<int64_t>(text).value_or(0);
}

// Digits only; nothing when empty, unreadable or out of range.
std::optional<uint64_t> parse_unsigned_decimal(std::string_view text) {
    if (text.starts_with('+')) return std::nullopt;
    return platform::parse_whole_decimal<uint64_t>(text);
}

// Two characters read as a decimal number, 0 when they are not two digits.
int64_t two_digits(std::string_view text) {
    if (text.size() != 2 || !std::isdigit(static_cast<unsigned char>(text[0])) ||
        !std::isdigit(static_cast<unsigned char>(text[1])))
        return 0;
    return (text[0] - '0') * 10 + (text[1] - '0');
}

// The n-th (0-based) space-separated field of a line, empty when missing.
std::string_view field(std::string_view line, size_t n) {
    for (; n > 0; --n) {
        size_t space = line.find(' ');
        if (space == std::string_view::npos) return {};
        line.remove_prefix(space + 1);
    }
    return line.substr(0, line.find(' '));
}

} // namespace

int64_t parse_blame_time_zone(std::string_view value) {
    if (value.empty()) return 0;
    int64_t sign = value.front() == '-' ? -1 : 1;
    std::string_view rest = value.substr(1);
    int64_t hours = rest.size() >= 2 ? two_digits(rest.substr(0, 2)) : 0;
    int64_t minutes = rest.size() >= 4 ? two_digits(rest.substr(2, 2)) : 0;
    return sign * (hours * 3600 + minutes * 60);
}

BlameResult parse_blame_porcelain(std::string_view output, size_t line_count) {
    BlameResult result;
    // Keyed by views into `output`, which outlives the parse.
    std::unordered_map<std::string_view, uint32_t> index_of;
    std::string_view current_id;
    uint32_t current = 0;
    size_t final_line = 0;
    bool after_header = false;
    // Output is read as bytes: the delimiters are ASCII, which replacing
    // invalid UTF-8 never touches, so only the texts kept are decoded.
    for_each_output_line(output, [&](std::string_view line) {
        if (line.starts_with('\t')) {
            if (!after_header) return;
            after_header = false;
            if (final_line >= line_count) return;
            if (result.lines.size() <= final_line) result.lines.resize(final_line + 1, current);
            result.lines[final_line] = current;
            return;
        }
        size_t space = line.find(' ');
        std::string_view first = line.substr(0, space);
        if (is_full_commit_id(first)) {
            // Id, line in the commit, line in the text (from 1), group size.
            std::optional<uint64_t> number = parse_unsigned_decimal(field(line, 2));
            final_line = number && *number > 0 ? size_t(*number - 1) : 0;
            after_header = true;
            // Runs of one commit repeat its id line after line.
            if (first == current_id) return;
            auto [found, added] = index_of.try_emplace(first, uint32_t(result.commits.size()));
            current = found->second;
            current_id = first;
            if (!added) return;
            BlameCommit& commit = result.commits.emplace_back();
            commit.oid = std::string(first);
            commit.uncommitted = first.find_first_not_of('0') == std::string_view::npos;
            return;
        }
        if (!after_header) return;
        std::string_view value =
            space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        BlameCommit& commit = result.commits[current];
        if (first == "author")
            commit.author = platform::utf8_lossy(value);
        else if (first == "summary")
            commit.summary = platform::utf8_lossy(value);
        else if (first == "author-time")
            commit.author_time = parse_signed_decimal(value);
        else if (first == "author-tz")
            commit.author_tz = parse_blame_time_zone(value);
    });
    return result;
}

GitResult<BlameResult> git_blame(const BlameRequest& request) {
    // Git compares bytes, so the text goes in the file's own encoding; a
    // document read with replacement chars can't be edited and is blamed
    // as saved.
    std::optional<std::string> contents;
    if (!request.encoding.makes_read_only()) {
        auto bytes = editor::encode_for_save(request.text, request.encoding);
        if (!bytes) return git_error(bytes.error().text());
        contents = std::move(*bytes);
        if (request.encoding.tag == editor::TextEncodingTag::Utf8Bom) contents->insert(0, "\xEF\xBB\xBF");
    }
    auto context = git_context(*request.slot, request.environment);
    if (!context) return std::unexpected(git_unusable_message(context.error()));
    auto relative = repo_relative_path(request.path, request.root);
    if (!relative) return std::unexpected(std::move(relative).error());
    platform::ProcessCommand command = git_command(*context, request.root);
    command.args.insert(command.args.end(), {"blame", "--no-textconv", "--porcelain"});
    if (contents) command.args.insert(command.args.end(), {"--contents", "-"});
    command.args.insert(command.args.end(), {"--", std::move(*relative)});
    auto output =
        git_run_capture(std::move(command), GIT_LISTING_TIMEOUT, std::make_shared<platform::ProcessCancel>(),
                        std::move(contents).value_or(""));
    if (!output) return std::unexpected(std::move(output).error());
    return parse_blame_porcelain(*output, request.text.len_lines());
}

void git_blame_job(BlameRequest request) {
    auto outcome = git_blame(request);
    (void)request.sender.send(
        BlameReply{std::move(outcome), std::move(request.text), request.document_id, request.version});
}

} // namespace zand::git
