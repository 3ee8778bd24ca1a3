/*
 * Keeps a find bar's matches in step with a document that may be edited between calls. advance
 * lets refresh_matcher replace a stale matcher, works out which old results still hold, then hands
 * the rest of the text to scan_lines or scan_joined. Both scanners append to matches and
 * matching_lines, so results for text about to be scanned again must be removed first.
 */
#include "zand-editor/find/search_state.h"

#include "zand-editor/document.h"
#include "zand-i18n/cached_message.h"

#include <algorithm>

namespace zand::editor {

// Reads matcher, so a new one must be in place before the call.
void SearchState::clear_results() {
    current.reset();
    matches.clear();
    matching_lines.clear();
    gave_up = false;
    gave_up_line = 0;
    scanning = matcher.has_value();
    next_line = next_char = 0;
}

void SearchState::refresh_matcher() {
    BuiltQuery wanted{query, case_sensitive, whole_word, regex};
    if (built_query && *built_query == wanted) return;
    matcher.reset();
    error.reset();
    if (!query.empty()) {
        ErrorOr<SearchMatcher> built = build_search_regex(find_query());
        if (built)
            matcher = std::move(*built);
        else
            error = built.error().message();
    }
    // Recorded after a failed build too, so a pattern that does not compile is not tried again on
    // every advance.
    built_query = std::move(wanted);
    clear_results();
}

void SearchState::advance(const Document& document) {
    refresh_matcher();
    const DocumentText& text = document.text();
    if (!(results_valid && scan_doc_id == document.id && scan_version == document.version())) {
        // The first line changed since the last scan, when the log holds
        // every edit since then.
        uint64_t restart = 0;
        // A multi-line match can start above the edited line and reach into it, so such a query
        // keeps restart at 0.
        if (results_valid && scan_doc_id == document.id && matcher && !matcher->multi_line &&
            document.version() > scan_version) {
            uint64_t newer = 0;
            uint64_t first_line = UINT64_MAX;
            for (const EditLogEntry& entry : document.change_log) {
                if (entry.version <= scan_version) continue;
                ++newer;
                first_line = std::min(first_line, entry.line);
            }
            // From scan_version 5 to version 8 the log must hold three newer entries; if their
            // lines are 40, 12 and 30, restart is 12. With one entry missing it stays 0.
            if (newer == document.version() - scan_version) restart = first_line;
        }
        // The first line the old results do not cover: where the last slice stopped, no line when
        // the scan reached the end, or the line after the last match when the cap ended it.
        uint64_t resume;
        if (scanning)
            resume = next_line;
        else if (matches.size() < MAX_FIND_MATCHES)
            resume = UINT64_MAX;
        else
            resume = matching_lines.empty() ? 0 : matching_lines.back() + 1;
        const uint64_t from = std::min(resume, restart);
        results_valid = true;
        scan_doc_id = document.id;
        scan_version = document.version();
        if (from > 0 && from < text.len_lines()) {
            const uint64_t offset = text.line_to_char(from);
            matches.erase(std::partition_point(matches.begin(), matches.end(),
                                               [&](const FindMatch& m) { return m.start < offset; }),
                          matches.end());
            matching_lines.erase(std::lower_bound(matching_lines.begin(), matching_lines.end(), from),
                                 matching_lines.end());
            if (gave_up && gave_up_line >= from) gave_up = false;
            current.reset();
            next_line = from;
            next_char = offset;
            scanning = matches.size() < MAX_FIND_MATCHES;
        } else {
            clear_results();
        }
    }
    // Cleared up front, so that it stays set after this call only when scan_lines has lines left.
    const bool go_on = scanning;
    scanning = false;
    if (!go_on || !matcher) return;
    if (matcher->multi_line) {
        if (text.is_large()) {
            error = std::string(ZAND_CACHED_MESSAGE("editor-find-large-multiline"));
            return;
        }
        error.reset();
        scan_joined(document);
        return;
    }
    error.reset();
    scan_lines(document);
}

void SearchState::scan_lines(const Document& document) {
    FindScan scan(*matcher, matches, matching_lines, clock, slice_budget);
    scan.use_prefilter = matcher->engine() == MatcherEngine::Backtracking;
    // An earlier slice's failure is passed in, and the test after the scan keeps gave_up_line at
    // the first one.
    if (gave_up) scan.engine_failure = gave_up_line;
    find_scan_lines(scan, document.text(), next_line);
    if (scan.engine_failure && !gave_up) {
        gave_up = true;
        gave_up_line = *scan.engine_failure;
    }
    if (scan.resume_line) {
        next_line = *scan.resume_line;
        next_char = scan.resume_char;
        scanning = true;
    }
}

void SearchState::scan_joined(const Document& document) {
    const JoinedLines joined = document.text().joined_line_text();
    JoinedCursor cursor(joined);
    find_matches(*matcher, joined.text, [&](size_t from, size_t to) {
        JoinedCursor::Position start = cursor.advance_to(from);
        JoinedCursor::Position end = cursor.advance_to(to);
        matches.push_back({start.char_offset, end.char_offset});
        // A match that ends right after a line break does not reach into the
        // line that follows.
        uint64_t last = end.line > start.line && end.at_line_start ? end.line - 1 : end.line;
        // Matches arrive in order, so a look at the last entry is enough to list a line once when
        // several matches touch it.
        for (uint64_t line = start.line; line <= last; ++line)
            if (matching_lines.empty() || matching_lines.back() < line) matching_lines.push_back(line);
        return matches.size() < MAX_FIND_MATCHES;
    });
    if (matcher->take_gave_up()) {
        gave_up = true;
        gave_up_line = 0;
    }
}

} // namespace zand::editor
