/*
 * Opens /dev/null and a missing path, checking that descriptors and duplicates close on exec and
 * failures carry errno.
 */
#include "zand-platform/unique_fd.h"

#include <gtest/gtest.h>

#include <fcntl.h>

using zand::platform::UniqueFd;

TEST(UniqueFd, OpenIsCloseOnExecAndReportsErrno) {
    auto fd = UniqueFd::open("/dev/null", O_RDONLY);
    ASSERT_TRUE(fd);
    EXPECT_TRUE(::fcntl(fd->get(), F_GETFD) & FD_CLOEXEC);
    auto copy = fd->duplicate();
    ASSERT_TRUE(copy);
    // Descriptors 0 to 2 are the standard streams; a copy must not land there.
    EXPECT_GE(copy->get(), 3);
    EXPECT_TRUE(::fcntl(copy->get(), F_GETFD) & FD_CLOEXEC);

    auto missing = UniqueFd::open("/nonexistent-zand-test/x", O_RDONLY);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code(), ENOENT);
}
