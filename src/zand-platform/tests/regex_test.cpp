#include "zand-platform/regex.h"

#include <gtest/gtest.h>

#include <string>

using namespace zand::platform;

TEST(Regex, FindsAndAnchorsByteRangesWithGroups) {
    Regex re = MUST(Regex::compile("(a+)(x)?b"));
    EXPECT_EQ(re.capture_count(), 2u);
    RegexMatch m = re.find("zzaab", 0);
    ASSERT_TRUE(m.matched());
    EXPECT_EQ(m.start(), 2u);
    EXPECT_EQ(m.end(), 5u);
    EXPECT_EQ(m.groups[1], std::make_pair(size_t(2), size_t(4)));
    EXPECT_FALSE(m.groups[2].has_value()); // took no part

    EXPECT_EQ(re.match_at("zzaab", 0).status, RegexStatus::NoMatch);
    EXPECT_TRUE(re.match_at("zzaab", 2).matched());
    EXPECT_EQ(re.find("aab aab", 1).start(), 1u);
    EXPECT_EQ(re.find("aab", 4).status, RegexStatus::NoMatch); // offset past the end
    EXPECT_TRUE(re.match_whole("aab").matched());
    EXPECT_FALSE(re.match_whole("aabc").matched());
}

TEST(Regex, UtfCaselessAndMultiline) {
    // "." is one char, not one byte; case folding covers non-ASCII letters.
    Regex dot = MUST(Regex::compile("^.$"));
    EXPECT_TRUE(dot.match_whole("é").matched());
    Regex folded = MUST(Regex::compile("straße", RegexSyntax::Utf | RegexSyntax::Caseless));
    EXPECT_TRUE(folded.find("STRASSE straẞe").matched());
    Regex lines = MUST(Regex::compile("^b$", RegexSyntax::Utf | RegexSyntax::Multiline));
    EXPECT_EQ(lines.find("a\nb\nc").start(), 2u);
    Regex jit = MUST(Regex::compile("[0-9]+", RegexSyntax::Utf | RegexSyntax::Jit));
    EXPECT_EQ(jit.find("ab 123").start(), 3u);
}

TEST(Regex, CompileErrorsSayWhere) {
    auto bad = Regex::compile("ab[");
    ASSERT_FALSE(bad.has_value());
    EXPECT_NE(bad.error().message().find("at byte 3"), std::string::npos) << bad.error().message();
    EXPECT_FALSE(Regex::compile("[]").has_value());
}

TEST(Regex, CatastrophicBacktrackingHitsTheLimitInsteadOfHanging) {
    std::string subject(40, 'a');
    subject += '!';
    for (RegexSyntax syntax : {RegexSyntax::Utf, RegexSyntax::Utf | RegexSyntax::Jit}) {
        Regex re = MUST(Regex::compile("^(a+)+$", syntax, {.match_limit = 100000, .depth_limit = 1000}));
        EXPECT_EQ(re.find(subject).status, RegexStatus::LimitExceeded);
        EXPECT_TRUE(re.find("aaaa").matched());
    }
}
