/*
 * Checks how the targets in a Markdown document become local paths, how percent escapes are
 * decoded, which targets count as web addresses, and where downloaded images are cached. The
 * functions work on strings and environment variables, so the cases are plain tables and no file
 * has to exist. The cache tests pin the environment for their scope, since the folder is derived
 * from it.
 */
#include "zand-app/preview/layout/image_cache_path.h"
#include "zand-app/preview/layout/links.h"
#include "zand-platform/testing/scoped_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace zand::app {
namespace {

TEST(Links, ResolveLinkTarget) {
    struct Case {
        const char* document;
        const char* target;
        std::optional<std::string> path;
    };
    // The fragment and query are cut off before decoding, and a target with nothing else is no
    // path. Dot segments are kept as written. A relative target needs a document with a folder of
    // its own: "readme.md" gives none, though an absolute target still resolves.
    const Case cases[] = {
        {"/home/u/readme.md", "docs/My%20Notes.md#intro", "/home/u/docs/My Notes.md"},
        {"/home/u/readme.md", "file://host/tmp/a.md?x=1", "/tmp/a.md"},
        {"/home/u/readme.md", "file:///tmp/b.md", "/tmp/b.md"},
        {"/home/u/readme.md", "file://", std::nullopt},
        {"/home/u/readme.md", "file://host", std::nullopt},
        {"/home/u/readme.md", "#intro", std::nullopt},
        {"/home/u/readme.md", "?q", std::nullopt},
        {"/home/u/readme.md", "https://x.org/a.md", std::nullopt},
        {"/home/u/readme.md", "see://x", std::nullopt},
        {"/home/u/readme.md", "mailto:me@x.org", std::nullopt},
        {"/home/u/readme.md", "data:image/png;base64,AA", std::nullopt},
        // Only the exact-case scheme is a local file; "FILE://" is some
        // other scheme and so not a file either.
        {"/home/u/readme.md", "FILE:///tmp/a", std::nullopt},
        {"/home/u/readme.md", "/etc/x%2Fy", "/etc/x/y"},
        {"/home/u/readme.md", "../up/./a.md", "/home/u/../up/./a.md"},
        {"/home/u/readme.md", "a%FF.md", "/home/u/a%FF.md"},
        {"readme.md", "a.md", std::nullopt},
        {"readme.md", "/abs.md", "/abs.md"},
    };
    for (const Case& c : cases) {
        std::optional<std::filesystem::path> got = resolve_link_target(c.document, c.target);
        if (!c.path)
            EXPECT_FALSE(got) << c.target << " gave " << got->string();
        else
            EXPECT_EQ(got.value_or("<none>").string(), *c.path) << c.target;
    }
}

TEST(Links, PercentDecodeKeepsTextThatWouldNotBeUtf8) {
    // Decoding is all or nothing where UTF-8 is concerned: "%e4%bd" is two bytes of a three-byte
    // character, so the text stays as it was. A malformed escape such as "%zz" is just copied, and
    // the valid ones beside it are decoded.
    const std::pair<const char*, const char*> cases[] = {
        {"%E4%BD%A0", "你"},    {"%FF", "%FF"},     {"100%", "100%"},     {"a%2", "a%2"},
        {"%41%4a%zz", "AJ%zz"}, {"plain", "plain"}, {"%e4%bd", "%e4%bd"}, {"", ""},
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(percent_decode(in), out) << in;
}

TEST(Links, IsHttpUrl) {
    for (const char* yes : {"http://a", "Http://a", "HTTPS://x", "https://"})
        EXPECT_TRUE(is_http_url(yes)) << yes;
    // Both slashes are required and the scheme must stand at the very start.
    for (const char* no : {"http:/a", "ftp://a", "https:", "", "xhttp://a", "file:///a"})
        EXPECT_FALSE(is_http_url(no)) << no;
}

TEST(Links, RemoteImageCacheNameIsTheUrlHashWhateverTheFormat) {
    test_support::ScopedEnv cache_home("XDG_CACHE_HOME", "/somewhere");
    std::filesystem::path a = markdown_image_cache_path("https://x.org/a.jpg");
    EXPECT_EQ(a, markdown_image_cache_path("https://x.org/a.jpg"));
    EXPECT_EQ(a.parent_path(), markdown_image_cache_folder());
    std::string name = a.filename().string();
    // Sixteen characters and ".png", although the URL ends in ".jpg".
    EXPECT_EQ(name.size(), 20u);
    EXPECT_TRUE(name.ends_with(".png"));
    EXPECT_NE(a, markdown_image_cache_path("https://x.org/b.jpg"));
}

// The user's own cache folder, never the shared temporary one where another
// user could make the name first.
TEST(Links, RemoteImagesAreCachedInTheUsersCacheFolder) {
    // XDG_CACHE_HOME counts only when it is an absolute path. Unset, empty or relative, it gives
    // way to .cache under HOME.
    const struct {
        const char *cache_home, *home, *folder;
    } cases[] = {
        {"/c", "/h", "/c/zand/markdown-images"},
        {nullptr, "/h", "/h/.cache/zand/markdown-images"},
        {"relative", "/h", "/h/.cache/zand/markdown-images"},
        {"", "/h", "/h/.cache/zand/markdown-images"},
    };
    // TMPDIR is set to a known value, so a folder derived from it would show up in the comparison.
    test_support::ScopedEnv tmpdir("TMPDIR", "/tmp");
    for (const auto& c : cases) {
        test_support::ScopedEnv cache_home("XDG_CACHE_HOME", c.cache_home);
        test_support::ScopedEnv home("HOME", c.home);
        EXPECT_EQ(markdown_image_cache_folder(), c.folder) << (c.cache_home ? c.cache_home : "unset");
    }
}

} // namespace
} // namespace zand::app
