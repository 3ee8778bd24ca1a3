/*
 * Checks the scan that tells which keys and array indexes lead to a caret in JSON text, including
 * text that is unfinished, broken or has comments. json_key_path_scan reads from the start or from
 * a snapshot in its JsonKeyPathCache, which holds packed scan states at intervals of 16,384 chars
 * and must drop those that an edit has made stale. The tests compare cached scans with fixed
 * paths, with scans on an empty cache and with a model that records the paths while it writes
 * random JSON.
 */
#include "zand-navigation/json_key_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace zand::navigation;
using zand::platform::Rope;

namespace {

using Path = std::vector<KeyPathSegment>;

// Together with index below it picks the kind of segment by name, so a number in an expected path
// cannot be taken for a key.
KeyPathSegment key(std::string k) {
    return KeyPathSegment(std::move(k));
}
KeyPathSegment index(uint64_t i) {
    return KeyPathSegment(i);
}

// Starts with an empty cache, so the path comes from reading the whole text.
Path path_at_end(std::string_view text) {
    JsonKeyPathCache cache = JsonKeyPathCache::new_cache(1);
    Rope rope(text);
    return json_key_path_scan(cache, rope, rope.len_chars());
}

TEST(JsonKeyPath, PathsAtTheEndOfTexts) {
    const std::pair<std::string_view, Path> cases[] = {
        {R"({"a":[1,{"b": )", {key("a"), index(1), key("b")}},
        {R"({"na)", {key("na")}},
        {R"({"a": "x)", {key("a")}},
        {R"({"a":1, )", {}},
        {R"({"a":1, "b)", {key("b")}},
        {R"(["x", )", {index(1)}},
        {R"({"a": {"b": 1}, )", {}},
        {R"({"a": {"b": 1})", {key("a")}},
        {"{// \"x\": {\n\"b\": ", {key("b")}},
        {R"(/* { */ {"c": )", {key("c")}},
        {R"({"a\"b": )", {key("a\"b")}},
        {R"({"\u0041": )", {key("u0041")}},
        {R"({"a\nb": )", {key("a\nb")}},
        {R"(]]{"a": )", {key("a")}},
        {R"({"")", {key("")}},
        {R"({"k": 1, "")", {key("")}},
        {"", {}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(path_at_end(text), expected) << text;
}

TEST(JsonKeyPath, SnapshotsPackEveryField) {
    JsonScanState state;
    // The values are picked to break a packing that is too narrow: 300 does not fit one byte, nor
    // 70000 two. The key mixes a quote with a two-byte char, and the next frames hold an empty key
    // and no key at all, which must stay distinct.
    state.frames = {JsonFrame{JsonFrame::Kind::Array, 300, std::nullopt, false},
                    JsonFrame{JsonFrame::Kind::Object, 0, std::string("k\"é"), true},
                    JsonFrame{JsonFrame::Kind::Object, 0, std::string(), false},
                    JsonFrame{JsonFrame::Kind::Object, 0, std::nullopt, true}};
    state.mode = JsonScanMode::String;
    state.buffer = std::string(200, 'b');
    state.escape_pending = true;
    state.overflow_depth = 70000;
    EXPECT_EQ(unpack_json_state(pack_json_state(state)), state);
    // A second state, so that star_seen and another mode make the round trip as well.
    state.mode = JsonScanMode::BlockComment;
    state.star_seen = true;
    state.escape_pending = false;
    EXPECT_EQ(unpack_json_state(pack_json_state(state)), state);
    // No bytes at all stand for the state at the start of a text.
    EXPECT_EQ(unpack_json_state(""), JsonScanState{});
}

// A text of `n` chars: one long array whose elements are plain numbers.
std::string long_array(size_t chars) {
    std::string text = "{\"list\": [";
    while (text.size() < chars)
        text += "1,";
    // The loop adds two chars at a time and may end one too long, so the text is cut to the exact
    // length.
    text.resize(chars);
    return text;
}

TEST(JsonKeyPath, SnapshotsSurviveEditsAfterThem) {
    std::string text = long_array(50000);
    Rope rope(text);
    JsonKeyPathCache cache = JsonKeyPathCache::new_cache(7);
    Path full = json_key_path_scan(cache, rope, rope.len_chars());
    // The next position would be 65,536, past the 50,000 chars of the text.
    ASSERT_EQ(cache.snapshots.size(), 3u); // after 16,384, 32,768 and 49,152 chars

    auto edited_at = [&](size_t at) {
        // Each edit starts from a copy of the same cache, cut to the snapshots after 16,384 and
        // 32,768 chars.
        JsonKeyPathCache copy = cache;
        copy.snapshots.resize(2);
        Rope changed = rope;
        // One digit replaces another, so neither the length nor the structure changes; a snapshot
        // can only be dropped because the text before it differs.
        changed.replace(at, at + 1, "2");
        (void)json_key_path_scan(copy, changed, 0); // revalidates only
        return copy.snapshots.size();
    };
    // A snapshot stays valid as long as the edit lies behind it: 40,000 is behind both, 20,000
    // only behind the first, and 100 is before both.
    EXPECT_EQ(edited_at(40000), 2u);
    EXPECT_EQ(edited_at(20000), 1u);
    EXPECT_EQ(edited_at(100), 0u);

    // The same text in a new rope keeps everything.
    Rope same(text);
    // Validity hangs on the content, not on which rope object holds it.
    EXPECT_EQ(json_key_path_scan(cache, same, same.len_chars()), full);
    EXPECT_EQ(cache.snapshots.size(), 3u);

    // Moving back resumes from an earlier snapshot and appends nothing.
    JsonKeyPathCache fresh = JsonKeyPathCache::new_cache(7);
    (void)json_key_path_scan(fresh, rope, 20000);
    ASSERT_EQ(fresh.snapshots.size(), 1u);
    (void)json_key_path_scan(fresh, rope, 17000);
    EXPECT_EQ(fresh.snapshots.size(), 1u);

    // A caret past the end is the end.
    EXPECT_EQ(json_key_path_scan(cache, rope, 10'000'000), full);
}

// Nesting with long keys makes states too large to copy into every
// snapshot: none are kept past them, and scans still find the path.
TEST(JsonKeyPath, LargeStatesAreNotSnapshotted) {
    std::string text;
    // Forty open objects with keys of 2,000 chars each bring the scan state to about 80,000 bytes
    // of keys.
    for (int depth = 0; depth < 40; ++depth)
        text += "{\"" + std::string(2000, char('a' + depth % 26)) + "\": ";
    text += "[";
    while (text.size() < 200000)
        text += "1,";
    text += "2";
    Rope rope(text);
    JsonKeyPathCache cache = JsonKeyPathCache::new_cache(1);
    Path path = json_key_path_scan(cache, rope, rope.len_chars());
    // Forty keys and the index in the array.
    ASSERT_EQ(path.size(), 41u);
    // The keys are made of letters only, so every comma in the text separates elements, and their
    // number is the index of the last one: two commas in 1,1,2 give index 2.
    EXPECT_EQ(path.back(), index(uint64_t(std::count(text.begin(), text.end(), ','))));
    EXPECT_LT(cache.snapshots.size(), 5u); // of 12 positions, only those before the state outgrew the limit
    EXPECT_EQ(json_key_path_scan(cache, rope, rope.len_chars()), path);
}

// The pieces are the chars and comments that switch the scan's state, so one small edit can change
// the meaning of everything after it. The generator has a fixed seed, so a failing round can be
// repeated.
TEST(JsonKeyPath, CachedScansEqualFreshOnesUnderRandomEdits) {
    std::mt19937 rng(19);
    const std::string_view pieces[] = {"{", "}", "[", "]", ",", ":", "\"k\"", "\"", "\\", "/", "*", "\n",
                                       "1", " ", "//c\n", "/*x*/", "é"};
    std::string seed;
    while (seed.size() < 60000)
        seed += pieces[rng() % std::size(pieces)];
    Rope rope(seed);
    JsonKeyPathCache cache = JsonKeyPathCache::new_cache(1);
    // The same cache lives through all rounds and has to notice each edit by itself.
    for (int round = 0; round < 60; ++round) {
        size_t len = rope.len_chars();
        // May equal the length, which suits an insert. A removal then steps back to the last char,
        // and its end is limited to the length.
        size_t at = rng() % (len + 1);
        if (rng() % 2)
            rope.insert(at, pieces[rng() % std::size(pieces)]);
        else if (len > 0)
            rope.remove(at == len ? len - 1 : at, std::min(len, at + 1 + rng() % 3));
        // Up to 99 chars past the end, to cover carets that must be clamped.
        uint64_t caret = rng() % (rope.len_chars() + 100);
        // Has no snapshots, so its scan reads from the start and serves as the reference.
        JsonKeyPathCache fresh = JsonKeyPathCache::new_cache(1);
        ASSERT_EQ(json_key_path_scan(cache, rope, caret), json_key_path_scan(fresh, rope, caret))
            << "round " << round;
    }
}

// A small recursive model: random valid JSON with the path of every value's
// start recorded as it is written.
struct JsonModel {
    // A reference, so that successive documents continue one random sequence instead of repeating
    // it.
    std::mt19937& rng;
    std::string text;
    std::vector<std::pair<size_t, Path>> starts; // byte offset (ASCII only) → path
    Path path;

    // Returns the string as it is written in JSON, with quotes and escapes. Escaped quotes and
    // backslashes are among the parts because they could make a scan miss the string's end.
    std::string string_value() {
        static const char* const parts[] = {"a", "b", "\\\"", "\\\\", "\\n", "\\t", " ", "x"};
        std::string s = "\"";
        for (int n = int(rng() % 4); n > 0; --n)
            s += parts[rng() % std::size(parts)];
        return s + "\"";
    }
    // Undoes string_value: it skips the outer quotes, and after a backslash takes the next char,
    // with n and t turned into newline and tab. It relies on a char following each backslash,
    // which the parts above ensure.
    static std::string decoded(std::string_view quoted) {
        std::string out;
        for (size_t i = 1; i + 1 < quoted.size(); ++i) {
            if (quoted[i] == '\\') {
                char c = quoted[++i];
                out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
            } else {
                out += quoted[i];
            }
        }
        return out;
    }
    void value(int depth) {
        // Recorded before anything is written, so the offset is the value's first char and the
        // path that of its containers.
        starts.push_back({text.size(), path});
        // Below depth 3 only numbers and strings are chosen, which ends the recursion.
        int choice = depth > 3 ? int(rng() % 2) : int(rng() % 4);
        if (choice == 0) {
            text += std::to_string(rng() % 100);
        } else if (choice == 1) {
            text += string_value();
        } else if (choice == 2) {
            text += '[';
            int n = int(rng() % 4);
            for (int i = 0; i < n; ++i) {
                if (i) text += ", ";
                // Pushed for the one element and popped after it, so path is unchanged when value
                // returns.
                path.push_back(index(uint64_t(i)));
                value(depth + 1);
                path.pop_back();
            }
            text += ']';
        } else {
            text += '{';
            int n = int(rng() % 4);
            for (int i = 0; i < n; ++i) {
                if (i) text += ", ";
                std::string k = string_value();
                text += k + ": ";
                // The text gets the key with its escapes, the path the decoded one, as the scan
                // must report it.
                path.push_back(key(decoded(k)));
                value(depth + 1);
                path.pop_back();
            }
            text += '}';
        }
    }
};

TEST(JsonKeyPath, MatchesARecursiveModelOnValidJson) {
    std::mt19937 rng(4114);
    for (int doc = 0; doc < 40; ++doc) {
        JsonModel model{rng, {}, {}, {}};
        model.value(0);
        Rope rope(model.text);
        // One cache serves all carets of a document, which move forward through it in the order
        // the values were written.
        JsonKeyPathCache cache = JsonKeyPathCache::new_cache(1);
        for (const auto& [at, expected] : model.starts)
            ASSERT_EQ(json_key_path_scan(cache, rope, at), expected) << model.text << " at " << at;
    }
}

} // namespace
