// The shortcuts of the hot paths held to the slow forms they replace: the
// block decoder against the char-at-a-time UTF-8 walk, and the token loop's
// per-char rule table against the token rules it skips.

#include "zand-platform/utf8.h"
#include "zand-syntax/language.h"
#include "zand-syntax/lex_rules.h"
#include "zand-syntax/lexer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace zand::syntax::test {
namespace {

std::vector<char32_t> decoded_slowly(std::string_view text) {
    std::vector<char32_t> out;
    platform::utf8_for_each(text, [&](char32_t c, size_t, size_t) { out.push_back(c); });
    return out;
}

TEST(DecodeLine, MatchesTheCharWalkAcrossBlockEdges) {
    // Non-ASCII and invalid bytes just before, on and after the 8- and
    // 16-byte block edges, sequences cut by the end, and several lines.
    const std::string cases[] = {
        "",
        "a",
        "0123456789abcde",
        "0123456789abcdef",
        "0123456789abcdef0",
        "0123456\xc3\xa9"
        "9abcdef0123456789abcdef",
        "0123456789abcde\xe2\x82\xac"
        "0123456789",
        "01234567\xf0\x9f\x98\x80",
        "0123456789abcdef\xe2\x82",
        "\x80\xbf\xc0\xc1\xf5\xff"
        "0123456789abcdef",
        "line one\nline \xce\xb1\r\n\nlast line without a break",
    };
    std::vector<char32_t> out = {U'x', U'y'}; // stale content must not survive
    for (const std::string& text : cases) {
        decode_line(text, out);
        EXPECT_EQ(out, decoded_slowly(text)) << text;
    }

    std::mt19937 rng(20261219);
    std::uniform_int_distribution<int> len(0, 80), pick(0, 9), byte(0, 255);
    for (int round = 0; round < 20'000; ++round) {
        std::string text;
        for (int i = len(rng); i > 0; --i) {
            int p = pick(rng);
            text += p < 7 ? char('a' + p) : p == 7 ? "\xc3\xa9"[i % 2] : char(byte(rng));
        }
        decode_line(text, out);
        ASSERT_EQ(out, decoded_slowly(text)) << text;
    }
}

std::vector<const Language*> all_languages() {
    std::vector<const Language*> langs;
    for (const Language& l : LANGUAGES)
        langs.push_back(&l);
    langs.push_back(&PLAIN_TEXT);
    return langs;
}

// Where the rule table lets the token loop step over a char or scan a word
// at once, the token rules must do exactly that there: the same end and the
// same tokens, at every position of random code-like lines in every language.
TEST(LexTables, ShortcutsAgreeWithTheTokenRules) {
    constexpr std::string_view ALPHABET = "abcRLuUrb_$@%!#:'\"`/\\<>=*+-.,;()[]{}?~^&| \t019xeE";
    std::mt19937 rng(20261219);
    std::uniform_int_distribution<int> len(1, 40);
    std::uniform_int_distribution<size_t> ch(0, ALPHABET.size() - 1);
    std::vector<Token> slow_tokens, fast_tokens;
    size_t inert = 0, words = 0;
    for (const Language* l : all_languages()) {
        const detail::LexTables& tables = detail::lex_tables(*l);
        for (int round = 0; round < 300; ++round) {
            std::u32string line;
            for (int i = len(rng); i > 0; --i)
                line += char32_t(ALPHABET[ch(rng)]);
            if (round % 5 == 0) line += U"\u00e9x\u4e2d"; // words that go on past ASCII
            for (size_t p = 0; p < line.size(); ++p) {
                char32_t c = line[p];
                detail::CharRule rule = c < 128 ? tables.rule[c] : detail::CharRule::Token;
                if (rule != detail::CharRule::Inert && rule != detail::CharRule::Word) continue;
                slow_tokens.clear();
                fast_tokens.clear();
                LexContext slow(line, *l, &slow_tokens);
                LexContext fast(line, *l, &fast_tokens);
                size_t slow_end = detail::lex_token_at(slow, p);
                size_t fast_end = rule == detail::CharRule::Inert ? p + 1 : detail::word_at(fast, p);
                ASSERT_EQ(fast_end, slow_end) << l->id << " at " << p << ": " << platform::u32_to_utf8(line);
                ASSERT_EQ(fast_tokens, slow_tokens)
                    << l->id << " at " << p << ": " << platform::u32_to_utf8(line);
                ++(rule == detail::CharRule::Inert ? inert : words);
            }
        }
    }
    // Both shortcuts were taken often enough to mean something.
    EXPECT_GT(inert, 10'000u);
    EXPECT_GT(words, 10'000u);
}

} // namespace
} // namespace zand::syntax::test
