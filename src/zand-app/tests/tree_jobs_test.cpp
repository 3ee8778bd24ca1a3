// The file tree's background jobs on real temporary folders: free names for
// copies, per-item failures, exclusive creation racing another writer, and
// the listing job's pass-through of its numbers.

#include "zand-app/workspace/state/tree_jobs.h"

#include "zand-i18n/ui_language.h"
#include "zand-platform/testing/read_file.h"
#include "zand-platform/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace zand::app {
namespace {

namespace fs = std::filesystem;

// Binary mode writes the bytes as given. The stream is a temporary that closes at the end of the
// statement, so the file is complete for the next read. The parent folder has to exist.
void write(const fs::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives no fixed order, so the names are sorted to be compared as a list.
    std::sort(names.begin(), names.end());
    return names;
}

// Gives each test a fresh pair of folders: root, which the jobs treat as the open folder, with dst
// inside it, and outside beside it for sources from elsewhere. The tests run the jobs directly,
// without an app, and compare the returned lists with what is on disk.
class TreeJobs : public ::testing::Test {
  protected:
    // Must stay the first member, since the paths below are built from it in order of declaration.
    test_support::TempDir temp;
    // Only the temporary folder is made canonical, because root doesn't exist until SetUp and
    // canonical fails on a missing path.
    fs::path root = fs::canonical(temp.path()) / "root";
    fs::path dst = root / "dst";
    fs::path outside = fs::canonical(temp.path()) / "outside";

    void SetUp() override {
        // The failures come back as finished messages, which the tests compare as English text.
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        fs::create_directories(dst);
        fs::create_directories(outside);
    }

    // Passes the fixture's root as the open folder each time, so a destination outside root is
    // refused.
    TreeCopyResult copy(std::vector<fs::path> sources, fs::path destination) {
        return copy_tree_items_job({std::move(sources), root, std::move(destination)});
    }
};

// The source's own name is tried first, then the numbers from 2 up, set before the extension. With
// "notes.txt" and "notes 2.txt" taken, the copy becomes "notes 3.txt".
TEST_F(TreeJobs, CopyTakesTheFirstFreeName) {
    struct Case {
        std::string source;
        std::vector<std::string> taken;
        // Names held by links whose target is missing. A check that follows links would take such
        // a name for free.
        std::vector<std::string> dangling;
        std::string expected;
    };
    const Case cases[] = {
        {"notes.txt", {}, {}, "notes.txt"},
        {"notes.txt", {"notes.txt", "notes 2.txt"}, {}, "notes 3.txt"},
        // A leading dot starts no extension; only the last dot counts.
        {".bashrc", {".bashrc"}, {}, ".bashrc 2"},
        {".config.json", {".config.json"}, {}, ".config 2.json"},
        {"archive.tar.gz", {"archive.tar.gz"}, {}, "archive.tar 2.gz"},
        {"Makefile", {"Makefile"}, {}, "Makefile 2"},
        {"end.", {"end."}, {}, "end 2."},
        // A link to nothing still holds its name.
        {"notes.txt", {}, {"notes.txt"}, "notes 2.txt"},
        {"notes.txt", {"notes.txt"}, {"notes 2.txt"}, "notes 3.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + " -> " + c.expected);
        // Begins with an empty destination, so names left by the case before don't count as taken.
        fs::remove_all(dst);
        fs::create_directories(dst);
        fs::path source = outside / c.source;
        write(source, "dropped");
        // Each of these files holds its own name, which shows below that none was overwritten or
        // swapped.
        for (const std::string& name : c.taken)
            write(dst / name, "taken " + name);
        for (const std::string& name : c.dangling)
            fs::create_symlink(outside / "nowhere", dst / name);

        TreeCopyResult result = copy({source}, dst);

        EXPECT_EQ(result.failures, std::vector<std::string>{});
        EXPECT_EQ(result.copies, std::vector<fs::path>{dst / c.expected});
        EXPECT_EQ(test_support::slurp(dst / c.expected), "dropped");
        for (const std::string& name : c.taken)
            EXPECT_EQ(test_support::slurp(dst / name), "taken " + name);
        // Had the copy been written through the dangling link, this file would now exist.
        EXPECT_FALSE(fs::exists(outside / "nowhere"));
        fs::remove(source);
    }
}

TEST_F(TreeJobs, FolderIntoItselfFailsWhileTheOtherItemsAreCopied) {
    fs::path folder = root / "folder";
    fs::create_directories(folder / "sub");
    write(outside / "a.txt", "a");
    write(outside / "b.txt", "b");
    // The folder itself and a folder inside it: both would make the copy contain itself.
    for (const fs::path& target : {folder, folder / "sub"}) {
        SCOPED_TRACE(target.string());
        // The folder stands between two good files, so one has to be copied before the failure and
        // one after it.
        TreeCopyResult result = copy({outside / "a.txt", folder, outside / "b.txt"}, target);
        EXPECT_EQ(result.copies, (std::vector<fs::path>{target / "a.txt", target / "b.txt"}));
        EXPECT_EQ(result.failures,
                  std::vector<std::string>{"Couldn’t copy “folder”: Can’t copy an item into itself"});
    }
    // Only the two files were added. A refused copy leaves no partly made "folder" behind, here or
    // in sub.
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{"a.txt", "b.txt", "sub"}));
    EXPECT_EQ(names_in(folder / "sub"), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST_F(TreeJobs, FailuresNameEachSource) {
    write(outside / "a.txt", "a");
    write(root / "r.txt", "r");

    // A destination beside the root (sharing its name's prefix) is outside it.
    fs::path beside = root.string() + "-beside";
    fs::create_directories(beside);
    for (const fs::path& target : {outside, beside}) {
        // One source lies outside root and one inside. Both are refused, because it is the
        // destination that counts.
        TreeCopyResult result = copy({outside / "a.txt", root / "r.txt"}, target);
        EXPECT_EQ(result.copies, std::vector<fs::path>{});
        EXPECT_EQ(
            result.failures,
            (std::vector<std::string>{"Couldn’t copy “a.txt”: The destination isn’t in the current folder",
                                      "Couldn’t copy “r.txt”: The destination isn’t in the current folder"}));
        // The one name in outside is the source a.txt itself; the other folder must still be
        // empty.
        EXPECT_EQ(names_in(target).size(), target == outside ? 1u : 0u);
    }

    // No plain last name: the whole path is named. A missing source: the
    // system's error.
    fs::path dots = outside / "x" / "..";
    // The good source comes last, so it is copied only if the job goes on after two different
    // failures.
    TreeCopyResult result = copy({dots, outside / "gone.txt", outside / "a.txt"}, dst);
    EXPECT_EQ(result.copies, std::vector<fs::path>{dst / "a.txt"});
    EXPECT_EQ(result.failures,
              (std::vector<std::string>{"Couldn’t copy “" + dots.string() + "”: This item can’t be copied",
                                        "Couldn’t copy “gone.txt”: No such file or directory"}));
}

TEST_F(TreeJobs, FolderIsCopiedWholeWithLinksKeptAsLinks) {
    fs::path folder = outside / "project";
    fs::create_directories(folder / "src" / "deep");
    write(folder / "src" / "deep" / "main.c", "int main;");
    write(folder / ".hidden", "h");
    // The target is relative and is kept as written, so the link in the copy leads to the copy's
    // own main.c.
    fs::create_symlink("src/deep/main.c", folder / "link");
    // A link to nothing must come across as well. Following it would fail, as there is no file to
    // read.
    fs::create_symlink("../missing", folder / "src" / "dangling");
    // An unusual mode for a text file, so finding it on the copy means that it was taken from the
    // source.
    fs::permissions(folder / ".hidden", fs::perms::owner_read | fs::perms::owner_exec);
    // Takes the plain name, so the whole folder has to go to "project 2" and not be merged into
    // this one.
    fs::create_directories(dst / "project");

    TreeCopyResult result = copy({folder}, dst);

    // From here on copy is this path and hides the fixture's method of that name.
    fs::path copy = dst / "project 2";
    ASSERT_EQ(result.copies, std::vector<fs::path>{copy});
    EXPECT_EQ(test_support::slurp(copy / "src" / "deep" / "main.c"), "int main;");
    EXPECT_EQ(test_support::slurp(copy / ".hidden"), "h");
    EXPECT_EQ(fs::status(copy / ".hidden").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_exec);
    // Asked before the target is read: a link that had been turned into a file would hold the same
    // text and pass a check of the contents.
    ASSERT_TRUE(fs::is_symlink(copy / "link"));
    EXPECT_EQ(fs::read_symlink(copy / "link"), "src/deep/main.c");
    ASSERT_TRUE(fs::is_symlink(copy / "src" / "dangling"));
    EXPECT_EQ(fs::read_symlink(copy / "src" / "dangling"), "../missing");
}

// Another program taking the chosen name between the choice and the copy:
// what it made is left alone and the copy takes the next number.
TEST_F(TreeJobs, NameTakenAfterTheChoiceIsNotOverwritten) {
    write(outside / "notes.txt", "dropped");
    fs::create_directories(outside / "folder" / "inner");
    write(outside / "folder" / "inner" / "f", "f");
    // The source can itself be a link, and it too must take the next number and not replace what
    // is there.
    fs::create_symlink("notes.txt", outside / "link");
    struct Case {
        std::string source;
        // What the other program puts at the chosen name.
        bool makes_link = false;
        std::string expected;
    };
    const Case cases[] = {
        {"notes.txt", false, "notes 2.txt"},
        // A link made there is not written through.
        {"notes.txt", true, "notes 2.txt"},
        {"folder", false, "folder 2"},
        {"link", false, "link 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + (c.makes_link ? " (link)" : ""));
        fs::remove_all(dst);
        fs::create_directories(dst);
        // The made link must lead to nothing, so that a file at its target can only come from
        // writing through it.
        fs::remove(outside / "target");
        std::vector<fs::path> chosen;
        // The job calls this with each name it has chosen, before it creates anything there. Only
        // the first call takes the name; later calls just record theirs, so the second choice is
        // free.
        auto other_program = [&](const fs::path& name) {
            chosen.push_back(name);
            if (chosen.size() > 1) return;
            if (c.makes_link)
                fs::create_symlink(outside / "target", name);
            else
                write(name, "theirs");
        };

        TreeCopyResult result = copy_tree_items_job({{outside / c.source}, root, dst}, other_program);

        EXPECT_EQ(result.failures, std::vector<std::string>{});
        EXPECT_EQ(result.copies, std::vector<fs::path>{dst / c.expected});
        // For "notes.txt" the first choice is that name, now taken, and the second is "notes
        // 2.txt". Two entries show that the job chose again once and then stopped.
        EXPECT_EQ(chosen, (std::vector<fs::path>{dst / c.source, dst / c.expected}));
        if (c.makes_link) {
            // The link made by the other program has to stay a link, with no file created at its
            // target.
            EXPECT_TRUE(fs::is_symlink(dst / c.source));
            EXPECT_FALSE(fs::exists(outside / "target"));
        } else {
            EXPECT_EQ(test_support::slurp(dst / c.source), "theirs");
        }
        if (c.source == "folder") {
            // The second try must copy the whole folder again, down to the inner file.
            EXPECT_EQ(test_support::slurp(dst / c.expected / "inner" / "f"), "f");
        }
    }
    // The link case runs last, so dst still holds its result. The copy is a link with the same
    // target text.
    EXPECT_EQ(fs::read_symlink(dst / "link 2"), "notes.txt");
}

TEST_F(TreeJobs, NamesAreCopiedByTheirBytes) {
    const std::string newline = "line\nbreak.txt";
    const std::string invalid = "bad\xff\xfe.txt";
    write(outside / newline, "n");
    write(outside / invalid, "i");
    // Only the name with the line break is taken, so it gets a number while the invalid one keeps
    // its bytes unchanged.
    write(dst / newline, "old");

    TreeCopyResult result = copy({outside / newline, outside / invalid}, dst);

    EXPECT_EQ(result.failures, std::vector<std::string>{});
    EXPECT_EQ(result.copies, (std::vector<fs::path>{dst / "line\nbreak 2.txt", dst / invalid}));
    EXPECT_EQ(test_support::slurp(dst / "line\nbreak 2.txt"), "n");
    EXPECT_EQ(test_support::slurp(dst / invalid), "i");
    EXPECT_EQ(test_support::slurp(dst / newline), "old");

    // A failure names it readably, invalid bytes replaced.
    fs::path bad_folder = root / invalid;
    fs::create_directories(bad_folder);
    // A folder copied into itself is a simple way to get a message with this name in it.
    result = copy({bad_folder}, bad_folder);
    EXPECT_EQ(result.failures, std::vector<std::string>{
                                   "Couldn’t copy “bad\uFFFD\uFFFD.txt”: Can’t copy an item into itself"});
}

TEST_F(TreeJobs, ListingJobKeepsItsNumbersAndReadsEachFolder) {
    fs::create_directories(root / "a");
    write(root / "a" / "one.txt", "1");
    fs::create_directories(root / "b");
    workspace::TreeListingRequest scan;
    scan.root = root.string();
    // The last folder doesn't exist, and it is asked for as an expanded one too.
    scan.dirs = {root.string(), (root / "a").string(), (root / "gone").string()};
    scan.expanded = {(root / "a").string(), (root / "gone").string()};

    // The numbers are all different and not in order, so sorting or swapping them would be
    // noticed.
    TreeListingJobResult result = list_tree_dirs_job({7, 3, 9}, scan);

    EXPECT_EQ(result.generations, (std::vector<uint64_t>{7, 3, 9}));
    EXPECT_EQ(result.listings.root, root.string());
    // One listing for each folder asked for, in the order of dirs, with the unreadable one keeping
    // its place.
    ASSERT_EQ(result.listings.listings.size(), 3u);
    EXPECT_EQ(result.listings.listings[0].first, root.string());
    ASSERT_TRUE(result.listings.listings[0].second);
    EXPECT_EQ(result.listings.listings[0].second->size(), 3u); // a, b, dst
    EXPECT_EQ(result.listings.listings[1].first, (root / "a").string());
    ASSERT_TRUE(result.listings.listings[1].second);
    EXPECT_EQ(result.listings.listings[1].second->at(0).name, "one.txt");
    // A folder that cannot be read is reported in its listing.
    EXPECT_FALSE(result.listings.listings[2].second);
    // The root and a were read, so the folder that is gone is the one name here.
    EXPECT_EQ(result.listings.missing, std::vector<std::string>{(root / "gone").string()});
}

} // namespace
} // namespace zand::app
