/*
 * Checks how occurrences of a word are narrowed down to real usages, from a single line up to
 * files on disk. UsageWord decides whether a whole word stands at a column, by the rules of the
 * language where the search began; classify_usages then drops definitions, comments, most literals
 * and files in unrelated languages. collect_usages applies this to search results, reading an open
 * document's snapshot before the disk, and merge_usage_results_by_file joins neighbouring places
 * on one line. Lines and columns count from zero, and columns count chars.
 */
#include "zand-navigation/find_usages.h"
#include "zand-syntax/language.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace zand::navigation;
using namespace zand::workspace;
using zand::platform::Rope;
using zand::syntax::Language;

namespace {

// A match of the project search at (line, start column, end column).
SearchMatch hit(uint64_t line, uint64_t start, uint64_t end) {
    // The preview stays empty, so a match that went through collect_usages can be compared with a
    // newly made hit.
    return {.preview = {}, .line = line, .start_column = start, .end_column = end};
}

const Language& lang(std::string_view id) {
    // Pass only ids of existing languages, as the result of by_name is dereferenced at once.
    return *Language::by_name(id);
}

// The definition matcher is built with the indented alternative on, so indented assignments count
// as definitions too. Pass only words the matcher accepts: the check here is not fatal, since
// gtest's fatal checks need a function that returns void, and the matcher is dereferenced right
// after it.
UsageWord usage_word(std::string_view word, std::string_view language_id, bool case_insensitive = false) {
    auto definition = DefinitionMatcher::new_matcher(word, true, case_insensitive);
    EXPECT_TRUE(definition);
    return UsageWord{zand::platform::utf8_to_u32(word), std::move(*definition), &lang(language_id),
                     case_insensitive};
}

// Where the word occurs in a one-file text, then which of those are usages.
std::vector<UsagePosition> usages_in(const UsageWord& word, std::string_view file_language,
                                     std::string_view text) {
    Rope rope(text);
    // Candidates as the project search gives them: every plain occurrence.
    std::vector<UsagePosition> candidates;
    for (uint64_t line = 0; line < rope.len_lines(); ++line) {
        std::u32string chars = zand::platform::utf8_to_u32(rope.line_string(line));
        // Searching again from one char further on also finds overlapping occurrences. The search
        // runs on UTF-32 text, so the index found is already a column in chars.
        for (size_t at = chars.find(word.chars); at != std::u32string::npos;
             at = chars.find(word.chars, at + 1))
            candidates.push_back({line, at});
    }
    // The flags come back in the order of the candidates, one for each, so the loop below can pair
    // them by index.
    std::vector<bool> flags = classify_usages(word, lang(file_language), rope, candidates);
    std::vector<UsagePosition> out;
    for (size_t i = 0; i < candidates.size(); ++i)
        if (flags[i]) out.push_back(candidates[i]);
    return out;
}

TEST(FindUsages, WholeWordsByTheOriginLanguage) {
    // Which chars continue a word depends on the language. The line has foo at 2, 11 and 15, and
    // only the last stands free of a $; at 16 the three chars would reach 19 in a line of 18.
    UsageWord js = usage_word("foo", "javascript");
    std::u32string line = U"a foo$bar $foo foo";
    EXPECT_FALSE(js.occurs_at(line, 2));  // '$' continues a JavaScript word
    EXPECT_FALSE(js.occurs_at(line, 11)); // '$' before it
    EXPECT_TRUE(js.occurs_at(line, 15));
    EXPECT_FALSE(js.occurs_at(line, 16)); // past the end

    UsageWord ruby = usage_word("foo", "ruby");
    EXPECT_FALSE(ruby.occurs_at(U"x = foo?", 4)); // a suffix char makes another name
    EXPECT_TRUE(ruby.occurs_at(U"x = foo", 4));
    EXPECT_FALSE(ruby.occurs_at(U"@foo", 1)); // a prefix char

    // The flag, not the language, decides about case: the same PHP word without it does not match
    // foo.
    UsageWord php = usage_word("Foo", "php", true);
    EXPECT_TRUE(php.occurs_at(U"foo()", 0));
    EXPECT_TRUE(php.occurs_at(U"FOO()", 0));
    EXPECT_FALSE(usage_word("Foo", "php").occurs_at(U"foo()", 0));
    // Full lower-case mapping beyond ASCII.
    EXPECT_TRUE(usage_word("ÄBC", "php", true).occurs_at(U"äbc", 0));
}

TEST(FindUsages, OccurrencesInARope) {
    UsageWord php = usage_word("Foo", "php", true);
    Rope text("foo();\r\n$x = FOO + foofoo;\n  Foo\n");
    EXPECT_EQ(rope_word_occurrences(php, text), (std::vector<UsagePosition>{{0, 0}, {1, 5}, {2, 2}}));
}

TEST(FindUsages, CommentsLiteralsAndDefinitions) {
    UsageWord py = usage_word("foo", "python");
    // Of four candidates one is left: (0, 4) is the definition, (2, 14) lies in the comment and
    // (3, 5) in the string.
    EXPECT_EQ(usages_in(py, "python", "def foo(x):\n    return 1\nx = foo(1)  # foo here\ns = 'foo'\n"),
              (std::vector<UsagePosition>{{2, 4}}));

    // Strings are kind 4 in the lexers: a usage only from style sheets and markup.
    UsageWord css = usage_word("card", "css");
    // The class name sits in a string of the HTML file, and it counts because the word comes from
    // a style sheet. The same markup gives nothing for the JavaScript word below.
    EXPECT_EQ(usages_in(css, "html", "<div class=\"card\"></div>\n<!-- card -->\n"),
              (std::vector<UsagePosition>{{0, 12}}));
    UsageWord js = usage_word("card", "javascript");
    EXPECT_TRUE(usages_in(js, "html", "<div class=\"card\"></div>\n").empty());
    EXPECT_EQ(usages_in(js, "javascript", "let s = /card/;\nrender(card); // card\n"),
              (std::vector<UsagePosition>{{1, 7}}));
}

TEST(FindUsages, RelatedLanguagesOnly) {
    // A C word may be used from C++, but a Java word is not sought in Python, even where the text
    // is the same.
    UsageWord c = usage_word("count", "c");
    EXPECT_EQ(usages_in(c, "cpp", "total += count;\n"), (std::vector<UsagePosition>{{0, 9}}));
    UsageWord java = usage_word("count", "java");
    EXPECT_TRUE(usages_in(java, "python", "total += count\n").empty());
}

TEST(FindUsages, TokenKindsInCallerOrder) {
    Rope text("/* a */ b\n\"c\" d\n");
    // Deliberately unsorted, since each kind must come back at the index of its position. They
    // point at the string, the comment, the plain name b, a line past the end and a column past
    // the end of its line; the last three have no kind.
    std::vector<UsagePosition> positions = {{1, 1}, {0, 3}, {0, 8}, {9, 0}, {1, 9}};
    std::vector<uint8_t> kinds = token_kinds_at(text, lang("c"), positions);
    EXPECT_EQ(kinds, (std::vector<uint8_t>{4, 7, NO_TOKEN_KIND, NO_TOKEN_KIND, NO_TOKEN_KIND}));
}

// Gives each test a new directory under /tmp and removes it with its content afterwards.
class CollectUsages : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the six X chars, so this must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/zand-usages-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string write(std::string_view name, std::string_view content) {
        std::string path = dir + "/" + std::string(name);
        // Binary mode keeps the bytes as given. The stream is a temporary, so the file is closed
        // and complete before the path is returned.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    static FileMatches result(std::string path, std::vector<SearchMatch> matches) {
        return FileMatches{path, path, std::move(matches)};
    }
    std::string dir;
};

TEST_F(CollectUsages, FiltersFilesFromDiskAndSnapshot) {
    UsageWord java = usage_word("count", "java");
    std::string java_file = write("A.java", "void count() {}\nuse(count); // count\n");
    std::string py_file = write("b.py", "count = 2\n");
    std::string gone = dir + "/gone.java";
    // The 13 bytes are 11 of code, the byte FF, which UTF-8 never contains, and the newline.
    std::string binary = write("C.java", std::string("use(count);\xff\n", 13));
    // Never written to disk, so a correct result for this path can only come from the snapshot.
    std::string open_path = dir + "/Open.java";

    OpenDocumentsSnapshot open;
    open.emplace(dir + "//./Open.java", Rope("// count\nuse(count);\n")); // compared by components

    std::vector<FileMatches> results;
    results.push_back(result(java_file, {hit(0, 5, 10), hit(1, 4, 9), hit(1, 15, 20)}));
    results.push_back(result(py_file, {hit(0, 0, 5)}));
    results.push_back(result(gone, {hit(3, 1, 6)}));
    results.push_back(result(binary, {hit(0, 4, 9)}));
    results.push_back(result(open_path, {hit(0, 3, 8), hit(1, 4, 9)}));

    std::vector<FileMatches> classified = collect_usages(results, java, true, open);
    // The remaining files keep their order, so the vanished file moves from index 2 to index 1.
    ASSERT_EQ(classified.size(), 4u); // the Python file holds no usage of a Java word
    EXPECT_EQ(classified[0].path, java_file);
    EXPECT_EQ(classified[0].matches,
              (std::vector<SearchMatch>{hit(1, 4, 9)})); // not the definition, not the comment
    EXPECT_EQ(classified[1].matches, (std::vector<SearchMatch>{hit(3, 1, 6)})); // gone: kept as found
    EXPECT_EQ(classified[2].matches, (std::vector<SearchMatch>{hit(0, 4, 9)})); // not UTF-8: kept as found
    EXPECT_EQ(classified[3].matches, (std::vector<SearchMatch>{hit(1, 4, 9)})); // from the snapshot

    // Without classify only comments and literals go; languages and definitions stay.
    std::vector<FileMatches> plain = collect_usages(results, java, false, open);
    ASSERT_EQ(plain.size(), 5u);
    // The definition at (0, 5) stays this time; only the hit in the comment is gone.
    EXPECT_EQ(plain[0].matches, (std::vector<SearchMatch>{hit(0, 5, 10), hit(1, 4, 9)}));
    EXPECT_EQ(plain[1].matches, (std::vector<SearchMatch>{hit(0, 0, 5)}));
    EXPECT_EQ(plain[2].matches, (std::vector<SearchMatch>{hit(3, 1, 6)}));
}

TEST(FindUsages, MergePlacesOfNeighbours) {
    // Each place gets a highlight one char wide at its column, so the highlights after the merge
    // tell which places went into it.
    auto at = [](std::string path, uint64_t line, uint64_t start) {
        return Place{
            .column = start, .path = std::move(path), .highlights = {{start, start + 1}}, .line = line};
    };
    std::vector<Place> places = {
        at("/p/a.c", 1, 0), at("/p//a.c", 1, 4), at("/p/a.c", 1, 9),
        at("/p/b.c", 1, 0), at("/p/a.c", 2, 0),  at("/p/a.c", 1, 2), // only neighbours merge
    };
    merge_usage_results_by_file(places);
    // The first three share a line and a path, as /p//a.c equals /p/a.c by components. The last
    // place is on that line too but stays separate, because others stand between them.
    ASSERT_EQ(places.size(), 4u);
    EXPECT_EQ(places[0].highlights, (std::vector<PreviewRange>{{0, 1}, {4, 5}, {9, 10}}));
    // The merged place keeps the column of its first member and gathers the highlights in order.
    EXPECT_EQ(places[0].column, 0u);
    EXPECT_EQ(places[1].path, "/p/b.c");
    EXPECT_EQ(places[2].line, 2u);
    EXPECT_EQ(places[3].highlights, (std::vector<PreviewRange>{{2, 3}}));
}

} // namespace
