/*
 * Finds the keys and array indexes that lead to a caret in JSON text, by running a small state
 * machine over the chars before it. json_key_path_scan drops the cached snapshots that an edit has
 * outdated, resumes from the nearest one left and feeds chars to step, which deals with strings
 * and comments and passes the rest to json_structural_step. That keeps a stack of open containers,
 * from which path_of reads the answer. Snapshots are packed states taken at fixed char intervals;
 * they have no gaps and belong to the text held in the cache.
 */
#include "zand-navigation/json_key_path.h"

#include "zand-platform/utf8.h"

#include <algorithm>

namespace zand::navigation {

namespace {

// True where a string would be a key: directly in an object and before its colon. It is false at
// top level, in arrays and past the depth limit, so strings there are scanned but not stored.
bool in_key_place(const JsonScanState& state) {
    return state.overflow_depth == 0 && !state.frames.empty() &&
           state.frames.back().kind == JsonFrame::Kind::Object && !state.frames.back().after_colon;
}

void step(JsonScanState& state, char32_t c) {
    switch (state.mode) {
    case JsonScanMode::Normal: json_structural_step(state, c); return;
    case JsonScanMode::AfterSlash:
        if (c == U'*') {
            state.mode = JsonScanMode::BlockComment;
            state.star_seen = false;
        } else if (c == U'/') {
            state.mode = JsonScanMode::LineComment;
        } else {
            state.mode = JsonScanMode::Normal;
            // The slash began no comment, so this char still counts as structure: without this
            // call the brace in "/{" would be lost.
            json_structural_step(state, c);
        }
        return;
    case JsonScanMode::String:
        if (state.escape_pending) {
            // Only \n and \t are decoded; any other escaped char stands for itself.
            char32_t decoded = c == U'n' ? U'\n' : c == U't' ? U'\t' : c;
            // The test comes before appending, so a key that is too long ends up past the limit
            // instead of cut to it; path_of recognises it by that size.
            if (in_key_place(state) && state.buffer.size() <= JSON_KEY_LIMIT)
                platform::utf8_append(state.buffer, decoded);
            state.escape_pending = false;
        } else if (c == U'"') {
            // Leaving string mode stores the key while the frame still awaits its colon. Value
            // strings were not collected, and the buffer is cleared in both cases for the next
            // string.
            if (in_key_place(state)) state.frames.back().key = std::move(state.buffer);
            state.buffer.clear();
            state.mode = JsonScanMode::Normal;
        } else if (c == U'\\') {
            state.escape_pending = true;
        } else if (in_key_place(state) && state.buffer.size() <= JSON_KEY_LIMIT) {
            // Only a string that may become a key is kept: long values cost nothing.
            platform::utf8_append(state.buffer, c);
        }
        return;
    case JsonScanMode::LineComment:
        if (c == U'\n') state.mode = JsonScanMode::Normal;
        return;
    case JsonScanMode::BlockComment:
        if (c == U'/' && state.star_seen)
            state.mode = JsonScanMode::Normal;
        else
            state.star_seen = c == U'*';
        return;
    }
}

// For a caret after {"a":[1,2 the frames are an object with key "a" and an array at index 1,
// giving the path "a", 1. An object with no key yet adds no segment, and one key over the limit
// empties the whole path.
std::vector<KeyPathSegment> path_of(const JsonScanState& state) {
    std::vector<KeyPathSegment> path;
    if (state.overflow_depth > 0) return path;
    for (size_t i = 0; i < state.frames.size(); ++i) {
        const JsonFrame& frame = state.frames[i];
        bool innermost = i + 1 == state.frames.size();
        if (frame.kind == JsonFrame::Kind::Array) {
            path.emplace_back(frame.index);
        } else if (innermost && state.mode == JsonScanMode::String && !frame.after_colon) {
            path.emplace_back(state.buffer); // a key being typed
        } else if (frame.key) {
            path.emplace_back(*frame.key);
        }
        // A key kept to its cap was longer than the limit.
        if (!path.empty())
            if (const std::string* k = std::get_if<std::string>(&path.back());
                k && k->size() > JSON_KEY_LIMIT)
                return {};
    }
    return path;
}

// Seven bits per byte, lowest first, with the high bit set while more follow: 300 becomes AC 02,
// and 0 takes a single zero byte.
void put_varint(std::string& out, uint64_t value) {
    while (value >= 0x80) {
        out += char(uint8_t(value) | 0x80);
        value >>= 7;
    }
    out += char(uint8_t(value));
}

uint64_t get_varint(std::string_view in, size_t& pos) {
    uint64_t value = 0;
    // Stops at the end of the input or after ten bytes, which keeps the shift below 64. AC 02
    // reads back as 44 + (2 << 7) = 300.
    for (int shift = 0; pos < in.size() && shift < 64; shift += 7) {
        uint8_t byte = uint8_t(in[pos++]);
        value |= uint64_t(byte & 0x7F) << shift;
        if (!(byte & 0x80)) break;
    }
    return value;
}

void put_text(std::string& out, std::string_view text) {
    put_varint(out, text.size());
    out += text;
}

std::string get_text(std::string_view in, size_t& pos) {
    size_t len = size_t(std::min<uint64_t>(get_varint(in, pos), in.size() - pos));
    std::string text(in.substr(pos, len));
    pos += len;
    return text;
}

// Frame flags of the packed form.
constexpr uint8_t FRAME_ARRAY = 1, FRAME_HAS_KEY = 2, FRAME_AFTER_COLON = 4;

} // namespace

// The order and widths of the fields are a contract with unpack_json_state; change both together.
JsonSnapshot pack_json_state(const JsonScanState& state) {
    std::string out;
    out += char(state.mode);
    out += char(uint8_t(state.escape_pending) | uint8_t(state.star_seen) << 1);
    put_text(out, state.buffer);
    put_varint(out, state.overflow_depth);
    put_varint(out, state.frames.size());
    for (const JsonFrame& frame : state.frames) {
        if (frame.kind == JsonFrame::Kind::Array) {
            // An array frame needs its index alone, since json_structural_step sets a key or the
            // colon flag just on objects.
            out += char(FRAME_ARRAY);
            put_varint(out, frame.index);
            continue;
        }
        // Having a key is a flag of its own, so an empty key "" stays distinct from no key.
        out += char((frame.key ? FRAME_HAS_KEY : 0) | (frame.after_colon ? FRAME_AFTER_COLON : 0));
        if (frame.key) put_text(out, *frame.key);
    }
    return JsonSnapshot(out); // a copy of the exact size
}

JsonScanState unpack_json_state(std::string_view in) {
    JsonScanState state;
    size_t pos = 0;
    if (in.size() < 2) return state;
    state.mode = JsonScanMode(in[pos++]);
    uint8_t flags = uint8_t(in[pos++]);
    state.escape_pending = flags & 1;
    state.star_seen = flags & 2;
    state.buffer = get_text(in, pos);
    state.overflow_depth = get_varint(in, pos);
    uint64_t count = get_varint(in, pos);
    // A frame takes at least one byte, so the input size bounds the reservation whatever count was
    // read.
    state.frames.reserve(size_t(std::min<uint64_t>(count, in.size())));
    for (uint64_t i = 0; i < count && pos < in.size(); ++i) {
        uint8_t frame_flags = uint8_t(in[pos++]);
        JsonFrame frame;
        if (frame_flags & FRAME_ARRAY) {
            frame.kind = JsonFrame::Kind::Array;
            frame.index = get_varint(in, pos);
        } else {
            frame.after_colon = frame_flags & FRAME_AFTER_COLON;
            if (frame_flags & FRAME_HAS_KEY) frame.key = get_text(in, pos);
        }
        state.frames.push_back(std::move(frame));
    }
    return state;
}

void json_structural_step(JsonScanState& state, char32_t c) {
    // Strings and comments are still entered here, so a bracket inside them does not change the
    // depth.
    if (state.overflow_depth > 0) {
        // Past the depth limit only the nesting is followed, to know when it ends.
        if (c == U'{' || c == U'[')
            ++state.overflow_depth;
        else if (c == U'}' || c == U']')
            --state.overflow_depth;
        else if (c == U'"' || c == U'/')
            state.mode = c == U'"' ? JsonScanMode::String : JsonScanMode::AfterSlash;
        state.escape_pending = false;
        return;
    }
    if ((c == U'{' || c == U'[') && state.frames.size() >= JSON_DEPTH_LIMIT) {
        // The opener that goes over the limit is counted, not pushed. Its closer brings the count
        // back to 0, and the untouched frames are then current again.
        state.overflow_depth = 1;
        return;
    }
    switch (c) {
    case U'"':
        state.mode = JsonScanMode::String;
        state.buffer.clear();
        state.escape_pending = false;
        break;
    case U'/': state.mode = JsonScanMode::AfterSlash; break;
    case U'{': state.frames.push_back(JsonFrame{JsonFrame::Kind::Object, 0, std::nullopt, false}); break;
    case U'[': state.frames.push_back(JsonFrame{JsonFrame::Kind::Array, 0, std::nullopt, false}); break;
    case U'}':
    case U']':
        // Closers are not matched against openers.
        if (!state.frames.empty()) state.frames.pop_back();
        break;
    case U',':
        if (state.frames.empty()) break;
        if (state.frames.back().kind == JsonFrame::Kind::Array) {
            state.frames.back().index += 1;
        } else {
            // The next member starts: the old key goes and strings count as keys again.
            state.frames.back().key.reset();
            state.frames.back().after_colon = false;
        }
        break;
    case U':':
        // The key stays in the frame while its value is scanned, until the comma. A colon in an
        // array or at top level changes nothing.
        if (!state.frames.empty() && state.frames.back().kind == JsonFrame::Kind::Object)
            state.frames.back().after_colon = true;
        break;
    default: break;
    }
}

// The two ropes may be split into chunks differently, so the shorter remainder sets how much is
// compared per round. For "abcd", "ef" against "ab", "cdxf" the rounds match 2 and 2 bytes, then
// "e" differs from "x" and the result is 4.
uint64_t common_prefix_bytes(const platform::Rope& a, const platform::Rope& b) {
    platform::RopeChunks ca = a.chunks(), cb = b.chunks();
    std::string_view ra, rb; // the current chunks' remainders
    uint64_t common = 0;
    for (;;) {
        if (ra.empty()) {
            auto next = ca.next();
            if (!next) return common;
            ra = *next;
            continue;
        }
        if (rb.empty()) {
            auto next = cb.next();
            if (!next) return common;
            rb = *next;
            continue;
        }
        size_t n = std::min(ra.size(), rb.size());
        if (ra.substr(0, n) != rb.substr(0, n)) {
            auto diff = std::mismatch(ra.begin(), ra.begin() + n, rb.begin());
            return common + uint64_t(diff.first - ra.begin());
        }
        common += n;
        ra.remove_prefix(n);
        rb.remove_prefix(n);
    }
}

std::vector<KeyPathSegment> json_key_path_scan(JsonKeyPathCache& cache, const platform::Rope& text,
                                               uint64_t caret) {
    // Not Rope::operator==: texts of one size would be compared in full and
    // then walked again for their common prefix.
    if (cache.text.root() != text.root()) {
        // Has to run before the cache takes the new text, as the old one is what the snapshots
        // were made from.
        uint64_t prefix_bytes = common_prefix_bytes(cache.text, text);
        uint64_t prefix_chars = cache.text.byte_to_char(size_t(prefix_bytes));
        // Snapshot i holds the state after (i + 1) intervals and depends on those chars alone. A
        // common prefix of two and a half intervals therefore keeps two snapshots.
        size_t keep = size_t(prefix_chars / JSON_SNAPSHOT_INTERVAL);
        if (cache.snapshots.size() > keep) cache.snapshots.resize(keep);
        cache.text = text;
    }
    uint64_t target = std::min<uint64_t>(caret, text.len_chars());
    // Limited by the snapshots held and by the caret: with three held and a caret two and a half
    // intervals in, resume is 2 and snapshot 1 is unpacked. At 0 the scan starts from a fresh
    // state.
    uint64_t resume = std::min<uint64_t>(cache.snapshots.size(), target / JSON_SNAPSHOT_INTERVAL);
    JsonScanState state = resume > 0 ? unpack_json_state(cache.snapshots[size_t(resume - 1)]) : JsonScanState{};
    uint64_t consumed = resume * JSON_SNAPSHOT_INTERVAL;
    platform::RopeChars chars = text.chars_at(size_t(consumed));
    // Once one snapshot is left out, this scan adds no more: a later one would land at the wrong
    // index and be resumed from at the wrong char.
    bool snapshots_fit = true;
    while (consumed < target) {
        std::optional<char32_t> c = chars.next();
        if (!c) break;
        step(state, *c);
        ++consumed;
        // Taken at interval boundaries beyond those already held, so moving the caret back and
        // forth in unchanged text adds no duplicates.
        if (consumed % JSON_SNAPSHOT_INTERVAL == 0 &&
            consumed / JSON_SNAPSHOT_INTERVAL > cache.snapshots.size() && snapshots_fit) {
            JsonSnapshot snapshot = pack_json_state(state);
            // A huge state would be copied into every later snapshot: later
            // scans start from the last one kept instead.
            if (snapshot.size() > JSON_SNAPSHOT_LIMIT)
                snapshots_fit = false;
            else
                cache.snapshots.push_back(std::move(snapshot));
        }
    }
    return path_of(state);
}

} // namespace zand::navigation
