#include "zand-platform/file_copy.h"

#include "zand-platform/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

using namespace zand::platform;
using zand::test_support::TempDir;
namespace fs = std::filesystem;

namespace {

// Writes a file (making its folders) with the given mode.
void write(const TempDir& t, const std::string& name, const std::string& content, mode_t mode = 0644) {
    fs::path p = t / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << content;
    ::chmod(p.c_str(), mode);
}

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(FileCopy, CopyingFilesLinksAndFolders) {
    TempDir t;
    write(t, "src/tool.sh", "#!/bin/sh\n", 0750);
    write(t, "src/.git/HEAD", "ref");
    write(t, "src/nested/deep.txt", "deep");
    fs::create_directory(t / "elsewhere");
    fs::create_directory_symlink(t / "elsewhere", t / "src/link");
    ASSERT_TRUE(copy_dir_recursive(t / "src", t / "copy"));
    EXPECT_EQ(read_text(t / "copy/tool.sh"), "#!/bin/sh\n");
    EXPECT_EQ(fs::status(t / "copy/tool.sh").permissions(), fs::status(t / "src/tool.sh").permissions());
    EXPECT_EQ(read_text(t / "copy/.git/HEAD"), "ref");
    EXPECT_EQ(read_text(t / "copy/nested/deep.txt"), "deep");
    ASSERT_TRUE(fs::is_symlink(t / "copy/link"));
    EXPECT_EQ(fs::read_symlink(t / "copy/link"), t / "elsewhere");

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
