#include "zand-syntax/word_table.h"

#include <gtest/gtest.h>

using namespace zand::syntax;

TEST(WordTable, KeywordWinsOverBuiltinAndDuplicatesAreHarmless)
{
    static constexpr std::string_view kw[] = {"else", "if", "else"};
    static constexpr std::string_view bi[] = {"if", "true"};
    static constexpr WordTable table = WordTable::build(kw, bi);
    EXPECT_EQ(table.size(), 3u);
    EXPECT_EQ(table.find("if"), WordKind::Keyword);
    EXPECT_EQ(table.find("else"), WordKind::Keyword);
    EXPECT_EQ(table.find("true"), WordKind::Builtin);
    EXPECT_EQ(table.find("tru"), WordKind::None);
    EXPECT_EQ(table.find(""), WordKind::None);
}
