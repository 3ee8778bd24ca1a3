/*
 * Checks how a caret in JSON, YAML or TOML text becomes a printed key path such as
 * servers[0].name, and how the cache behind it behaves. Lookups call key_path_at_caret with a
 * cache, a document id, a version, a language, a rope and a caret counted in chars; the table
 * tests do so through path_at_marker. That helper makes a new cache for each text, so it can use
 * the same id and version every time. The cache tests instead pass one cache through a fixed run
 * of calls and compare its counters and scan state between them, so the order of those calls
 * matters.
 */
#include "zand-navigation/key_path_at.h"

#include <gtest/gtest.h>

using namespace zand::navigation;
using zand::platform::Rope;

namespace {

// The path where the text holds "|" (the marker is removed first).
std::optional<std::string> path_at_marker(std::string_view language, std::string_view marked) {
    std::string text(marked);
    size_t at = text.find('|');
    // EXPECT_NE records a missing marker but goes on, so erase then gets npos and throws
    // std::out_of_range, which fails the test as well.
    EXPECT_NE(at, std::string::npos) << marked;
    text.erase(at, 1);
    Rope rope(text);
    KeyPathCache cache;
    // With the marker gone, its byte offset is where the caret stands. The lookup counts chars, so
    // the offset is converted: after "größe" it would be 7 in bytes but 5 in chars.
    return key_path_at_caret(cache, 1, 1, language, rope, rope.byte_to_char(at));
}

TEST(KeyPathAt, FormatsSegments) {
    using S = std::vector<KeySegment>;
    // A string segment is printed bare only if it has the form of a name; otherwise it goes in
    // brackets and quotes, with inner quotes and backslashes escaped. The segment's type decides,
    // not its look: the string "2" gives ["2"], while the integer 3 gives [3]. No dot comes before
    // a bracket or before the first segment.
    const std::pair<S, std::string> cases[] = {
        {S{std::string("servers"), uint64_t(0), std::string("name")}, "servers[0].name"},
        {S{std::string("a b")}, R"(["a b"])"},
        {S{std::string("x"), std::string(R"(say "hi" \ ok)")}, R"(x["say \"hi\" \\ ok"])"},
        {S{std::string("9lives")}, R"(["9lives"])"},
        {S{std::string("a"), std::string("2")}, R"(a["2"])"},
        {S{std::string("content-type"), std::string("$ref"), std::string("_x9")}, "content-type.$ref._x9"},
        {S{std::string("-x")}, R"(["-x"])"},
        {S{std::string("")}, R"([""])"},
        {S{uint64_t(3), std::string("k")}, "[3].k"},
        {S{std::string("größe"), std::string("名前"), std::string("x٣")}, "größe.名前.x٣"},
        {S{std::string("٣x")}, R"(["٣x"])"}, // a digit of another script still cannot lead
        {S{}, ""},
    };
    for (const auto& [segments, expected] : cases)
        EXPECT_EQ(format_key_path(segments), expected);
}

TEST(KeyPathAt, Json) {
    // An index counts the items before the caret's own: one object ends before |81, so the path
    // has servers[1]. A caret on a key gives that key, and a caret outside the root object has no
    // path. Escapes in a key are decoded first and written again when the path is printed.
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {R"({"servers": [{"name": "w|eb", "port": 80}, {"name": "db"}]})", "servers[0].name"},
        {R"({"servers": [{"name": "web"}, {"port": |81}]})", "servers[1].port"},
        {R"({"a b": {"q\"\\": |1}})", R"(["a b"]["q\"\\"])"},
        {R"({"1st": {"x-y": |true}})", R"(["1st"].x-y)"},
        {R"(|{"a": 1})", std::nullopt},
        {R"({"a": 1}|)", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(path_at_marker("json", text), expected) << text;
}

TEST(KeyPathAt, Yaml) {
    // A list may sit at its key's own column. In the text with "- servers:" the key starts at
    // column 2 and the inner dash is at column 2 too, yet the item belongs to servers and gives
    // [0].servers[0].name. A line back at column 0, like b after a, leaves the earlier key and its
    // children out of the path.
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"items:\n  - name: a\n  - name: b\n  - na|me: c\n", "items[2].name"},
        {"items:\n- name: a\n- name: |c\n", "items[1].name"},
        // The second key of an item, and keys nested in an item.
        {"servers:\n  - name: a\n    port: 1\n  - name: b\n    po|rt: 2\n", "servers[1].port"},
        {"items:\n  - name: a\n    sub:\n      x: |1\n", "items[0].sub.x"},
        {"- a:\n    b: |1\n", "[0].a.b"},
        {"- servers:\n  - name: |x\n", "[0].servers[0].name"},
        {"- a: 1\n  list:\n  - x\n  - |y\n", "[0].list[1]"},
        // Blank, comment and plain lines below a key belong to it.
        {"top:\n  inner: 1\n\n  # note\n|\n", "top.inner"},
        {"a:\n  deep:\n    x: 1\nb: |2\n", "b"},
        {"'a b':\n  \"c\": |1\n", R"(["a b"].c)"},
        {"# only a comment|\n", std::nullopt},
        {"|", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(path_at_marker("yaml", text), expected) << text;
}

TEST(KeyPathAt, Toml) {
    // An array table's index is the number of earlier headers with the same name. For a[2] the
    // earlier headers are a, b, a with spaces inside and a.b, and only two of them name a. A
    // comment or empty line has the path of the table it stands in, and a header without its
    // closing bracket still opens its table.
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"[[servers]]\nport = 1\n\n[[servers]]\nname = \"b\"\npor|t = 80\n", "servers[1].port"},
        {"[a.\"b.c\"]\nport = |80\n", R"(a["b.c"].port)"},
        {"[server]\nhost = 1\n# a no|te = 2\n", "server"},
        {"[[a]]\n[[b]]\n[[ a ]]\n[[a.b]]\n[[a]|]\n", "a[2]"}, // the caret on a header
        {"[t] # comment\nx.y = |1\n", "t.x.y"},
        {"top = |1\n", "top"},
        {"\"a=b\" = |1\n", R"(["a=b"])"},
        {"[\"x]y\"]\nk = |1\n", R"(["x]y"].k)"},
        {"[open\nk = |1\n", "open.k"},
        {"|\n", std::nullopt},
        {"[t]\n|\n", "t"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(path_at_marker("toml", text), expected) << text;
}

TEST(KeyPathAt, OnlyKeyLanguagesAndTextsUpToTheLimit) {
    Rope rope(R"({"a": 1})");
    KeyPathCache cache;
    // Char 6 is the 1, so the caret stands right before the value.
    EXPECT_EQ(key_path_at_caret(cache, 1, 1, "json", rope, 6), "a");
    EXPECT_EQ(key_path_at_caret(cache, 2, 1, "javascript", rope, 6), std::nullopt);

    // 5 MiB of JSON: nothing is scanned, nothing cached.
    std::string big = R"({"a": ")" + std::string(5 << 20, 'x') + "\"}";
    Rope large(big);
    KeyPathCache fresh;
    EXPECT_EQ(key_path_at_caret(fresh, 3, 1, "json", large, 7), std::nullopt);
    EXPECT_TRUE(fresh.entries.empty());
    EXPECT_FALSE(fresh.json);
    // Exactly at the limit still qualifies.
    std::string at_limit = R"({"a": ")" + std::string(KEY_PATH_MAX_BYTES - 9, 'x') + "\"}";
    // Seven bytes stand before the run of x and two after it, hence the 9. The caret used below,
    // three before the end, is just before the last x and so still inside the value.
    ASSERT_EQ(at_limit.size(), KEY_PATH_MAX_BYTES);
    EXPECT_EQ(key_path_at_caret(fresh, 4, 1, "json", Rope(at_limit), KEY_PATH_MAX_BYTES - 3), "a");
}

TEST(KeyPathAt, ReusesResultsUntilTheDocumentOrVersionChanges) {
    // Char 6 is the value of a and char 14 the value of b. The computation count rises only when a
    // lookup is not answered from the cache.
    Rope rope(R"({"a": 1, "b": 2})");
    KeyPathCache cache;
    EXPECT_EQ(key_path_at_caret(cache, 1, 1, "json", rope, 6), "a");
    EXPECT_EQ(key_path_at_caret(cache, 1, 1, "json", rope, 6), "a");
    EXPECT_EQ(cache.computations, 1u);
    EXPECT_EQ(key_path_at_caret(cache, 1, 1, "json", rope, 14), "b");
    EXPECT_EQ(key_path_at_caret(cache, 1, 1, "json", rope, 14), "b");
    EXPECT_EQ(cache.computations, 2u);
    // None is cached too: the caret before the object.
    EXPECT_EQ(key_path_at_caret(cache, 1, 1, "json", rope, 0), std::nullopt);
    EXPECT_EQ(key_path_at_caret(cache, 1, 1, "json", rope, 0), std::nullopt);
    EXPECT_EQ(cache.computations, 3u);
    // Back to where the caret was: nothing is scanned again.
    EXPECT_EQ(key_path_at_caret(cache, 1, 1, "json", rope, 6), "a");
    EXPECT_EQ(key_path_at_caret(cache, 1, 1, "json", rope, 14), "b");
    EXPECT_EQ(cache.computations, 3u);

    // A new version with the same caret computes again.
    Rope edited(R"({"c": 1, "b": 2})");
    EXPECT_EQ(key_path_at_caret(cache, 1, 2, "json", edited, 6), "c");
    EXPECT_EQ(cache.computations, 4u);

    // The same document, version and caret in another language.
    EXPECT_EQ(key_path_at_caret(cache, 1, 2, "yaml", edited, 6), std::nullopt);
    EXPECT_EQ(cache.computations, 5u);

    // Another document replaces the JSON scan state with its own.
    Rope other(R"({"z": 1})");
    EXPECT_EQ(key_path_at_caret(cache, 9, 1, "json", other, 6), "z");
    ASSERT_TRUE(cache.json);
    EXPECT_EQ(cache.json->document_id, 9u);
    EXPECT_EQ(cache.computations, 6u);
    // The oldest carets make room for new ones.
    for (uint64_t caret = 0; caret < KEY_PATH_CACHED_CARETS + 1; ++caret)
        (void)key_path_at_caret(cache, 9, 1, "json", other, caret);
    // The loop asked for one caret more than the cache holds, so this size shows that an entry was
    // dropped.
    EXPECT_EQ(cache.entries.size(), KEY_PATH_CACHED_CARETS);
    EXPECT_EQ(cache.computations, 6u + KEY_PATH_CACHED_CARETS); // caret 6 was there already
    // A YAML document leaves the JSON state alone.
    EXPECT_EQ(key_path_at_caret(cache, 10, 1, "yaml", Rope("k: 1\n"), 1), "k");
    EXPECT_EQ(cache.json->document_id, 9u);
}

// The scan of the first JSON document on the way back resumes from its
// snapshots: moving away and back in a long document reuses them.
TEST(KeyPathAt, JsonScanStateKeptForItsDocument) {
    std::string text = R"({"list": [)";
    // The prefix has 10 chars and each round adds 2, so the loop stops at exactly 100000 after
    // (100000 - 10) / 2 = 49995 items. The 2 added next is item 49995, three chars before the end.
    // Char 20 lies (20 - 10) / 2 = 5 items in.
    while (text.size() < 100000)
        text += "1,";
    text += "2]}";
    Rope rope(text);
    KeyPathCache cache;
    EXPECT_EQ(key_path_at_caret(cache, 1, 1, "json", rope, rope.len_chars() - 3), "list[49995]");
    ASSERT_TRUE(cache.json);
    const size_t snapshots = cache.json->snapshots.size();
    EXPECT_EQ(snapshots, 6u);
    EXPECT_EQ(key_path_at_caret(cache, 1, 1, "json", rope, 20), "list[5]");
    EXPECT_EQ(key_path_at_caret(cache, 1, 1, "json", rope, rope.len_chars() - 3), "list[49995]");
    // An equal count shows that going over scanned text again adds no snapshots.
    EXPECT_EQ(cache.json->snapshots.size(), snapshots);
}

TEST(KeyPathAt, HostileTextsGiveNoPath) {
    const size_t big = 4 << 20; // 4 MiB
    std::string deep_yaml;
    // Each line is one column deeper than the one before, up to 1999 spaces, and then the steps
    // start again at column 0. The condition adds the length of the next line, its spaces plus 5
    // bytes, so the text cannot pass 4 MiB.
    for (size_t depth = 0; deep_yaml.size() + depth % 2000 + 5 <= big; ++depth)
        deep_yaml += std::string(depth % 2000, ' ') + "- k:\n";
    std::string dotted_toml;
    while (dotted_toml.size() < big - 8)
        dotted_toml += "a.";
    dotted_toml += "b = 1";
    struct Case {
        std::string_view language;
        std::string text;
        std::optional<std::string> path;
    };
    // The huge values still give their key, so texts of this size are scanned and the empty
    // results come from their content. An object inside JSON_DEPTH_LIMIT open arrays gives no
    // path, but after they are closed a later object gives "a" again: passing the limit does not
    // end the scan for good.
    const Case cases[] = {
        {"json", std::string(big - 1, '['), std::nullopt},
        {"json", std::string(big / 2, '{') + std::string(big / 2 - 1, '"'), std::nullopt},
        {"json", "{\"" + std::string(big - 2, 'k'), std::nullopt}, // an unclosed key
        {"json", "{\"a\": \"" + std::string(big - 8, 'v'), "a"},   // an unclosed value: still its key
        {"json", std::string(JSON_DEPTH_LIMIT, '[') + "{\"a\": 1", std::nullopt},
        {"json", std::string(JSON_DEPTH_LIMIT, '[') + "{}" + std::string(JSON_DEPTH_LIMIT, ']') + "{\"a\": 1",
         "a"},
        {"yaml", std::string(big - 1, '-'), std::nullopt},
        {"yaml", deep_yaml, std::nullopt},
        {"yaml", "'" + std::string(big - 1, 'a'), std::nullopt},
        {"yaml", std::string(big - 3, 'a') + ": 1", std::nullopt},
        {"toml", std::string(big - 1, '['), std::nullopt},
        {"toml", "[[\"" + std::string(big / 2 - 4, 'x') + "\n" + std::string(big / 2, '='), std::nullopt},
        {"toml", dotted_toml, std::nullopt},
        {"toml", "a = \"" + std::string(big - 5, 'x'), "a"},
    };
    for (const Case& c : cases) {
        ASSERT_LE(c.text.size(), big);
        Rope rope(c.text);
        KeyPathCache cache;
        // A caret at the very end has the whole text before it. The message shows 40 bytes at
        // most, as the text can be 4 MiB long.
        EXPECT_EQ(key_path_at_caret(cache, 1, 1, c.language, rope, rope.len_chars()), c.path)
            << c.language << ": " << c.text.substr(0, 40);
    }
}

} // namespace
