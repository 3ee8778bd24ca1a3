#pragma once
// The key path of the caret in a JSON document: the object keys and array
// indices from the outermost value to the caret, read by a small state
// machine (strings, escapes, line and block comments, the six structural
// chars) that never fails. A per-window cache keeps a copy of the state
// after every JSON_SNAPSHOT_INTERVAL chars, so a scan after an edit or a
// caret move resumes from the last snapshot the text still matches.
//
// Main thread only: the cache belongs to its window.

#include "zand-platform/rope.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zand::navigation {

inline constexpr uint64_t JSON_SNAPSHOT_INTERVAL = 16384;
// Bounds that keep hostile text from growing the state (and every snapshot
// taken after it) without end. A path through a deeper nesting or a longer
// key is no path.
inline constexpr size_t JSON_DEPTH_LIMIT = 512;
inline constexpr size_t JSON_KEY_LIMIT = 4096;       // bytes
inline constexpr size_t JSON_SNAPSHOT_LIMIT = 65536; // bytes of one packed state; larger ones are not kept

struct JsonFrame {
    enum class Kind : uint8_t { Array, Object };
    Kind kind = Kind::Object;
    uint64_t index = 0;             // array: the element the scan is in
    std::optional<std::string> key; // object: the last key read
    bool after_colon = false;       // object: a ":" followed that key
    bool operator==(const JsonFrame&) const = default;
};

enum class JsonScanMode : uint8_t { Normal, AfterSlash, String, LineComment, BlockComment };

struct JsonScanState {
    std::vector<JsonFrame> frames; // outermost first
    JsonScanMode mode = JsonScanMode::Normal;
    std::string buffer;          // String in a key's place: the text read so far (capped)
    bool escape_pending = false; // String
    bool star_seen = false;      // BlockComment
    // Openers read past JSON_DEPTH_LIMIT frames and not closed yet.
    uint64_t overflow_depth = 0;
    bool operator==(const JsonScanState&) const = default;
};

// A key, or an index of an array.
using KeyPathSegment = std::variant<std::string, uint64_t>;

// A JsonScanState packed into bytes: a cache holds one per 16,384 chars, and
// packed they stay a small fraction of the text (records with their frames
// would take several times the room).
using JsonSnapshot = std::string;
JsonSnapshot pack_json_state(const JsonScanState& state);
JsonScanState unpack_json_state(std::string_view snapshot);

struct JsonKeyPathCache {
    uint64_t document_id = 0;
    // Entry k: the state after the first (k + 1) * JSON_SNAPSHOT_INTERVAL chars.
    std::vector<JsonSnapshot> snapshots;
    platform::Rope text; // shared with the document, never copied

    static JsonKeyPathCache new_cache(uint64_t document_id) { return JsonKeyPathCache{document_id, {}, {}}; }
};

// The path of the position just before the char at `caret` (a caret past
// the end counts as the end); empty past the depth or key limits. Updates
// the cache: snapshots the text no longer matches are dropped, the text is
// taken, new snapshots are appended.
std::vector<KeyPathSegment> json_key_path_scan(JsonKeyPathCache& cache, const platform::Rope& text,
                                               uint64_t caret);

// One char in normal mode.
void json_structural_step(JsonScanState& state, char32_t c);

// The common prefix of two texts in bytes, walked over both texts' chunks.
uint64_t common_prefix_bytes(const platform::Rope& a, const platform::Rope& b);

} // namespace zand::navigation
