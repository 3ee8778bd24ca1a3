// The file-I/O layer: what open_regular_file lets through and what it
// refuses without blocking, and errors that name the call and the path.

#include "zand-platform/fd_io.h"

#include "zand-platform/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace zand::platform;
using zand::test_support::TempDir;
namespace fs = std::filesystem;

TEST(OpenRegularFile, RefusesAllButRegularFilesWithoutBlocking) {
    TempDir dir;
    std::ofstream(dir / "plain") << "text";
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink(dir / "fifo", dir / "link-to-fifo");
    fs::create_directory(dir / "folder");

    // No writer holds the FIFO open: a blocking open would never return.
    for (const char* name : {"fifo", "link-to-fifo"}) {
        fs::path path = dir / name;
        auto fifo = open_regular_file(path);
        ASSERT_FALSE(fifo) << name;
        EXPECT_TRUE(is_not_regular_file(fifo.error()));
        EXPECT_EQ(fifo.error().describe(), "open " + path.string() + ": not a regular file");
        EXPECT_FALSE(open_regular_file(path, FileAccess::Write)) << name;
    }
    for (const char* device : {"/dev/null", "/dev/zero"}) {
        auto refused = open_regular_file(device);
        ASSERT_FALSE(refused) << device;
        EXPECT_TRUE(is_not_regular_file(refused.error())) << device;
    }
    // A folder keeps the system's word for it; a missing file its errno.
    auto folder = open_regular_file(dir / "folder");
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().code(), EISDIR);
    EXPECT_EQ(folder.error().path(), (dir / "folder").native());
    auto missing = open_regular_file(dir / "missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().describe(), "open " + (dir / "missing").string() + ": " + strerror(ENOENT));
    EXPECT_FALSE(is_not_regular_file(missing.error()));

    // A regular file comes back blocking and close-on-exec; writing to it
    // neither truncates nor creates.
    for (FileAccess access : {FileAccess::Read, FileAccess::Write}) {
        auto plain = open_regular_file(dir / "plain", access);
        ASSERT_TRUE(plain);
        EXPECT_EQ(::fcntl(plain->get(), F_GETFL) & O_NONBLOCK, 0);
        EXPECT_TRUE(::fcntl(plain->get(), F_GETFD) & FD_CLOEXEC);
    }
    EXPECT_EQ(fs::file_size(dir / "plain"), 4u);

    EXPECT_TRUE(names_regular_file(dir / "plain"));
    for (const char* name : {"fifo", "link-to-fifo", "folder", "missing"})
        EXPECT_FALSE(names_regular_file(dir / name)) << name;
}

TEST(FdIo, ReadsAndWritesRunToTheEndAndNameThePath) {
    TempDir dir;
    fs::path path = dir / "data";
    UniqueFd out = MUST(UniqueFd::open(path.c_str(), O_WRONLY | O_CREAT, 0600));
    // Small writes gather in the buffer; one of its size or more goes past it.
    BufferedWriter writer(out.get(), path.native(), 4);
    for (std::string_view piece : {"ab", "c", "de", "fghij", "k"})
        ASSERT_TRUE(writer.write(piece));
    EXPECT_EQ(fs::file_size(path), 10u);
    ASSERT_TRUE(writer.flush());
    EXPECT_EQ(writer.written(), 11u);
    ASSERT_TRUE(fsync_retrying(out.get(), path.native()));

    UniqueFd in = MUST(open_regular_file(path));
    char buffer[8];
    EXPECT_EQ(MUST(pread_exact(in.get(), 2, buffer, path.native())), 8u);
    EXPECT_EQ(std::string_view(buffer, 8), "cdefghij");
    // The end of the file ends the read early, and the count says so.
    EXPECT_EQ(MUST(pread_exact(in.get(), 9, buffer, path.native())), 2u);
    EXPECT_EQ(std::string_view(buffer, 2), "jk");

    auto unwritable = write_all(in.get(), "x", path.native());
    ASSERT_FALSE(unwritable);
    EXPECT_EQ(unwritable.error().describe(), "write " + path.string() + ": " + strerror(EBADF));
    UniqueFd folder = MUST(UniqueFd::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY));
    auto unreadable = pread_exact(folder.get(), 0, buffer, dir.path().native());
    ASSERT_FALSE(unreadable);
    EXPECT_EQ(unreadable.error().describe(), "pread " + dir.path().string() + ": " + strerror(EISDIR));
    BufferedWriter failing(in.get(), path.native(), 4);
    ASSERT_TRUE(failing.write("xy"));
    EXPECT_EQ(failing.flush().error().path(), path.native());
}
