/*
 * Checks that paths are compared by component and not as text. The first test fixes the split
 * itself: one root piece, no empty pieces, and "." kept only at the start of a relative path.
 * Equality, hash, prefix and order are then held to that split, and the last test uses
 * path_components as the reference for compare_paths.
 */
#include "zand-platform/path_components.h"

#include <gtest/gtest.h>

using zand::platform::path_components;
using V = std::vector<std::string_view>;

TEST(PathComponents, RootNamesAndDroppedPieces) {
    struct Case {
        std::string_view path;
        V components;
    };
    const Case cases[] = {
        {"", {}},
        {"/", {"/"}},
        {"//a///b/", {"/", "a", "b"}},
        {"/./a/./b/.", {"/", "a", "b"}},
        {"./a/.", {".", "a"}},
        {".", {"."}},
        {"a/../b", {"a", "..", "b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(path_components(c.path), c.components) << c.path;
}

TEST(PathComponents, EqualityOrderJoinAndParts) {
    using namespace zand::platform;
    EXPECT_TRUE(paths_equal("/a//b/", "/a/./b"));
    EXPECT_FALSE(paths_equal("/a/../b", "/b"));
    EXPECT_EQ(path_hash("/a//b/"), path_hash("/a/b"));
    // Piece boundaries count in the hash: the same letters split differently must not meet here.
    EXPECT_NE(path_hash("/ab"), path_hash("/a/b"));
    EXPECT_TRUE(path_starts_with("/a/b/c", "/a/b/"));
    EXPECT_TRUE(path_starts_with("/a/b", "/a/b"));
    EXPECT_FALSE(path_starts_with("/a/bc", "/a/b"));
    // A folder orders before what it holds, and "a/x" before "a-b".
    EXPECT_TRUE(compare_paths("a", "a/x") < 0);
    // Byte order would say the opposite, since '-' (0x2D) sorts before '/' (0x2F); by component,
    // "a" is a prefix of "a-b" and so comes first.
    EXPECT_TRUE(compare_paths("a/x", "a-b") < 0);

    struct Case {
        std::string_view path, parent, name;
    };
    const Case cases[] = {
        {"/a/b", "/a", "b"}, {"/a//b/", "/a", "b"}, {"/a", "/", "a"}, {"a", "", "a"},
        {"/", "/", ""},      {"a/..", "a", ""},     {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(path_parent(c.path), c.parent) << c.path;
        EXPECT_EQ(path_file_name(c.path), c.name) << c.path;
    }
    for (std::string_view dot : {"a/b/.", "a/b/./", "a/b/.//./"})
        EXPECT_EQ(path_file_name(dot), "b") << dot;
    // A leading "." and a ".." are components but not names, so the result is empty.
    for (std::string_view none : {".", "./.", "a/b/.."}) {
        EXPECT_EQ(path_file_name(none), "") << none;
    }
    EXPECT_EQ(path_join("/a", "b"), "/a/b");
    EXPECT_EQ(path_join("/", "b"), "/b");
    EXPECT_EQ(path_join("", "b"), "b");
}

// The order walks the components without listing them: it agrees with
// comparing the lists.
TEST(PathComponents, OrderAgreesWithTheComponentLists) {
    using namespace zand::platform;
    // Bytes above 0x7F are here because string_view compares them as unsigned: "/\xff/x" must sort
    // after "/a", which a signed comparison would reverse.
    const std::string_view paths[] = {"",        "/",      "//",     "/a",    "/a/",   "/a/b",  "/a//b/.", "/a-b",
                                      "/a/b-c",  "/ab",    "a",      "./a",   ".",     "a/.",   "a/..",    "/./a",
                                      "/\xff/x", "/\xc3/", "/a/b/c", "a/b/c", "../a", "/a/./b"};
    for (std::string_view a : paths)
        for (std::string_view b : paths) {
            V x = path_components(a), y = path_components(b);
            EXPECT_EQ(compare_paths(a, b), std::lexicographical_compare_three_way(x.begin(), x.end(), y.begin(), y.end()))
                << "'" << a << "' '" << b << "'";
        }
}
