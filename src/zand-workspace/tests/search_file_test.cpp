/*
 * Writes chosen bytes to a temporary file, searches it and checks the line numbers, columns,
 * previews and lossy flag that come back. Most tests go through matcher_for, which compiles the
 * query, and search_bytes, which writes the file and searches it. Altered limits lead small files
 * down the paths meant for huge ones, so the same text can be compared in small and large mode.
 * The preview, line matching and label rules are also tested by direct calls, without a file.
 */
#include "zand-platform/testing/temp_folder.h"

#include "zand-workspace/search_file.h"

#include <gtest/gtest.h>

namespace zand::workspace {

using namespace zand::editor;
namespace {

using test_support::TempFolder;

// The defaults give a case-sensitive literal. A failed EXPECT does not stop the function and the
// result is dereferenced next, so the text must be a valid pattern when regex is true.
SearchMatcher matcher_for(std::string text, bool case_sensitive = true, bool whole_word = false,
                          bool regex = false) {
    auto m = build_search_regex({std::move(text), case_sensitive, whole_word, regex});
    EXPECT_TRUE(m.has_value());
    return std::move(*m);
}

// Each call overwrites the same f.txt and starts with an empty buffer, so calls in one test share
// nothing but the path. The budget caps how many matches come back.
std::optional<DiskMatches> search_bytes(const TempFolder& folder, const std::string& bytes,
                                        const SearchMatcher& m, const SearchFileLimits& limits = {},
                                        size_t budget = 20000) {
    std::string path = folder.write("f.txt", bytes);
    std::string buffer;
    return search_file_on_disk(m, buffer, path, budget, nullptr, limits);
}

// Limits with a size standing in for the file's own, or a lower small-file
// limit (the file is then searched in large mode), or a lower line limit.
SearchFileLimits reported(uint64_t size) {
    SearchFileLimits limits;
    limits.reported_size = size;
    return limits;
}
SearchFileLimits large_mode(uint64_t line_limit = SEARCH_LINE_LIMIT) {
    SearchFileLimits limits;
    // The texts searched with these limits are all longer than one byte, which puts them in large
    // mode without writing megabytes.
    limits.small_limit = 1;
    limits.line_limit = line_limit;
    return limits;
}

TEST(SearchFile, SkipsAndDecodesByContent) {
    TempFolder folder;
    const SearchMatcher x = matcher_for("x");
    // The size limit is inclusive: a file of exactly SEARCH_FILE_SIZE_LIMIT bytes is searched and
    // one byte more is skipped. The real file holds two bytes; only the reported size differs.
    SearchFileLimits four_gib = reported(SEARCH_FILE_SIZE_LIMIT);
    SearchFileLimits over = reported(SEARCH_FILE_SIZE_LIMIT + 1);
    // The length is given because the text holds NULs, at which a plain C string would end: two
    // bytes of mark, then two for each of the two letters.
    std::string utf16le("\xFF\xFE"
                        "a\0x\0",
                        6);
    // The NUL sits at offset 9000, past the first 8192 bytes, so the file still counts as text and
    // the x after it is found.
    std::string nul_late = std::string(9000, 'a') + std::string("\0x", 2);
    struct Case {
        const char* name;
        std::string bytes;
        SearchFileLimits limits;
        bool found;
        bool lossy;
    } cases[] = {
        {"4 GiB is searched", "x\n", four_gib, true, false},
        {"one byte more is skipped", "x\n", over, false, false},
        {"NUL in the first 8 KiB", std::string("a\0x", 3), {}, false, false},
        {"NUL after 8 KiB", nul_late, {}, true, false},
        {"UTF-16 with its mark", utf16le, {}, true, false},
        {"UTF-16 above 16 MiB", utf16le, large_mode(), false, false},
        {"legacy bytes decoded", "caf\xE9 x\n", {}, true, false},
        {"lossy decode", "\xEF\xBB\xBFx \xFF\n", {}, true, true},
        {"large with invalid UTF-8", "a\xFF x\n", large_mode(), true, true},
    };
    for (const Case& c : cases) {
        auto got = search_bytes(folder, c.bytes, x, c.limits);
        // A skipped file and a searched file without matches both count as not found here.
        EXPECT_EQ(got.has_value() && !got->matches.empty(), c.found) << c.name;
        // The lossy flag is compared only where matches are expected.
        if (got && c.found) {
            EXPECT_EQ(got->lossy, c.lossy) << c.name;
        }
    }
}

// A lone CR ends a line in a small file but not in a large one, so the same match can have another
// line number in each mode. LF and CR LF end a line in both.
TEST(SearchFile, LineBreaksOfSmallAndLargeFiles) {
    TempFolder folder;
    const SearchMatcher any = matcher_for("[abc]", true, false, true);
    auto small = search_bytes(folder, "a\r\nb\rc", any);
    ASSERT_TRUE(small);
    ASSERT_EQ(small->matches.size(), 3u);
    // The small file has the lines "a", "b" and "c", so each match is on a line of its own.
    EXPECT_EQ(small->matches[0].line, 0u);
    EXPECT_EQ(small->matches[1].line, 1u);
    EXPECT_EQ(small->matches[2].line, 2u);
    EXPECT_EQ(small->matches[2].start_column, 0u);

    auto large = search_bytes(folder, "a\r\nb\rc", any, large_mode());
    ASSERT_TRUE(large);
    ASSERT_EQ(large->matches.size(), 3u);
    EXPECT_EQ(large->matches[1].line, 1u);
    // In large mode "b\rc" is one line: c stands at column 2, after b and the CR, and the preview
    // shows the CR as a space.
    EXPECT_EQ(large->matches[2].line, 1u);
    EXPECT_EQ(large->matches[2].start_column, 2u);
    EXPECT_EQ(large->matches[1].preview, "b c");

    // The fast scan (a literal) counts the same lines.
    auto fast = search_bytes(folder, "a\r\nb\rc\n\nc", matcher_for("c"));
    ASSERT_TRUE(fast);
    ASSERT_EQ(fast->matches.size(), 2u);
    EXPECT_EQ(fast->matches[0].line, 2u);
    EXPECT_EQ(fast->matches[1].line, 4u);
    auto fast_large = search_bytes(folder, "a\r\nb\rc\n\nc", matcher_for("c"), large_mode());
    ASSERT_TRUE(fast_large);
    ASSERT_EQ(fast_large->matches.size(), 2u);
    EXPECT_EQ(fast_large->matches[0].line, 1u);
    EXPECT_EQ(fast_large->matches[1].line, 3u);

    // The UTF-8 byte order mark is neither counted as a column nor shown in the preview.
    auto bom = search_bytes(folder, "\xEF\xBB\xBFx", matcher_for("x"));
    ASSERT_TRUE(bom);
    ASSERT_EQ(bom->matches.size(), 1u);
    EXPECT_EQ(bom->matches[0].start_column, 0u);
    EXPECT_EQ(bom->matches[0].preview, "x");
}

TEST(SearchFile, BlocksAndLongLines) {
    TempFolder folder;
    // Lines across many read blocks, with matches on either side of block edges.
    std::string text;
    for (int i = 0; i < 40000; ++i)
        text += i % 1000 == 999 ? "needle here\n" : "filler line of some length\n";
    for (bool large : {false, true}) {
        SearchFileLimits limits = large ? large_mode() : SearchFileLimits();
        auto got = search_bytes(folder, text, matcher_for("needle"), limits);
        ASSERT_TRUE(got);
        ASSERT_EQ(got->matches.size(), 40u);
        EXPECT_EQ(got->matches[0].line, 999u);
        EXPECT_EQ(got->matches[39].line, 39999u);
        auto caseless = search_bytes(folder, text, matcher_for("NEEDLE", false), limits);
        ASSERT_TRUE(caseless);
        EXPECT_EQ(caseless->matches.size(), 40u);
    }
    // A line past the line limit: its head is searched, the rest skipped.
    std::string long_line = "x" + std::string(2000, 'a') + "x\nx\n";
    auto got = search_bytes(folder, long_line, matcher_for("x"), large_mode(1000));
    ASSERT_TRUE(got);
    ASSERT_EQ(got->matches.size(), 2u);
    EXPECT_EQ(got->matches[1].line, 1u);
}

TEST(SearchFile, Previews) {
    auto preview = [](std::string_view line, size_t start, size_t end) {
        return push_search_match(line, start, end);
    };
    // The indentation is cut from the preview and the highlight moves with it, from 4..5 to 0..1.
    SearchMatch indented = preview("    x = 1", 4, 5);
    EXPECT_EQ(indented.preview, "x = 1");
    EXPECT_EQ(indented.highlight_start, 0u);
    EXPECT_EQ(indented.highlight_end, 1u);

    std::string line30 = std::string(30, 'a') + "MATCH";
    SearchMatch far = preview(line30, 30, 35);
    // Only 24 chars are kept before a match at column 30, with an ellipsis for the six that were
    // cut. The highlight counts bytes: 3 for the ellipsis plus 24 gives 27.
    EXPECT_EQ(far.preview, "\xE2\x80\xA6" + std::string(24, 'a') + "MATCH");
    EXPECT_EQ(far.highlight_start, 27u);

    std::string thousand(1000, 'a');
    struct Case {
        size_t end;
        size_t chars;
        // A short match gets a preview of 160 chars, a longer one stretches it to the end of the
        // match, and 640 is the ceiling. The match of 900 is cut there, and its highlight with it.
        size_t highlight_end;
    } cases[] = {{3, 160, 3}, {500, 500, 500}, {900, 640, 640}};
    for (const Case& c : cases) {
        SearchMatch m = preview(thousand, 0, c.end);
        EXPECT_EQ(m.preview.size(), c.chars) << c.end;
        EXPECT_EQ(m.highlight_end, c.highlight_end) << c.end;
    }
    EXPECT_EQ(preview("a\tb", 0, 1).preview, "a b");
}

TEST(SearchFile, MatchingRules) {
    std::vector<SearchMatch> found;
    // "x*" matches the empty string at every place in "abc"; empty matches are not collected.
    EXPECT_FALSE(collect_line_matches(matcher_for("x*", true, false, true), 0, "abc", found, 100));
    EXPECT_TRUE(found.empty());
    // The "cat" inside "concat" is no whole word, so the first match is the one at column 7.
    collect_line_matches(matcher_for("cat", true, true), 0, "concat cat", found, 100);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].start_column, 7u);

    // A match over lines of a CR LF file: line 2, column 4 to line 3, column 2.
    TempFolder folder;
    std::string line2 = "0123456789";
    std::string text = "l0\r\nl1\r\n" + line2 + "\r\nABCDEF\r\n";
    // The "\n" in the pattern matches the CR LF of the file.
    auto got = search_bytes(folder, text, matcher_for("456789\\nAB", true, false, true));
    ASSERT_TRUE(got);
    ASSERT_EQ(got->matches.size(), 1u);
    EXPECT_EQ(got->matches[0].line, 2u);
    EXPECT_EQ(got->matches[0].start_column, 4u);
    // The end column runs on from the start of the first line: 10 chars, 2 for CR LF and 2 for
    // "AB" make 14. The preview stops at the end of the first line, and so does the highlight.
    EXPECT_EQ(got->matches[0].end_column, line2.size() + 4);
    EXPECT_EQ(got->matches[0].preview, line2);
    EXPECT_EQ(got->matches[0].highlight_end, line2.size());

    // The text has three matches, but a budget of 1 ends the search after the first.
    auto one = search_bytes(folder, "x x\nx\n", matcher_for("x"), {}, 1);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->matches.size(), 1u);

    // Caseless beyond ASCII, through the fast scan's prefilter too.
    for (bool large : {false, true}) {
        auto caseless =
            search_bytes(folder, "x\nun \xC3\xA9t\xC3\xA9\n", matcher_for("\xC3\x89T\xC3\x89", false),
                         large ? large_mode() : SearchFileLimits());
        ASSERT_TRUE(caseless);
        ASSERT_EQ(caseless->matches.size(), 1u);
        EXPECT_EQ(caseless->matches[0].start_column, 3u);
    }

    // An open document gives what its file gives.
    DocumentText doc(platform::Rope::from_str("a\r\nxx\rb x"));
    auto on_disk = search_bytes(folder, "a\r\nxx\rb x", matcher_for("x"));
    ASSERT_TRUE(on_disk);
    EXPECT_EQ(search_open_document(matcher_for("x"), doc, 100), on_disk->matches);
}

TEST(SearchFile, LabelsAndGroups) {
    EXPECT_EQ(search_label("/r", "/r/src/a.rs"), "src/a.rs");
    // Doubled slashes do not reach the label, and a byte that is not UTF-8 becomes U+FFFD.
    EXPECT_EQ(search_label("/r/", "/r//src/\xFF.rs"), "src/\xEF\xBF\xBD.rs");
    // A path outside the root keeps its whole path, less the leading slash.
    EXPECT_EQ(search_label("/r", "/other/a"), "other/a");
    // A file without matches gives no group at all.
    EXPECT_FALSE(make_file_matches("/r", "/r/a", {}, false));
    auto group = make_file_matches("/r", "/r/a", {SearchMatch{}}, true);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->label, "a");
    EXPECT_TRUE(group->lossy);
}

} // namespace
} // namespace zand::workspace
