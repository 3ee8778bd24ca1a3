/*
 * Tests project search from glob filters through the threaded folder walk to the sorted result
 * set. Most tests write a temporary tree, wrap a result set in a SearchRecord, start a search or
 * refresh, let it finish, and then compare labels, totals, revisions or wakes. Two of them compare
 * whole results with an independent answer, one from a sequential walk and one from ripgrep. The
 * later tests feed hand-built groups straight into the result set, then check what happens when
 * refreshes and single-file searches meet work that is still running.
 */
#include "scan_test_support.h"

#include "zand-platform/path_components.h"
#include "zand-platform/testing/scoped_env.h"
#include "zand-workspace/directory_listing.h"
#include "zand-workspace/search_results.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>

namespace zand::workspace {

using namespace zand::editor;
using namespace zand::platform;
namespace {

using test::SearchRecord;
using test_support::TempFolder;

// A line holding one match gives exactly count matches per file, which the limit test relies on.
std::string lines_of(const std::string& line, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += line + "\n";
    return text;
}

TEST(ProjectSearchGlobs, RulesFromItems) {
    struct Case {
        const char* include;
        const char* exclude;
        std::vector<std::string> rules;
    } cases[] = {
        {"src", "", {"**/src", "**/src/**"}},     {"src/app", "", {"/src/app", "/src/app/**"}},
        {"./docs/", "", {"/docs", "/docs/**"}},   {"", "*.min.js", {"!**/*.min.js", "!**/*.min.js/**"}},
        {", ,src,", "", {"**/src", "**/src/**"}}, {"/a//", " b ", {"/a", "/a/**", "!**/b", "!**/b/**"}},
    };
    for (const Case& c : cases) {
        auto filter = build_glob_filters("/r", c.include, c.exclude);
        ASSERT_TRUE(filter) << c.include;
        EXPECT_EQ(filter->rules(), c.rules) << c.include << " | " << c.exclude;
    }
    auto bad = build_glob_filters("/r", "[a", "");
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.error().find("unclosed character class"), std::string::npos) << bad.error();
    // The valid item "ok" comes first, so this fails only if the whole exclude list is parsed.
    auto bad_exclude = build_glob_filters("/r", "", "ok,[z");
    ASSERT_FALSE(bad_exclude);
    EXPECT_NE(bad_exclude.error(), bad.error());
}

TEST(ProjectSearchGlobs, Decisions) {
    auto filter = build_glob_filters("/r", "src", "src/gen");
    ASSERT_TRUE(filter);
    // An exclude beats an include, so src/gen is left although src is wanted. A file that matches
    // nothing is left, but a folder that matches nothing gets Default, because wanted files may
    // lie deeper: lib itself doesn't match, yet lib/src/a.rs is taken. Case counts, so Src/a.rs is
    // left.
    struct Case {
        const char* path;
        WalkKind kind;
        WalkFilterVerdict want;
    } cases[] = {
        {"src", WalkKind::Folder, WalkFilterVerdict::Take},
        {"src/a.rs", WalkKind::File, WalkFilterVerdict::Take},
        {"lib/src/a.rs", WalkKind::File, WalkFilterVerdict::Take},
        {"src/gen", WalkKind::Folder, WalkFilterVerdict::Leave},
        {"src/gen/x.rs", WalkKind::File, WalkFilterVerdict::Leave},
        {"lib", WalkKind::Folder, WalkFilterVerdict::Default},
        {"lib/a.rs", WalkKind::File, WalkFilterVerdict::Leave},
        {"Src/a.rs", WalkKind::File, WalkFilterVerdict::Leave},
    };
    for (const Case& c : cases)
        EXPECT_EQ(filter->decide(c.path, c.kind), c.want) << c.path;
    EXPECT_TRUE(is_searchable_name(".github"));
    for (std::string_view name : ALWAYS_HIDDEN_NAMES)
        EXPECT_FALSE(is_searchable_name(name)) << name;
    // Hidden names are compared with case, so .GIT is searchable while .git in the tree below
    // stays out.
    EXPECT_TRUE(is_searchable_name(".GIT"));
}

// A tree for the selection cases; each file holds the word "hit".
struct Tree {
    TempFolder folder;
    std::string root;
    Tree() {
        root = folder.mkdir("root");
        for (const char* f :
             {"a.rs", "src/b.rs", "src/gen/c.rs", "src/d.txt", "target/e.rs", "lib/target", "ignored.rs",
              "ignored_dir/f.rs", ".github/ci.yml", ".git/HEAD", ".svn/x", ".hg/x", ".idea/x",
              "__pycache__/x", ".mypy_cache/x", ".pytest_cache/x", "sub/.DS_Store"})
            folder.write(std::string("root/") + f, "hit\n");
        // This text doesn't contain "hit", so .gitignore itself can't turn up in the expected sets
        // even though dot files are searched.
        folder.write("root/.gitignore", "ignored.rs\nignored_dir/\n");
        ::symlink("a.rs", (root + "/link.rs").c_str());
        ::symlink("src", (root + "/src-link").c_str());
    }
    std::set<std::string> search(const std::string& include, const std::string& exclude) {
        SearchRecord record(root, {"hit", true, false, false});
        record.search_folder(include, exclude);
        auto labels = record.labels();
        // The set drops the order, so the cases compare only which files were found.
        return {labels.begin(), labels.end()};
    }
};

TEST(ProjectSearchThreads, SelectsFilesByPatternsAndIgnoreFiles) {
    Tree tree;
    using Set = std::set<std::string>;
    // link.rs is found under its own name, so a link to a file is searched. Nothing appears below
    // src-link, so a link to a folder isn't entered.
    EXPECT_EQ(tree.search("", ""), (Set{"a.rs", "src/b.rs", "src/gen/c.rs", "src/d.txt", "target/e.rs",
                                        "lib/target", ".github/ci.yml", "link.rs"}));
    // An include that matches a file outweighs the ignore rule, which brings back ignored.rs.
    // ignored_dir/f.rs stays out because the pattern doesn't match its folder.
    EXPECT_EQ(tree.search("*.rs", ""),
              (Set{"a.rs", "src/b.rs", "src/gen/c.rs", "target/e.rs", "link.rs", "ignored.rs"}));
    // The exclude works at any depth and on both kinds of entry: it drops the folder target and
    // the file lib/target.
    EXPECT_EQ(tree.search("", "target"),
              (Set{"a.rs", "src/b.rs", "src/gen/c.rs", "src/d.txt", ".github/ci.yml", "link.rs"}));
    EXPECT_EQ(tree.search("src", "src/gen"), (Set{"src/b.rs", "src/d.txt"}));
    // An ignored folder is entered only when an include names the folder.
    EXPECT_EQ(tree.search("ignored_dir", ""), (Set{"ignored_dir/f.rs"}));
    EXPECT_EQ(tree.search("f.rs", ""), (Set{}));
    // Always-hidden names stay out whatever the patterns say.
    EXPECT_EQ(tree.search(".git,.svn,.DS_Store,__pycache__", ""), (Set{}));
}

TEST(ProjectSearchThreads, StopsAtTheMatchLimit) {
    struct Case {
        int files;
        int per_file;
        uint64_t want;
    } cases[] = {{25, 1000, 20000}, {20, 1000, 20000}, {19, 1000, 19000}};
    for (const Case& c : cases) {
        TempFolder folder;
        for (int i = 0; i < c.files; ++i)
            folder.write("r/f" + std::to_string(i) + ".txt", lines_of("x", c.per_file));
        SearchRecord record(folder / "r", {"x", true, false, false});
        record.search_folder();
        // total is kept beside the groups, so the matches are added up separately to show that
        // both agree after a cut.
        uint64_t counted = 0;
        for (const FileMatches& group : record.results.files)
            counted += group.matches.size();
        EXPECT_EQ(record.results.total, c.want) << c.files;
        EXPECT_EQ(counted, c.want) << c.files;
        // Reaching the limit exactly sets the flag too: 20 files of 1000 matches give 20000 with
        // nothing left out, while 19 files stay below it.
        EXPECT_EQ(record.results.limit_reached, c.want == MAX_SEARCH_MATCHES) << c.files;
    }
}

TEST(ProjectSearchThreads, OpenDocumentsAreSearchedFromTheirText) {
    TempFolder folder;
    // The text on disk lacks the word, so a match in open.txt can only come from the document
    // handed in below.
    const std::string path = folder.write("r/open.txt", "nothing here\n");
    folder.write("r/closed.txt", "needle\n");
    auto texts = std::make_shared<PathMap<std::shared_ptr<const DocumentText>>>();
    (*texts)[path] =
        std::make_shared<const DocumentText>(platform::Rope::from_str("a\nthe needle, unsaved\n"));
    SearchRecord record(folder / "r", {"needle", true, false, false});
    record.search_folder({}, {}, texts);
    ASSERT_EQ(record.labels(), (std::vector<std::string>{"closed.txt", "open.txt"}));
    // Lines count from 0, so the second line is 1. The group is at index 1 because closed.txt
    // sorts first.
    EXPECT_EQ(record.results.files[1].matches[0].line, 1u);
    EXPECT_EQ(record.results.files[1].matches[0].preview, "the needle, unsaved");
}

TEST(ProjectSearchThreads, HelpersAndWakes) {
    TempFolder folder;
    for (int i = 0; i < 30; ++i)
        folder.write("r/f" + std::to_string(i) + ".txt", "x\n");
    // Helpers don't grow in step with the parallelism: 1 gives none, 2 gives one, and 8 gives
    // three rather than seven.
    struct Case {
        size_t parallelism;
        size_t helpers;
    } cases[] = {{1, 0}, {2, 1}, {8, 3}};
    for (const Case& c : cases) {
        SearchRecord record(folder / "r", {"x", true, false, false});
        // No case expects 99, so a hook that isn't called makes the comparison fail.
        size_t seen = 99;
        SearchSeams seams;
        seams.parallelism = c.parallelism;
        // Writing to a local by reference works because search_folder returns with the search
        // finished.
        seams.on_helpers = [&](size_t n) { seen = n; };
        // A clock that never moves: one wake for the results, one after Done.
        seams.clock = [] { return SearchInstant{}; };
        record.search_folder({}, {}, {}, seams);
        EXPECT_EQ(seen, c.helpers);
        EXPECT_EQ(record.results.total, 30u);
        EXPECT_EQ(record.wakes->load(), 2);
    }
    // A clock 60 ms on at every look: a wake per file, and the last one.
    SearchRecord record(folder / "r", {"x", true, false, false});
    // Shared ownership keeps the counter alive for copies of the clock, and the atomic lets
    // several threads step it.
    auto ticks = std::make_shared<std::atomic<int64_t>>(0);
    SearchSeams seams;
    // Successive looks read 0, 60, 120 ms and so on, so the wakes aren't held back by time: 30
    // files and the end make 31.
    seams.clock = [ticks] { return SearchInstant{} + std::chrono::milliseconds(60 * ticks->fetch_add(1)); };
    record.search_folder({}, {}, {}, seams);
    EXPECT_EQ(record.wakes->load(), 31);
}

TEST(ProjectSearchThreads, NewSearchReplacesTheRunningOne) {
    TempFolder folder;
    for (int i = 0; i < 200; ++i)
        folder.write("r/f" + std::to_string(i) + ".txt", lines_of("old new", 50));
    // Every line holds both words, so results left over from the first search would show up as
    // extra matches or as matches at column 0.
    SearchRecord record(folder / "r", {"old", true, false, false});
    auto filter = build_glob_filters(record.results.root, "", "");
    start_project_search(record.results, FolderScope{*filter}, {}, std::nullopt);
    // The query reaches the second search only through results.matcher, so it has to be replaced
    // before the start.
    record.results.matcher = *build_search_regex({"new", true, false, false});
    start_project_search(record.results, FolderScope{*filter}, {}, std::nullopt);
    record.wait();
    EXPECT_EQ(record.results.total, 200u * 50u);
    // In "old new" the new word starts at column 4 and the old one at 0, so a single stale match
    // is enough to fail.
    for (const FileMatches& group : record.results.files)
        for (const SearchMatch& m : group.matches)
            ASSERT_EQ(m.start_column, 4u);
}

// The folder walk shared by the search's threads against one sequential
// walk of the same tree, searched file by file: the same groups, matches and
// order, with nested ignore files and patterns, at every thread count.
TEST(ProjectSearchThreads, SharedWalkMatchesOneSequentialWalk) {
    TempFolder folder;
    // Git's user-wide ignore file is looked up through these two variables. Pointing them into the
    // temporary folder keeps the settings of whoever runs the test from changing which files are
    // found.
    test_support::ScopedEnv home("HOME", (folder / "home").c_str());
    test_support::ScopedEnv xdg("XDG_CONFIG_HOME", (folder / "home/.config").c_str());
    const std::string root = folder.mkdir("tree");
    // The fixed seed makes runs repeatable, so a failing tree can be built again.
    std::mt19937 rng(9001);
    const std::vector<std::string> names = {"src", "build", "gen", "keep", "lib", "docs"};
    const std::vector<std::string> ignores = {"*.gen\n", "build/\n", "*.gen\n!keep.gen\n", "/lib\n",
                                              "docs/*.txt\n"};
    int files = 0;
    // dir is empty or ends in a slash, so names are appended to it directly. The lambda calls
    // itself, which is why it is held in a std::function declared with its full type.
    std::function<void(const std::string&, int)> fill = [&](const std::string& dir, int depth) {
        if (rng() % 3 == 0) folder.write("tree/" + dir + ".gitignore", ignores[rng() % ignores.size()]);
        if (rng() % 5 == 0) folder.write("tree/" + dir + ".ignore", ignores[rng() % ignores.size()]);
        for (int n = int(rng() % 6); n > 0; --n) {
            const char* ext = std::vector<const char*>{".rs", ".txt", ".gen"}[rng() % 3];
            std::string text;
            for (int line = int(rng() % 6); line > 0; --line)
                text += rng() % 2 ? "a hit and hit\n" : "nothing\n";
            // The counter keeps the "f" names apart even when the same folder is drawn twice.
            // "keep" with .gen gives the name that one ignore list lets back in.
            folder.write("tree/" + dir + (rng() % 8 == 0 ? "keep" : "f" + std::to_string(files++)) + ext,
                         text);
        }
        // The root draws six subfolders so that the tree can't come out nearly empty; deeper
        // levels draw 0 to 3, and depth 4 ends the recursion. Folder names end in a digit from 0
        // to 2, hence gen1 and build1 in the cases.
        if (depth < 4)
            for (int n = depth == 0 ? 6 : int(rng() % 4); n > 0; --n)
                fill(dir + names[rng() % names.size()] + std::to_string(rng() % 3) + "/", depth + 1);
    };
    fill("", 0);
    SearchMatcher matcher = *build_search_regex({"hit", true, false, false});
    struct Case {
        std::string include, exclude;
    } cases[] = {{"", ""}, {"*.rs,*.gen", "gen1"}, {"build1", ""}};
    for (const Case& c : cases) {
        auto filter = build_glob_filters(root, c.include, c.exclude);
        ASSERT_TRUE(filter.has_value());
        std::vector<FileMatches> want;
        IgnoreStack stack(root);
        WalkOptions options;
        // The reference walk asks the same filter as the search, so differences in the results
        // come from sharing and merging the work rather than from the patterns.
        options.filter = [&](std::string_view relative, WalkKind kind) {
            return filter->decide(relative, kind);
        };
        std::string buffer;
        DirectoryWalker(stack, std::move(options)).walk("", [&](const WalkEntry& entry) {
            if (entry.kind != WalkKind::File) return WalkStep::Continue;
            std::string path = platform::path_join(root, entry.relative);
            if (auto found = search_file_on_disk(matcher, buffer, path, MAX_SEARCH_MATCHES, nullptr))
                if (auto group = make_file_matches(root, path, std::move(found->matches), found->lossy))
                    want.push_back(std::move(*group));
            return WalkStep::Continue;
        });
        // The walk yields files folder by folder, while results are kept in label order, so want
        // is sorted with the same label comparison.
        std::stable_sort(want.begin(), want.end(), [](const FileMatches& x, const FileMatches& y) {
            return compare_labels_natural(x.label, y.label) < 0;
        });
        // With few or no groups the comparisons below would pass without testing much.
        ASSERT_GT(want.size(), 3u) << c.include;
        // A parallelism of 1 runs without helpers, so a failure there points at the walk or the
        // filter rather than at the threads.
        for (size_t parallelism : {1, 2, 4, 8}) {
            SearchRecord record(root, {"hit", true, false, false});
            SearchSeams seams;
            seams.parallelism = parallelism;
            record.search_folder(c.include, c.exclude, {}, seams);
            // This has to stop the test on a mismatch, because the loop below indexes both lists
            // up to want.size().
            ASSERT_EQ(record.results.files.size(), want.size()) << c.include << " " << parallelism;
            for (size_t i = 0; i < want.size(); ++i) {
                EXPECT_EQ(record.results.files[i].label, want[i].label) << parallelism;
                EXPECT_EQ(record.results.files[i].path, want[i].path);
                EXPECT_EQ(record.results.files[i].matches, want[i].matches) << want[i].label;
            }
        }
    }
}

// Whole results against ripgrep over a generated corpus.
TEST(ProjectSearchVsRipgrep, CountsAndLines) {
    if (!std::filesystem::exists("/usr/bin/rg"))
        GTEST_SKIP() << "ripgrep is not installed (scripts/install-deps)";
    TempFolder folder;
    test_support::ScopedEnv home("HOME", (folder / "home").c_str());
    test_support::ScopedEnv xdg("XDG_CONFIG_HOME", (folder / "home/.config").c_str());
    std::mt19937 rng(31337);
    // Case variants, a word with a number attached, non-ASCII letters and bare whitespace make
    // counts and line numbers differ between the queries.
    const std::vector<std::string> words = {"alpha", "Beta",  "gamma", "needle", "NEEDLE",   "foo_bar", "x1",
                                            "ünï",   "héllo", "fn",    "return", "Needle42", "  ",      "\t"};
    const std::string root = folder.mkdir("corpus");
    for (int f = 0; f < 120; ++f) {
        std::string dir =
            std::vector<std::string>{"", "src/", "src/deep/", "docs/", "build/", ".hidden/"}[rng() % 6];
        std::string text;
        for (int line = int(rng() % 80); line > 0; --line) {
            for (int w = int(rng() % 8); w > 0; --w)
                text += words[rng() % words.size()] + " ";
            text += "\n";
        }
        folder.write("corpus/" + dir + "f" + std::to_string(f) + ".txt", text);
    }
    folder.write("corpus/.gitignore", "build/\n*.skip\n");
    // This file and the one under .git both hold the word, so either of them in the results shows
    // that an ignore rule or a hidden name was missed.
    folder.write("corpus/a.skip", "needle\n");
    folder.write("corpus/.git/x", "needle\n");
    // --no-config keeps a personal ripgrep setup out, --hidden makes it look at dot files as this
    // search does, and --no-require-git applies .gitignore without needing a real repository.
    std::vector<std::string> flags = {"--no-config", "--hidden", "--no-require-git"};
    // With --hidden ripgrep would also enter folders such as .git, so the names this search leaves
    // out are excluded by hand.
    for (std::string_view name : ALWAYS_HIDDEN_NAMES)
        flags.push_back("-g!" + std::string(name));
    // The first flag of a query is off where ripgrep gets -i, and the last is on where -F is
    // missing and the pattern is a regular expression. That third pattern finds foo_bar through
    // its first half and x1 through its second.
    struct Case {
        FindQuery query;
        std::vector<std::string> rg;
    } cases[] = {
        {{"needle", true, false, false}, {"-F", "needle"}},
        {{"needle", false, false, false}, {"-F", "-i", "needle"}},
        {{"[a-z]+_b.r|x\\d", true, false, true}, {"[a-z]+_b.r|x\\d"}},
    };
    for (const Case& c : cases) {
        SearchRecord record(root, c.query);
        record.search_folder();
        // The limit would cut only this side of the comparison, so the counts can be compared only
        // below it.
        ASSERT_FALSE(record.results.limit_reached);
        std::map<std::string, uint64_t> ours, theirs;
        // Lines are kept as sets because two matches on one line give the same pair twice here,
        // while ripgrep prints that line once.
        std::set<std::pair<std::string, uint64_t>> our_lines, their_lines;
        for (const FileMatches& group : record.results.files) {
            ours[group.label] = group.matches.size();
            // Match lines count from 0 and ripgrep's from 1, hence the added 1.
            for (const SearchMatch& m : group.matches)
                our_lines.emplace(group.label, m.line + 1);
        }
        std::vector<std::string> args = flags;
        // This counts matches rather than matching lines, which is what matches.size() holds; a
        // line with two hits counts twice.
        args.push_back("--count-matches");
        args.insert(args.end(), c.rg.begin(), c.rg.end());
        // Running in root makes ripgrep print paths relative to it, the same form as the labels.
        std::istringstream counts(test::run_tool("/usr/bin/rg", args, root));
        for (std::string line; std::getline(counts, line);) {
            size_t colon = line.rfind(':');
            theirs[line.substr(0, colon)] = std::stoull(line.substr(colon + 1));
        }
        EXPECT_EQ(ours, theirs) << c.query.text;
        args = flags;
        args.insert(args.end(), {"-n", "--no-heading", "--with-filename"});
        args.insert(args.end(), c.rg.begin(), c.rg.end());
        std::istringstream numbered(test::run_tool("/usr/bin/rg", args, root));
        for (std::string line; std::getline(numbered, line);) {
            // In "a.txt:12:x" the colons are at 5 and 8: the label is the first five characters,
            // and the number starts at 6 and is 8 - 5 - 1 = 2 long.
            size_t first = line.find(':'), second = line.find(':', first + 1);
            their_lines.emplace(line.substr(0, first),
                                std::stoull(line.substr(first + 1, second - first - 1)));
        }
        EXPECT_EQ(our_lines, their_lines) << c.query.text;
    }
}

// The result set: order, merging, refreshes and removals, without threads
// where the batches are handed in directly.
FileMatches group_of(const std::string& label, size_t matches) {
    FileMatches group;
    group.label = label;
    // The path belongs to a made-up root, so a test with real files has to overwrite it, as the
    // refresh test does.
    group.path = "/r/" + label;
    group.matches.resize(matches);
    for (size_t i = 0; i < matches; ++i)
        group.matches[i].line = i;
    return group;
}

TEST(SearchResults, LabelOrder) {
    // Pairs are listed smaller first. Digit runs compare as numbers, so a2 comes before a10. A
    // slash sorts ahead of other characters, which puts src/z.rs before src-old/a.rs. Of names
    // that differ only in case, the capital comes first. Leading zeros only break a tie: a1 comes
    // before a01, but a01b comes before a1c because b and c decide first.
    struct Case {
        const char* a;
        const char* b;
    } cases[] = {{"src/a2.rs", "src/a10.rs"},
                 {"src/z.rs", "src-old/a.rs"},
                 {"Doc.md", "doc.md"},
                 {"a/b.rs", "a.rs"},
                 {"a/b", "a/b/c"},
                 {"name2", "name10"},
                 {"B", "b"},
                 {"a1", "a01"},
                 {"x/a1", "x/a01"},
                 // A later difference decides before leading zeros do.
                 {"a01b", "a1c"},
                 {"a/2/z", "a/10/a"}};
    for (const Case& c : cases) {
        EXPECT_TRUE(compare_labels_natural(c.a, c.b) < 0) << c.a << " " << c.b;
        // Checking both directions catches a comparison that answers "less" whichever way round it
        // is asked.
        EXPECT_TRUE(compare_labels_natural(c.b, c.a) > 0) << c.a << " " << c.b;
    }
    SearchResults results;
    std::vector<FileMatches> batch;
    for (const char* label : {"src-old/a.rs", "src/a10.rs", "doc.md"})
        batch.push_back(group_of(label, 1));
    sort_file_results(results.files, results.total, std::move(batch));
    std::vector<FileMatches> second;
    for (const char* label : {"src/z.rs", "Doc.md", "src/a2.rs"})
        second.push_back(group_of(label, 2));
    // The second batch has to be merged into files that are already sorted, with its labels
    // landing before, between and after them.
    sort_file_results(results.files, results.total, std::move(second));
    std::vector<std::string> labels;
    for (const FileMatches& g : results.files)
        labels.push_back(g.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"Doc.md", "doc.md", "src/a2.rs", "src/a10.rs", "src/z.rs",
                                                "src-old/a.rs"}));
    // Three groups of one match and three of two give 3 + 6 = 9, so total grows across batches.
    EXPECT_EQ(results.total, 9u);
}

TEST(SearchResults, RemovalsAndClearing) {
    SearchResults results;
    EXPECT_FALSE(poll_project_search(results));
    sort_file_results(results.files, results.total, {group_of("a", 1), group_of("b", 3)});
    uint64_t revision = results.revision;
    // Index 7 is past the three matches of b, so nothing is removed and the revision stays as it
    // was.
    remove_match_result(results, "/r/b", 7);
    EXPECT_EQ(results.revision, revision);
    remove_match_result(results, "/r/b", 1);
    EXPECT_EQ(results.total, 3u);
    // The only match of a goes, and its group goes with it rather than staying empty.
    remove_match_result(results, "/r/a", 0);
    ASSERT_EQ(results.files.size(), 1u);
    // Two removals took effect, one step each; the one out of range added none.
    EXPECT_EQ(results.revision, revision + 2);
    // The doubled slash still names /r/b, so the lookup compares paths and not their raw text.
    remove_file_results(results, "/r//b");
    EXPECT_TRUE(results.files.empty());
    EXPECT_EQ(results.total, 0u);
    revision = results.revision;
    results.root = "/r";
    cancel_project_search(results);
    // The revision rises even though no groups were left to clear.
    EXPECT_EQ(results.revision, revision + 1);
    EXPECT_EQ(results.root, "/r");
    EXPECT_FALSE(results.matcher);
}

TEST(SearchResultsThreads, RefreshAppliesAsOneChange) {
    TempFolder folder;
    const std::string a = folder.write("r/a.txt", "none\n"), b = folder.write("r/b.txt", "x x\n");
    const std::string c = folder.write("r/c.txt", "x\n");
    SearchRecord record(folder / "r", {"x", true, false, false});
    // Stands in for an earlier search that found one match in each file. On disk a.txt has none
    // now and b.txt has two, so refreshing those two has to change both groups.
    sort_file_results(record.results.files, record.results.total,
                      {group_of("a.txt", 1), group_of("b.txt", 1), group_of("c.txt", 1)});
    // group_of gave these paths under /r, where the refresh couldn't match them to the files on
    // disk.
    for (FileMatches& g : record.results.files)
        g.path = folder / ("r/" + g.label);
    const uint64_t revision = record.results.revision;
    start_listed_refresh(record.results, {a, b}, {});
    // Nothing shows until the refresh is done.
    while (record.results.search) {
        const size_t files = record.results.files.size();
        // Polling is what applies finished work to the results. Until it returns true, the file
        // count taken before it and the revision must hold still, however far the threads have
        // got.
        if (poll_project_search(record.results)) break;
        ASSERT_EQ(record.results.files.size(), files);
        ASSERT_EQ(record.results.revision, revision);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // a.txt loses its group, b.txt now has two matches, and c.txt wasn't listed and keeps its one,
    // which makes 3. Both changes raise the revision by a single step.
    EXPECT_EQ(record.labels(), (std::vector<std::string>{"b.txt", "c.txt"}));
    EXPECT_EQ(record.results.total, 3u);
    EXPECT_EQ(record.results.revision, revision + 1);

    // A file searched again while a refresh including it runs keeps its
    // newer group; a refresh group outside its set is ignored.
    start_listed_refresh(record.results, {b, c}, {});
    // The refresh may read b.txt before or after this write, so its group could hold two matches
    // or four. The search of the single file comes after the write and finds four, and that group
    // has to win.
    folder.write("r/b.txt", "x x x x\n");
    research_file(record.results, b, nullptr);
    record.wait();
    EXPECT_EQ(record.results.files[0].matches.size(), 4u);
    // Four matches in b.txt and one in c.txt.
    EXPECT_EQ(record.results.total, 5u);
}

TEST(SearchResultsThreads, ListedRefreshesTakeOverOrWait) {
    TempFolder folder;
    std::vector<std::string> paths;
    for (int i = 0; i < 50; ++i)
        paths.push_back(folder.write("r/f" + std::to_string(i) + ".txt", "x\n"));
    SearchRecord record(folder / "r", {"x", true, false, false});
    // A full search runs: no refresh starts in its place.
    auto filter = build_glob_filters(record.results.root, "", "");
    start_project_search(record.results, FolderScope{*filter}, {}, std::nullopt);
    start_listed_refresh(record.results, {paths[0]}, {});
    // refresh() is empty for a full search and set for a listed refresh, so it shows which kind is
    // running.
    EXPECT_FALSE(record.results.search->refresh());
    record.wait();
    EXPECT_EQ(record.results.total, 50u);
    // A refresh runs: the next one takes over its paths and adds its own.
    start_listed_refresh(record.results, {paths[1], paths[2]}, {});
    start_listed_refresh(record.results, {paths[3]}, {});
    ASSERT_TRUE(record.results.search->refresh());
    // The first refresh hasn't been polled, so it still stands in results.search when the second
    // starts. Its two paths and the new one make three.
    EXPECT_EQ(record.results.search->refresh()->paths.size(), 3u);
    record.wait();
    // Refreshed groups replace the old ones; adding them instead would give 53.
    EXPECT_EQ(record.results.total, 50u);
    EXPECT_EQ(record.results.files.size(), 50u);
}

// Searching a file again during a full search: one group for it, counted once.
TEST(SearchResultsThreads, ResearchDuringAFullSearchKeepsOneGroup) {
    TempFolder folder;
    for (int i = 0; i < 300; ++i)
        folder.write("r/f" + std::to_string(i) + ".txt", "x\n");
    const std::string path = folder / "r/f7.txt";
    SearchRecord record(folder / "r", {"x", true, false, false});
    auto filter = build_glob_filters(record.results.root, "", "");
    start_project_search(record.results, FolderScope{*filter}, {}, std::nullopt);
    // This search of f7.txt runs while the full search is still on its way, so the same file can
    // arrive from two sides.
    research_file(record.results, path, nullptr);
    record.wait();
    size_t groups = 0;
    // The comparison yields 1 or 0, so this counts the groups for f7.txt.
    for (const FileMatches& group : record.results.files)
        groups += group.path == path;
    EXPECT_EQ(groups, 1u);
    // If the file were counted from both searches, the total would be 301.
    EXPECT_EQ(record.results.total, 300u);
}

} // namespace
} // namespace zand::workspace
