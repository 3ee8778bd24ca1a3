#include "zand-preview/markdown/html_entities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>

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

// Every generated entry as the plain list gives it, and names one letter
// away (cut short, lengthened, changed), answered as a scan of the list does.
TEST(HtmlEntities, EveryEntryAndNearMissAsTheGeneratedList) {
    struct Listed {
        std::string_view name, text;
    };
    static constexpr Listed LIST[] = {
#include "zand-preview/markdown/html_entity_table.inc"
    };
    auto scan = [](std::string_view name) -> std::optional<std::string_view> {
        auto it =
            std::find_if(std::begin(LIST), std::end(LIST), [&](const Listed& e) { return e.name == name; });
        if (it == std::end(LIST)) return std::nullopt;
        return it->text;
    };
    std::mt19937 rng(71);
    for (const Listed& e : LIST) {
        ASSERT_EQ(lookup_html_entity(e.name), e.text) << e.name;
        std::string changed(e.name);
        changed[rng() % changed.size()] = char('A' + rng() % 58);
        for (const std::string& near :
             {std::string(e.name.substr(0, e.name.size() - 1)), std::string(e.name) + "e", changed})
            EXPECT_EQ(lookup_html_entity(near), scan(near)) << near;
    }
}
