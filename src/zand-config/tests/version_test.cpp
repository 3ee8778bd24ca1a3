/*
 * Checks compare_versions by whole orderings and by single pairs. One test takes a list sorted by
 * precedence and compares every entry with every entry; the other is a table of malformed and
 * borderline input, run in both directions.
 */
#include "zand-config/version.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using zand::config::compare_versions;

namespace {

// Orderings are compared as words so that a failed check prints "less" or "greater", not raw
// bytes.
const char* name(std::strong_ordering o) {
    return o < 0 ? "less" : o > 0 ? "greater" : "equal";
}

} // namespace

TEST(Version, PreReleaseChainIsStrictlyIncreasing) {
    std::vector<std::string> chain = {"1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                                      "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",       "1.0.0"};
    for (size_t i = 0; i < chain.size(); ++i) {
        for (size_t j = 0; j < chain.size(); ++j) {
            // The position in the chain is the expected order, so 8 entries give 64 checks, among
            // them each entry against itself and each pair both ways round.
            auto expected = i <=> j;
            EXPECT_EQ(name(compare_versions(chain[i], chain[j])), name(expected))
                << chain[i] << " vs " << chain[j];
        }
    }
}

TEST(Version, Table) {
    struct Case {
        std::string a, b;
        // The result for a relative to b. "V2.0.1" equals "0.0.1" because the piece "V2" is no
        // number and counts as 0, and 99999999999999999999 does not fit 64 bits and becomes 0 too.
        // "1.0.0-" has an empty pre-release identifier: that puts it below "1.0.0", yet above
        // "1.0.0-1", since an empty identifier is not numeric.
        std::strong_ordering expected;
    } cases[] = {
        {"1.2.10", "1.2.9", std::strong_ordering::greater},
        {"2", "2.0.0", std::strong_ordering::equal},
        {"1.2", "1.2.0", std::strong_ordering::equal},
        {"1.2.3.0", "1.2.3", std::strong_ordering::greater},
        {"1.0.0+build.5", "1.0.0", std::strong_ordering::equal},
        {"1.0.0-rc.1+build", "1.0.0-rc.1+other", std::strong_ordering::equal},
        {"V2.0.1", "0.1", std::strong_ordering::less},
        {"V2.0.1", "0.0.1", std::strong_ordering::equal},
        {" 1 . 2 . 3 ", "1.2.3", std::strong_ordering::equal},
        {"\u30001\u3000.2.3", "1.2.3", std::strong_ordering::equal},
        {"1.x.3", "1.0.3", std::strong_ordering::equal},
        {"1.0.0-", "1.0.0", std::strong_ordering::less},
        {"1.0.0-", "1.0.0-1", std::strong_ordering::greater},
        {"99999999999999999999.1", "0.1", std::strong_ordering::equal},
        {"18446744073709551615", "18446744073709551614", std::strong_ordering::greater},
        {"+1.2.3", "0.0.0", std::strong_ordering::equal}, // all of it is build metadata
        {"-1.2.3", "0.0.0-1.2.3", std::strong_ordering::equal},
        {"1..3", "1.0.3", std::strong_ordering::equal},
        {"1.2.", "1.2.0", std::strong_ordering::equal},
        {"1.0.0-007", "1.0.0-7", std::strong_ordering::equal},
        {"1.0.0-0", "1.0.0-00", std::strong_ordering::equal},
        {"1.0.0-123456789012345678901234567890", "1.0.0-99", std::strong_ordering::greater},
        {"1.0.0-Z", "1.0.0-a", std::strong_ordering::less},
        {"1.0.0-a.", "1.0.0-a", std::strong_ordering::greater},
        {"", "0.0.0", std::strong_ordering::equal},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(name(compare_versions(c.a, c.b)), name(c.expected)) << c.a << " vs " << c.b;
        // Comparing 0 with an ordering reverses it, so a row that expects greater has to give less
        // when its sides are swapped.
        EXPECT_EQ(name(compare_versions(c.b, c.a)), name(0 <=> c.expected)) << c.b << " vs " << c.a;
    }
}
