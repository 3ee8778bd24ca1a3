/*
 * Checks how failures travel through ErrorOr. Two small fallible helpers feed sum, whose TRY hands
 * the first error to its caller, while MUST ends the process instead. A table then pins the text
 * describe() builds from an error's call, path and message.
 */
#include "zand-platform/error.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace zand::platform;

namespace {

ErrorOr<int> parse(int v) {
    if (v < 0) return std::unexpected(Error::from_string("negative"));
    return v;
}
ErrorOr<void> check(int v) {
    if (v == 0) return std::unexpected(Error::from_errno(ENOENT));
    return {};
}
// Nested and repeated TRY in one expression, and TRY on a void result.
ErrorOr<int> sum(int a, int b) {
    // check refuses only 0, so sum(0, 1) leaves here with ENOENT before parse runs; sum(2, -1)
    // gets past and fails in parse(b).
    TRY(check(a));
    return TRY(parse(TRY(parse(a)) + TRY(parse(b))));
}

} // namespace

TEST(Error, TryPassesTheFirstErrorUp) {
    EXPECT_EQ(sum(2, 3), 5);
    EXPECT_EQ(sum(2, -1).error().message(), "negative");
    ASSERT_FALSE(sum(0, 1).has_value());
    EXPECT_EQ(sum(0, 1).error().code(), ENOENT);
    EXPECT_FALSE(sum(0, 1).error().text().empty());
    EXPECT_EQ(MUST(parse(MUST(parse(4)))), 4);
}

TEST(Error, MustAbortsOnFailure) {
    // The pattern is a regular expression matched against the dying child's stderr, hence the
    // escaped parentheses.
    EXPECT_DEATH(MUST(parse(-1)), "MUST\\(\\) on a failed result: parse\\(-1\\)");
}

TEST(Error, DescribeNamesTheCallAndPath) {
    struct Case {
        Error error;
        std::string described;
    };
    const Case cases[] = {
        {Error::from_string("bad"), "bad"},
        {Error::from_errno(ENOENT, "open", "/x/y"), "open /x/y: No such file or directory"},
        {Error::from_errno(EIO, "pread"), "pread: Input/output error"},
        {Error::from_string("short read").with_context("read", "/f"), "read /f: short read"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.error.describe(), c.described);
    // The bare text leaves the place out: it goes into messages that name the path themselves.
    EXPECT_EQ(Error::from_errno(ENOENT, "open", "/x").text(), "No such file or directory");
}
