/*
 * Exercises trash_path and move_to_trash on real files, first in a home trash below a temporary
 * folder and then on the tmpfs at /dev/shm. A HomeTrash points XDG_DATA_HOME at its own folder,
 * the trash functions pick the trash up from there, and the tests read back files/ for the moved
 * entries and info/ for their records. Entry and record share a name, the record with ".trashinfo"
 * added, so most checks look at both sides. The environment, working directory, time zone and
 * umask are changed for the whole process, so scoped objects or paired calls put them back before
 * the next case.
 */
#include "zand-platform/desktop/trash.h"

#include "run_command.h"
#include "zand-platform/desktop/file_uri.h"
#include "zand-platform/testing/read_file.h"
#include "zand-platform/testing/scoped_env.h"
#include "zand-platform/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace zand::platform;
using zand::test_support::ScopedEnv;
using zand::test_support::slurp;
using zand::test_support::TempDir;
namespace fs = std::filesystem;

namespace {

// Looks at the entry itself with lstat, so a dangling symbolic link counts as present. Any lstat
// failure, not only a missing entry, reads as absent.
bool entry_exists(const fs::path& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

// Makes missing parent folders and replaces an existing file. The stream is a temporary that
// closes at the end of its statement, so the content is written out before the caller trashes the
// file.
void write_file(const fs::path& p, const std::string& content = "x\n") {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}

// Whether `text` has the shape of `pattern`, in which "9" stands for any digit.
bool shaped_like(std::string_view text, std::string_view pattern) {
    // Equal lengths keep pattern[i] in range below and also reject a text with anything trailing
    // after the shape.
    if (text.size() != pattern.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        // A "9" in the pattern accepts "0" to "9"; any other pattern character must match itself.
        // So "2031-" fits "9999-", while "203x-" fails at its fourth character.
        if (pattern[i] == '9' ? !digit : text[i] != pattern[i]) return false;
    }
    return true;
}

// "[Trash Info]\nPath=<encoded>\nDeletionDate=YYYY-MM-DDTHH:MM:SS\n" exactly.
::testing::AssertionResult is_record_of(const std::string& record, const std::string& original) {
    // The expected path goes through percent_encode_path, so this helper checks which path was
    // recorded; the literal encoded bytes are spelled out in
    // RecordEncodesSpaceAndNonAsciiAndDatesInLocalTime.
    const std::string head = "[Trash Info]\nPath=" + percent_encode_path(original) + "\n";
    // The head is compared first because substr throws when its start lies past the end. A record
    // shorter than the head already fails the comparison, so substr is reached only with a valid
    // start.
    if (record.compare(0, head.size(), head) != 0 ||
        !shaped_like(std::string_view(record).substr(head.size()), "DeletionDate=9999-99-99T99:99:99\n"))
        return ::testing::AssertionFailure() << "record of " << original << " reads:\n" << record;
    return ::testing::AssertionSuccess();
}

// Lists one level, not recursively. A folder that cannot be opened, such as an info/ not made yet,
// gives an empty set instead of an exception, and the set makes comparisons independent of
// directory order.
std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        names.insert(entry.path().filename().native());
    return names;
}

// XDG_DATA_HOME in a temporary folder, so the home trash is <tmp>/data/Trash.
struct HomeTrash {
    // Member order matters: the members below are initialised from dir, so it must come first.
    // Destruction runs backwards, so the environment variable's guard ends before the folder's.
    TempDir dir;
    ScopedEnv data{"XDG_DATA_HOME", (dir.path() / "data").c_str()};
    fs::path trash = dir.path() / "data" / "Trash";
    fs::path files = trash / "files";
    fs::path info = trash / "info";
    fs::path work = dir.path() / "work";

    // Only work is made here. The trash folders are left for the code under test to create, unless
    // a case plants them itself.
    HomeTrash() { fs::create_directories(work); }
    // Takes the name the entry got in files/, which differs from the original name when a number
    // was added.
    std::string record(const std::string& name) const { return slurp(info / (name + ".trashinfo")); }
};

// Changes the working directory of the whole process until destruction. Declare it after the
// temporary folder it enters, so that the directory is left before that folder's object is
// destroyed.
class ScopedCwd {
  public:
    explicit ScopedCwd(const fs::path& to) : m_old(fs::current_path()) { fs::current_path(to); }
    ~ScopedCwd() { fs::current_path(m_old); }

  private:
    fs::path m_old;
};

} // namespace

TEST(TrashHome, SameNameTwiceIsNumberedAndBothRecorded) {
    HomeTrash t;
    const fs::path notes = t.work / "notes.txt";
    write_file(notes, "first\n");
    ASSERT_TRUE(trash_path(notes));
    write_file(notes, "second\n");
    // The first entry went through trash_path, which finds the trash from the environment; this
    // one names the trash directly and gets back the path the entry took. Both must meet in the
    // same folder for the name to clash.
    auto second = move_to_trash(t.trash, notes, false);
    ASSERT_TRUE(second) << second.error().describe();

    // Numbering starts at 2 and goes before the extension. Both records below still hold the
    // original path, notes.txt, and not the numbered name.
    EXPECT_EQ(*second, t.files / "notes 2.txt");
    EXPECT_FALSE(entry_exists(notes));
    EXPECT_EQ(slurp(t.files / "notes.txt"), "first\n");
    EXPECT_EQ(slurp(t.files / "notes 2.txt"), "second\n");
    EXPECT_EQ(names_in(t.info), (std::set<std::string>{"notes.txt.trashinfo", "notes 2.txt.trashinfo"}));
    EXPECT_TRUE(is_record_of(t.record("notes.txt"), notes));
    EXPECT_TRUE(is_record_of(t.record("notes 2.txt"), notes));
}

// The local time as a record writes it.
std::string local_now() {
    // localtime_r need not reread TZ, so a caller that changes TZ must call tzset before this.
    time_t now = ::time(nullptr);
    struct tm local {};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// The date is local time: a zone eight hours ahead of UTC tells it apart.
TEST(TrashHome, RecordEncodesSpaceAndNonAsciiAndDatesInLocalTime) {
    HomeTrash t;
    const fs::path entry = t.work / "a b\u00e9.txt";
    write_file(entry);
    std::string before, after, record;
    // Declared outside the block because the assertions come after the zone is restored. An ASSERT
    // returns at once, so inside the block a failure would skip the second tzset and leave later
    // tests in the changed zone.
    ErrorOr<void> done;
    {
        // POSIX counts offsets westward, so "-08" means eight hours ahead of UTC.
        ScopedEnv zone("TZ", "ZAND-08");
        ::tzset();
        before = local_now();
        done = trash_path(entry);
        after = local_now();
    }
    ::tzset();
    ASSERT_TRUE(done) << done.error().describe();
    record = t.record("a b\u00e9.txt");
    // The file name is written out by hand: the space becomes %20 and U+00E9, the UTF-8 bytes C3
    // A9, becomes %C3%A9. Only the temporary folder's part uses the encoder.
    const std::string expected_path = "Path=" + percent_encode_path(t.work.native()) + "/a%20b%C3%A9.txt\n";
    EXPECT_NE(record.find(expected_path), std::string::npos) << record;
    ASSERT_TRUE(is_record_of(record, entry));
    // "DeletionDate=" is 13 characters and the date after it 19. The assertion above has already
    // proved that both are there.
    const std::string date = record.substr(record.find("DeletionDate=") + 13, 19);
    // Dates in this fixed-width form sort as text in time order. Equality is allowed because all
    // three may fall in the same second; a date in UTC would be eight hours before the lower
    // bound.
    EXPECT_LE(before, date);
    EXPECT_LE(date, after);
}

// Each case makes its entry in <tmp>/work and names what to trash; either
// the name it gets in files/ or the error text. Every case checks that a
// moved entry left its place with its record, and that a failure moved
// nothing and left no record behind.
TEST(TrashHome, EdgeCases) {
    struct Case {
        const char* what;
        std::function<std::string(HomeTrash&)> setup; // the path given to trash_path
        std::optional<std::string> trashed_as;        // none: an error
        std::string error_text;                       // part of the error's text
        // Runs after the common checks, for moved and refused entries alike; a null function means
        // there is nothing more to check.
        std::function<void(HomeTrash&)> check = nullptr;
    };
    const Case cases[] = {
        {"a relative path is recorded absolute",
         [](HomeTrash& t) {
             // The loop has made t.work the working directory, so the bare name returned below
             // resolves there.
             write_file(t.work / "rel.txt");
             return std::string("rel.txt");
         },
         "rel.txt", ""},
        {"\".\" and doubled slashes drop out of the recorded path",
         [](HomeTrash& t) {
             write_file(t.work / "d" / "f.txt");
             return (t.work / "." / "d" / "" / "f.txt").native();
         },
         "f.txt", ""},
        {"a symbolic link is moved itself",
         [](HomeTrash& t) {
             write_file(t.work / "target.txt", "kept\n");
             fs::create_symlink(t.work / "target.txt", t.work / "link");
             return (t.work / "link").native();
         },
         "link", "",
         [](HomeTrash& t) {
             EXPECT_TRUE(fs::is_symlink(t.files / "link"));
             EXPECT_EQ(slurp(t.work / "target.txt"), "kept\n");
         }},
        {"a dangling link",
         [](HomeTrash& t) {
             // An existence test that followed links would call this entry missing and refuse it,
             // yet the link can be moved.
             fs::create_symlink(t.work / "nowhere", t.work / "dangling");
             return (t.work / "dangling").native();
         },
         "dangling", ""},
        {"a folder with its contents",
         [](HomeTrash& t) {
             write_file(t.work / "dir" / "inner.txt", "in\n");
             return (t.work / "dir").native();
         },
         "dir", "", [](HomeTrash& t) { EXPECT_EQ(slurp(t.files / "dir" / "inner.txt"), "in\n"); }},
        {"a record left over without its entry still takes the name",
         [](HomeTrash& t) {
             // Here the name is free in files/ but taken in info/. The entry must move on to the
             // next number and leave the old record's text alone, as the check confirms.
             write_file(t.info / "x.txt.trashinfo", "left over\n");
             write_file(t.work / "x.txt");
             return (t.work / "x.txt").native();
         },
         "x 2.txt", "", [](HomeTrash& t) { EXPECT_EQ(t.record("x.txt"), "left over\n"); }},
        {"a link in files/ takes the name, and its trial record goes",
         [](HomeTrash& t) {
             // The reverse of the case before: info/ is free but files/ is not. The link dangles,
             // so the name is only seen as taken if the link itself is looked at.
             fs::create_directories(t.files);
             fs::create_symlink("/nowhere", t.files / "y.txt");
             write_file(t.work / "y.txt");
             return (t.work / "y.txt").native();
         },
         "y 2.txt", "", [](HomeTrash& t) { EXPECT_FALSE(entry_exists(t.info / "y.txt.trashinfo")); }},
        {"the extension after the last dot",
         [](HomeTrash& t) {
             // The name splits into "archive.tar" and ".gz", and the number goes between them.
             write_file(t.files / "archive.tar.gz");
             write_file(t.work / "archive.tar.gz");
             return (t.work / "archive.tar.gz").native();
         },
         "archive.tar 2.gz", ""},
        {"a leading dot is no extension",
         [](HomeTrash& t) {
             write_file(t.files / ".bashrc");
             write_file(t.work / ".bashrc");
             return (t.work / ".bashrc").native();
         },
         ".bashrc 2", ""},
        {"the counter goes on past taken numbers",
         [](HomeTrash& t) {
             // These names are taken in files/ only, without records, so the numbers 2 and 3 are
             // passed over on the strength of the entries alone.
             for (const char* name : {"n.txt", "n 2.txt", "n 3.txt"})
                 write_file(t.files / name);
             write_file(t.work / "n.txt");
             return (t.work / "n.txt").native();
         },
         "n 4.txt", ""},
        {"\"/\" has no name; the trash folders were made first", [](HomeTrash&) { return std::string("/"); },
         std::nullopt, "没有名字的路径",
         [](HomeTrash& t) {
             EXPECT_TRUE(fs::is_directory(t.files));
             EXPECT_TRUE(fs::is_directory(t.info));
         }},
        {"\"..\" has no name", [](HomeTrash& t) { return (t.work / "..").native(); }, std::nullopt,
         "没有名字的路径"},
        {"a missing entry", [](HomeTrash& t) { return (t.work / "missing.txt").native(); }, std::nullopt,
         "No such file or directory"},
        {"an empty path", [](HomeTrash&) { return std::string(); }, std::nullopt, "Invalid argument"},
        {"a refused rename takes its record back",
         [](HomeTrash& t) {
             // The folder holding the trash cannot move into it.
             fs::create_directories(t.trash);
             // The trash is data/Trash, so this asks for data to be moved below itself, which
             // rename refuses with EINVAL. The entry and folders are otherwise fine, so the
             // failure comes at the rename, and the empty info/ shows that no record outlives it.
             return (t.dir.path() / "data").native();
         },
         std::nullopt, "Invalid argument",
         [](HomeTrash& t) {
             EXPECT_TRUE(fs::is_directory(t.trash));
             EXPECT_TRUE(names_in(t.info).empty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh trash, so names taken in one cannot shift the numbers expected in
        // another.
        HomeTrash t;
        ScopedCwd cwd(t.work);
        const std::string given = c.setup(t);
        // Read after setup, since a setup may plant records of its own; a failed call must leave
        // exactly this set.
        const std::set<std::string> records_before = names_in(t.info);
        ErrorOr<void> done = trash_path(given);
        if (c.trashed_as) {
            ASSERT_TRUE(done) << done.error().describe();
            const fs::path original = given.starts_with("/") ? fs::path(given) : t.work / given;
            // Normalises the text alone, without consulting the file system. A symbolic link at
            // the end is therefore not resolved, which matters for the link cases: the link's own
            // path is what must be recorded.
            const fs::path clean = original.lexically_normal();
            EXPECT_FALSE(entry_exists(clean));
            EXPECT_TRUE(entry_exists(t.files / *c.trashed_as));
            EXPECT_TRUE(is_record_of(t.record(*c.trashed_as), clean.native()));
        } else {
            ASSERT_FALSE(done);
            EXPECT_NE(done.error().text().find(c.error_text), std::string::npos) << done.error().describe();
            EXPECT_EQ(names_in(t.info), records_before);
        }
        if (c.check) c.check(t);
    }
}

// XDG_DATA_HOME counts only when it is an absolute path; empty or relative, it gives way to
// .local/share below HOME. When HOME is no absolute path either, the call is refused and the entry
// stays.
TEST(TrashHome, FolderFromTheEnvironment) {
    struct Case {
        const char* what;
        std::optional<std::string> data_home, home; // below the temporary folder; none: unset
        std::optional<std::string> trash;           // below it too; none: refused
    } cases[] = {
        {"XDG_DATA_HOME", "/data", "/home", "/data/Trash"},
        {"an empty XDG_DATA_HOME", "", "/home", "/home/.local/share/Trash"},
        {"a relative XDG_DATA_HOME", "data", "/home", "/home/.local/share/Trash"},
        {"neither", std::nullopt, std::nullopt, std::nullopt},
        {"a relative HOME", std::nullopt, "home", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        auto value = [&](const std::optional<std::string>& v) -> std::optional<std::string> {
            if (!v) return std::nullopt;
            // Only values starting with "/" are placed below the temporary folder. The empty
            // string and the relative names reach the environment unchanged, because their form is
            // what those cases test.
            return v->starts_with("/") ? dir.path().native() + *v : *v;
        };
        const auto data_home = value(c.data_home), home = value(c.home);
        ScopedEnv set_data("XDG_DATA_HOME", data_home ? data_home->c_str() : nullptr);
        ScopedEnv set_home("HOME", home ? home->c_str() : nullptr);
        // With the temporary folder as working directory, a relative value taken at face value
        // would create "data" or "home" here, and the listing of this folder in the refused cases
        // would show it.
        ScopedCwd cwd(dir.path());
        const fs::path entry = dir.path() / "e.txt";
        write_file(entry);
        // The machine may already have this folder, so the test checks that its presence does not
        // change and not that it is absent.
        const bool tmp_trash_existed = entry_exists("/tmp/Trash");

        ErrorOr<void> done = trash_path(entry);
        if (c.trash) {
            ASSERT_TRUE(done) << done.error().describe();
            EXPECT_TRUE(entry_exists(dir.path().native() + *c.trash + "/files/e.txt"));
        } else {
            ASSERT_FALSE(done);
            EXPECT_TRUE(entry_exists(entry));
            EXPECT_EQ(entry_exists("/tmp/Trash"), tmp_trash_existed);
            EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"e.txt"});
        }
    }
}

// The exclusive record reserves the name: threads trashing entries of one
// name at once each get a different one, and every record stays paired.
TEST(TrashHome, ThreadsTrashingOneNameTakeDifferentNames) {
    HomeTrash t;
    constexpr int THREADS = 8;
    // One folder cannot hold a name twice, so each thread gets its own folder. The content is the
    // thread's number, which tells the entries apart once they are renamed.
    for (int i = 0; i < THREADS; ++i)
        write_file(t.work / std::to_string(i) / "same.txt", std::to_string(i));
    std::vector<std::thread> threads;
    // Each thread writes only its own element. The elements must be separate objects such as int:
    // vector<bool> packs its values into shared words, and concurrent writes there would be a data
    // race.
    std::vector<int> failures(THREADS, 0);
    for (int i = 0; i < THREADS; ++i)
        threads.emplace_back(
            [&, i] { failures[i] = trash_path(t.work / std::to_string(i) / "same.txt") ? 0 : 1; });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(THREADS, 0));
    const std::set<std::string> files = names_in(t.files);
    EXPECT_EQ(files.size(), size_t(THREADS));
    std::set<std::string> contents;
    for (const std::string& name : files) {
        contents.insert(slurp(t.files / name));
        EXPECT_TRUE(entry_exists(t.info / (name + ".trashinfo"))) << name;
    }
    // Eight different contents mean that no entry overwrote another. With a record found for each
    // of the eight names, a count of eight records leaves no room for a stray one.
    EXPECT_EQ(contents.size(), size_t(THREADS));
    EXPECT_EQ(names_in(t.info).size(), size_t(THREADS));
}

// Another program's reading of the same trash: trash-list shows each entry
// with its original path.
TEST(TrashHome, TrashListShowsEachEntryWithItsPath) {
    // "command -v" prints nothing when the program is not found, so empty output skips the test.
    if (test::run_command_output("command -v trash-list").empty())
        GTEST_SKIP() << "trash-list (trash-cli) is not installed";
    HomeTrash t;
    std::vector<fs::path> entries = {t.work / "notes.txt", t.work / "a b\u00e9.txt", t.work / "dir",
                                     t.work / ".bashrc"};
    for (const fs::path& entry : entries)
        write_file(entry == t.work / "dir" ? entry / "inner" : entry);
    for (const fs::path& entry : entries)
        ASSERT_TRUE(trash_path(entry));
    // Trashes the same original path a second time, so that trash-list must show it twice, once
    // for each numbered entry.
    write_file(t.work / "notes.txt");
    ASSERT_TRUE(trash_path(t.work / "notes.txt"));

    // Lines of "YYYY-MM-DD HH:MM:SS <original path>".
    const std::string listed = test::run_command_output("trash-list 2>/dev/null");
    std::map<std::string, int> listed_paths;
    // Steps through the output line by line. If the last line has no newline, end becomes the size
    // and the next start lies past it, which ends the loop.
    for (size_t at = 0, end; at < listed.size(); at = end + 1) {
        end = listed.find('\n', at);
        if (end == std::string::npos) end = listed.size();
        const std::string_view line(listed.data() + at, end - at);
        // Date, space, time and space take 10 + 1 + 8 + 1 = 20 characters, and more than 20 means
        // that a path follows. Lines of another shape are passed over.
        if (line.size() > 20 && shaped_like(line.substr(0, 20), "9999-99-99 99:99:99 "))
            ++listed_paths[std::string(line.substr(20))];
    }
    // Looks up only the entries trashed here, so other paths in the listing do no harm. A path
    // that was not listed is inserted with count 0 and fails the comparison.
    for (const fs::path& entry : entries)
        EXPECT_EQ(listed_paths[entry.native()], entry == t.work / "notes.txt" ? 2 : 1) << entry << " in:\n"
                                                                                       << listed;
}

// A file system other than the home trash's: the shared-memory tmpfs, whose
// top folder is /dev/shm. The trash there is /dev/shm/.Trash-<uid>, which
// other users could make or replace first; it is used only as this user's
// private folder. The cases share that one folder, so they run in order in
// one test, under a lock against other runs of it.
TEST(TrashTopDirectory, PrivateFolderMadeAndForeignOnesRefused) {
    struct stat shm, dev, tmp;
    const fs::path top = "/dev/shm";
    if (::stat(top.c_str(), &shm) != 0 || ::stat("/dev", &dev) != 0 ||
        ::stat(fs::temp_directory_path().c_str(), &tmp) != 0)
        GTEST_SKIP() << "no /dev/shm to use as a second file system";
    // A different device from the temporary folder puts entries here outside the home trash's file
    // system. A different device from /dev makes /dev/shm itself the top folder, where the trash
    // is expected.
    if (shm.st_dev == tmp.st_dev || shm.st_dev == dev.st_dev)
        GTEST_SKIP() << "/dev/shm is not a file system of its own apart from the temporary folder";
    // The trash folder is per user, so the lock is too.
    const std::string lock_path = "/dev/shm/zand-trash-test-" + std::to_string(::getuid()) + ".lock";
    // O_NOFOLLOW makes open fail on a symbolic link at this name, and the test is then skipped.
    const int lock = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0) GTEST_SKIP() << "cannot lock " << lock_path;
    struct Unlock {
        // Closing the descriptor releases the lock. This guard is declared before the two that
        // remove folders, so it is destroyed after them and the next run finds both gone.
        int fd;
        ~Unlock() { ::close(fd); }
    } unlock{lock};
    const fs::path trash = top / (".Trash-" + std::to_string(::getuid()));
    // Checked under the lock, since another run's folder could be here before it. A folder that
    // exists may be the user's real trash, so the test leaves it alone.
    if (entry_exists(trash)) GTEST_SKIP() << trash << " exists already; this test makes and removes its own";
    struct RemoveTrash {
        fs::path path;
        // Runs on an early return from an ASSERT as well. If the trash is a symbolic link at that
        // point, remove_all removes the link and not what it points to.
        ~RemoveTrash() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } remove_trash{trash};

    HomeTrash home; // on the temporary folder's file system, so not used
    // mkdtemp replaces the X's in this buffer, so pattern holds the real path afterwards.
    std::string pattern = (top / "zand-trash-XXXXXX").native();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path work = pattern;
    struct RemoveWork {
        fs::path path;
        ~RemoveWork() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } remove_work{work};

    // Gives the permission bits of the entry itself, with the file type masked off. A missing
    // entry gives 0, which cannot pass for 0700.
    auto mode_of = [](const fs::path& p) {
        struct stat st;
        return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
    };

    {
        SCOPED_TRACE("made as a private folder");
        // With a umask of 0 the system takes no bits away, so the 0700 expected below has to come
        // from the trash code itself. The old mask is put back before the assertions, which may
        // return.
        const mode_t old_mask = ::umask(0);
        write_file(work / "a.txt");
        ErrorOr<void> done = trash_path(work / "a.txt");
        ::umask(old_mask);
        ASSERT_TRUE(done) << done.error().describe();
        EXPECT_EQ(mode_of(trash), 0700u);
        EXPECT_EQ(mode_of(trash / "files"), 0700u);
        EXPECT_EQ(mode_of(trash / "info"), 0700u);
        EXPECT_EQ(slurp(trash / "files" / "a.txt"), "x\n");
        EXPECT_TRUE(is_record_of(slurp(trash / "info" / "a.txt.trashinfo"), work / "a.txt"));
        EXPECT_FALSE(entry_exists(home.trash));
        fs::remove_all(trash);
    }

    // Lies on the same file system as the trash, so a rename through a planted link could succeed.
    // A refusal then comes from checking the folder and not from crossing devices.
    const fs::path elsewhere = work / "elsewhere";
    struct Case {
        const char* what;
        std::function<bool()> plant; // false: cannot be made here
    } cases[] = {
        {"a symbolic link as the trash",
         [&] {
             // The target is complete, with both subfolders and mode 0700, so the link itself is
             // the one thing to object to.
             fs::create_directories(elsewhere / "files");
             fs::create_directories(elsewhere / "info");
             fs::permissions(elsewhere, fs::perms::owner_all, fs::perm_options::replace);
             fs::create_symlink(elsewhere, trash);
             return true;
         }},
        {"a trash of another user",
         [&] {
             // Only root may give a folder away. The mode is set to 0700, so that ownership alone
             // is out of order.
             if (::getuid() != 0) return false;
             fs::create_directory(trash);
             ::chmod(trash.c_str(), 0700);
             return ::chown(trash.c_str(), 65534, 65534) == 0;
         }},
        {"a trash others may write into",
         [&] {
             // The mode is set by a separate chmod because the umask cuts down the mode given at
             // creation: under 022, 0777 would become 0755.
             fs::create_directory(trash);
             return ::chmod(trash.c_str(), 0777) == 0;
         }},
        {"a symbolic link as its files folder",
         [&] {
             // Here the trash and its info folder are private and real; only files is a link, so
             // checking the top folder alone would not catch it.
             fs::create_directories(elsewhere);
             fs::create_directory(trash);
             ::chmod(trash.c_str(), 0700);
             fs::create_directory(trash / "info");
             ::chmod((trash / "info").c_str(), 0700);
             fs::create_symlink(elsewhere, trash / "files");
             return true;
         }},
        {"a file as the trash",
         [&] {
             write_file(trash);
             ::chmod(trash.c_str(), 0600);
             return true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(trash);
        fs::remove_all(elsewhere);
        // GTEST_SKIP would leave the whole test, so a case that cannot be made is reported by hand
        // and the loop goes on. Whatever it left behind is removed at the start of the next case.
        if (!c.plant()) {
            std::printf("[  SKIPPED ] %s: needs root to make a folder owned by another user\n", c.what);
            continue;
        }
        const fs::path entry = work / "b.txt";
        write_file(entry, "stays\n");
        ErrorOr<void> done = trash_path(entry);
        ASSERT_FALSE(done);
        // The text is checked because other failures, such as a failed rename, would also return
        // an error.
        EXPECT_NE(done.error().text().find("refused the trash folder"), std::string::npos)
            << done.error().describe();
        EXPECT_EQ(slurp(entry), "stays\n");
        // Covers each way past the refusal: through a linked files folder, through a linked trash,
        // a record left in the trash, and a fallback to the home trash.
        EXPECT_FALSE(entry_exists(elsewhere / "b.txt"));
        EXPECT_FALSE(entry_exists(elsewhere / "files" / "b.txt"));
        EXPECT_FALSE(entry_exists(elsewhere / "info" / "b.txt.trashinfo"));
        EXPECT_FALSE(entry_exists(trash / "info" / "b.txt.trashinfo"));
        EXPECT_FALSE(entry_exists(home.files / "b.txt"));
    }
}
