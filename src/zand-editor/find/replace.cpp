/*
 * Turns a list of find results into one edit. collect_replacements searches the text again and
 * keeps the targets that are still matches, expand_replacement fills in group references for regex
 * queries, and replace_matches packs the results into a single edit step.
 * Document::replace_all_matches runs these in order and applies the step. Targets must be sorted,
 * because they are grouped by line and the matches are looked up by binary search.
 */
#include "zand-editor/find/replace.h"

#include "zand-core/line_ending.h"
#include "zand-editor/document.h"
#include "zand-i18n/cached_message.h"
#include "zand-platform/utf8.h"

#include <algorithm>

namespace zand::editor {

// Both chars of a known escape are consumed together, so two backslashes and an "n" give a
// backslash and an "n", not a line ending. A backslash at the very end is copied as it is.
std::string unescape_replacement(std::string_view replacement, std::string_view line_ending) {
    std::string out;
    out.reserve(replacement.size());
    for (size_t i = 0; i < replacement.size(); ++i) {
        char c = replacement[i];
        if (c != '\\' || i + 1 >= replacement.size()) {
            out.push_back(c);
            continue;
        }
        char next = replacement[i + 1];
        if (next == '\\') {
            out.push_back('\\');
            ++i;
        } else if (next == 'n') {
            out.append(line_ending);
            ++i;
        } else if (next == 't') {
            out.push_back('\t');
            ++i;
        } else {
            out.push_back('\\'); // the next char is read on its own
        }
    }
    return out;
}

namespace {

bool is_group_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The text of a group named or numbered by `name`; empty when there is none.
std::string_view group_text(std::string_view name, const platform::Regex& regex, std::string_view haystack,
                            const platform::RegexMatch& match) {
    std::optional<uint32_t> number;
    // Only a name made wholly of digits is a number; "1a" is looked up as a group name.
    if (!name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        uint64_t n = 0;
        for (char c : name) {
            n = n * 10 + uint64_t(c - '0');
            // Checked after each digit, so n stays far below the range of 64 bits however many
            // digits follow.
            if (n > UINT32_MAX) return {};
        }
        number = uint32_t(n);
    } else if (!name.empty()) {
        number = regex.group_number(name);
    }
    // The group may be unknown, numbered past the last one, or present but unused by this match;
    // all three read as empty text.
    if (!number || *number >= match.groups.size() || !match.groups[*number]) return {};
    auto [s, e] = *match.groups[*number];
    return haystack.substr(s, e - s);
}

// A match of a haystack: its chars in the document and its bytes.
struct LocatedMatch {
    FindMatch chars;
    size_t byte_start = 0, byte_end = 0;
};

// A located match holds only its span, so the groups are fetched by matching again at its start.
// When that fails or ends at another byte, the groups would belong to a different match and the
// target gets no replacement. Plain templates skip this and are used as written.
std::optional<std::string> replacement_for(const SearchState& state, std::string_view template_text,
                                           bool expand, std::string_view haystack,
                                           const LocatedMatch& match) {
    if (!expand) return std::string(template_text);
    const platform::Regex& regex = *state.matcher->regex();
    platform::RegexMatch again = regex.match_at(haystack, match.byte_start);
    if (!again.matched() || again.end() != match.byte_end) return std::nullopt;
    return expand_replacement(template_text, regex, haystack, again);
}

// `found` must be in ascending order, which holds because matches are collected in text order. The
// search lands on the first match not before the target, and only an exact equal in both start and
// end counts as a hit.
const LocatedMatch* find_target(const std::vector<LocatedMatch>& found, const FindMatch& target) {
    auto it = std::lower_bound(found.begin(), found.end(), target,
                               [](const LocatedMatch& m, const FindMatch& t) { return m.chars < t; });
    return it != found.end() && it->chars == target ? &*it : nullptr;
}

} // namespace

// Copied group text is not read again, so a "$" inside it stays a plain char. Names take the
// longest run: "$1a" asks for a group "1a", while "${1}a" is group 1 followed by "a".
std::string expand_replacement(std::string_view replacement, const platform::Regex& regex,
                               std::string_view haystack, const platform::RegexMatch& match) {
    std::string out;
    out.reserve(replacement.size());
    for (size_t i = 0; i < replacement.size(); ++i) {
        char c = replacement[i];
        if (c != '$' || i + 1 >= replacement.size()) {
            out.push_back(c);
            continue;
        }
        char next = replacement[i + 1];
        if (next == '$') {
            out.push_back('$');
            ++i;
            continue;
        }
        if (next == '{') {
            size_t close = replacement.find('}', i + 2);
            if (close == std::string_view::npos) {
                // Only the "$" is written here; the "{" and what follows are read as ordinary text
                // in the next rounds.
                out.push_back('$');
                continue;
            }
            out.append(group_text(replacement.substr(i + 2, close - (i + 2)), regex, haystack, match));
            i = close;
            continue;
        }
        size_t end = i + 1;
        while (end < replacement.size() && is_group_name_char(replacement[end]))
            ++end;
        if (end == i + 1) {
            out.push_back('$');
            continue;
        }
        out.append(group_text(replacement.substr(i + 1, end - (i + 1)), regex, haystack, match));
        // The loop's own increment then lands on the first char after the name.
        i = end - 1;
    }
    return out;
}

// Targets without an equal match in the current text are dropped silently, so the result can be
// shorter than the list of targets, but it keeps their order.
std::vector<Replacement> collect_replacements(const SearchState& state, const Document& document,
                                              std::span<const FindMatch> targets) {
    std::vector<Replacement> out;
    if (!state.matcher || targets.empty()) return out;
    const SearchMatcher& matcher = *state.matcher;
    // A literal query may run on a regex engine too, for instance when it ignores case. Its
    // replacement must stay literal, so escapes and "$" are read only when the user's regex toggle
    // is also on.
    const bool expand = matcher.is_regex() && state.regex;
    const std::string template_text =
        expand ? unescape_replacement(state.replacement, core::line_ending_text(document.line_ending))
               : state.replacement;
    const DocumentText& text = document.text();

    if (matcher.multi_line) {
        if (text.is_large()) return out;
        const JoinedLines joined = text.joined_line_text();
        JoinedCursor cursor(joined);
        std::vector<LocatedMatch> found;
        find_matches(matcher, joined.text, [&](size_t from, size_t to) {
            // The cursor only moves forward, so the start has to be asked for before the end.
            uint64_t s = cursor.advance_to(from).char_offset;
            uint64_t e = cursor.advance_to(to).char_offset;
            found.push_back({{s, e}, from, to});
            return true;
        });
        for (const FindMatch& target : targets) {
            const LocatedMatch* hit = find_target(found, target);
            if (!hit) continue;
            auto replacement = replacement_for(state, template_text, expand, joined.text, *hit);
            if (replacement) out.push_back({target.start, target.end, std::move(*replacement)});
        }
        return out;
    }

    std::vector<LocatedMatch> found;
    // Sorted targets that start on the same line are neighbours, so each such group costs one read
    // and one search of its line.
    for (size_t i = 0; i < targets.size();) {
        const uint64_t line = text.char_to_line(targets[i].start);
        size_t next = i + 1;
        while (next < targets.size() && text.char_to_line(targets[next].start) == line)
            ++next;
        std::string line_text;
        if (const LargeText* large = text.large()) {
            auto read = large->read_line(line);
            if (!read) {
                i = next; // a line that can't be read replaces nothing
                continue;
            }
            line_text = std::move(*read);
        } else {
            line_text = text.line_text(line);
        }
        found.clear();
        // When the prefilter rules the line out, `found` stays empty and the loop below passes
        // over the group without replacing anything.
        if (matcher.engine() != MatcherEngine::Backtracking || matcher.line_may_match(line_text)) {
            size_t counted_byte = 0;
            uint64_t counted_char = text.line_to_char(line);
            find_matches(matcher, line_text, [&](size_t from, size_t to) {
                counted_char += platform::utf8_count_char_starts(
                    std::string_view(line_text).substr(counted_byte, from - counted_byte));
                uint64_t s = counted_char;
                counted_char +=
                    platform::utf8_count_char_starts(std::string_view(line_text).substr(from, to - from));
                counted_byte = to;
                found.push_back({{s, counted_char}, from, to});
                return true;
            });
        }
        // Leaves i at `next`, the first target of the following line.
        for (; i < next; ++i) {
            const LocatedMatch* hit = find_target(found, targets[i]);
            if (!hit) continue;
            auto replacement = replacement_for(state, template_text, expand, line_text, *hit);
            if (replacement) out.push_back({targets[i].start, targets[i].end, std::move(*replacement)});
        }
    }
    return out;
}

ErrorOr<core::EditStep> replace_matches(const Document& document, std::span<const Replacement> replacements,
                                        uint64_t anchor_after, uint64_t head_after, uint64_t limit) {
    bool too_long = false;
    SelectionTextsLimited walk(document.text(), replacements, too_long, limit);
    core::EditStep step;
    step.changes.reserve(replacements.size());
    // The walk reports its failures through too_long and error(), so both are looked at only once
    // it has stopped. Either one returns before the step is handed out, so a partly filled step is
    // never applied.
    while (auto change = walk.next())
        step.changes.push_back(std::move(*change));
    if (too_long)
        return std::unexpected(
            Error::from_string(std::string(ZAND_CACHED_MESSAGE("editor-replace-too-long"))));
    if (walk.error()) return std::unexpected(*walk.error());
    step.primary_before = document.primary();
    step.primary_after = {anchor_after, head_after};
    step.time = core::MonotonicInstant::now();
    step.no_merge = true;
    return step;
}

// The matcher is refreshed before collecting, because the targets are checked against the state's
// current query. With nothing left to replace it returns 0 and makes no edit. The result counts
// the replacements made, not the targets given.
ErrorOr<uint64_t> Document::replace_all_matches(SearchState& state, std::span<const FindMatch> targets) {
    if (auto reason = readonly_reason()) return std::unexpected(Error::from_string(std::move(*reason)));
    state.refresh_matcher();
    std::vector<Replacement> replacements = collect_replacements(state, *this, targets);
    if (replacements.empty()) return 0;
    // No change lies before the first replacement's start, so this offset means the same place
    // before and after the edit.
    const uint64_t caret = replacements.front().start;
    core::EditStep step = TRY(replace_matches(*this, replacements, caret, caret));
    TRY(apply_edit(std::move(step)));
    return uint64_t(replacements.size());
}

} // namespace zand::editor
