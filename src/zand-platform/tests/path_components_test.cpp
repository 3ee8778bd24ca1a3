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
