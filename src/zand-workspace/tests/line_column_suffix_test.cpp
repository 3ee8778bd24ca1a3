#include "zand-workspace/line_column_suffix.h"

#include <gtest/gtest.h>

namespace zand::workspace {
namespace {

TEST(LineColumnSuffix, SplitsEveryShape) {
    struct Case {
        std::string_view text, head;
        std::optional<std::string_view> suffix;
    };
    const Case cases[] = {
        {"main.rs:12", "main.rs", "12"},
        {"main.rs:12:4", "main.rs", "12:4"},
        // A colon inside the name stays in the head.
        {"a:b:7", "a:b", "7"},
        {"a::12", "a:", "12"},
        {"a::12:4", "a:", "12:4"},
        {":12", "", "12"},
        {":12:4", "", "12:4"},
        // Nothing that ends in a colon and digits is split.
        {"a:1:2:", "a:1:2:", std::nullopt},
        {"a:1b", "a:1b", std::nullopt},
        {"a:b", "a:b", std::nullopt},
        {"a:12:", "a:12:", std::nullopt},
        {"main.rs", "main.rs", std::nullopt},
        {"", "", std::nullopt},
        {":", ":", std::nullopt},
        // Non-ASCII digits are not digits.
        {"a:\xd9\xa1", "a:\xd9\xa1", std::nullopt},
    };
    for (const Case& c : cases) {
        auto [head, suffix] = split_line_column_suffix(c.text);
        EXPECT_EQ(head, c.head) << c.text;
        EXPECT_EQ(suffix, c.suffix) << c.text;
        // Both are slices of the input.
        EXPECT_GE(head.data(), c.text.data()) << c.text;
        if (suffix) {
            EXPECT_EQ(suffix->data() + suffix->size(), c.text.data() + c.text.size()) << c.text;
        }
    }
}

} // namespace
} // namespace zand::workspace
