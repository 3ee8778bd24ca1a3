#pragma once
// Places to jump to, as the places popup lists them: the folder search's
// confirmed matches turned into places (ordered, merged, filtered by
// language), the usages worker that confirms them off the main thread, the
// places of the active document and of the open documents, and the popup's
// query filter and counts.
//
// Threads: usages_worker runs on its own thread with everything it reads
// owned by its job (the shared word and the snapshot's ropes are read-only
// there); it talks back only through its channel and its wake. The other
// functions are pure and may run on any thread.

#include "zand-navigation/find_usages.h"
#include "zand-navigation/place.h"
#include "zand-platform/channel.h"
#include "zand-platform/error.h"
#include "zand-platform/main_wake.h"
#include "zand-platform/rope.h"
#include "zand-workspace/search_file.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zand::syntax {
struct Language;
}

namespace zand::navigation {

// Whether usage `a` lists before `b`: the origin's file first, then by
// shown path bytes (a prefix first), line, and column (an unknown one first).
bool usage_order(std::string_view origin_path, const Place& a, const Place& b);

// The chars of the last occurrence of `name` within bytes [start, end) of
// the preview; none when that range is outside the preview or splits a
// char, or the name is not in it.
std::optional<PreviewRange> name_range_in_preview(std::string_view preview, uint64_t start, uint64_t end,
                                                  std::string_view name);

// A walk over one file's matches, one place per match, in order.
struct PlacesOfFile {
    const workspace::FileMatches* file = nullptr;
    std::string_view name;
    PlaceKind kind = PlaceKind::Usages;
    size_t next = 0; // the next match's index
};

// The next match's place: its column only for usages (a definition's match
// is the whole declaration), its highlight the name within the match.
std::optional<Place> next_place_of_file(PlacesOfFile& walk);

// Where a place search started.
struct PlaceOrigin {
    std::string path;  // the active document's; empty when it has none
    uint64_t line = 0; // usages: the definition's own line, never listed
    const syntax::Language* language = nullptr;
};

// The places of the confirmed matches, in order. Definitions leave out the
// origin's file (its definitions were looked at in the document); usages
// leave out the origin's line in the origin's file.
std::vector<Place> search_places(std::span<const workspace::FileMatches> results, PlaceKind kind,
                                 std::string_view name, const PlaceOrigin& origin);

// Usages in usage_order, the places on one line merged into one.
void order_usage_places(std::vector<Place>& places, std::string_view origin_path);

// Definitions in languages related to the origin's only, unless none is;
// then related first, those in the origin's folder next, then by shown path.
void order_definition_places(std::vector<Place>& places, const syntax::Language& origin_language,
                             std::string_view origin_path);

// The places a finished search shows: search_places, then ordered by kind.
std::vector<Place> finished_places(std::span<const workspace::FileMatches> results, PlaceKind kind,
                                   std::string_view name, const PlaceOrigin& origin);

// The usages worker's one message: the confirmed matches.
using UsagesFound = std::vector<workspace::FileMatches>;

struct UsagesJob {
    std::vector<workspace::FileMatches> results; // the project search's
    std::shared_ptr<const UsageWord> word;
    PlaceKind kind = PlaceKind::Usages;
    // Open documents' texts, read instead of their files.
    OpenDocumentsSnapshot open_documents{};
    platform::Sender<UsagesFound> sender{};
    // Set by the window when it drops the search: the worker stops before
    // its next file and sends nothing.
    std::shared_ptr<const std::atomic<bool>> stop{};
    // Called after the message was sent (the window posts its progress event).
    platform::MainWake wake{};
    // Seam for tests: called with each file's path before it is read.
    std::function<void(const std::string&)> before_file{};
};

// Re-reads each matched file (an open document's snapshot text instead of
// its file) and keeps only its real definitions or usages; a file that has
// vanished, cannot be read, is binary or is not UTF-8 is left out. Sends one
// message, then wakes; a send nobody receives is ignored.
void usages_worker(UsagesJob job);

// Runs usages_worker on a new named thread.
platform::ErrorOr<void> start_usages_worker(UsagesJob job);

// The usage places of the active document: one per occurrence whose flag is
// 1 and whose line is not the excluded one (occurrences and flags are taken
// in step until either ends), the preview its line without leading white
// space, the range over the name.
std::vector<Place> usage_place_items(std::span<const UsagePosition> occurrences,
                                     std::span<const uint8_t> flags, std::optional<uint64_t> excluded_line,
                                     uint64_t name_chars, const platform::Rope& text, std::string_view path,
                                     std::string_view shown_path);

// An open document as the definition search reads it.
struct PlaceDocument {
    std::string path; // empty without one
    std::string shown_path;
    platform::Rope text;
};

// The lines of a text the plain definition matcher accepts, in order, each
// with one range over the name.
std::vector<Place> find_definition_candidates(const DefinitionMatcher& matcher,
                                              const PlaceDocument& document);

// find_definition_candidates over each document in order; the origin's own
// (by path components) is passed over unless `include_origin`. Nothing for a
// name the matcher refuses.
std::vector<Place> definition_candidates_in_documents(std::span<const PlaceDocument> documents,
                                                      std::string_view origin_path, bool include_origin,
                                                      std::string_view name,
                                                      const syntax::Language& origin_language);

// The indexes of the places the popup's query keeps, in order: all for an
// empty query, else those whose shown path or preview holds it, both
// lower-cased.
std::vector<size_t> filter_places(std::span<const Place> places, std::string_view query);

// A place counts its highlights, at least 1.
uint64_t place_count(const Place& place);
uint64_t places_total(std::span<const Place> places);
// The total of the listed rows; an index outside the places is passed over.
uint64_t places_total(std::span<const Place> places, std::span<const size_t> rows);

// The chars of a preview left out in front so that its first highlight
// shows within `visible_columns`, never past the highlight's start.
uint64_t preview_skip(std::optional<PreviewRange> first_highlight, uint64_t visible_columns);

} // namespace zand::navigation
