/*
 * Builds, orders, filters and counts the places shown for definitions, usages and bookmarks.
 * Project search results become places through search_places and are then ordered by kind in
 * finished_places; places in open texts are built straight from the rope by place_on_line.
 * usages_worker runs before that on its own thread, checking search results against each file's
 * text and sending back those it keeps. Search results and regex hits count in bytes in part,
 * while highlights count chars of the preview, so offsets are converted on the way.
 */
#include "zand-navigation/places.h"

#include "zand-config/whole_file.h"
#include "zand-editor/document_paths.h"
#include "zand-platform/path_components.h"
#include "zand-platform/thread.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"
#include "zand-syntax/language.h"

#include <algorithm>
#include <cstring>

namespace zand::navigation {

using workspace::FileMatches;
using workspace::SearchMatch;

namespace {

// A UTF-8 continuation byte has the form 10xxxxxx and cannot start a character. The end of the
// text counts as a boundary; an offset past it does not.
bool is_char_boundary(std::string_view s, uint64_t byte) {
    return byte == s.size() || (byte < s.size() && (uint8_t(s[byte]) & 0xC0) != 0x80);
}

// A line of the text without any line-break char.
std::string line_without_breaks(const platform::Rope& text, uint64_t line) {
    std::string s = text.line_string(size_t(line));
    // Erasing single bytes cannot damage a character, since these two values never occur inside a
    // multi-byte UTF-8 sequence.
    std::erase_if(s, [](char c) { return c == '\n' || c == '\r'; });
    return s;
}

// The line without its leading White_Space chars, and how many there were.
std::pair<std::string, uint64_t> trim_leading_white_space(std::string_view line) {
    uint64_t chars = 0;
    size_t bytes = 0;
    while (bytes < line.size()) {
        platform::Utf8Step step = platform::utf8_decode(line, bytes);
        if (!platform::is_white_space(step.cp)) break;
        bytes += step.len;
        ++chars;
    }
    return {std::string(line.substr(bytes)), chars};
}

// One place on a line of a document, the name at `column` of the untrimmed line.
Place place_on_line(const platform::Rope& text, uint64_t line, uint64_t column, uint64_t name_chars,
                    std::string_view path, std::string_view shown_path) {
    auto [preview, indent] = trim_leading_white_space(line_without_breaks(text, line));
    // The place keeps the column of the untrimmed line, but the highlight is relative to the
    // trimmed preview. Column 8 with 4 chars of indentation and a name of 3 chars gives the
    // highlight 4 to 7. A column within the indentation is clamped to 0 so that the unsigned
    // subtraction cannot wrap.
    uint64_t start = column > indent ? column - indent : 0;
    return Place{.column = column,
                 .path = std::string(path),
                 .shown_path = std::string(shown_path),
                 .preview = std::move(preview),
                 .highlights = {{start, start + name_chars}},
                 .line = line};
}

// A file's text as the worker reads it: its open document's, else its
// bytes when they are text.
std::optional<platform::Rope> text_of_file(const std::string& path,
                                           const OpenDocumentsSnapshot& open_documents) {
    // The open document wins over the file on disk, so unsaved edits are what gets checked.
    if (auto open = open_documents.find(path); open != open_documents.end()) return open->second;
    platform::ErrorOr<std::string> bytes = config::read_whole_file(path);
    if (!bytes) return std::nullopt;
    // The project search's own test for a binary file.
    if (std::memchr(bytes->data(), 0, std::min(bytes->size(), workspace::SEARCH_SNIFF_BYTES)))
        return std::nullopt;
    if (!platform::utf8_is_valid(*bytes)) return std::nullopt;
    return platform::Rope(*bytes);
}

} // namespace

// A strict ordering for sorting: the origin file comes first, then the shown path, the line and
// the column.
bool usage_order(std::string_view origin_path, const Place& a, const Place& b) {
    bool a_origin = platform::paths_equal(a.path, origin_path);
    bool b_origin = platform::paths_equal(b.path, origin_path);
    if (a_origin != b_origin) return a_origin;
    // std::string compares bytes as unsigned, a prefix first.
    if (int order = a.shown_path.compare(b.shown_path); order != 0) return order < 0;
    if (a.line != b.line) return a.line < b.line;
    return a.column < b.column; // an absent column is below every value
}

std::optional<PreviewRange> name_range_in_preview(std::string_view preview, uint64_t start, uint64_t end,
                                                  std::string_view name) {
    // Rejects a range that does not fit the preview, so the substr below cannot throw or run past
    // the end.
    if (name.empty() || start > end || end > preview.size()) return std::nullopt;
    if (!is_char_boundary(preview, start) || !is_char_boundary(preview, end)) return std::nullopt;
    std::string_view within = preview.substr(start, end - start);
    // Takes the last occurrence, since a highlight may cover more than the name. In "é foo" with
    // the byte range 0 to 6, "foo" is found at byte 3, and the two chars before it make the result
    // 2 to 5.
    size_t found = within.rfind(name);
    if (found == std::string_view::npos) return std::nullopt;
    // Both texts are UTF-8, so a match of the name starts and ends on char boundaries.
    uint64_t first = platform::utf8_char_count(preview.substr(0, start + found));
    return PreviewRange{first, first + platform::utf8_char_count(name)};
}

// Call repeatedly until it returns nothing; `walk.next` is the cursor and moves on by one match
// each time. `walk.file` is only borrowed and must stay alive for the whole walk.
std::optional<Place> next_place_of_file(PlacesOfFile& walk) {
    if (!walk.file || walk.next >= walk.file->matches.size()) return std::nullopt;
    const SearchMatch& match = walk.file->matches[walk.next++];
    Place place{.column = std::nullopt,
                .path = walk.file->path,
                .shown_path = walk.file->label,
                .preview = match.preview,
                .highlights = {},
                .line = match.line};
    // For a definition the column stays absent, as the match only tells the line. The other kinds
    // take the match's start as the column.
    if (walk.kind != PlaceKind::Definitions) place.column = match.start_column;
    if (auto range =
            name_range_in_preview(match.preview, match.highlight_start, match.highlight_end, walk.name))
        place.highlights.push_back(*range);
    return place;
}

std::vector<Place> search_places(std::span<const FileMatches> results, PlaceKind kind, std::string_view name,
                                 const PlaceOrigin& origin) {
    std::vector<Place> places;
    for (const FileMatches& file : results) {
        bool origin_file = !origin.path.empty() && platform::paths_equal(file.path, origin.path);
        // Definitions from the search leave out the origin file entirely. Other kinds lose only
        // the matches on the origin line and keep the rest of that file.
        if (origin_file && kind == PlaceKind::Definitions) continue;
        PlacesOfFile walk{.file = &file, .name = name, .kind = kind};
        while (std::optional<Place> place = next_place_of_file(walk)) {
            if (origin_file && place->line == origin.line) continue;
            places.push_back(std::move(*place));
        }
    }
    return places;
}

// The order must be settled before the merge, which then receives the places of one file next to
// each other.
void order_usage_places(std::vector<Place>& places, std::string_view origin_path) {
    std::stable_sort(places.begin(), places.end(),
                     [&](const Place& a, const Place& b) { return usage_order(origin_path, a, b); });
    merge_usage_results_by_file(places);
}

void order_definition_places(std::vector<Place>& places, const syntax::Language& origin_language,
                             std::string_view origin_path) {
    struct Keyed {
        Place place;
        bool related = false;
        bool in_origin_folder = false;
    };
    std::string_view folder = platform::path_parent(origin_path);
    if (folder.empty()) folder = "/";
    std::vector<Keyed> keyed;
    keyed.reserve(places.size());
    bool any_related = false;
    for (Place& place : places) {
        // Both keys are worked out from place.path before the place is moved into `keyed`.
        bool related = editor::path_language_related(origin_language, place.path);
        bool in_folder = platform::paths_equal(platform::path_parent(place.path), folder);
        any_related = any_related || related;
        keyed.push_back({std::move(place), related, in_folder});
    }
    // Unrelated languages are dropped only when at least one related place exists; otherwise all
    // places stay, so the list never becomes empty through this step.
    if (any_related) std::erase_if(keyed, [](const Keyed& k) { return !k.related; });
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.related != b.related) return a.related;
        if (a.in_origin_folder != b.in_origin_folder) return a.in_origin_folder;
        // Places of one file compare equal here, and the stable sort keeps them in the order they
        // came in.
        return a.place.shown_path < b.place.shown_path;
    });
    places.clear();
    for (Keyed& k : keyed)
        places.push_back(std::move(k.place));
}

std::vector<Place> finished_places(std::span<const FileMatches> results, PlaceKind kind,
                                   std::string_view name, const PlaceOrigin& origin) {
    std::vector<Place> places = search_places(results, kind, name, origin);
    if (kind == PlaceKind::Definitions) {
        // Without an origin language there is nothing to relate the places to, so they stay in
        // search order.
        if (origin.language) order_definition_places(places, *origin.language, origin.path);
    } else {
        order_usage_places(places, origin.path);
    }
    return places;
}

// Takes the job by value and owns it until the end. Without a word no file is read and an empty
// list is sent, so the receiver still gets an answer.
void usages_worker(UsagesJob job) {
    UsagesFound kept;
    if (job.word) {
        bool classify = job.kind != PlaceKind::Definitions;
        for (FileMatches& file : job.results) {
            // Checked once per file. Relaxed order is enough because the flag guards no other
            // data. A stopped worker returns without sending a result or calling wake.
            if (job.stop && job.stop->load(std::memory_order_relaxed)) return;
            if (job.before_file) job.before_file(file.path);
            std::optional<platform::Rope> text = text_of_file(file.path, job.open_documents);
            if (!text) {
                // A file that can't be read, or whose bytes are not text, contributes no usages.
                workspace::drop_file_matches(std::move(file));
                continue;
            }
            if (auto confirmed = keep_usages_in_text(std::move(file), *text, *job.word, classify))
                kept.push_back(std::move(*confirmed));
        }
    }
    (void)job.sender.send(std::move(kept));
    // The result is sent and the sender released before wake runs, so whoever is woken finds both
    // already done.
    job.sender.reset();
    job.wake();
}

platform::ErrorOr<void> start_usages_worker(UsagesJob job) {
    // The lambda is mutable because it moves the captured job on into the worker, which is why it
    // can run only once.
    return platform::spawn_detached_thread(
        "zand-usages", 0, [job = std::move(job)]() mutable { usages_worker(std::move(job)); });
}

std::vector<Place> usage_place_items(std::span<const UsagePosition> occurrences,
                                     std::span<const uint8_t> flags, std::optional<uint64_t> excluded_line,
                                     uint64_t name_chars, const platform::Rope& text, std::string_view path,
                                     std::string_view shown_path) {
    std::vector<Place> places;
    // A position without a flag is ignored, as is a flag without a position.
    size_t count = std::min(occurrences.size(), flags.size());
    for (size_t i = 0; i < count; ++i) {
        const UsagePosition& at = occurrences[i];
        // Only the flag value 1 keeps a position. An absent excluded_line equals no line and so
        // excludes nothing. Lines past the end of the text are skipped before the rope is asked
        // for them.
        if (flags[i] != 1 || at.line == excluded_line || at.line >= text.len_lines()) continue;
        places.push_back(place_on_line(text, at.line, at.char_in_line, name_chars, path, shown_path));
    }
    return places;
}

std::vector<Place> find_definition_candidates(const DefinitionMatcher& matcher,
                                              const PlaceDocument& document) {
    std::vector<Place> places;
    uint64_t name_chars = platform::utf8_char_count(matcher.word);
    // Gives at most one place per line, in line order. The matcher sees the line without its break
    // but with its indentation, so the hit's column fits the untrimmed line that place_on_line
    // expects.
    for (uint64_t line = 0; line < document.text.len_lines(); ++line) {
        std::string text = line_without_breaks(document.text, line);
        if (std::optional<DefinitionHit> hit = matcher.match_line(text))
            places.push_back(place_on_line(document.text, line, hit->column, name_chars, document.path,
                                           document.shown_path));
    }
    return places;
}

std::vector<Place> definition_candidates_in_documents(std::span<const PlaceDocument> documents,
                                                      std::string_view origin_path, bool include_origin,
                                                      std::string_view name,
                                                      const syntax::Language& origin_language) {
    std::vector<Place> places;
    std::optional<DefinitionMatcher> matcher =
        DefinitionMatcher::new_matcher(name, false, origin_language.word_lacks_sigil(name));
    // No matcher could be made for this name, so there are no candidates.
    if (!matcher) return places;
    for (const PlaceDocument& document : documents) {
        // A document without a path is never taken for the origin and is always searched.
        if (!include_origin && !document.path.empty() && platform::paths_equal(document.path, origin_path))
            continue;
        std::vector<Place> found = find_definition_candidates(*matcher, document);
        std::move(found.begin(), found.end(), std::back_inserter(places));
    }
    return places;
}

// Returns indexes into `places` in ascending order, not copies, so they hold only while that list
// is unchanged. Both sides are lowered, and an empty query keeps every row.
std::vector<size_t> filter_places(std::span<const Place> places, std::string_view query) {
    std::vector<size_t> rows;
    std::string needle = platform::to_lower(query);
    for (size_t i = 0; i < places.size(); ++i) {
        if (needle.empty() || platform::to_lower(places[i].shown_path).find(needle) != std::string::npos ||
            platform::to_lower(places[i].preview).find(needle) != std::string::npos)
            rows.push_back(i);
    }
    return rows;
}

uint64_t place_count(const Place& place) {
    // A place without a highlight still counts as one, so a total never falls below the number of
    // rows.
    return std::max<uint64_t>(place.highlights.size(), 1);
}

uint64_t places_total(std::span<const Place> places) {
    uint64_t total = 0;
    for (const Place& place : places)
        total += place_count(place);
    return total;
}

uint64_t places_total(std::span<const Place> places, std::span<const size_t> rows) {
    uint64_t total = 0;
    for (size_t row : rows)
        if (row < places.size()) total += place_count(places[row]);
    return total;
}

// How many leading columns of a preview to cut so that its first highlight shows. Nothing is cut
// while the highlight's end plus 2 columns fits.
uint64_t preview_skip(std::optional<PreviewRange> first_highlight, uint64_t visible_columns) {
    if (!first_highlight || first_highlight->end + 2 <= visible_columns) return 0;
    uint64_t wanted =
        first_highlight->end + 4 > visible_columns ? first_highlight->end + 4 - visible_columns : 0;
    // With 80 visible columns and a highlight from 90 to 100, 104 - 80 = 24 columns are skipped,
    // leaving 4 after the name. The skip never passes the start of the highlight, so a name wider
    // than the view shows from its beginning.
    return std::min(wanted, first_highlight->start);
}

} // namespace zand::navigation
