/*
 * Builds folder trees with ignore files, walks them with a DirectoryWalker over an IgnoreStack and
 * compares the files found with the expected set. Expected sets are written by hand or, for random
 * trees, taken from git itself. Home and configuration folders are passed in with each stack, so a
 * test decides which global ignore files exist. The remaining tests cover depth and name options,
 * start folders behind links or very deep, the cost of glob matching, and random bytes as input.
 */
#include "zand-git/testing/test_support.h"

#include "zand-workspace/project_search.h"
#include "zand-workspace/workspace_ignore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <unistd.h>
#include <random>
#include <set>

namespace zand::workspace {

using namespace zand::editor;
using namespace zand::git;
namespace {

using test::GitFixture;
using test::TempFolder;

// Starts at the root, for which the relative path is empty, and keeps only entries of kind File.
// The result is a set, so the order of the walk plays no part in the comparisons.
std::set<std::string> walked_files(IgnoreStack& stack, const WalkOptions& options = {}) {
    std::set<std::string> files;
    DirectoryWalker(stack, options).walk("", [&](const WalkEntry& entry) {
        if (entry.kind == WalkKind::File) files.emplace(entry.relative);
        return WalkStep::Continue;
    });
    return files;
}

// An environment without user files unless a test writes them.
IgnoreEnvironment env_in(const TempFolder& folder) {
    return {folder / "home", folder / "home/.config"};
}

// "build/" matches folders only, so the file src/build stays, and "/only-top.txt" holds only at
// the top. The entries .git, .DS_Store and __pycache__ are left out though no pattern names them,
// while .github is walked. The link link.log falls to "*.log" by its own name, even though its
// target keep.log is let back in.
TEST(WorkspaceIgnore, FolderOutsideAnyRepository) {
    TempFolder folder;
    folder.write("root/.gitignore", "*.log\nbuild/\n!keep.log\n/only-top.txt\n");
    for (const char* f :
         {"a.log", "keep.log", "build/x.rs", "src/build", "src/a.log", "only-top.txt", "src/only-top.txt",
          ".github/ci.yml", ".git/config", "sub/.DS_Store", "__pycache__/m.pyc"})
        folder.write(std::string("root/") + f, "x");
    ::symlink("keep.log", (folder / "root/link.log").c_str());
    ::symlink("src", (folder / "root/src-link").c_str());
    IgnoreStack stack(folder / "root", env_in(folder));
    EXPECT_EQ(walked_files(stack), (std::set<std::string>{".gitignore", "keep.log", "src/build",
                                                          "src/only-top.txt", ".github/ci.yml"}));
    // With the link named by no pattern, it is a file; the folder link is not entered.
    folder.write("root/.gitignore", "");
    // A new stack after the rewrite, so the result does not hang on when a stack reads its ignore
    // files.
    IgnoreStack plain(folder / "root", env_in(folder));
    auto files = walked_files(plain);
    EXPECT_TRUE(files.contains("link.log"));
    EXPECT_FALSE(files.contains("src-link/build"));
    EXPECT_FALSE(files.contains("src-link"));
}

TEST(WorkspaceIgnore, SourcesAndTheirPrecedence) {
    TempFolder folder;
    // Above the root, with a path anchored at that folder.
    folder.write("outer/.gitignore", "secret.txt\n/root/anchored.txt\n");
    // In one folder .ignore speaks before .gitignore; the deepest folder first.
    folder.write("outer/root/.gitignore", "*.txt\n*.md\n");
    // Lets a.txt back in against the "*.txt" beside it, while b.txt stays excluded.
    folder.write("outer/root/.ignore", "!a.txt\n");
    // The deeper file wins over "*.md" in the parent, so sub/y.md is found and x.md is not.
    folder.write("outer/root/sub/.gitignore", "!*.md\n");
    for (const char* f : {"secret.txt", "anchored.txt", "a.txt", "b.txt", "x.md", "sub/y.md", "sub/secret.rs",
                          "sub/anchored.txt"})
        folder.write(std::string("outer/root/") + f, "x");
    IgnoreStack stack(folder / "outer/root", env_in(folder));
    EXPECT_EQ(walked_files(stack), (std::set<std::string>{".gitignore", ".ignore", "a.txt", "sub/.gitignore",
                                                          "sub/y.md", "sub/secret.rs"}));
    // The stack can also be asked about one path without a walk. The file sub/z.md does not exist,
    // so its answer comes from the patterns alone.
    EXPECT_TRUE(stack.is_excluded("secret.txt", false));
    EXPECT_FALSE(stack.is_excluded("sub/z.md", false));
}

// Three sources outside the tree's own ignore files are tested: the repository's exclude list, the
// file named by core.excludesFile, and git's default global file when none is named.
TEST(WorkspaceIgnore, RepositoryExcludesAndWorktrees) {
    GitFixture fx;
    fx.write(".git/info/exclude", "excluded.txt\n");
    fx.write("excluded.txt", "x");
    fx.write("global.tmp", "x");
    fx.write("kept.txt", "x");
    fx.folder().write("home/.gitignore_global", "*.tmp\n");
    // The leading "~/" has to be resolved against the home folder given in the environment for
    // "*.tmp" to take effect.
    fx.folder().write("home/.gitconfig", "[core]\n\texcludesFile = ~/.gitignore_global\n");
    IgnoreEnvironment env{fx.home(), fx.home() + "/.config"};
    IgnoreStack stack(fx.root(), env);
    EXPECT_EQ(walked_files(stack), (std::set<std::string>{"kept.txt"}));

    // A linked worktree: its ".git" file leads to the common folder's exclude list.
    fx.git({"commit", "-q", "--allow-empty", "-m", "start"});
    // A worktree needs a commit to check out, hence the empty one above. It tracks no files, so
    // the new folder holds just its ".git" file until the next writes, and that file is not
    // reported by the walk.
    const std::string linked = fx.folder() / "linked";
    fx.git({"worktree", "add", "-q", linked});
    fx.folder().write("linked/excluded.txt", "x");
    fx.folder().write("linked/other.tmp", "x");
    fx.folder().write("linked/kept.txt", "x");
    IgnoreStack worktree(linked, env);
    EXPECT_EQ(walked_files(worktree), (std::set<std::string>{"kept.txt"}));

    // Without a configured file, XDG's git/ignore.
    fx.folder().write("home/.gitconfig", "");
    fx.folder().write("home/.config/git/ignore", "kept.txt\n");
    IgnoreStack xdg(fx.root(), env);
    // The exclude list still hides excluded.txt and the default file now hides kept.txt. No
    // pattern names "*.tmp" any longer, so global.tmp is what remains.
    EXPECT_EQ(walked_files(xdg), (std::set<std::string>{"global.tmp"}));
}

// Section and key names are caseless, quotes and trailing comments are removed, and the last value
// wins. A subsection such as [core "sub"] is not [core], and an empty value counts as none.
TEST(WorkspaceIgnore, GitConfigExcludesFile) {
    struct Case {
        const char* text;
        std::optional<std::string> want;
    } cases[] = {
        {"[core]\n\texcludesfile = /a\n", "/a"},
        {"[Core]\nExcludesFile=\"/with space\" ; note\n", "/with space"},
        {"[core]\nexcludesFile = /a\n[core]\nexcludesFile = /b\n", "/b"},
        {"[core \"sub\"]\nexcludesFile = /a\n", std::nullopt},
        {"[user]\nexcludesFile = /a\n", std::nullopt},
        {"[core] excludesFile = /inline # comment\n", "/inline"},
        {"[core]\nexcludesFile =\n", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(git_config_excludes_file(c.text), c.want) << c.text;
}

// Random trees with nested ignore files, the exclude list and a global
// file: the walk's files are git's untracked, not ignored files.
TEST(WorkspaceIgnore, WalkEqualsGitUntrackedFiles) {
    // The seed is fixed, so a failing round comes back with the same tree on the next run.
    std::mt19937 rng(20261214);
    // Some names, such as "a" and "deep", are in both lists, so a pattern can meet a file in one
    // place and a folder of the same name in another.
    const std::vector<std::string> folders = {"a", "b", "build", "src", "deep", "node_modules"};
    const std::vector<std::string> names = {"x.txt", "y.log", "keep.log", "top.txt",
                                            "deep",  "z.md",  "a",        "c.rs"};
    const std::vector<std::string> lines = {
        "*.log",      "!keep.log", "build/", "/top.txt", "src/*.txt", "**/deep",      "a",   "!a",
        "*.md",       "!z.md",     "b/",     "x.txt",    "/src",      "deep/",        "c.*", "!c.rs",
        "a/**/x.txt", "[ab]",      "*.t?t",  "# note",   "\\!b",      "node_modules/"};
    auto pick = [&](const std::vector<std::string>& v) { return v[rng() % v.size()]; };
    auto ignore_text = [&] {
        std::string text;
        // One to four lines, drawn independently: a line can repeat, and a negation can come
        // before or after the pattern it undoes.
        for (int n = 1 + int(rng() % 4); n > 0; --n)
            text += pick(lines) + "\n";
        return text;
    };
    for (int round = 0; round < 12; ++round) {
        GitFixture fx;
        // Fills one folder and calls itself for its subfolders, down to three levels below the
        // root. The same subfolder can be drawn twice and is then filled again, so what is already
        // there has to be respected.
        std::function<void(const std::string&, int)> fill = [&](const std::string& dir, int depth) {
            for (int n = 1 + int(rng() % 4); n > 0; --n) {
                std::string name = dir + pick(names);
                // The name may already belong to a file or, on a second visit, to a folder that
                // can't be written as a file.
                if (!std::filesystem::exists(fx.path(name))) fx.write(name, "x");
            }
            if (rng() % 2) fx.write(dir + ".gitignore", ignore_text());
            if (depth < 3)
                for (int n = int(rng() % 3); n > 0; --n) {
                    std::string sub = dir + pick(folders);
                    // A file already has this name, so no folder can be made there.
                    if (std::filesystem::is_regular_file(fx.path(sub))) continue;
                    fx.folder().mkdir("repo/" + sub);
                    fill(sub + "/", depth + 1);
                }
        };
        fill("", 0);
        fx.write(".git/info/exclude", ignore_text());
        fx.folder().write("home/global-ignore", ignore_text());
        // Without --global this goes into the repository's own config, so the stack has to find
        // the setting there and not in the home folder's .gitconfig.
        fx.git({"config", "core.excludesFile", fx.home() + "/global-ignore"});
        std::set<std::string> want;
        // Nothing is ever added to the index, so every file that is not ignored counts as
        // untracked. With -z the names come unquoted, each ended by a NUL.
        std::string out = fx.git({"ls-files", "--others", "--exclude-standard", "-z"});
        for (size_t at = 0; at < out.size();) {
            // Each name has its closing NUL, so the search finds one as long as output is left.
            size_t end = out.find('\0', at);
            want.emplace(out.substr(at, end - at));
            at = end + 1;
        }
        IgnoreStack stack(fx.root(), {fx.home(), fx.home() + "/.config"});
        ASSERT_EQ(walked_files(stack), want) << "round " << round;
    }
}

TEST(WorkspaceIgnore, WalkOptions) {
    TempFolder folder;
    folder.write("r/a/b/c/d.txt", "x");
    folder.write("r/a/e.txt", "x");
    folder.write("r/bad\xFF/f.txt", "x");
    folder.write("r/g\xFE.txt", "x");
    IgnoreStack stack(folder / "r", env_in(folder));
    WalkOptions shallow;
    // A depth of 2 reaches a/e.txt but not a/b/c/d.txt, which is at depth 4.
    shallow.max_depth = 2;
    // Drops names that are not valid UTF-8, whether of a file (g\xFE.txt) or of a folder, with
    // what is in it (bad\xFF).
    shallow.skip_invalid_names = true;
    EXPECT_EQ(walked_files(stack, shallow), (std::set<std::string>{"a/e.txt"}));
    std::vector<std::string> order;
    // A walk that starts at "a" still reports paths relative to the root.
    DirectoryWalker(stack).walk("a", [&](const WalkEntry& entry) {
        order.emplace_back(entry.relative);
        return WalkStep::Continue;
    });
    // A folder comes before what is in it.
    auto pos = [&](const std::string& p) { return std::find(order.begin(), order.end(), p) - order.begin(); };
    EXPECT_LT(pos("a/b"), pos("a/b/c"));
    EXPECT_LT(pos("a/b/c"), pos("a/b/c/d.txt"));
    // With default options all four files are found, including the two with invalid names in their
    // paths.
    EXPECT_EQ(walked_files(stack).size(), 4u);
    std::set<std::string> children;
    // Gives one level only, folders as well as files, so nothing from inside a/b appears.
    DirectoryWalker(stack).read_children("a", [&](const WalkEntry& entry) {
        children.emplace(entry.relative);
        return WalkStep::Continue;
    });
    EXPECT_EQ(children, (std::set<std::string>{"a/b", "a/e.txt"}));
}

// A walk that starts below the root reaches its folder the way a walk from
// the root would: never through a link, and however deep the tree is.
TEST(WorkspaceIgnore, StartFoldersAreReachedWithoutLinksAtAnyDepth) {
    TempFolder folder;
    folder.write("r/real/inside.txt", "x");
    folder.write("outside/secret.txt", "x");
    ASSERT_EQ(::symlink((folder / "outside").c_str(), (folder / "r/link").c_str()), 0);
    // This link points inside the root and is still refused as a start: what counts is being a
    // link, not where it leads.
    ASSERT_EQ(::symlink((folder / "r/real").c_str(), (folder / "r/real_too").c_str()), 0);
    // Deeper than a path the system takes in one piece.
    std::string deep;
    {
        int fd = ::open((folder / "r").c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(fd, 0);
        const std::string name(200, 'd');
        // 25 names of 200 chars with 24 slashes make 5024 chars, more than the 4096 of PATH_MAX on
        // Linux. Each level is therefore made and opened relative to its parent's descriptor,
        // since a single call with the whole path would fail.
        for (int level = 0; level < 25; ++level) {
            ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
            int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
            ::close(fd);
            ASSERT_GE(child, 0);
            fd = child;
            deep += (deep.empty() ? "" : "/") + name;
        }
        int file = ::openat(fd, "bottom.txt", O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(file, 0);
        ::close(file);
        ::close(fd);
    }
    // Guards the test itself: with a shorter path the walk could succeed by opening it in one
    // piece.
    ASSERT_GT(deep.size(), size_t(PATH_MAX));
    IgnoreStack stack(folder / "r", env_in(folder));
    auto children = [&](const std::string& start) {
        std::set<std::string> out;
        DirectoryWalker(stack).read_children(start, [&](const WalkEntry& entry) {
            out.emplace(entry.relative);
            return WalkStep::Continue;
        });
        return out;
    };
    EXPECT_EQ(children("real"), (std::set<std::string>{"real/inside.txt"}));
    // A start folder behind a link gives no entries, not those of the link's target.
    EXPECT_EQ(children("link"), (std::set<std::string>{}));
    EXPECT_EQ(children("real_too"), (std::set<std::string>{}));
    EXPECT_EQ(children(deep), (std::set<std::string>{deep + "/bottom.txt"}));
    EXPECT_TRUE(walked_files(stack).contains(deep + "/bottom.txt"));
}

TEST(WorkspaceIgnore, GlobMatchingStaysLinear) {
    // The path built below has no "b", so the pattern can't match. A matcher that backtracks would
    // try every way of dividing the path among the stars before giving up.
    auto matcher = IgnoreMatcher::from_patterns(std::vector<std::string>{"**/**/**/a*a*a*b"});
    ASSERT_TRUE(matcher);
    auto steps_for = [&](size_t n) {
        std::string path;
        for (size_t i = 0; i < n; ++i)
            path += i % 10 == 9 ? "/" : "a";
        uint64_t steps = 0;
        // Work is counted in steps reported by the matcher, not in time, so the result does not
        // depend on the machine's speed.
        EXPECT_EQ(matcher->verdict(path, false, steps), IgnoreVerdict::NoOpinion);
        return steps;
    };
    uint64_t small = steps_for(2000), large = steps_for(8000);
    // Four times the length may cost at most five times the steps. Linear work grows about
    // fourfold, quadratic work would grow sixteenfold.
    EXPECT_LE(large, small * 5);
}

// Random bytes as ignore files, config files, patterns and file contents:
// nothing crashes, and a bad pattern gives a message.
TEST(WorkspaceIgnore, RandomInputs) {
    // A fixed seed, so a crash can be repeated.
    std::mt19937 rng(7);
    auto random_bytes = [&](size_t n, std::string_view alphabet) {
        std::string s;
        // About one byte in four is arbitrary; the rest come from the alphabet, so the text often
        // comes close to valid syntax.
        for (size_t i = 0; i < n; ++i)
            s += rng() % 4 == 0 ? char(rng() % 256) : alphabet[rng() % alphabet.size()];
        return s;
    };
    const std::string_view glob_chars = "ab*?[]!/\\,. -:^\r\n#";
    TempFolder folder;
    for (int round = 0; round < 60; ++round) {
        folder.write("r/.gitignore", random_bytes(rng() % 200, glob_chars));
        folder.write("r/s/.ignore", random_bytes(rng() % 200, glob_chars));
        folder.write("home/.gitconfig", random_bytes(rng() % 200, "[]core excludesFile=\"\\;#\n~/"));
        folder.write("r/s/a.txt", random_bytes(rng() % 3000, "ab\r\n\0x"));
        IgnoreStack stack(folder / "r", env_in(folder));
        (void)walked_files(stack);
        auto filter = build_glob_filters(folder / "r", random_bytes(rng() % 30, glob_chars),
                                         random_bytes(rng() % 30, glob_chars));
        // Random patterns may or may not be valid and both outcomes are accepted, but a refusal
        // must come with a message.
        if (!filter) {
            EXPECT_FALSE(filter.error().empty());
        }
        auto matcher = build_search_regex({"a", false, false, false});
        ASSERT_TRUE(matcher);
        // One buffer serves both the small and the large search, so the second starts with what
        // the first left in it.
        std::string buffer;
        for (bool large : {false, true}) {
            SearchFileLimits limits;
            if (large) limits.small_limit = 1;
            (void)search_file_on_disk(*matcher, buffer, folder / "r/s/a.txt", 100, nullptr, limits);
        }
    }
    // A 20 MiB line of invalid bytes and CR runs: searched in its first 16 MiB.
    std::string huge(20u << 20, 'b');
    // Every 4099th byte is changed, by turns to an invalid byte and a CR. The step is 3 more than
    // 4096, so these bytes shift against any 4 KiB blocks.
    for (size_t i = 0; i < huge.size(); i += 4099)
        huge[i] = (i / 4099) % 2 ? '\r' : '\xFF';
    // The long line has no "a", so the single match has to come from the line after it.
    huge += "\na\n";
    folder.write("r/huge.txt", huge);
    auto matcher = build_search_regex({"a", true, false, false});
    std::string buffer;
    auto got = search_file_on_disk(*matcher, buffer, folder / "r/huge.txt", 100, nullptr);
    ASSERT_TRUE(got);
    ASSERT_EQ(got->matches.size(), 1u);
    EXPECT_EQ(got->matches[0].line, 1u);
    EXPECT_TRUE(got->lossy);
    // The buffer was released after the large file.
    EXPECT_LE(buffer.capacity(), SEARCH_BUFFER_RETAIN);
}

} // namespace
} // namespace zand::workspace
