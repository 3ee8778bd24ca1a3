/*
 * Runs the regex wrapper on small patterns and checks positions, statuses and error messages. Two
 * ways in are covered: Regex::compile, which takes syntax flags and optional limits, and
 * compile_regex_role, which also takes a role deciding how much syntax is let through. Compiling
 * returns either a Regex or an error, and a search then reports a status, so running out of a
 * match limit can be told apart from finding nothing. Positions are byte offsets into the whole
 * subject, even when the search starts further in.
 */
#include "zand-platform/regex.h"

#include <gtest/gtest.h>

#include <string>

using namespace zand::platform;

TEST(Regex, FindsAndAnchorsByteRangesWithGroups) {
    Regex re = MUST(Regex::compile("(a+)(x)?b"));
    EXPECT_EQ(re.capture_count(), 2u);
    // The leftmost match is "aab" at bytes 2 to 5: group 1 holds "aa" (2 to 4), and the b at byte
    // 4 puts the end at 5.
    RegexMatch m = re.find("zzaab", 0);
    ASSERT_TRUE(m.matched());
    EXPECT_EQ(m.start(), 2u);
    EXPECT_EQ(m.end(), 5u);
    EXPECT_EQ(m.groups[1], std::make_pair(size_t(2), size_t(4)));
    EXPECT_FALSE(m.groups[2].has_value()); // took no part

    // match_at tries the given offset only and does not move forward, so the z at 0 fails it where
    // find went on to byte 2.
    EXPECT_EQ(re.match_at("zzaab", 0).status, RegexStatus::NoMatch);
    EXPECT_TRUE(re.match_at("zzaab", 2).matched());
    // A search from 1 may begin inside the first word: it takes "ab" at 1 and does not skip to the
    // "aab" at 4.
    EXPECT_EQ(re.find("aab aab", 1).start(), 1u);
    EXPECT_EQ(re.find("aab", 4).status, RegexStatus::NoMatch); // offset past the end
    EXPECT_TRUE(re.match_whole("aab").matched());
    EXPECT_FALSE(re.match_whole("aabc").matched());
}

TEST(Regex, UtfCaselessAndMultiline) {
    // "." is one char, not one byte; case folding covers non-ASCII letters.
    Regex dot = MUST(Regex::compile("^.$"));
    // No syntax is passed here, so the two-byte é fits a single dot only if the default reads
    // UTF-8.
    EXPECT_TRUE(dot.match_whole("é").matched());
    Regex folded = MUST(Regex::compile("straße", RegexSyntax::Utf | RegexSyntax::Caseless));
    // The second word is the one folding can reach: ẞ is the one-char capital of ß, while SS would
    // need one char to equal two.
    EXPECT_TRUE(folded.find("STRASSE straẞe").matched());
    Regex lines = MUST(Regex::compile("^b$", RegexSyntax::Utf | RegexSyntax::Multiline));
    EXPECT_EQ(lines.find("a\nb\nc").start(), 2u);
    Regex jit = MUST(Regex::compile("[0-9]+", RegexSyntax::Utf | RegexSyntax::Jit));
    EXPECT_EQ(jit.find("ab 123").start(), 3u);
}

TEST(Regex, CompileErrorsSayWhere) {
    auto bad = Regex::compile("ab[");
    ASSERT_FALSE(bad.has_value());
    // The pattern is three bytes long, so byte 3 is its end, where the closing bracket was still
    // awaited.
    EXPECT_NE(bad.error().message().find("at byte 3"), std::string::npos) << bad.error().message();
    // A ] straight after the opening bracket is a member of the class, which leaves this class
    // unclosed.
    EXPECT_FALSE(Regex::compile("[]").has_value());
}

TEST(Regex, CatastrophicBacktrackingHitsTheLimitInsteadOfHanging) {
    // The nested repeats can split 40 a's in 2^39 ways, and the final ! makes $ fail for each
    // split, so an unlimited backtracking search would not end in useful time.
    std::string subject(40, 'a');
    subject += '!';
    for (RegexSyntax syntax : {RegexSyntax::Utf, RegexSyntax::Utf | RegexSyntax::Jit}) {
        Regex re = MUST(Regex::compile("^(a+)+$", syntax, {.match_limit = 100000, .depth_limit = 1000}));
        EXPECT_EQ(re.find(subject).status, RegexStatus::LimitExceeded);
        // The same compiled object must still work after a search that hit the limit.
        EXPECT_TRUE(re.find("aaaa").matched());
    }
}

TEST(RegexRoles, PlainRoleRefusesWhatNeedsBacktrackingAndKeepsTheLibrarysSyntaxErrors) {
    struct Case {
        const char* pattern;
        bool plain; // the plain role takes it
    };
    // Several accepted patterns carry text that a simple scan would misread, such as the ( quoted
    // by \Q and \E, the escaped ] in a class, and the comments. Others sit next to a refused form:
    // the lazy c*? passes, the possessive a++ does not.
    const Case cases[] = {
        {"foo", true},
        {"a.b|c*?d{2,}", true},
        {"(?<word>\\w+)\\s(?P<n>\\d)", true},
        {"(?i)x(?-i:y)", true},
        {"[^\\]a-z[:alpha:]]", true},
        {"\\Qa(b\\E+", true},
        {"\\p{Lu}\\x{41}\\N", true},
        {"(?#note)a", true},
        {"(?x) a b # comment", true},
        {"^\\A\\z$\\b\\B\\R\\X", true},
        {"foo(?=bar)", false},
        {"(?<!x)y", false},
        {"(a)\\1", false},
        {"(?<n>a)\\k<n>", false},
        {"(?>a+)b", false},
        {"a++", false},
        {"(a)?(?(1)b|c)", false},
        {"a\\Kb", false},
        {"\\Ga", false},
        {"(a|(?R))", false},
        {"(a)(?1)", false},
        {"(?&n)(?<n>a)", false},
        {"a(*SKIP)(*FAIL)|b", false},
        {"(*pla:a)b", false},
        {"(?C1)a", false},
    };
    for (const Case& c : cases) {
        auto plain = compile_regex_role(c.pattern, RegexRole::Plain, RegexSyntax::None);
        EXPECT_EQ(plain.has_value(), c.plain) << c.pattern;
        if (!c.plain) {
            ASSERT_FALSE(plain.has_value());
            // The wording shows that the role turned the pattern down, and the Backtracking
            // compile below shows that the pattern itself is valid.
            EXPECT_NE(plain.error().message().find("not supported"), std::string::npos)
                << plain.error().message();
            EXPECT_TRUE(compile_regex_role(c.pattern, RegexRole::Backtracking, RegexSyntax::None).has_value())
                << c.pattern;
        }
    }
    // A syntax error is the library's message in both roles, not "not supported".
    for (const char* bad : {"(", "a)", "[a", "x{2,1}", "\\"}) {
        auto plain = compile_regex_role(bad, RegexRole::Plain, RegexSyntax::None);
        ASSERT_FALSE(plain.has_value()) << bad;
        EXPECT_EQ(plain.error().message().find("not supported"), std::string::npos)
            << plain.error().message();
        EXPECT_EQ(plain.error(), compile_regex_role(bad, RegexRole::Backtracking, RegexSyntax::None).error());
    }
}

TEST(RegexRoles, ClassSubtractionMeansWhatItSays) {
    // The library alone reads [\w--\d] as \w, "-" and \d.
    for (RegexRole role : {RegexRole::Plain, RegexRole::Backtracking}) {
        Regex letters = MUST(compile_regex_role("[\\w--\\d]+", role, RegexSyntax::None));
        // Subtracting the digits leaves "ab" at 2 to 4. With the dash as a plain member, the match
        // would start at 0.
        EXPECT_EQ(letters.find("12ab3").start(), 2u);
        EXPECT_EQ(letters.find("12ab3").end(), 4u);
        EXPECT_FALSE(letters.find("1-2").matched());
        Regex vowels = MUST(compile_regex_role("[a-z--[aeiou]]", role, RegexSyntax::None));
        EXPECT_EQ(vowels.find("aeb").start(), 2u);
        Regex negated = MUST(compile_regex_role("[^a-z--c]", role, RegexSyntax::None));
        // The subtraction is done first and the negation applies to its result. Negating a-z first
        // and then removing c would skip the c and start at 3.
        EXPECT_EQ(negated.find("abc1").start(), 2u); // c, and anything outside a-z
        Regex ident = MUST(compile_regex_role("[\\w$--\\d][\\w$]*", role, RegexSyntax::None));
        // The first class refuses the digit 1 but takes $, and the second class allows digits
        // again, so the match runs over "$x2" from 2 to 5.
        EXPECT_EQ(ident.find("1 $x2").start(), 2u);
        EXPECT_EQ(ident.find("1 $x2").end(), 5u);
    }
}

TEST(RegexRoles, StartOffsetsCapturesEscapingAndModes) {
    Regex re = MUST(compile_regex_role("\\bcat\\b", RegexRole::Plain, RegexSyntax::None));
    // The text before the offset decides the word boundary.
    EXPECT_FALSE(re.find_span("concat", 3).matched());
    // The start is counted from the beginning of the text, not from the offset 1 that was passed
    // in.
    EXPECT_EQ(re.find_span("a cat", 1).start, 2u);

    Regex named = MUST(compile_regex_role("(?<key>\\w+)=(\\w+)", RegexRole::Plain, RegexSyntax::None));
    EXPECT_EQ(named.group_number("key"), 1u);
    EXPECT_FALSE(named.group_number("nope").has_value());
    RegexMatch m = named.find("x key=value");
    ASSERT_TRUE(m.matched());
    // In "x key=value" the = is byte 5, so the second group covers 6 to 11.
    EXPECT_EQ(m.groups[2], std::make_pair(size_t(6), size_t(11)));

    const std::string literal = "a.b*c+d?(e)[f]{g}|h^i$j\\k-l#m";
    Regex escaped = MUST(compile_regex_role(regex_escape(literal), RegexRole::Plain, RegexSyntax::None));
    EXPECT_TRUE(escaped.match_whole(literal).matched());
    EXPECT_FALSE(escaped.find("axb").matched());

    Regex crlf = MUST(compile_regex_role("b$", RegexRole::Plain, RegexSyntax::Multiline | RegexSyntax::CrLf));
    // With CrLf, $ matches in front of the CR, so the b at 1 counts as the end of its line.
    EXPECT_EQ(crlf.find_span("ab\r\nc").start, 1u);
    Regex caseless = MUST(compile_regex_role("foo", RegexRole::Plain, RegexSyntax::Caseless));
    EXPECT_TRUE(caseless.find_span("xFOO").matched());
    // Invalid bytes never match and never fail the search.
    Regex any = MUST(compile_regex_role("a.c", RegexRole::Plain, RegexSyntax::None));
    EXPECT_FALSE(any.find_span("a\xFF"
                               "c")
                     .matched());
    // The first a is followed by the bad byte, which the dot refuses, so the search goes on to
    // "abc" at 4.
    EXPECT_EQ(any.find_span("a\xFF"
                            "c abc")
                  .start,
              4u);
}

TEST(RegexRoles, RunawayPatternsGiveUpInBothRoles) {
    std::string subject(30, 'a');
    subject += '!';
    for (RegexRole role : {RegexRole::Plain, RegexRole::Backtracking}) {
        // No limits are passed here, so they have to come from the role. The plain role needs them
        // as well, because nested repeats are within the syntax it accepts.
        Regex re = MUST(compile_regex_role("^(a+)+$", role, RegexSyntax::None));
        EXPECT_EQ(re.find_span(subject).status, RegexStatus::LimitExceeded);
    }
}
