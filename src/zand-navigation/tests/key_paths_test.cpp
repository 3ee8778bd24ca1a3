/*
 * Checks how single YAML lines and dotted TOML keys are taken apart, how a list item's index is
 * found by walking up, and how a rope's lines are read from the end upward. YAML results are
 * compared as whole YamlLine values, built by item and plain. Tables of fixed texts cover the
 * syntax, and seeded random text covers long lines, mixed breaks and broken bytes, so a failure
 * repeats on the next run.
 */
#include "zand-navigation/key_paths.h"

#include <gtest/gtest.h>

#include <random>

using namespace zand::navigation;
using zand::platform::Rope;

namespace {

std::optional<YamlLine> item(uint64_t indent, uint64_t key_column, std::optional<std::string> key) {
    // The parameters begin with indent, but YamlLine holds it last. Both columns are uint64_t, so
    // mixing them up would still compile.
    return YamlLine{true, key_column, std::move(key), indent};
}
std::optional<YamlLine> plain(uint64_t indent, uint64_t key_column, std::optional<std::string> key) {
    return YamlLine{false, key_column, std::move(key), indent};
}

TEST(KeyPaths, YamlLines) {
    // For an item, indent is the dash's column and the key column is where its content starts: "
    // - name" gives 2 and 4. A key needs a colon followed by a space or the line's end, so
    // key:value has none. Blank and comment lines give no value at all, unlike a content line
    // without a key.
    const std::pair<std::string_view, std::optional<YamlLine>> cases[] = {
        {"  - name: web", item(2, 4, "name")},
        {"- ", item(0, 2, std::nullopt)},
        {"-", item(0, 1, std::nullopt)},
        {"-   x: 1", item(0, 4, "x")},
        {"-x: 1", plain(0, 0, "-x")},
        {"ratio: 1:2", plain(0, 0, "ratio")},
        {"title: a: b", plain(0, 0, "title")},
        {"key:", plain(0, 0, "key")},
        {"key  :", plain(0, 0, "key")},
        {"key:value", plain(0, 0, std::nullopt)},
        {"'a: b': 1", plain(0, 0, "a: b")},
        {"\"q\":", plain(0, 0, "q")},
        {"'a b' : 1", plain(0, 0, std::nullopt)},
        {"'open: 1", plain(0, 0, std::nullopt)},
        {"&anchor x: 1", plain(0, 0, std::nullopt)},
        {"[a, b]", plain(0, 0, std::nullopt)},
        {"{a: 1}", plain(0, 0, std::nullopt)},
        {"|", plain(0, 0, std::nullopt)},
        {">", plain(0, 0, std::nullopt)},
        {"*ref: 1", plain(0, 0, std::nullopt)},
        {"    !tag x: 1", plain(4, 4, std::nullopt)},
        {"# comment", std::nullopt},
        {"   # indented comment", std::nullopt},
        {"", std::nullopt},
        {"    ", std::nullopt},
        // A tab is no indentation: the key starts with it.
        {"\tkey: 1", plain(0, 0, "\tkey")},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(parse_yaml_line(line), expected) << "'" << line << "'";
}

TEST(KeyPaths, ListItemIndexAmongSiblings) {
    Rope nested("items:\n  - a\n  - b:\n      deep: 1\n    more: 2\n\n  # note\n  - c\n");
    EXPECT_EQ(keypath_scan_up(nested, 7, 2), 2u); // deeper content and blank lines change nothing
    EXPECT_EQ(keypath_scan_up(nested, 2, 2), 1u);
    EXPECT_EQ(keypath_scan_up(nested, 1, 2), 0u);
    // Items at the key's own indentation: the key line ends the walk.
    Rope flush("items:\n- a\n- b\n- c\n");
    EXPECT_EQ(keypath_scan_up(flush, 3, 0), 2u);
    EXPECT_EQ(keypath_scan_up(flush, 1, 0), 0u);
    // A line past the end walks from the last line.
    EXPECT_EQ(keypath_scan_up(flush, 99, 0), 3u);
}

// Reading upward in blocks gives every line as the rope has it, over mixed
// breaks, empty lines and lines longer than a block; a seek reads again.
TEST(KeyPaths, LinesUpMatchLineStrings) {
    std::mt19937 rng(108);
    const char* const breaks[] = {"\n", "\r\n", "\r"};
    std::string source;
    while (source.size() < 300000) {
        // About one line in 50 has 70000 chars or more; the others have at most 39 and may be
        // empty. An empty line between \r and \n joins them into one break, so the expected lines
        // come from the rope and not from these pieces.
        size_t len = rng() % 50 == 0 ? 70000 + rng() % 1000 : rng() % 40;
        source += std::string(len, char('a' + rng() % 26)) + breaks[rng() % 3];
    }
    source += "last";
    Rope text(source);
    LinesUp lines(text, text.len_lines() + 5);
    uint64_t expected = text.len_lines();
    while (std::optional<std::string_view> line = lines.next()) {
        // Google Test evaluates the argument once, so expected drops by one per line. It starts at
        // len_lines, so the first line read must be the last one, although the reader began 5
        // lines past the end.
        ASSERT_EQ(lines.line(), --expected);
        ASSERT_EQ(*line, text.line_string(size_t(expected))) << "line " << expected;
        if (expected == 1000) {
            lines.seek(1002);
            ASSERT_EQ(lines.next(), text.line_string(1001));
            lines.seek(1000);
        }
    }
    EXPECT_EQ(expected, 0u);
    EXPECT_EQ(LinesUp(text, 0).next(), std::nullopt);
}

TEST(KeyPaths, TomlKeys) {
    using V = std::vector<std::string>;
    // Quotes are removed and adjoining strings joined, so 'it''s' gives its. An empty part between
    // two dots is kept, but one after the last dot is not.
    EXPECT_EQ(split_toml_key("a.b.c"), (V{"a", "b", "c"}));
    EXPECT_EQ(split_toml_key("site.\"a.b\".x"), (V{"site", "a.b", "x"}));
    EXPECT_EQ(split_toml_key("'it''s'.\"x'y\""), (V{"its", "x'y"}));
    EXPECT_EQ(split_toml_key(" a . b "), (V{"a", "b"}));
    EXPECT_EQ(split_toml_key("a..b"), (V{"a", "", "b"}));
    EXPECT_EQ(split_toml_key("a."), (V{"a"}));
    EXPECT_EQ(split_toml_key(""), V{});
}

TEST(KeyPaths, HostileLinesGiveNoCrash) {
    std::mt19937 rng(5121);
    // The last two bytes never form valid UTF-8 with the others, so broken text is tried too.
    const char alphabet[] = {' ', '\t', '-', ':', '#', '\'', '"',    '[',   '{',
                             '&', '*',  '|', '>', 'a', '.',  '\xff', '\xc3'};
    for (int round = 0; round < 2000; ++round) {
        std::string line;
        for (int n = int(rng() % 12); n > 0; --n)
            line += alphabet[rng() % sizeof alphabet];
        if (auto parsed = parse_yaml_line(line)) {
            // The bound is inclusive: a lone dash gives key column 1 on a line of size 1.
            EXPECT_LE(parsed->key_column, line.size());
            EXPECT_LE(parsed->indent, parsed->key_column);
        }
        for (const std::string& part : split_toml_key(line))
            EXPECT_LE(part.size(), line.size());
    }
}

} // namespace
