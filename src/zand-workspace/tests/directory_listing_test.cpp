/*
 * Checks the order of names in the file tree and the reading of folders behind it. The order tests
 * compare names in memory, first against a table and then over random texts, where the result must
 * be a strict total order. The listing tests build real folders in a TempFolder, read them one at
 * a time or as a batch, and compare names, kinds, paths and error codes. A folder that can't be
 * read must come back as an error, apart from an empty folder, which is a listing without entries.
 */
#include "zand-platform/testing/temp_folder.h"

#include "zand-workspace/directory_listing.h"
#include "zand-workspace/natural_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace zand::workspace;
using namespace zand::test_support;

namespace {

std::vector<std::string> names(const TreeListing& listing) {
    std::vector<std::string> out;
    for (const TreeEntry& e : listing)
        out.push_back(e.name);
    return out;
}

} // namespace

TEST(NaturalOrder, Cases) {
    const std::string max = "340282366920938463463374607431768211455"; // 2^128 - 1, 39 digits
    struct Case {
        std::string a, b;
        int order; // -1, 0, 1
    };
    const Case cases[] = {
        {"file9", "File10", -1},
        {"a1", "a01", -1},
        {"a01", "a001", -1},
        {"x2", "x10", -1},
        {"a1b02", "a01b2", -1}, // the first tie decides
        {"A", "a", -1},         // equal in lower case, no tie: byte order
        {"_x", "A", -1},        // U+005F before the letters
        {"a", "ab", -1},
        {"", "a", -1},
        {"abc", "abc", 0},
        {"Ä", "ä", -1},
        {"ä", "b", 1}, // by code point of the lower forms
        {"x" + max + "a", "x" + max + "b", -1},
        // Both runs reach the cap: equal values, then the tie of digit counts.
        {"x" + max, "x999999999999999999999999999999999999999999", -1},
        {"x" + max + "9", "x" + max + "8", 1}, // both capped, same count: byte order
        {"\xFF", "\xFE", 1},                   // invalid bytes: U+FFFD alike, then bytes
    };
    // Each pair runs in both directions, so a table row also proves that swapping the names flips
    // the sign.
    for (const Case& c : cases) {
        auto forward = compare_names_natural(c.a, c.b), backward = compare_names_natural(c.b, c.a);
        EXPECT_EQ(forward < 0 ? -1 : forward > 0 ? 1 : 0, c.order) << c.a << " vs " << c.b;
        EXPECT_EQ(backward < 0 ? 1 : backward > 0 ? -1 : 0, c.order) << c.b << " vs " << c.a;
    }
}

TEST(NaturalOrder, TotalTransitiveAndEqualOnlyWhenIdentical) {
    // The fixed seed gives the same texts in every run, so a failure can be repeated.
    std::mt19937_64 rng(20240617);
    // The pieces are picked to collide: 1 and 01 have equal values but different digit counts, a
    // and A differ only in case, and neighbouring digit pieces join into longer runs, as 1 and 10
    // give 110.
    static const char* const pieces[] = {"a", "A", "b", "0", "1", "01", "9", "10",
                                         "_", ".", "é", "É", "ß", "-",  "z"};
    std::vector<std::string> texts;
    for (int i = 0; i < 300; ++i) {
        std::string t;
        // Zero to four pieces, so empty and repeated texts occur too, and the equality check below
        // also meets equal texts at different places.
        for (size_t n = rng() % 5; n > 0; --n)
            t += pieces[rng() % std::size(pieces)];
        texts.push_back(t);
    }
    auto sign = [](std::strong_ordering o) { return o < 0 ? -1 : o > 0 ? 1 : 0; };
    for (const std::string& a : texts) {
        for (const std::string& b : texts) {
            int ab = sign(compare_names_natural(a, b));
            ASSERT_EQ(ab, -sign(compare_names_natural(b, a))) << a << " / " << b;
            ASSERT_EQ(ab == 0, a == b) << a << " / " << b;
        }
    }
    // All triples of 300 texts would be 27 million, so transitivity is sampled. Only triples
    // already in order a, b, c say anything about it.
    for (int i = 0; i < 20000; ++i) {
        const std::string &a = texts[rng() % texts.size()], &b = texts[rng() % texts.size()],
                          &c = texts[rng() % texts.size()];
        if (compare_names_natural(a, b) <= 0 && compare_names_natural(b, c) <= 0) {
            ASSERT_TRUE(compare_names_natural(a, c) <= 0) << a << " / " << b << " / " << c;
        }
    }
}

TEST(DirectoryListing, FoldersFirstThenNaturalOrder) {
    TempFolder t;
    // The names .Git and __pycache__x come close to the folders .git and __pycache__ made below,
    // which the listing leaves out together with .idea. These two must stay.
    for (const char* f : {"b", "A", "a", "_x", ".gitignore", ".Git", "__pycache__x", "file10", "file9"})
        t.write(std::string("d/") + f, "");
    for (const char* d : {".git", "src", "__pycache__", ".idea", ".github"})
        t.mkdir(std::string("d/") + d);
    t.mkdir("target");
    // A link to a folder is listed among the folders. The dangling link has no target to ask and
    // is listed as a file.
    std::filesystem::create_directory_symlink(t / "target", t / "d/lib");
    std::filesystem::create_symlink(t / "nowhere", t / "d/dangling");
    std::string folder = t / "d";

    auto listing = list_directory(folder);
    ASSERT_TRUE(listing);
    EXPECT_EQ(names(*listing),
              (std::vector<std::string>{".github", "lib", "src", ".Git", ".gitignore", "__pycache__x", "_x",
                                        "A", "a", "b", "dangling", "file9", "file10"}));
    for (const TreeEntry& e : *listing) {
        EXPECT_EQ(e.path, folder + "/" + e.name);
        EXPECT_EQ(e.is_file, e.name != ".github" && e.name != "lib" && e.name != "src") << e.name;
    }

    TempFolder empty;
    auto none = list_directory(empty.path());
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    auto file = list_directory(folder + "/b");
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error().code(), ENOTDIR);
    auto missing = list_directory(folder + "/missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code(), ENOENT);
}

TEST(DirectoryListing, NonUtf8NamesAreListedLossilyAndStillOpen) {
    TempFolder t;
    std::string raw = "bad\xFFname";
    t.write(raw, "content");
    auto listing = list_directory(t.path());
    ASSERT_TRUE(listing);
    ASSERT_EQ(listing->size(), 1u);
    // The shown name has U+FFFD (EF BF BD) in place of the byte FF, while the path keeps the raw
    // byte. A path built from the shown name would not find the file.
    EXPECT_EQ((*listing)[0].name, "bad\xEF\xBF\xBDname");
    EXPECT_EQ(read_text((*listing)[0].path), "content");
}

TEST(DirectoryListing, BatchReadsAndMissingExpandedFolders) {
    TempFolder t;
    t.mkdir("a/sub");
    t.write("a/f", "");
    t.write("became-file", "");
    t.mkdir("target");
    std::filesystem::create_directory_symlink(t / "target", t / "link");
    // The second list holds the folders to read, the third the expanded folders to check for
    // existence.
    TreeListingRequest request{
        t.path(), {t / "a", t / "gone"}, {t / "a/sub", t / "became-file", t / "link", t / "gone"}};
    TreeListingResult result = read_listed_dirs(request);
    EXPECT_EQ(result.root, t.path());
    ASSERT_EQ(result.listings.size(), 2u);
    EXPECT_EQ(result.listings[0].first, t / "a");
    ASSERT_TRUE(result.listings[0].second);
    EXPECT_EQ(names(*result.listings[0].second), (std::vector<std::string>{"sub", "f"}));
    // A folder that fails keeps its place in the result with its error, so the listings still line
    // up with the request.
    EXPECT_EQ(result.listings[1].first, t / "gone");
    EXPECT_FALSE(result.listings[1].second);
    // An expanded path counts as missing when it is gone or no longer a folder. The link to a
    // folder still counts as one and is not reported.
    EXPECT_EQ(result.missing, (std::vector<std::string>{t / "became-file", t / "gone"}));
}
