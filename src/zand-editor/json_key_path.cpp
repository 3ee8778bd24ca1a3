/*
 * Finds the object keys and array indexes that lead to a caret in JSON text that may hold
 * comments. Chars go one at a time through a small state machine whose stack has a frame for each
 * open brace or bracket, and the path is read off that stack at the caret. The caller's cache
 * keeps a copy of the state every JSON_SNAPSHOT_INTERVAL chars, so a later scan resumes from one
 * at or before the caret. When the text has changed, only the copies within the common prefix
 * survive.
 */
#include "zand-editor/json_key_path.h"

#include "zand-platform/utf8.h"

#include <algorithm>

namespace zand::editor {

namespace {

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
            // A lone slash is dropped and the char after it counts as usual, so the brace in `/{`
            // still opens a frame.
            state.mode = JsonScanMode::Normal;
            json_structural_step(state, c);
        }
        return;
    case JsonScanMode::String:
        if (state.escape_pending) {
            // Only \n and \t are decoded; any other escaped char stands for itself.
            char32_t decoded = c == U'n' ? U'\n' : c == U't' ? U'\t' : c;
            platform::utf8_append(state.buffer, decoded);
            state.escape_pending = false;
        } else if (c == U'"') {
            // A string closed before the colon becomes the object's key; one after the colon or in
            // an array is a value and is discarded.
            if (!state.frames.empty() && state.frames.back().kind == JsonFrame::Kind::Object &&
                !state.frames.back().after_colon)
                state.frames.back().key = std::move(state.buffer);
            state.buffer.clear();
            state.mode = JsonScanMode::Normal;
        } else if (c == U'\\') {
            state.escape_pending = true;
        } else {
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

std::vector<KeyPathSegment> path_of(const JsonScanState& state) {
    std::vector<KeyPathSegment> path;
    for (size_t i = 0; i < state.frames.size(); ++i) {
        // An object without a key, as after `{` or a comma, adds no segment, while a half-typed
        // `{"ab` already gives ab.
        const JsonFrame& frame = state.frames[i];
        bool innermost = i + 1 == state.frames.size();
        if (frame.kind == JsonFrame::Kind::Array) {
            path.emplace_back(frame.index);
        } else if (innermost && state.mode == JsonScanMode::String && !frame.after_colon) {
            path.emplace_back(state.buffer); // a key being typed
        } else if (frame.key) {
            path.emplace_back(*frame.key);
        }
    }
    return path;
}

} // namespace

void json_structural_step(JsonScanState& state, char32_t c) {
    switch (c) {
    case U'"':
        state.mode = JsonScanMode::String;
        state.buffer.clear();
        state.escape_pending = false;
        break;
    case U'/': state.mode = JsonScanMode::AfterSlash; break;
    case U'{': state.frames.push_back(JsonFrame{JsonFrame::Kind::Object}); break;
    case U'[': state.frames.push_back(JsonFrame{JsonFrame::Kind::Array}); break;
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
            state.frames.back().key.reset();
            state.frames.back().after_colon = false;
        }
        break;
    case U':':
        if (!state.frames.empty() && state.frames.back().kind == JsonFrame::Kind::Object)
            state.frames.back().after_colon = true;
        break;
    default: break;
    }
}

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
        // The two ropes may be cut into chunks at different places, so only the overlap is
        // compared: remainders of 5 and 3 bytes compare 3 and leave 2 of the first.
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
    if (!(cache.text == text)) {
        uint64_t prefix_bytes = common_prefix_bytes(cache.text, text);
        uint64_t prefix_chars = cache.text.byte_to_char(size_t(prefix_bytes));
        // Snapshot i is the state after (i + 1) * JSON_SNAPSHOT_INTERVAL chars and depends on
        // those chars alone, so a common prefix of two and a half intervals keeps two.
        size_t keep = size_t(prefix_chars / JSON_SNAPSHOT_INTERVAL);
        if (cache.snapshots.size() > keep) cache.snapshots.resize(keep);
        cache.text = text;
    }
    uint64_t target = std::min<uint64_t>(caret, text.len_chars());
    // Capped by the caret as well, since a state from beyond it would include frames opened or
    // closed later.
    uint64_t resume = std::min<uint64_t>(cache.snapshots.size(), target / JSON_SNAPSHOT_INTERVAL);
    JsonScanState state = resume > 0 ? cache.snapshots[size_t(resume - 1)] : JsonScanState{};
    uint64_t consumed = resume * JSON_SNAPSHOT_INTERVAL;
    platform::RopeChars chars = text.chars_at(size_t(consumed));
    while (consumed < target) {
        std::optional<char32_t> c = chars.next();
        if (!c) break;
        step(state, *c);
        ++consumed;
        // Snapshots are added in order without a gap, because a snapshot's position in the text is
        // derived from its index.
        if (consumed % JSON_SNAPSHOT_INTERVAL == 0 && consumed / JSON_SNAPSHOT_INTERVAL > cache.snapshots.size())
            cache.snapshots.push_back(state);
    }
    return path_of(state);
}

} // namespace zand::editor
