/*
 * Checks runtime_dir, which chooses the folder for a socket or lock file, and absolutize_path,
 * which resolves links in the part of a path that exists. Each test lays out real folders under a
 * TempDir and compares results with what the file system holds, so modes, owners, links and path
 * lengths are real ones. The environment variable, the umask and the working directory belong to
 * the whole process: ScopedEnv looks after the first, and the tests put back the other two by
 * hand.
 */
#include "zand-platform/runtime_paths.h"

#include "zand-platform/testing/scoped_env.h"
#include "zand-platform/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

using namespace zand::platform;
using zand::test_support::ScopedEnv;
using zand::test_support::TempDir;
namespace fs = std::filesystem;

namespace {

// The mask drops the file type but keeps setuid, setgid and sticky next to the permission bits, so
// a stray special bit also breaks a comparison with 0700. When stat fails the test is marked
// failed and the zeroed struct yields 0.
mode_t mode_of(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

} // namespace

TEST(RuntimeDir, PrivateRuntimeFolderElseThePrivateStateFolder) {
    TempDir dir;
    fs::create_directory(dir / "run");
    fs::create_directory(dir / "state");
    ::chmod((dir / "run").c_str(), 0700);
    ::chmod((dir / "state").c_str(), 0700);
    // The result is expected under run-link itself: the folder behind a link is checked, but the
    // path is handed back as it was given.
    fs::create_directory_symlink(dir / "run", dir / "run-link");
    std::ofstream(dir / "plain-file") << "x";
    auto state = std::optional<fs::path>(dir / "state");

    struct Case {
        const char* name;
        std::optional<std::string> runtime;
        mode_t runtime_mode;
        fs::path expected_folder;
    };
    const Case cases[] = {
        {"private runtime folder", (dir / "run").string(), 0700, dir / "run"},
        {"through a link", (dir / "run-link").string(), 0700, dir / "run-link"},
        {"group may enter", (dir / "run").string(), 0750, dir / "state"},
        {"others may read", (dir / "run").string(), 0704, dir / "state"},
        {"0755", (dir / "run").string(), 0755, dir / "state"},
        {"unset", std::nullopt, 0700, dir / "state"},
        {"empty", std::string(), 0700, dir / "state"},
        {"missing", (dir / "gone").string(), 0700, dir / "state"},
        {"a file", (dir / "plain-file").string(), 0700, dir / "state"},
        {"not UTF-8", (dir / "\xff").string(), 0700, dir / "state"},
    };
    // The mode is set again for each case, since the cases share one folder. 0704 lets others read
    // but not enter, and that single extra bit already sends the result to the state folder.
    for (const Case& c : cases) {
        ::chmod((dir / "run").c_str(), c.runtime_mode);
        ScopedEnv env("XDG_RUNTIME_DIR", c.runtime ? c.runtime->c_str() : nullptr);
        EXPECT_EQ(runtime_dir("sock", state), c.expected_folder / "zand-app.sock") << c.name;
        EXPECT_EQ(runtime_dir("lock", state), c.expected_folder / "zand-app.lock") << c.name;
    }
}

TEST(RuntimeDir, StateFolderIsCreatedPrivateAndRefusedWhenOpen) {
    TempDir dir;
    ScopedEnv env("XDG_RUNTIME_DIR", nullptr);
    // Missing parents too, each 0700.
    fs::path made = dir / "a" / "b" / "zand";
    ::mode_t mask = ::umask(022);
    // Under a umask of 022 a folder made with 0777 would come out as 0755, so the 0700 checks
    // below hold only if the mode was asked for.
    EXPECT_EQ(runtime_dir("sock", made), made / "zand-app.sock");
    ::umask(mask);
    EXPECT_EQ(mode_of(dir / "a"), 0700u);
    EXPECT_EQ(mode_of(made), 0700u);

    // An existing folder others may enter could hold a planted socket.
    ::chmod(made.c_str(), 0755);
    EXPECT_EQ(runtime_dir("sock", made), std::nullopt);
    EXPECT_EQ(mode_of(made), 0755u) << "an existing folder is left as it is";
    EXPECT_EQ(runtime_dir("sock", std::nullopt), std::nullopt);

    // A file where the folder should be.
    std::ofstream(dir / "blocker") << "x";
    EXPECT_EQ(runtime_dir("lock", dir / "blocker"), std::nullopt);
}

TEST(RuntimeDir, FolderOfAnotherOwnerIsNotUsed) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a folder away needs root";
    TempDir dir;
    fs::create_directory(dir / "run");
    fs::create_directory(dir / "state");
    ::chmod((dir / "run").c_str(), 0700);
    ::chmod((dir / "state").c_str(), 0700);
    // The mode stays 0700, so the owner is the only thing that can rule the folder out. Once the
    // state folder is given away too, no candidate is left.
    ASSERT_EQ(::chown((dir / "run").c_str(), 65534, 65534), 0);
    ScopedEnv env("XDG_RUNTIME_DIR", (dir / "run").c_str());
    EXPECT_EQ(runtime_dir("sock", dir / "state"), dir / "state" / "zand-app.sock");
    ASSERT_EQ(::chown((dir / "state").c_str(), 65534, 65534), 0);
    EXPECT_EQ(runtime_dir("sock", dir / "state"), std::nullopt);
}

TEST(RuntimeDir, PathsThatDoNotFitASocketAddressAreRefused) {
    TempDir dir;
    ScopedEnv env("XDG_RUNTIME_DIR", nullptr);
    // The name adds 14 bytes: a folder of 89 bytes gives 103, one of 90 gives 104.
    for (auto [length, fits] : {std::pair{89u, true}, std::pair{90u, false}, std::pair{100u, false}}) {
        std::string folder = dir.path().string() + "/";
        // TempDir's path plus the slash must be no longer than the wanted length, because the
        // subtraction is unsigned and would wrap round.
        folder += std::string(length - folder.size(), 'f');
        ASSERT_EQ(folder.size(), length);
        auto got = runtime_dir("sock", fs::path(folder));
        EXPECT_EQ(got.has_value(), fits) << length;
        if (got) {
            EXPECT_EQ(got->native().size(), length + 14);
        }
    }
}

TEST(AbsolutizePath, ResolvesWhatExistsAndKeepsTheRest) {
    TempDir dir;
    // The temporary folder may itself lie behind a link, which would make every expected path
    // differ from the resolved one.
    fs::path real = fs::canonical(dir.path());
    fs::create_directories(real / "target" / "sub");
    std::ofstream(real / "target" / "file.txt") << "x";
    fs::create_directory_symlink(real / "target", real / "link");
    fs::path cwd = fs::current_path();
    fs::current_path(real);

    struct Case {
        fs::path given;
        fs::path expected;
    };
    const Case cases[] = {
        {real / "link" / "file.txt", real / "target" / "file.txt"},
        {real / "link" / "new.txt", real / "target" / "new.txt"},
        {real / "link" / "new" / "deeper.txt", real / "target" / "new" / "deeper.txt"},
        {"link/sub/../file.txt", real / "target" / "file.txt"},
        {"link/missing.txt", real / "target" / "missing.txt"},
        {"fresh.txt", real / "fresh.txt"},
        {"", ""},
    };
    // EXPECT rather than ASSERT keeps the loop going, so the working directory is put back before
    // TempDir goes away.
    for (const Case& c : cases)
        EXPECT_EQ(absolutize_path(c.given), c.expected) << c.given;
    fs::current_path(cwd);
}
