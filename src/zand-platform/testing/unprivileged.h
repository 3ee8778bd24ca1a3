#pragma once
// For tests of permission errors, which root never meets: a test run as root
// runs itself again as the user nobody (uid and gid 65534, no supplementary
// groups) through setpriv, and takes that run's result.

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace zand::test_support {

// The status of a rerun that could not start as nobody.
inline constexpr int NOBODY_UNAVAILABLE = -1;

namespace detail {

// The exit status of `argv` run in a child; NOBODY_UNAVAILABLE when it could
// not be started or was killed.
inline int run_to_exit(const char* const* argv) {
    pid_t child = ::fork();
    if (child < 0) return NOBODY_UNAVAILABLE;
    if (child == 0) {
        ::execvp(argv[0], const_cast<char* const*>(argv));
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return NOBODY_UNAVAILABLE;
    return WEXITSTATUS(status);
}

} // namespace detail

// None when the process is not root: the test goes on here. As root: runs
// the current test alone in this test program as nobody and gives its exit
// status (0 passed), or NOBODY_UNAVAILABLE when setpriv cannot drop to
// nobody or nobody cannot run the program.
inline std::optional<int> rerun_current_test_as_nobody() {
    if (::geteuid() != 0) return std::nullopt;
    char self[PATH_MAX];
    ssize_t len = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (len <= 0) return NOBODY_UNAVAILABLE;
    self[len] = '\0';
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    const char* probe[] = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                           "--",      "true",          nullptr};
    if (detail::run_to_exit(probe) != 0) return NOBODY_UNAVAILABLE;
    const char* rerun[] = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--",
                           self,      filter.c_str(),  nullptr};
    int status = detail::run_to_exit(rerun);
    // setpriv's own codes for a program it could not start.
    if (status == 126 || status == 127) return NOBODY_UNAVAILABLE;
    return status;
}

} // namespace zand::test_support

// At the top of a test that needs permission errors: as root, the test runs
// again as nobody and this run takes its result; otherwise it goes on.
#define ZAND_TEST_AS_NOBODY()                                                                                \
    do {                                                                                                     \
        if (auto zand_nobody_status_ = ::zand::test_support::rerun_current_test_as_nobody()) {               \
            if (*zand_nobody_status_ == ::zand::test_support::NOBODY_UNAVAILABLE)                            \
                GTEST_SKIP() << "needs a user without root's rights, and setpriv cannot run this as nobody"; \
            EXPECT_EQ(*zand_nobody_status_, 0) << "the test failed when run as nobody (output above)";       \
            return;                                                                                          \
        }                                                                                                    \
    } while (false)
