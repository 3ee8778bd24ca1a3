/*
 * Checks how a path becomes text for the user: its last name alone, or the path shortened against
 * a folder and then against HOME. Shortening works on whole components, and bytes that are not
 * UTF-8 come out as U+FFFD. Since path_for_display depends on HOME, its tests hold a HomeGuard
 * across their calls, so the machine's own HOME does not leak in.
 */
#include "zand-platform/path_display.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

using namespace zand::platform;

namespace {
// Sets HOME for one test and puts it back.
class HomeGuard {
  public:
    explicit HomeGuard(const char* value) {
        // Copied at once: the setenv and unsetenv below may invalidate the pointer getenv
        // returned.
        if (const char* old = std::getenv("HOME")) m_old = old;
        if (value)
            setenv("HOME", value, 1);
        else
            unsetenv("HOME");
    }
    ~HomeGuard() {
        if (m_old)
            setenv("HOME", m_old->c_str(), 1);
        else
            unsetenv("HOME");
    }

  private:
    // Empty means HOME was unset, which the destructor restores with unsetenv and not with an
    // empty value.
    std::optional<std::string> m_old;
};
} // namespace

TEST(PathDisplay, FileName) {
    struct Case {
        std::string path, name;
    } cases[] = {
        {"/a/b.txt", "b.txt"},
        {"/a/b/", "b"},
        {"/", "/"},
        {"a/..", "a/.."},
        {"", ""},
        {"b.txt", "b.txt"},
        {"a/b/.", "b"},
        {"a//b//", "b"},
        {".", "."},
        {"/x/\xFF.txt", "\uFFFD.txt"},
    };
    for (auto& c : cases)
        EXPECT_EQ(path_file_name_lossy(c.path), c.name) << c.path;
}

TEST(PathDisplay, RelativeToFolderThenHome) {
    HomeGuard home("/home/u");
    struct Case {
        std::string path;
        std::optional<std::string> folder;
        std::string shown;
    } cases[] = {
        {"/work/src/a.rs", "/work", "src/a.rs"},
        {"/work/src/a.rs", "/work/", "src/a.rs"},
        {"/work//src/./a.rs", "/work", "src/a.rs"},
        {"/work", "/work", ""},
        {"/work/src/a.rs", "/wor", "/work/src/a.rs"}, // no partial-component match
        {"/home/u/x/y.c", "/work", "~/x/y.c"},
        {"/home/u/x/y.c", std::nullopt, "~/x/y.c"},
        {"/home/user2/y.c", std::nullopt, "/home/user2/y.c"},
        {"rel/a.c", "/work", "rel/a.c"},
        {"/work/\xFF", "/work", "\uFFFD"},
    };
    for (auto& c : cases) {
        std::optional<std::filesystem::path> folder;
        // A case without a folder leaves this nullopt, so only the HOME rule can shorten the path.
        if (c.folder) folder = *c.folder;
        EXPECT_EQ(path_for_display(c.path, folder), c.shown) << c.path;
    }
}

TEST(PathDisplay, HomeRule) {
    {
        HomeGuard home("/work");
        EXPECT_EQ(path_for_display("/work/src/a.rs"), "~/src/a.rs");
    }
    {
        HomeGuard home(nullptr);
        EXPECT_EQ(path_for_display("/work/src/a.rs"), "/work/src/a.rs");
    }
    {
        HomeGuard home(""); // an empty HOME holds nothing
        EXPECT_EQ(path_for_display("src/a.rs"), "src/a.rs");
    }
}
