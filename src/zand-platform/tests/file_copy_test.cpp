/*
 * Copies a small tree with an executable script, a dot folder, nested files and a symlink,
 * compares the result with the source, then checks the error codes of copies that are refused.
 */
#include "zand-platform/file_copy.h"

#include "zand-platform/testing/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace zand::platform;
using namespace zand::test_support;
namespace fs = std::filesystem;

TEST(FileCopy, CopyingFilesLinksAndFolders) {
    TempFolder t;
    t.write("src/tool.sh", "#!/bin/sh\n", 0750);
    t.write("src/.git/HEAD", "ref");
    t.write("src/nested/deep.txt", "deep");
    t.mkdir("elsewhere");
    fs::create_directory_symlink(t / "elsewhere", t / "src/link");
    ASSERT_TRUE(copy_dir_recursive(t / "src", t / "copy"));
    EXPECT_EQ(read_text(t / "copy/tool.sh"), "#!/bin/sh\n");
    // Compared with the source's real mode, not with 0750, so the umask in force does not matter.
    EXPECT_EQ(fs::status(t / "copy/tool.sh").permissions(), fs::status(t / "src/tool.sh").permissions());
    EXPECT_EQ(read_text(t / "copy/.git/HEAD"), "ref");
    EXPECT_EQ(read_text(t / "copy/nested/deep.txt"), "deep");
    ASSERT_TRUE(fs::is_symlink(t / "copy/link"));
    // The link still points at the original folder outside the copied tree: it is not followed.
    EXPECT_EQ(fs::read_symlink(t / "copy/link"), t / "elsewhere");

    // The first copy is still there, so this call must refuse rather than merge.
    auto exists = copy_dir_recursive(t / "src", t / "copy");
    ASSERT_FALSE(exists);
    EXPECT_EQ(exists.error().code(), EEXIST);
    auto missing = copy_dir_recursive(t / "none", t / "x");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code(), ENOENT);
    // A pipe is not read (it could block for ever).
    ASSERT_EQ(::mkfifo((t / "fifo").c_str(), 0600), 0);
    auto fifo = copy_dir_recursive(t / "fifo", t / "fifo-copy");
    ASSERT_FALSE(fifo);
    EXPECT_EQ(fifo.error().code(), EINVAL);
}
