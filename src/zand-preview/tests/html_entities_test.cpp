#include "zand-preview/markdown/html_entities.h"

#include <gtest/gtest.h>

using namespace zand::preview;

TEST(HtmlEntities, NamesEndingInSemicolon) {
    EXPECT_EQ(lookup_html_entity("amp"), "&");
    EXPECT_EQ(lookup_html_entity("AElig"), "\u00C6");
    EXPECT_EQ(lookup_html_entity("CounterClockwiseContourIntegral"), "\u2233"); // the longest name
    EXPECT_EQ(lookup_html_entity("ngE"), "\u2267\u0338");                       // two code points
    EXPECT_EQ(lookup_html_entity("AMP"), "&");
    EXPECT_FALSE(lookup_html_entity("Amp")); // names are case-sensitive
    EXPECT_FALSE(lookup_html_entity("nbsp;"));
    EXPECT_FALSE(lookup_html_entity(""));
    EXPECT_FALSE(lookup_html_entity(std::string(40, 'a')));
}
