#pragma once
// Where the caret has been (the window's location history), and the places
// the window goes to once a loading document has its text.

#include "zand-navigation/place.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zand::navigation {
class DefinitionMatcher;
}

namespace zand::app {

struct App;

inline constexpr size_t LOCATION_HISTORY_LIMIT = 50;
// A caret move of at most this many lines is the same stop.
inline constexpr uint64_t LOCATION_MERGE_LINES = 10;

// One stop of the history: the document's path when it has one, for
// reopening it after its tab closed.
struct LocationEntry {
    std::optional<std::filesystem::path> path;
    uint64_t document_id = 0;
    uint64_t line = 0;   // zero-based
    uint64_t column = 0; // chars from the line start
    bool operator==(const LocationEntry&) const = default;
};

// The last caret the history looked at.
struct RecordedCaret {
    uint64_t document_id = 0;
    uint64_t head = 0;
    uint64_t version = 0;
    bool operator==(const RecordedCaret&) const = default;
};

// The last document version the history saw, to tell an edit from a move.
struct SeenVersion {
    uint64_t document_id = 0;
    uint64_t version = 0;
    bool operator==(const SeenVersion&) const = default;
};

// A document's scroll before quick open previewed a place in it.
struct SavedPreviewScroll {
    uint64_t document_id = 0;
    float scroll_y = 0;
    float scroll_x = 0;
};

struct NavigationState {
    std::vector<LocationEntry> location_history; // oldest first
    size_t location_index = 0;
    std::optional<RecordedCaret> last_recorded;
    std::optional<SeenVersion> last_seen_version;
    std::optional<SavedPreviewScroll> saved_preview_scroll;
};

// Work left for a document that is still loading, run once with the
// window when its text is there.
using DeferredLocationAction = std::function<void(App&)>;
struct AfterLoadAction {
    uint64_t document_id = 0;
    DeferredLocationAction action;
};

// A place to reveal in a document just opened: the name's column when known,
// else found on the line.
struct PendingPlace {
    std::optional<uint64_t> column;
    std::string name;
    uint64_t line = 0;
};

// A segment of the breadcrumb: the folder, the folders below it and the
// file; none for a name that stands for no path.
struct BreadcrumbSegment {
    std::string name;
    std::optional<std::filesystem::path> path;
    bool operator==(const BreadcrumbSegment&) const = default;
};

// A line with the chars to select on it, as a search result gives them.
struct LineColumnTarget {
    uint64_t line = 0;
    uint64_t start_column = 0;
    uint64_t end_column = 0;
};

} // namespace zand::app
