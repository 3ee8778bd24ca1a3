/*
 * Checks both directions of the file URI list: write_uri_list turns paths into percent-encoded
 * file URIs, and read_uri_list turns such text back into local paths. The writing test needs real
 * files, because links are resolved and missing entries dropped, so it works in a temporary
 * folder. The reading test uses text alone.
 */
#include "zand-workspace/uri_list.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace zand::workspace;
namespace fs = std::filesystem;

namespace {

struct Folder {
    Folder() {
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char pattern[] = "/tmp/zand-uris-XXXXXX";
        EXPECT_TRUE(mkdtemp(pattern));
        char resolved[PATH_MAX];
        // The writer resolves links, so the folder's own path must be resolved too, or the
        // expected URIs would differ wherever /tmp is a link.
        EXPECT_TRUE(realpath(pattern, resolved));
        dir = resolved;
    }
    ~Folder() { fs::remove_all(dir); }
    std::string write(std::string_view name) const {
        std::string path = dir + "/" + std::string(name);
        std::ofstream(path) << "x";
        return path;
    }
    std::string dir;
};

} // namespace

TEST(UriList, WritesCanonicalPercentEncodedPathsJoinedByLineFeeds) {
    Folder f;
    std::string a = f.write("a.txt");
    std::string b = f.write("b c%\n~é.txt");
    fs::create_symlink(a, f.dir + "/link");
    // The second path reaches a.txt through "." and a link, so that file is listed twice:
    // duplicates are kept.
    std::vector<std::string> paths = {a, f.dir + "/./link", b, f.dir + "/gone"};
    // The link resolves to its target, the missing entry is left out, and
    // nothing follows the last entry.
    EXPECT_EQ(write_uri_list(paths),
              "file://" + a + "\nfile://" + a + "\nfile://" + f.dir + "/b%20c%25%0A~%C3%A9.txt");
    EXPECT_EQ(write_uri_list(std::vector<std::string>{f.dir + "/gone"}), "");
    // What is written reads back as the same paths.
    EXPECT_EQ(read_uri_list(write_uri_list(std::vector{b})), std::vector{b});
}

TEST(UriList, ReadsOnlyLocalFileUrisAndSkipsTheRest) {
    // An entry that can't be used is dropped by itself and reading goes on after it. Escapes are
    // decoded in either letter case, so "%2f" gives the trailing slash of "/ok/".
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> expect;
    } cases[] = {
        {"two with CR LF", "file:///a/b\r\nfile:///c%20d\r\n", {"/a/b", "/c d"}},
        {"localhost and case", "FILE://localhost/x\nfile://LocalHost/y", {"/x", "/y"}},
        {"comments and blank lines", "# copied\n\nfile:///k\n\n", {"/k"}},
        {"another host", "file://server/share/x", {}},
        {"other schemes", "https://example.com/a\nsmb:///a\nmailto:a@b", {}},
        {"relative entries", "a/b.txt\nfile:a\n/abs/but/no/scheme", {}},
        {"bad escapes", "file:///a%2\nfile:///a%zz\nfile:///ok%2f", {"/ok/"}},
        {"a NUL in the path", "file:///a%00b\nfile:///c", {"/c"}},
        {"no path after the host", "file://localhost", {}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read_uri_list(c.text), c.expect);
    }
}
