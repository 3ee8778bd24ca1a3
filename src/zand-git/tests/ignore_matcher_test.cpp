/*
 * Checks how ignore patterns are read and matched, and how the cache built on them answers for a
 * whole repository. Tables of pattern text and path go through the matcher's parser or its pattern
 * list, and the verdict is compared with the expected one. Random patterns are then judged both by
 * the matcher and by a real git check-ignore run, whose reported pattern is turned into a verdict.
 * The last tests give the cache absolute paths in a fixture repository, where ignore files of
 * several levels and the exclude list act together, and check which status refresh a batch of
 * paths calls for.
 */
#include "zand-git/testing/test_support.h"

#include "zand-git/ignore_cache.h"
#include "zand-git/ignore_matcher.h"

#include <random>
#include <set>

using namespace zand::git;
using namespace zand::git::test;
using V = IgnoreVerdict;

TEST(IgnoreMatcher, Syntax) {
    struct Case {
        // The text of a whole ignore file, line ends included. The path is relative to that file's
        // folder, with slashes between components, and the flag after it says whether it names a
        // folder.
        std::string_view file;
        std::string_view path;
        bool folder;
        V verdict;
    };
    // Some rows turn on one byte. Plain trailing blanks are dropped but an escaped one stays, and
    // so does a blank before it. A closing bracket right after the opening one is a member of the
    // class. Without its ":]", "[[:alpha]" is an ordinary class of the characters "[", ":", "a",
    // "l", "p" and "h", so it accepts "a". The reversed range "[c-a]" accepts its first character
    // c but not b. An unclosed class, an unknown class name or a lone backslash at the end makes
    // the pattern match nothing.
    const Case cases[] = {
        // Comments, escapes, trailing blanks.
        {"# a\n", "# a", false, V::NoOpinion},
        {"\\#a\n", "#a", false, V::Ignore},
        {"\\!a\n", "!a", false, V::Ignore},
        {"a  \n", "a", false, V::Ignore},
        {"a\\ \n", "a ", false, V::Ignore},
        {"a\\  \n", "a ", false, V::Ignore},
        {"a \\ \n", "a  ", false, V::Ignore},
        {"a\r\n", "a", false, V::Ignore},
        {"a\\", "a", false, V::NoOpinion},
        {"\xEF\xBB\xBF" "a\n", "a", false, V::Ignore},
        {"\n\n   \n", "x", false, V::NoOpinion},
        // Negation; the last match wins.
        {"*.o\n!keep.o\n", "keep.o", false, V::Keep},
        {"!keep.o\n*.o\n", "keep.o", false, V::Ignore},
        {"*.o\n!keep.o\n", "x.o", false, V::Ignore},
        // Folders only.
        {"build/\n", "build", true, V::Ignore},
        {"build/\n", "build", false, V::NoOpinion},
        {"build/\n", "src/build", true, V::Ignore},
        // Anchoring.
        {"/a\n", "a", false, V::Ignore},
        {"/a\n", "x/a", false, V::NoOpinion},
        {"x/a\n", "x/a", false, V::Ignore},
        {"x/a\n", "y/x/a", false, V::NoOpinion},
        {"a\n", "x/y/a", false, V::Ignore},
        // Stars and classes within a component.
        {"*.c\n", "x/y.c", false, V::Ignore},
        {"x/*.c\n", "x/y/z.c", false, V::NoOpinion},
        {"a?c\n", "abc", false, V::Ignore},
        {"x?y\n", "x/y", false, V::NoOpinion},
        {"[a-c]x\n", "bx", false, V::Ignore},
        {"[!a-c]x\n", "bx", false, V::NoOpinion},
        {"[^a-c]x\n", "dx", false, V::Ignore},
        {"[]]x\n", "]x", false, V::Ignore},
        {"[[:digit:]]x\n", "7x", false, V::Ignore},
        {"[[:alpha]x\n", "ax", false, V::Ignore},
        {"[c-a]x\n", "bx", false, V::NoOpinion},
        {"[c-a]x\n", "cx", false, V::Ignore},
        // "**".
        {"**/x\n", "x", false, V::Ignore},
        {"**/x\n", "a/b/x", false, V::Ignore},
        {"x/**\n", "x", true, V::NoOpinion},
        {"x/**\n", "x/a/b", false, V::Ignore},
        {"a/**/b\n", "a/b", false, V::Ignore},
        // The literal end a glob must have.
        {"**/*.min.js\n", "a/x.min.js", false, V::Ignore},
        {"**/*.min.js\n", "a/x.min.jsx", false, V::NoOpinion},
        {"**/src/**\n", "src/a", false, V::Ignore},
        {"a/**/bc\n", "a/c", false, V::NoOpinion},
        {"a/**/b\n", "a/x/y/b", false, V::Ignore},
        // Git hands the glob on after the plain prefix, so there a "**"
        // counts as starting the pattern.
        {"a**/b\n", "a/x/b", false, V::Ignore},
        {"a/x**/b\n", "a/xy/b", false, V::Ignore},
        {"a/x**/b\n", "a/x/y/b", false, V::Ignore},
        {"a/[x]**/b\n", "a/x/y/b", false, V::NoOpinion},
        {"a/[x]**/b\n", "a/xy/b", false, V::Ignore},
        // Never matchable.
        {"[ab\n", "[ab", false, V::NoOpinion},
        {"[[:nope:]]\n", "n", false, V::NoOpinion},
        // Case-sensitive.
        {"A\n", "a", false, V::NoOpinion},
    };
    for (const Case& c : cases) {
        IgnoreMatcher matcher = IgnoreMatcher::parse(c.file);
        EXPECT_EQ(matcher.verdict(c.path, c.folder), c.verdict) << "file " << c.file << " path " << c.path;
    }
}

// Patterns of more than 63 tokens take the general path; "**/" skips its
// slash only when it matches nothing.
TEST(IgnoreMatcher, ShortAndLongPatterns) {
    // The same cases run with 1 and with 70 question marks, so both the short and the general path
    // must give the same verdicts. A question mark stands for one byte, and x has as many bytes as
    // q has marks, so they fill each other exactly.
    for (size_t n : {1u, 70u}) {
        std::string q(n, '?'), x(n, 'x');
        struct Case {
            std::string file;
            std::string path;
            V verdict;
        };
        const Case cases[] = {
            {"**/**/*b/**/[!a]" + q, "n/ab/a.c" + x, V::NoOpinion},
            {"**/**/*b/**/[!a]" + q, "n/ab/c" + x, V::Ignore},
            {"**/**/*b/**/[!a]" + q, "n/ab/z/c" + x, V::Ignore},
            {"a/" + q + "/**/b", "a/" + x + "/b", V::Ignore},
            {"a/" + q + "/**/b", "a/" + x + "/c/d/b", V::Ignore},
            {"a/" + q + "/**/b", "a/" + x + "/cb", V::NoOpinion},
            {"a/" + q + "*/b", "a/" + x + "yz/b", V::Ignore},
            {"a/" + q + "*/b", "a/" + x + "y/z/b", V::NoOpinion},
        };
        for (const Case& c : cases)
            EXPECT_EQ(IgnoreMatcher::parse(c.file).verdict(c.path, false), c.verdict) << c.file << " " << c.path;
    }
}

TEST(IgnoreMatcher, PatternsFromASetting) {
    std::vector<std::string> good = {"*.env", "!keep.env", "build/", "# comment"};
    auto matcher = IgnoreMatcher::from_patterns(good);
    ASSERT_TRUE(matcher);
    // The comment line is accepted but makes no pattern, so four strings give three.
    EXPECT_EQ(matcher->size(), 3u);
    EXPECT_EQ(matcher->verdict("a/.env", false), V::Ignore);
    EXPECT_EQ(matcher->verdict("keep.env", false), V::Keep);
    struct Bad {
        std::string pattern;
        std::string description;
    };
    const Bad bad[] = {
        {"[abc", "unclosed character class"},
        {"x[[:alpha:]", "unclosed character class"},
        {"[[:nope:]]", "unknown character class “[:nope:]”"},
        {"x\\", "ends with a lone backslash"},
    };
    for (const Bad& b : bad) {
        // A list is stricter than a file: one malformed pattern fails the whole list, where parse
        // would merely leave that line without effect. The sound pattern in front shows that the
        // error names the culprit and not just the first entry.
        std::vector<std::string> patterns = {"ok", b.pattern};
        auto failed = IgnoreMatcher::from_patterns(patterns);
        ASSERT_FALSE(failed) << b.pattern;
        EXPECT_EQ(failed.error().pattern, b.pattern);
        EXPECT_EQ(failed.error().description, b.description);
    }
}

// Git drops one carriage return before a line feed, however many stand
// there; a file's line and the same line given as a pattern read alike.
TEST(IgnoreMatcher, CarriageReturnsEndALineAlikeInAFileAndAPattern) {
    const std::string lines[] = {"a\r", "a\r\r", "a\r\r\r", "\r", "\r\r", "a \r", "a\\ \r\r", "!a\r\r", "#a\r\r"};
    const std::string paths[] = {"a", "a\r", "a\r\r", "\r", "a ", "a \r"};
    for (const std::string& line : lines) {
        // Three readings of one line must agree: ended by a line feed, last in the file without
        // one, and given as a setting. The first serves as the measure for the other two.
        IgnoreMatcher with_lf = IgnoreMatcher::parse(line + "\n");
        IgnoreMatcher last_line = IgnoreMatcher::parse(line);
        auto pattern = IgnoreMatcher::from_patterns(std::span(&line, 1));
        ASSERT_TRUE(pattern) << line;
        for (const std::string& path : paths) {
            V verdict = with_lf.verdict(path, false);
            EXPECT_EQ(last_line.verdict(path, false), verdict) << testing::PrintToString(line) << " " << path;
            EXPECT_EQ(pattern->verdict(path, false), verdict) << testing::PrintToString(line) << " " << path;
        }
    }
    // Git itself on the line with two: the pattern keeps one.
    GitFixture repo;
    repo.write(".gitignore", "a\r\r\n");
    // With these options git answers each path with four fields ended by zero bytes: source, line
    // number, pattern, path. The input needs its length of 5 spelled out, because a string built
    // from the bare literal would stop at the first zero byte.
    auto git = repo.run_git({"check-ignore", "--no-index", "-v", "--non-matching", "-z", "--stdin"},
                            std::string("a\0a\r\0", 5));
    std::vector<std::string> fields = GitFixture::split_nul(git.out);
    ASSERT_EQ(fields.size(), 8u) << git.err;
    // Two paths give eight fields, so the patterns are fields 2 and 6. An empty pattern means
    // nothing matched: the line reads as "a" with one carriage return, which the bare "a" does not
    // fit.
    EXPECT_EQ(fields[2], "") << "a";
    EXPECT_EQ(fields[6], "a\r") << "a\\r";
    EXPECT_EQ(IgnoreMatcher::parse("a\r\r\n").verdict("a\r", false), V::Ignore);
    EXPECT_EQ(IgnoreMatcher::parse("a\r\r\n").verdict("a", false), V::NoOpinion);
    std::vector<std::string> two = {"a\r\r"};
    EXPECT_EQ(IgnoreMatcher::from_patterns(two)->verdict("a\r", false), V::Ignore);
    EXPECT_EQ(IgnoreMatcher::from_patterns(two)->verdict("a", false), V::NoOpinion);

    // Fixed-seed lines of the bytes that matter at a line's end.
    std::mt19937 rng(77);
    // Gives a text of 0 to most characters, each drawn from the alphabet; the blanks are
    // placeholders that the loop overwrites.
    auto random_text = [&](std::string_view alphabet, size_t most) {
        std::string text(rng() % (most + 1), ' ');
        for (char& c : text)
            c = alphabet[rng() % alphabet.size()];
        return text;
    };
    for (int round = 0; round < 3000; ++round) {
        std::string line = random_text("a\r \\#!*", 6);
        IgnoreMatcher file = IgnoreMatcher::parse(line + "\n");
        auto pattern = IgnoreMatcher::from_patterns(std::span(&line, 1));
        for (int p = 0; p < 6; ++p) {
            std::string path = random_text("a\r ", 4);
            if (path.empty()) continue;
            V verdict = file.verdict(path, false);
            // A random line can end in a lone backslash, which the list refuses. The file then has
            // to have no opinion either, so a refusal counts as NoOpinion.
            EXPECT_EQ(pattern ? pattern->verdict(path, false) : V::NoOpinion, verdict)
                << testing::PrintToString(line) << " " << testing::PrintToString(path);
        }
    }
}

// Whatever the pattern, a match costs at most states times bytes.
TEST(IgnoreMatcher, CostIsBoundedByPathTimesPattern) {
    for (size_t n : {100u, 1000u, 10000u}) {
        // The path is made of a's alone while each of the three patterns needs a b, so none can
        // match. The many stars would let a matcher that backtracks try a huge number of splits
        // before giving up.
        std::string path(n, 'a');
        std::string pattern = "*a*a*a*a*a*a*a*a*a*a*b\n**/a**/**a/**/*b\n" + std::string(100, '*') + "?b\n";
        IgnoreMatcher matcher = IgnoreMatcher::parse(pattern);
        uint64_t steps = 0;
        EXPECT_EQ(matcher.verdict(path, false, steps), V::NoOpinion);
        // The bound grows in step with the path: for n = 100 it is 3 * 101 * 64 = 19392 steps for
        // the three patterns together. The factor 64 stays fixed, whatever the length.
        EXPECT_LE(steps, 3 * (n + 1) * 64) << n;
    }
}

namespace {

// The matcher and git together: a folder's verdict first (an ignored folder
// settles everything inside it, a kept one does not), then the path's own.
V model_verdict(const IgnoreMatcher& matcher, const std::string& path, bool folder) {
    // For "a/b/c" this asks about the folders "a" and "a/b" in turn, then about the path itself.
    // The outer folder has to come first, because git does not look inside an ignored folder, so a
    // "!" pattern cannot bring back a path below it.
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
        if (matcher.verdict(path.substr(0, slash), true) == V::Ignore) return V::Ignore;
    return matcher.verdict(path, folder);
}

} // namespace

TEST(IgnoreMatcher, AgreesWithGit) {
    GitFixture repo;
    std::mt19937 rng(2024);
    // Picks one option with equal chance; an option listed twice is therefore twice as likely.
    auto pick = [&](std::initializer_list<std::string_view> options) {
        return std::string(*(options.begin() + rng() % options.size()));
    };
    // Names of files and folders, and the pieces patterns are made of.
    const std::vector<std::string> names = {"a", "b", "ab", "a.c", "b.o", "x y", "[a]", "#h", "!n", "a*b", "d"};
    // Every path drawn below adds its leading parts to folders, so "a/b/d" makes "a" and "a/b"
    // folders.
    std::set<std::string> files, folders;
    for (int i = 0; i < 200; ++i) {
        std::string path;
        int depth = 1 + int(rng() % 4);
        for (int d = 0; d < depth; ++d) {
            if (d) {
                folders.insert(path);
                path += '/';
            }
            path += names[rng() % names.size()];
        }
        if (!folders.count(path)) files.insert(path);
    }
    // A path drawn as a file may become a folder when a deeper path is drawn later: "a" first,
    // "a/b" afterwards. Such clashes can be settled only once all 200 paths are known.
    for (const std::string& f : folders)
        files.erase(f);
    // Git learns from the disk whether a path is a folder, so the folders must really exist for
    // patterns ending in a slash. The set is sorted, so a parent is made before its children.
    for (const std::string& f : folders)
        repo.folder().mkdir("repo/" + f);
    for (const std::string& f : files)
        repo.write(f, "x");

    for (int round = 0; round < 12; ++round) {
        std::string file;
        for (int line = 0; line < 6; ++line) {
            std::string pattern = pick({"", "", "!", "/", "\\!", "\\#"});
            int parts = 1 + int(rng() % 3);
            for (int p = 0; p < parts; ++p) {
                if (p) pattern += pick({"/", "/", "/**/"});
                pattern += pick({"a", "b", "*", "**", "?", "a*", "*.o", "[ab]", "[!a]", "[a-c]*", "x\\ y", "x y",
                                 "\\[a]", "[[:alpha:]]", "d", "*b", "a?c", "[^b]"});
            }
            pattern += pick({"", "", "/", " ", "\\ "});
            file += pattern + "\n";
        }
        repo.write(".gitignore", file);
        IgnoreMatcher matcher = IgnoreMatcher::parse(file);
        std::string input;
        // Keeps the order of the questions. Git answers in the order of its input, so the index
        // ties an answer to its path and folder flag.
        std::vector<std::pair<std::string, bool>> asked;
        for (const std::string& f : files)
            asked.push_back({f, false});
        for (const std::string& f : folders)
            asked.push_back({f, true});
        for (auto& [path, folder] : asked) {
            input += path;
            input += '\0';
        }
        auto run = repo.run_git({"check-ignore", "--no-index", "-v", "--non-matching", "-z", "--stdin"}, input);
        ASSERT_TRUE(run.code == 0 || run.code == 1) << run.err; // 1: nothing ignored
        std::vector<std::string> fields = GitFixture::split_nul(run.out);
        // Four fields per path, matched or not, thanks to --non-matching. If the count were off,
        // the indices below would pair answers with the wrong paths.
        ASSERT_EQ(fields.size(), asked.size() * 4);
        for (size_t i = 0; i < asked.size(); ++i) {
            const std::string& pattern = fields[i * 4 + 2];
            ASSERT_EQ(fields[i * 4 + 3], asked[i].first);
            // Git reports the pattern as written, so a leading "!" marks a path that is kept. An
            // escaped one begins with a backslash instead and counts as an ordinary ignoring
            // pattern.
            V git = pattern.empty() ? V::NoOpinion : pattern.front() == '!' ? V::Keep : V::Ignore;
            EXPECT_EQ(model_verdict(matcher, asked[i].first, asked[i].second), git)
                << "path " << asked[i].first << " git's pattern " << pattern << " in\n"
                << file;
        }
    }
}

// Four sources take part: the root's file, one in sub, one in sub/deeper and the exclude list. The
// nearest ignore file with an opinion decides, so sub's "!keep.log" beats the root's "*.log",
// while other.log still falls to the root.
TEST(GitIgnoreCache, LevelsAndExcludeList) {
    GitFixture repo;
    repo.write(".gitignore", "*.log\nbuild/\n");
    repo.write("sub/.gitignore", "!keep.log\n");
    repo.write(".git/info/exclude", "*.tmp\nsub/x.txt\n");
    repo.write("sub/deeper/.gitignore", "*.tmp\n!*.txt\n");
    GitIgnoreCache cache(repo.root());
    EXPECT_TRUE(cache.is_ignored(repo.path("a.log"), false));
    EXPECT_FALSE(cache.is_ignored(repo.path("sub/keep.log"), false));
    EXPECT_TRUE(cache.is_ignored(repo.path("sub/other.log"), false));
    // The exclude list speaks only where no ignore file had an opinion.
    EXPECT_TRUE(cache.is_ignored(repo.path("a.tmp"), false));
    EXPECT_TRUE(cache.is_ignored(repo.path("sub/x.txt"), false));
    EXPECT_FALSE(cache.is_ignored(repo.path("sub/deeper/x.txt"), false));
    // The doubled slash and the "." component must be resolved before the path is split into
    // levels, or the ignore file in sub/deeper would not be found.
    EXPECT_TRUE(cache.is_ignored(repo.path("sub//deeper/./y.tmp"), false));
    EXPECT_TRUE(cache.is_dir_ignored(repo.path("build")));
    // No pattern names "out" or "deep"; the answer comes from the ignored folder "build" above
    // them.
    EXPECT_TRUE(cache.is_dir_ignored(repo.path("build/out/deep")));
    EXPECT_FALSE(cache.is_dir_ignored(repo.path("sub")));
    // The name fits "*.log", but the path lies outside the repository root, where its patterns
    // have no say.
    EXPECT_FALSE(cache.is_ignored(repo.folder() / "elsewhere/a.log", false));
    EXPECT_FALSE(cache.is_ignored(repo.root(), true));
    size_t built = cache.matchers_built();
    EXPECT_EQ(built, 4u); // root, sub, sub/deeper, exclude: "build" is settled by its parent
    // Repeated questions must be answered from matchers already built, so the count stays at four.
    for (int i = 0; i < 3; ++i)
        (void)cache.is_ignored(repo.path("sub/deeper/z.log"), false);
    EXPECT_EQ(cache.matchers_built(), built);
    cache.clear();
    EXPECT_EQ(cache.matchers_built(), 0u);
}

TEST(GitIgnoreCache, WhatABatchAsksOfTheStatus) {
    GitFixture repo;
    repo.write(".gitignore", "build/\n*.o\n");
    GitIgnoreCache cache(repo.root());
    using Paths = std::vector<std::string>;
    EXPECT_EQ(git_refresh_for_batch(cache, Paths{repo.path("a.o"), repo.path("build/x/y.c")}, false, false),
              GitRefresh::None);
    // One path that is not ignored is enough to ask for a refresh, even next to an ignored one.
    EXPECT_EQ(git_refresh_for_batch(cache, Paths{repo.path("a.o"), repo.path("src.c")}, false, false),
              GitRefresh::Refresh);
    // Neither a path outside the repository nor a file in git's object store changes the status,
    // so this batch asks for nothing.
    EXPECT_EQ(git_refresh_for_batch(cache, Paths{repo.folder() / "outside.c", repo.path(".git/objects/ab/cd")},
                                    false, false),
              GitRefresh::None);
    // Either flag alone demands Fresh, although a.o is ignored and would otherwise ask for
    // nothing.
    EXPECT_EQ(git_refresh_for_batch(cache, Paths{repo.path("a.o")}, true, false), GitRefresh::Fresh);
    EXPECT_EQ(git_refresh_for_batch(cache, Paths{repo.path("a.o")}, false, true), GitRefresh::Fresh);
    // The first batches needed matchers, so a count of 0 shows that a Fresh answer also emptied
    // the cache.
    EXPECT_EQ(cache.matchers_built(), 0u);

    // A saved .gitignore clears the cache before the batch is checked: the
    // newly ignored path no longer asks for a refresh.
    EXPECT_EQ(git_refresh_for_batch(cache, Paths{repo.path("notes.txt")}, false, false), GitRefresh::Refresh);
    // The cache hears of the new text through the next batch, which names the .gitignore itself.
    // Until then it may still hold the matcher of the old text, under which notes.txt was not
    // ignored.
    repo.write(".gitignore", "build/\n*.o\n*.txt\n");
    EXPECT_EQ(git_refresh_for_batch(cache, Paths{repo.path(".gitignore"), repo.path("notes.txt")}, false, false),
              GitRefresh::Refresh); // the .gitignore itself is not ignored
    EXPECT_EQ(git_refresh_for_batch(cache, Paths{repo.path("notes.txt")}, false, false), GitRefresh::None);
}
