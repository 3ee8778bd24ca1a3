/*
 * Checks how merge conflict markers are found in a text and in a file. parse_conflict_regions
 * works on a Rope and gives line numbers, labels and the ranges of each side, which
 * conflict_side_text turns into the text for a chosen side. read_conflict_regions reads a file in
 * blocks and answers just whether it holds a complete region. Since the two must agree, the last
 * test runs both on the same random texts.
 */
#include "zand-platform/testing/temp_folder.h"

#include "zand-git/conflict_regions.h"

#include <gtest/gtest.h>

#include <random>

using namespace zand::git;
using namespace zand::test_support;
using zand::platform::Rope;

namespace {

// Line numbers count from 0.
struct Expected {
    uint64_t start;
    // Empty when the region has no "|||||||" line.
    std::optional<uint64_t> base;
    uint64_t separator;
    uint64_t end;
    std::string current_label;
    std::string incoming_label;
};

void expect_regions(std::string_view text, const std::vector<Expected>& expected) {
    std::vector<ConflictRegion> got = parse_conflict_regions(Rope(text));
    // Leaves this function before the loop could index past the shorter list; the caller goes on
    // with its next text.
    ASSERT_EQ(got.size(), expected.size()) << text;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].start_line, expected[i].start) << text;
        EXPECT_EQ(got[i].base_line, expected[i].base) << text;
        EXPECT_EQ(got[i].separator_line, expected[i].separator) << text;
        EXPECT_EQ(got[i].end_line, expected[i].end) << text;
        EXPECT_EQ(got[i].current_label, expected[i].current_label) << text;
        EXPECT_EQ(got[i].incoming_label, expected[i].incoming_label) << text;
    }
}

} // namespace

TEST(ConflictRegions, Parsing) {
    std::string label200(200, 'x');
    // A label is cut to 192 characters, which here ends on this blank. The expected 191 show that
    // the end is trimmed after the cut.
    label200[191] = ' ';
    struct Case {
        std::string text;
        std::vector<Expected> regions;
    };
    const Case cases[] = {
        {"", {}},
        {"no markers\n=======\n>>>>>>> x\n", {}},
        {"<<<<<<< HEAD\nmine\n=======\ntheirs\n>>>>>>> topic\n", {{0, {}, 2, 4, "HEAD", "topic"}}},
        {"a\n<<<<<<< HEAD\nmine\n||||||| base\nold\n=======\ntheirs\n>>>>>>> topic\nb\n",
         {{1, 3, 5, 7, "HEAD", "topic"}}},
        {"<<<<<<< HEAD\r\nmine\r\n=======\r\ntheirs\r\n>>>>>>> topic\r\n", {{0, {}, 2, 4, "HEAD", "topic"}}},
        {"<<<<<<< HEAD\rmine\r=======\rtheirs\r>>>>>>> topic", {{0, {}, 2, 4, "HEAD", "topic"}}},
        // Not marker lines.
        {"<<<<<<<< x\n=======\n>>>>>>>\n", {}},
        {"<<<<<<<x\n=======\n>>>>>>>\n", {}},
        {" <<<<<<< x\n=======\n>>>>>>>\n", {}},
        {"<<<<<<<\n======= \n>>>>>>>\n", {}},
        // Empty sides, bare markers.
        {"<<<<<<<\n=======\n>>>>>>>", {{0, {}, 1, 2, "", ""}}},
        {"<<<<<<< " + label200 + "\n=======\n>>>>>>>  b  \n", {{0, {}, 1, 2, std::string(191, 'x'), "b"}}},
        // Restarts, drops, ignored markers.
        {"<<<<<<< a\nx\n=======\n<<<<<<< b\ny\n=======\nz\n>>>>>>> c\n", {{3, {}, 5, 7, "b", "c"}}},
        {"<<<<<<< a\n>>>>>>> b\n=======\n>>>>>>> c\n", {}},
        {"<<<<<<< a\nx\n=======\ny\n", {}},
        {"<<<<<<< a\n=======\n||||||| late\n=======\ny\n>>>>>>> b\n", {{0, {}, 1, 5, "a", "b"}}},
        {"<<<<<<< a\n||||||| one\n||||||| two\n=======\n>>>>>>> b\n", {{0, 1, 3, 4, "a", "b"}}},
        {">>>>>>> x\n=======\n||||||| y\n<<<<<<< a\n=======\n>>>>>>> b\n>>>>>>> c\n", {{3, {}, 4, 5, "a", "b"}}},
        {"<<<<<<< a\n=======\n>>>>>>> b\n<<<<<<< c\n=======\n>>>>>>> d\n",
         {{0, {}, 1, 2, "a", "b"}, {3, {}, 4, 5, "c", "d"}}},
        // A non-UTF-8 line counts its bad bytes as U+FFFD.
        {"\xff\n<<<<<<< \xfe" "a\n=======\n>>>>>>> b\n", {{1, {}, 2, 3, "\xEF\xBF\xBD" "a", "b"}}},
    };
    for (const Case& c : cases)
        expect_regions(c.text, c.regions);
    // Markers at every offset of the rope's chunks.
    for (size_t n = 0; n < 2200; ++n) {
        // Each round moves the markers one byte further, so at some length every one of them lies
        // across a chunk boundary.
        std::string text = std::string(n, 'f') + "\n<<<<<<< a\n=======\n>>>>>>> b\n";
        ASSERT_EQ(parse_conflict_regions(Rope(text)).size(), 1u) << n;
    }
}

TEST(ConflictRegions, LabelsAndMarkerLines) {
    EXPECT_EQ(conflict_label("  HEAD \t"), "HEAD");
    // The limit counts characters, not bytes: 191 letters and one three-byte character make 192,
    // so that character is kept whole and "zzz" is cut.
    std::string long_label = std::string(191, 'a') + "\xE4\xB8\xAD" + "zzz";
    EXPECT_EQ(conflict_label(long_label), std::string(191, 'a') + "\xE4\xB8\xAD");
    EXPECT_EQ(conflict_label("\xE3\x80\x80x\xE3\x80\x80"), "x"); // ideographic spaces
    auto marker = conflict_marker_line("||||||| merged common ancestors");
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->kind, ConflictMarker::Base);
    // The blank after the seven signs isn't part of the rest.
    EXPECT_EQ(marker->rest, "merged common ancestors");
    // One sign too few, and then a separator with text right behind it.
    EXPECT_FALSE(conflict_marker_line("<<<<<<"));
    EXPECT_FALSE(conflict_marker_line("=======x"));
}

TEST(ConflictRegions, SidesAndRanges) {
    Rope text("a\n<<<<<<< HEAD\nmine\nmore\n||||||| base\nold\n=======\ntheirs\n>>>>>>> topic\nb\n");
    auto regions = parse_conflict_regions(text);
    ASSERT_EQ(regions.size(), 1u);
    const ConflictRegion& r = regions[0];
    EXPECT_EQ(conflict_side_text(text, r, ConflictSide::Current), "mine\nmore\n");
    EXPECT_EQ(conflict_side_text(text, r, ConflictSide::Incoming), "theirs\n");
    // Both puts the incoming text after the current one and leaves the base out.
    EXPECT_EQ(conflict_side_text(text, r, ConflictSide::Both), "mine\nmore\ntheirs\n");
    // The whole range takes in the marker lines and the break after the last one, so replacing it
    // leaves no trace of the conflict. The ranges of the sides leave the markers out.
    EXPECT_EQ(text.slice_string(r.whole.start, r.whole.end),
              "<<<<<<< HEAD\nmine\nmore\n||||||| base\nold\n=======\ntheirs\n>>>>>>> topic\n");
    EXPECT_EQ(text.slice_string(r.current.start, r.current.end), "mine\nmore\n");
    ASSERT_TRUE(r.base);
    EXPECT_EQ(text.slice_string(r.base->start, r.base->end), "old\n");
    EXPECT_EQ(text.slice_string(r.incoming.start, r.incoming.end), "theirs\n");

    // The separator follows the start marker at once, so the current side is empty and Both is the
    // incoming text alone, with its CRLF unchanged.
    Rope empty_current("<<<<<<< a\n=======\nx\r\n>>>>>>> b");
    auto only = parse_conflict_regions(empty_current);
    ASSERT_EQ(only.size(), 1u);
    EXPECT_EQ(conflict_side_text(empty_current, only[0], ConflictSide::Current), "");
    EXPECT_EQ(conflict_side_text(empty_current, only[0], ConflictSide::Both), "x\r\n");
    // A current side ending in a lone CR gets an LF before the incoming text.
    Rope cr("<<<<<<< a\rx\r=======\ny\n>>>>>>> b\n");
    auto with_cr = parse_conflict_regions(cr);
    ASSERT_EQ(with_cr.size(), 1u);
    EXPECT_EQ(conflict_side_text(cr, with_cr[0], ConflictSide::Both), "x\r\ny\n");
}

TEST(ConflictRegions, ReadingAFile) {
    TempFolder folder;
    // A missing file and a folder both count as having no conflict.
    EXPECT_FALSE(read_conflict_regions(folder / "missing"));
    EXPECT_FALSE(read_conflict_regions(folder.path()));
    // The start marker across the first block's end; the region after it.
    std::string filler;
    // Fills up to three bytes before the block's end, so three of the seven signs fall into the
    // first block. Each piece is at most 100 bytes with its break, and the last one is shortened
    // to fit: with 40 bytes to go it is 39 letters and a break.
    while (filler.size() < CONFLICT_READ_BLOCK - 3)
        filler += std::string(std::min<size_t>(99, CONFLICT_READ_BLOCK - 3 - filler.size() - 1), 'f') + "\n";
    ASSERT_EQ(filler.size(), CONFLICT_READ_BLOCK - 3);
    std::string split = filler + "<<<<<<< a\nx\n=======\ny\n>>>>>>> b\n";
    EXPECT_TRUE(read_conflict_regions(folder.write("split", split)));
    // The same start without an end marker: a region that isn't finished doesn't count.
    EXPECT_FALSE(read_conflict_regions(folder.write("unfinished", filler + "<<<<<<< a\nx\n=======\ny\n")));
    // Not UTF-8, and the end marker without a final line break.
    EXPECT_TRUE(read_conflict_regions(folder.write("latin1", "caf\xe9\n<<<<<<< \xe9\n\xe9\n=======\n>>>>>>> b")));
    // One long line without any break has to be read to its end and still give no.
    EXPECT_FALSE(read_conflict_regions(folder.write("plain", std::string(300000, 'x'))));
}

TEST(ConflictRegions, ReadingAgreesWithParsing) {
    TempFolder folder;
    std::mt19937 rng(7);
    // Real markers mixed with near misses, so that both readers have to draw the line at the same
    // place.
    const std::vector<std::string> lines = {
        "<<<<<<< HEAD", "<<<<<<<", "<<<<<<<<", "<<<<<<<x", " <<<<<<< a", "|||||||", "||||||| base", "=======",
        "======= ", "========", ">>>>>>> b", ">>>>>>>", ">>>>>>>x", "text", "", "\xff\xfe", "<<<<<<< \xff",
        "=", "<<<", std::string(70000, 'l'),
    };
    const std::vector<std::string> breaks = {"\n", "\r\n", "\r"};
    size_t agreeing_regions = 0;
    for (int round = 0; round < 300; ++round) {
        std::string text;
        int count = int(rng() % 30);
        for (int i = 0; i < count; ++i) {
            // The 70000-byte line is last in the list and can be drawn only in every tenth round,
            // which keeps the other texts small.
            const std::string& line = lines[rng() % (round % 10 == 0 ? lines.size() : lines.size() - 1)];
            text += line;
            // The last line gets a break about half of the time. A "\r" before an empty line that
            // ends in "\n" joins up to a single CRLF, which both sides must count alike.
            if (i + 1 < count || rng() % 2) text += breaks[rng() % breaks.size()];
        }
        bool parsed = !parse_conflict_regions(Rope(text)).empty();
        // Counts the texts with at least one region, not the regions.
        agreeing_regions += parsed;
        EXPECT_EQ(read_conflict_regions(folder.write("f", text)), parsed) << round;
    }
    // Agreement would show little if hardly any text held a region, so more than 20 of the 300
    // must.
    EXPECT_GT(agreeing_regions, 20u);
}
