/*
 * Checks the project's file index from the scan of a folder to the ranked answer of a fuzzy query.
 * Scans and incremental updates run on real temporary trees, while most filter tests build an
 * index straight from a list of paths. The threaded tests drive a FileIndexState the way its owner
 * does: start a scan, report changes meanwhile, then take results until the state is idle. Queries
 * share cached matches inside that state, so tests that need a full scoring clear the cached query
 * or use a new state. Positions, scores and match counts are compared with fixed values, a serial
 * run or fzf.
 */
#include "scan_test_support.h"

#include "zand-workspace/file_index.h"
#include "zand-workspace/fuzzy_score.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>

namespace zand::workspace {
namespace {

using test_support::TempFolder;

std::vector<std::string> paths_of(const FileIndex& index) {
    std::vector<std::string> out;
    for (size_t i = 0; i < index.size(); ++i)
        out.emplace_back(index.path(i));
    return out;
}

std::vector<std::string> dirs_of(const FileIndex& index) {
    std::vector<std::string> out;
    for (size_t i = 0; i < index.dir_entries.size(); ++i)
        out.emplace_back(index.dir(i));
    return out;
}

// The cancel flag stays false here, so the scan runs to its end. It only has to outlive the call,
// as scan_files returns the finished index.
FileIndex scan(const std::string& root, size_t limit = FILE_INDEX_LIMIT) {
    std::atomic<bool> cancel{false};
    return scan_files(root, cancel, limit);
}

// The paths need not exist on disk, which lets the filter tests use many thousands of them
// cheaply.
std::shared_ptr<const FileIndex> index_of(std::vector<std::string> paths) {
    return std::make_shared<const FileIndex>(build_file_index(std::move(paths), {}, false, 1));
}

// Raw bytes would reverse some of these pairs: B (42) comes before a (61), and Ö (C3 96) before ä
// (C3 A4). Folded to lower case, ä (U+00E4) precedes ö (U+00F6). Names that differ only in case
// still need an order, and there the capital comes first.
TEST(FileIndex, CaselessOrder) {
    struct Case {
        const char* a;
        const char* b;
    } cases[] = {{"a.txt", "B.txt"}, {"README", "readme"}, {"readme", "readme.md"},
                 {"src/a", "src/B"}, {"f.txt", "É.txt"},   {"ä", "Ö"},
                 {"Ä", "ä"}};
    for (const Case& c : cases) {
        EXPECT_TRUE(compare_paths_caseless(c.a, c.b) < 0) << c.a << " " << c.b;
        EXPECT_TRUE(compare_paths_caseless(c.b, c.a) > 0) << c.a << " " << c.b;
    }
    EXPECT_TRUE(compare_paths_caseless("abc", "abc") == 0);
    struct Text {
        const char* in;
        // Empty and "." components drop out, a leading slash included. Text that is not UTF-8, or
        // with no component left, has no index form.
        std::optional<std::string> out;
    } texts[] = {{"a//b/", "a/b"}, {"/a/./b", "a/b"}, {"a/\xFF/b", std::nullopt}, {"", std::nullopt}};
    for (const Text& t : texts)
        EXPECT_EQ(index_path_text(t.in), t.out) << t.in;
}

TEST(FileIndex, ScanHonoursIgnoreFilesAndTypes) {
    // Each entry below stands for one rule: .git is left out though no ignore file names it, other
    // dot files stay, names that are not UTF-8 go together with all below them, a link to a file
    // counts as a file, and links to a folder or to nothing are dropped.
    TempFolder folder;
    const std::string root = folder.mkdir("r");
    folder.write("r/.git/HEAD", "ref: refs/heads/main\n");
    folder.write("r/.gitignore", "node_modules\n");
    folder.write("r/node_modules/a.js", "x");
    folder.write("r/src/main.rs", "x");
    folder.write("r/.env", "x");
    folder.write("r/bad\xFF/below.txt", "x");
    folder.write("r/name\xFE.txt", "x");
    ::symlink("src/main.rs", (root + "/link.rs").c_str());
    ::symlink("src", (root + "/src-link").c_str());
    ::symlink("missing", (root + "/dangling").c_str());
    FileIndex index = scan(root);
    EXPECT_EQ(paths_of(index), (std::vector<std::string>{".env", ".gitignore", "link.rs", "src/main.rs"}));
    // Entry 3 is src/main.rs, whose name starts at byte 4, just after "src/".
    EXPECT_EQ(index.name_starts[3], 4u);
    EXPECT_EQ(dirs_of(index), (std::vector<std::string>{"src"}));
    EXPECT_FALSE(index.truncated);
    // Both levels were read whole: the root's own files are the first, those in src the second.
    EXPECT_EQ(index.complete_depth, 2u);
    auto entry = index_entry_at(index, 3);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->second, "main.rs");
    EXPECT_FALSE(index_entry_at(index, 4));
    // A failed search returns the place where the path would go. SRC/MAIN.RS equals entry 3 but
    // for case and its capitals sort first, so the place is 3, directly before that entry.
    EXPECT_EQ(find_index_entry(index, "SRC/MAIN.RS"), std::make_pair(false, size_t(3)));
    EXPECT_EQ(find_index_entry(index, "src/main.rs"), std::make_pair(true, size_t(3)));
    EXPECT_TRUE(find_index_dir(index, "src"));
    EXPECT_FALSE(find_index_dir(index, "node_modules"));
    // With the flag set before the start, the scan gives up and returns an empty index, not a
    // partial one.
    std::atomic<bool> cancelled{true};
    EXPECT_EQ(scan_files(root, cancelled).size(), 0u);
}

TEST(FileIndex, LimitKeepsWholeLevels) {
    TempFolder folder;
    const std::string deep = folder.mkdir("deep");
    for (int i = 0; i < 150; ++i)
        folder.write("deep/f" + std::to_string(i), "");
    // The folders d0 to d3 get 25 files each. With the 150 files above them that makes 250, which
    // is over the limit of 200.
    for (int i = 0; i < 100; ++i)
        folder.write("deep/d" + std::to_string(i % 4) + "/g" + std::to_string(i), "");
    FileIndex truncated = scan(deep, 200);
    // The second level does not fit, so it is dropped as a whole instead of being cut at 200. The
    // index keeps the 150 files of the first level and says so through truncated and
    // complete_depth.
    EXPECT_EQ(truncated.size(), 150u);
    EXPECT_TRUE(truncated.truncated);
    EXPECT_EQ(truncated.complete_depth, 1u);
    EXPECT_TRUE(truncated.dir_entries.empty());

    const std::string flat = folder.mkdir("flat");
    std::vector<std::string> names;
    for (int i = 0; i < 250; ++i) {
        // Alternating F and f tells the orders apart: by bytes all 125 capital names would come
        // first, and the cut at 200 would keep other files.
        names.push_back((i % 2 ? "F" : "f") + std::to_string(i));
        folder.write("flat/" + names.back(), "");
    }
    // One level alone exceeds the limit here. There is no smaller whole level to fall back to, so
    // the first 200 names in caseless order remain, and truncated stays false.
    FileIndex cut = scan(flat, 200);
    std::sort(names.begin(), names.end(), [](auto& a, auto& b) { return compare_paths_caseless(a, b) < 0; });
    names.resize(200);
    EXPECT_EQ(paths_of(cut), names);
    EXPECT_FALSE(cut.truncated);
}

// A small project with an ignored folder and its first index. The folder member must stay above
// root, whose initializer uses it.
struct IncrementalTree {
    TempFolder folder;
    std::string root = folder.mkdir("r");
    std::shared_ptr<const FileIndex> index;
    IncrementalTree() {
        for (const char* f :
             {"a.txt", "src/one.rs", "src/gen/two.rs", "src/gen/deeper/three.rs", "docs/x.md"})
            folder.write(std::string("r/") + f, "x");
        folder.write("r/.gitignore", "ignored/\n");
        folder.write("r/ignored/no.txt", "x");
        index = std::make_shared<const FileIndex>(scan(root));
    }
    // Takes paths relative to the root and updates from the first index. The result is returned
    // but not stored, so each call starts again from the state the constructor scanned, whatever
    // earlier calls found.
    std::optional<FileIndex> update(std::vector<std::string> changed) {
        std::atomic<bool> cancel{false};
        for (std::string& c : changed)
            c = root + "/" + c;
        // An empty optional means that the changes leave the index as it was.
        return update_file_index(root, *index, changed, cancel);
    }
};

TEST(FileIndex, IncrementalUpdates) {
    IncrementalTree t;
    t.folder.write("r/src/new.rs", "x");
    auto added = t.update({"src/new.rs"});
    ASSERT_TRUE(added);
    EXPECT_EQ(added->size(), t.index->size() + 1);
    EXPECT_TRUE(find_index_entry(*added, "src/new.rs").first);

    // Naming the deleted folder is enough: its files and the folders below it, src/gen/deeper
    // included, leave the index. The file src/new.rs is missing from the expected list because
    // t.index predates it and this update looks only at src/gen.
    std::filesystem::remove_all(t.root + "/src/gen");
    auto removed = t.update({"src/gen"});
    ASSERT_TRUE(removed);
    EXPECT_EQ(paths_of(*removed),
              (std::vector<std::string>{".gitignore", "a.txt", "docs/x.md", "src/one.rs"}));
    EXPECT_EQ(dirs_of(*removed), (std::vector<std::string>{"docs", "src"}));

    // A fresh tree, so that the removed src/gen is there again for the rule to hide.
    IncrementalTree u;
    u.folder.write("r/src/.gitignore", "gen/\n");
    // Only the ignore file is reported, yet src/gen disappears: a changed rule file makes its
    // whole folder be read again under the new rules.
    auto reruled = u.update({"src/.gitignore"});
    ASSERT_TRUE(reruled);
    EXPECT_EQ(paths_of(*reruled),
              (std::vector<std::string>{".gitignore", "a.txt", "docs/x.md", "src/.gitignore", "src/one.rs"}));

    // The root's ignore file rescans the whole folder.
    u.folder.write("r/.gitignore", "docs\n");
    auto rescanned = u.update({".gitignore"});
    ASSERT_TRUE(rescanned);
    EXPECT_FALSE(find_index_entry(*rescanned, "docs/x.md").first);
    // The index passed in still holds src/gen/two.rs. Its absence shows that the rescan also
    // applied src/.gitignore, which no one reported this time.
    EXPECT_FALSE(find_index_entry(*rescanned, "src/gen/two.rs").first);

    // Outside the index, or nothing changed: no new version.
    u.folder.write("r/ignored/more.txt", "x");
    // The new root rules no longer exclude this folder, but the update starts from u.index, which
    // was built under the old ones and does not hold it.
    EXPECT_FALSE(u.update({"ignored/more.txt"}));
    EXPECT_FALSE(u.update({"a.txt"}));
    EXPECT_FALSE(u.update({"../elsewhere"}));
}

TEST(FileIndexThreads, ScanJobsAndPendingChanges) {
    IncrementalTree t;
    FileIndexState state;
    state.root = t.root;
    // The lambda holds a share of the counter, so it lives as long as the notifier. It is atomic
    // because the notifier may be called from another thread.
    auto notified = std::make_shared<std::atomic<int>>(0);
    state.notifier = platform::MainWake([notified] { notified->fetch_add(1); });
    // Polls until a message has been taken. A scan that found nothing new also counts, so this
    // returns even when the index stays the same.
    auto wait_result = [&] {
        while (!take_file_scan_result(state))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    start_file_scan(state, std::nullopt);
    // Changes while a scan runs wait; up to 4,096 of them stay incremental.
    refresh_file_index_entry(state,
                             {std::vector<std::string>(FILE_INDEX_PENDING_LIMIT, t.root + "/a.txt"), false});
    // Exactly the limit still fits, and the same path given 4,096 times counts 4,096 times, as
    // repeats are not merged.
    EXPECT_EQ(state.pending_paths.size(), FILE_INDEX_PENDING_LIMIT);
    EXPECT_FALSE(state.rescan_requested);
    wait_result();
    // Five files written by the tree and its .gitignore. The ignored file is not among them.
    EXPECT_EQ(state.index->size(), 6u);
    EXPECT_TRUE(state.pending_paths.empty());
    // Taking the first result moved the waiting paths into a second scan, which is already
    // running.
    EXPECT_TRUE(state.scan_receiver);
    // The incremental scan of unchanged paths reports no new version.
    auto before = state.index;
    wait_result();
    // Compares the pointers, not the contents: the state must keep the very same index, so that
    // nothing depending on it has to refresh.
    EXPECT_EQ(state.index, before);
    EXPECT_EQ(notified->load(), 2);

    // 5,000 changes during a scan: one full rescan.
    start_file_scan(state, std::nullopt);
    refresh_file_index_entry(state, {std::vector<std::string>(5000, t.root + "/a.txt"), false});
    // Beyond the limit the single paths are dropped, since the rescan covers them all. For the
    // same reason the next change is not stored either.
    EXPECT_TRUE(state.pending_paths.empty());
    EXPECT_TRUE(state.rescan_requested);
    refresh_file_index_entry(state, {{t.root + "/a.txt"}, false});
    EXPECT_TRUE(state.pending_paths.empty());
    wait_result();
    EXPECT_FALSE(state.rescan_requested);
    // The first scan's result starts the requested rescan and clears the request. After the
    // rescan's own result nothing is left to run.
    EXPECT_TRUE(state.scan_receiver);
    wait_result();
    EXPECT_FALSE(state.scan_receiver);
    auto path = index_entry_path(state, 0);
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, t.root + "/.gitignore");

    // A change in a folder the index does not cover: a message without an index.
    t.folder.write("r/ignored/new.txt", "x");
    before = state.index;
    refresh_file_index_entry(state, {{t.root + "/ignored/new.txt"}, false});
    wait_result();
    EXPECT_EQ(state.index, before);
}

// Scores one path with a scratch of its own, so that calls can't influence each other. The name is
// the part after the last slash, or the whole path when there is none.
FuzzyMatch score_of(std::string_view query, std::string_view path,
                    std::vector<uint32_t>* positions = nullptr) {
    FuzzyScratch scratch;
    size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return fuzzy_score(lowercase_query_chars(query), path, name, scratch, positions);
}

TEST(FuzzyScore, Scores) {
    struct Case {
        const char* query;
        const char* path;
        bool matched;
        uint32_t score;
        std::vector<uint32_t> positions;
    } cases[] = {
        {"abc", "abc", true, 175, {0, 1, 2}},
        {"main", "src/main.rs", true, 240, {4, 5, 6, 7}},
        {"main", "domain/test.rs", true, 167, {2, 3, 4, 5}},
        {"READ", "docs/Readme.md", true, 0, {5, 6, 7, 8}},
        {"abcd", "abc", false, 0, {}},
        {"", "abc", true, 0, {}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> positions;
        FuzzyMatch m = score_of(c.query, c.path, &positions);
        EXPECT_EQ(m.matched, c.matched) << c.query << " " << c.path;
        // A zero in the table means that the score is not checked, as in the READ row, whose
        // positions are still compared.
        if (c.score) {
            EXPECT_EQ(m.score, c.score) << c.query << " " << c.path;
        }
        if (c.matched && *c.query) {
            EXPECT_EQ(positions, c.positions) << c.query << " " << c.path;
        }
    }
    EXPECT_GT(score_of("main", "src/main.rs").score, score_of("main", "domain/test.rs").score);
    // Non-ASCII paths and queries fold the same way.
    EXPECT_TRUE(score_of("ÉT", "docs/été.md").matched);
    EXPECT_EQ(lowercase_query_chars(std::string(200, 'A')).size(), FUZZY_QUERY_CAP);
}

TEST(FuzzyScoreThreads, FilterRanksAndCaches) {
    FileIndexState state;
    state.index = index_of({"makefile", "Makefile", "src/main.rs", "domain/test.rs", "zzz"});
    auto ranked = filter_file_index(state, lowercase_query_chars("make"));
    ASSERT_EQ(ranked.size(), 2u);
    // Both names score alike for "make", so the path order decides and puts the capital first.
    EXPECT_EQ(state.index->path(ranked[0]), "Makefile");
    EXPECT_EQ(state.index->path(ranked[1]), "makefile");
    ranked = filter_file_index(state, lowercase_query_chars("main"));
    ASSERT_EQ(ranked.size(), 2u);
    EXPECT_EQ(state.index->path(ranked[0]), "src/main.rs");

    // 200 matches are all kept; of 201 the lowest goes.
    for (size_t n : {200u, 201u}) {
        // Starting at 1000 keeps all numbers at four digits, and the zero to six q's vary the
        // length of the names.
        std::vector<std::string> paths;
        for (size_t i = 0; i < n; ++i)
            paths.push_back("dir" + std::to_string(1000 + i) + "/x" + std::string(i % 7, 'q') + ".txt");
        FileIndexState many;
        many.index = index_of(paths);
        auto all = filter_file_index(many, lowercase_query_chars("x"));
        EXPECT_EQ(all.size(), 200u);
        // The cache holds every match, also the one cut from the answer. Otherwise a longer query
        // could miss a path that had ranked too low before.
        EXPECT_EQ(many.cached_matches.size(), n);
        if (n == 201) {
            // The expected loser is found independently: every path is scored alone and the
            // records are sorted in full, so the last one is the path the filter must have left
            // out.
            std::vector<FuzzyRecord> records;
            FuzzyScratch scratch;
            for (uint32_t id = 0; id < n; ++id) {
                auto e = index_entry_at(*many.index, id);
                records.push_back(
                    {fuzzy_score(lowercase_query_chars("x"), e->first, e->second, scratch).score, id});
            }
            std::sort(records.begin(), records.end(),
                      [&](auto& a, auto& b) { return compare_fuzzy_results(*many.index, a, b); });
            EXPECT_EQ(std::find(all.begin(), all.end(), records.back().id), all.end());
        }
    }

    // Typing on scores only the previous matches; going back scores all.
    FileIndexState typing;
    typing.index = index_of({"main.c", "map.h", "mail/box", "other", "src/mai", "m"});
    FuzzyFilterStats stats;
    filter_file_index(typing, lowercase_query_chars("ma"), {}, &stats);
    EXPECT_EQ(stats.candidates, 6u);
    filter_file_index(typing, lowercase_query_chars("mai"), {}, &stats);
    // "ma" matched main.c, map.h, mail/box and src/mai, so "mai" looks at these four. The shorter
    // "m" may match more than they do and needs all six again.
    EXPECT_EQ(stats.candidates, 4u);
    filter_file_index(typing, lowercase_query_chars("m"), {}, &stats);
    EXPECT_EQ(stats.candidates, 6u);

    // Split from 16,384 candidates on, with the same result.
    for (size_t n : {FUZZY_PARALLEL_THRESHOLD - 1, FUZZY_PARALLEL_THRESHOLD}) {
        std::vector<std::string> paths;
        for (size_t i = 0; i < n; ++i)
            paths.push_back("p" + std::to_string(i * 7919 % 100000) + "/f" + std::to_string(i) + ".rs");
        FileIndexState split;
        split.index = index_of(paths);
        FuzzyFilterSeams two;
        two.parallelism = 2;
        auto parallel = filter_file_index(split, lowercase_query_chars("p12f"), two, &stats);
        EXPECT_EQ(stats.parts, n == FUZZY_PARALLEL_THRESHOLD ? 2u : 1u);
        FuzzyFilterSeams one;
        one.parallelism = 1;
        // Without this, the second call could start from the matches the first one left, and would
        // not be a full serial run to compare with.
        split.cached_query.clear();
        auto serial = filter_file_index(split, lowercase_query_chars("p12f"), one, &stats);
        EXPECT_EQ(stats.parts, 1u);
        EXPECT_EQ(parallel, serial);
    }
}

// Which paths match, against fzf over 200,000 generated paths.
TEST(FuzzyScore, MatchesEqualFzf) {
    if (!std::filesystem::exists("/usr/bin/fzf"))
        GTEST_SKIP() << "fzf is not installed (scripts/install-deps)";
    std::mt19937 rng(99);
    const std::vector<std::string> parts = {"src",  "lib",  "Main",   "compress", "deflate", "test",
                                            "docs", "util", "README", "x",        "Zq",      "make",
                                            "io",   "net",  "a_b",    "c-d"};
    std::vector<std::string> paths;
    std::string input;
    for (int i = 0; i < 200000; ++i) {
        std::string p;
        // One to four parts, with a slash after each but the last. The number is glued to the last
        // part, as in lib/Main12.rs.
        for (int d = int(rng() % 4); d >= 0; --d)
            p += parts[rng() % parts.size()] + (d ? "/" : "");
        p += std::to_string(i % 97) + ".rs";
        // Paths repeat, as those of one part have only 16 * 97 = 1,552 forms. The counts agree
        // with fzf only if the index keeps repeats, since fzf gets a line for each path.
        paths.push_back(p);
        input += p + "\n";
    }
    FileIndexState state;
    state.index = index_of(paths);
    for (const char* query : {"m", "main", "srcmain", "compr", "zzqqx", "READ", "deflt", "a_b"}) {
        // Otherwise "main" would be filtered from the matches of "m" instead of from all paths.
        state.cached_query.clear();
        filter_file_index(state, lowercase_query_chars(query));
        std::string out =
            test::run_tool("/usr/bin/fzf", {"--filter=" + std::string(query), "--literal", "-i"}, "/", input);
        // Counts the cached matches because the returned list stops at 200. In filter mode fzf
        // prints one line for each match.
        EXPECT_EQ(state.cached_matches.size(), size_t(std::count(out.begin(), out.end(), '\n'))) << query;
    }
}

} // namespace
} // namespace zand::workspace
