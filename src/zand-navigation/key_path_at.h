#pragma once
// The caret's key path in JSON, YAML and TOML documents, as one text such
// as servers[0].name: the segments by language, their formatting, and a
// per-window cache so that painting, which asks every frame, computes it at
// most once per (document, version, caret position).
//
// Main thread only: the cache belongs to its window.

#include "zand-navigation/json_key_path.h"
#include "zand-platform/rope.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zand::navigation {

// A key, or an index of an array.
using KeySegment = KeyPathSegment;

// Documents larger than this are never scanned.
inline constexpr uint64_t KEY_PATH_MAX_BYTES = 4'194'304;
// A deeper path, or one with a longer key, is no path: such texts are
// hostile or generated, and the path would not fit where it is shown.
inline constexpr size_t KEY_PATH_MAX_SEGMENTS = JSON_DEPTH_LIMIT;
inline constexpr size_t KEY_PATH_MAX_KEY_BYTES = JSON_KEY_LIMIT;

// Segments joined left to right: an index as "[n]"; a key that reads as an
// identifier bare (after a "." unless it comes first); any other key, the
// empty one included, as ["..."] with backslashes and quotes escaped.
std::string format_key_path(std::span<const KeySegment> segments);

// The segments of the caret's line in a YAML document, outermost first,
// from the nearest key line or list item at or above it and its ancestors.
std::vector<KeySegment> yaml_key_path_at(const platform::Rope& text, uint64_t caret_char);

// The segments of the caret's line in a TOML document: the nearest table
// header at or above it (with the index of an array-of-tables entry), then
// the key before "=" on the caret's line unless that line is a comment or a
// header.
std::vector<KeySegment> toml_key_path_at(const platform::Rope& text, uint64_t caret_char);

// Carets remembered per document version: moving away and back finds the
// path again without a scan.
inline constexpr size_t KEY_PATH_CACHED_CARETS = 64;

struct KeyPathCacheEntry {
    uint64_t head = 0; // the caret, a char offset
    std::optional<std::string> result;
};

struct KeyPathCache {
    // The document, version and language the entries belong to.
    uint64_t document_id = 0;
    uint64_t version = 0;
    std::string language_id; // a document given another language keeps its version
    // Oldest first, at most KEY_PATH_CACHED_CARETS; empty: nothing cached.
    std::vector<KeyPathCacheEntry> entries;
    uint64_t computations = 0; // how many times a path was computed rather than reused
    // The incremental JSON scanner of the last JSON document asked about.
    std::optional<JsonKeyPathCache> json;
};

// The key path at the caret (a char offset) of a document, or none: only for
// the languages "json", "yaml" and "toml", texts of at most
// KEY_PATH_MAX_BYTES, carets in a key, and paths within the limits above.
// A result is reused while the document id, version and language are
// unchanged, for the last KEY_PATH_CACHED_CARETS carets asked about.
std::optional<std::string> key_path_at_caret(KeyPathCache& cache, uint64_t document_id, uint64_t version,
                                             std::string_view language_id, const platform::Rope& text,
                                             uint64_t caret_char);

} // namespace zand::navigation
