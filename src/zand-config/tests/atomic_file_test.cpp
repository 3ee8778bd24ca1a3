/*
 * Tests whole-file replacement on a real temporary folder: the content and mode a write leaves
 * behind, how links, FIFOs and folders at the target are treated, and how temporary files are
 * named. Most cases end by listing the folder, because a leftover temporary file would otherwise
 * go unnoticed. The name-clash case fixes the generator's keys so that it can work out the names
 * in advance. The permission case may run in a forked child, since root is not bound by folder
 * modes.
 */
#include "zand-config/atomic_file.h"

#include "zand-config/whole_file.h"
#include "zand-platform/fd_io.h"

#include "temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

using namespace zand::config;
using zand::config::testing::read_file;
using zand::config::testing::TempDir;
using zand::config::testing::write_file;
namespace fs = std::filesystem;

namespace {

// The mask 07777 removes the file type and keeps the permission, set-id and sticky bits. The
// struct starts zeroed, so a failed stat yields 0 and not a random mode.
mode_t mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

// Includes names that start with a dot, so leftover temporary files show up. Sorted because a
// directory iterator promises no order.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Sets the umask for one scope. The umask belongs to the whole process, so without the destructor
// it would leak into the tests that run later.
class ScopedUmask {
  public:
    explicit ScopedUmask(mode_t m) : m_old(::umask(m)) {}
    ~ScopedUmask() { ::umask(m_old); }

  private:
    mode_t m_old;
};

} // namespace

TEST(AtomicFile, CreatesNewTargetAndParentsWithUmaskedMode) {
    TempDir dir;
    ScopedUmask umask(022);
    fs::path target = dir / "a/b/new.txt";
    ASSERT_TRUE(write_file_atomically(target, "hello").has_value());
    EXPECT_EQ(read_file(target), "hello");
    // A new file asks for 0666, and the umask 022 clears the write bits of group and others: 0644.
    EXPECT_EQ(mode_of(target), 0644u);
    EXPECT_THAT(names_in(dir / "a/b"), ::testing::ElementsAre("new.txt"));

    // Empty content is a real write: the file stays and is cut to zero bytes.
    ASSERT_TRUE(write_file_atomically(target, "").has_value());
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(fs::file_size(target), 0u);
}

TEST(AtomicFile, ExistingTargetKeepsItsMode) {
    TempDir dir;
    fs::path target = dir / "kept";
    write_file(target, "old");
    // 0640 differs from the 0644 a new file would get under the umask 022, so a mode that was not
    // carried over would show.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_TRUE(write_file_atomically(target, "new content").has_value());
    EXPECT_EQ(read_file(target), "new content");
    EXPECT_EQ(mode_of(target), 0640u);
}

TEST(AtomicFile, SymbolicLinkStaysALinkAndItsTargetIsReplaced) {
    TempDir dir;
    fs::create_directory(dir / "real");
    write_file(dir / "real/file", "old");
    fs::create_symlink("real/file", dir / "link");
    ASSERT_TRUE(write_file_atomically(dir / "link", "via link").has_value());
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(read_file(dir / "real/file"), "via link");
    // Neither the folder of the link nor that of the real file may keep a temporary file.
    EXPECT_THAT(names_in(dir / "real"), ::testing::ElementsAre("file"));
    EXPECT_THAT(names_in(dir.path()), ::testing::ElementsAre("link", "real"));

    // A dangling link cannot be resolved: the link itself becomes the file.
    fs::create_symlink("missing", dir / "dangling");
    ASSERT_TRUE(write_file_atomically(dir / "dangling", "plain").has_value());
    EXPECT_FALSE(fs::is_symlink(dir / "dangling"));
    EXPECT_EQ(read_file(dir / "dangling"), "plain");
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

// A FIFO at the settings' or state's path is neither read (the read would
// wait for a writer) nor replaced by a regular file.
TEST(AtomicFile, AFifoIsNeitherReadNorReplaced) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "state.json").c_str(), 0600), 0);
    // The link leads to the same FIFO, so the check has to hold after links are followed too.
    fs::create_symlink("state.json", dir / "link");
    for (const char* name : {"state.json", "link"}) {
        auto written = write_file_atomically(dir / name, "{}");
        ASSERT_FALSE(written.has_value()) << name;
        EXPECT_TRUE(zand::platform::is_not_regular_file(written.error())) << name;
        auto read = read_whole_file(dir / name);
        ASSERT_FALSE(read.has_value()) << name;
        EXPECT_TRUE(zand::platform::is_not_regular_file(read.error())) << name;
    }
    EXPECT_TRUE(fs::is_fifo(dir / "state.json"));
    EXPECT_THAT(names_in(dir.path()), ::testing::ElementsAre("link", "state.json"));
}

TEST(AtomicFile, TempNames) {
    TempDir dir;
    // With no bits masked, the modes checked below are exactly the ones requested at creation:
    // 0600 for Private and 0666 for Default.
    ScopedUmask umask(0);
    auto temp = create_temp_file(dir.path(), "config.json", TempFileAccess::Private);
    ASSERT_TRUE(temp.has_value());
    EXPECT_TRUE(temp->file.valid());
    std::string name = temp->path.filename().string();
    // The name is a dot, the target's name, ".zand-", 16 hexadecimal digits and ".tmp". The prefix
    // for config.json is 18 bytes long, which is where the digits are cut out below.
    ASSERT_EQ(name.size(), std::string(".config.json.zand-").size() + 16 + 4) << name;
    EXPECT_TRUE(name.starts_with(".config.json.zand-") && name.ends_with(".tmp")) << name;
    EXPECT_EQ(name.substr(18, 16).find_first_not_of("0123456789abcdef"), std::string::npos) << name;
    EXPECT_EQ(temp->path.parent_path(), dir.path());
    EXPECT_EQ(mode_of(temp->path), 0600u);
    // Close-on-exec keeps the descriptor from passing to programs started meanwhile.
    EXPECT_NE(::fcntl(temp->file.get(), F_GETFD) & FD_CLOEXEC, 0);
    auto shared = create_temp_file(dir.path(), "x", TempFileAccess::Default);
    ASSERT_TRUE(shared.has_value());
    EXPECT_EQ(mode_of(shared->path), 0666u);
    EXPECT_NE(shared->path, temp->path);

    EXPECT_EQ(temp_file_name("n", 0xff), ".n.zand-00000000000000ff.tmp");
    // A file name may have at most 255 bytes on common Linux file systems. The dot, ".zand-", the
    // 16 digits and ".tmp" take 27, which leaves 228 for the target's name.
    std::string long_name(300, 'a');
    EXPECT_EQ(temp_file_name(long_name, 0), "." + std::string(228, 'a') + ".zand-0000000000000000.tmp");
    // The 228th byte falls inside "é": the cut goes before it.
    std::string split = std::string(227, 'b') + "é" + "tail";
    EXPECT_EQ(temp_file_name(split, 0), "." + std::string(227, 'b') + ".zand-0000000000000000.tmp");
    EXPECT_EQ(temp_file_name(std::string(300, 'c'), ~0ull).size(), 255u);
}

TEST(AtomicFile, NameClashesMoveToTheNextAttemptAndEightFail) {
    TempDir dir;
    const uint64_t k0 = 77, k1 = 99;
    // Gives the name that a given attempt will try under the fixed keys, so the test can occupy it
    // beforehand.
    auto name_of = [&](uint32_t attempt) {
        return dir / temp_file_name("f", temp_file_value(k0, k1, attempt));
    };

    write_file(name_of(0), "taken");
    // Seeding makes the next call start from k0 and k1; attempt 0 finds its name taken and attempt
    // 1 succeeds.
    seed_temp_file_keys(k0, k1);
    auto second = create_temp_file(dir.path(), "f", TempFileAccess::Default);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->path, name_of(1));

    for (uint32_t k = 0; k < 8; ++k)
        write_file(name_of(k), "taken");
    // Seeded again because the call above moved the keys on; without this the eight occupied names
    // would not be the ones tried.
    seed_temp_file_keys(k0, k1);
    auto none = create_temp_file(dir.path(), "f", TempFileAccess::Default);
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(none.error().code(), EEXIST);
    // Keys move on per call: the next call tries fresh names.
    EXPECT_TRUE(create_temp_file(dir.path(), "f", TempFileAccess::Default).has_value());
}

// A folder stands where the file should go, so the new content cannot take its place. The error
// must carry an errno value, the folder must survive and the temporary file must be gone.
TEST(AtomicFile, FailedRenameLeavesTargetAndNoTempFile) {
    TempDir dir;
    fs::create_directory(dir / "target");
    write_file(dir / "target/inside", "x");
    auto result = write_file_atomically(dir / "target", "bytes");
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().is_errno());
    EXPECT_TRUE(fs::is_directory(dir / "target"));
    EXPECT_THAT(names_in(dir.path()), ::testing::ElementsAre("target"));
}

namespace {

// In a read-only folder: 0 when the call fails with EACCES, leaves the target
// and adds nothing; another code names what went wrong.
int read_only_folder_case(const fs::path& folder) {
    // Reports through return codes and not EXPECT, because in a forked child only the exit status
    // reaches the test.
    auto result = write_file_atomically(folder / "target", "new");
    if (result.has_value()) return 10;
    if (result.error().code() != EACCES) return 11;
    if (read_file(folder / "target") != "old") return 12;
    if (names_in(folder) != std::vector<std::string>{"target"}) return 13;
    return 0;
}

} // namespace

TEST(AtomicFile, ReadOnlyFolderReportsPermissionError) {
    TempDir dir;
    fs::path folder = dir / "ro";
    fs::create_directory(folder);
    write_file(folder / "target", "old");
    // Without write permission on the folder no temporary file can be created there. The target
    // itself stays writable, so overwriting it in place would be noticed.
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);

    if (::geteuid() != 0) {
        EXPECT_EQ(read_only_folder_case(folder), 0);
        return;
    }
    // Root writes anywhere: run the case in a child that drops to nobody.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    // The child runs as another user and must still reach and read the target to compare its
    // content.
    ASSERT_EQ(::chmod((folder / "target").c_str(), 0644), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The order matters: groups and group id go first, because after the user id is given up
        // the process may no longer change them.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
            ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(77);
        ::_exit(read_only_folder_case(folder));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // 77 lies outside the codes of read_only_folder_case, so a failed drop of privileges is a skip
    // and not a failure.
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot drop root privileges here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
