#include "zand-shell/compose_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// After gtest: Xlib's macros (None, Status, Bool) would rename its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

using namespace zand::shell;
namespace fs = std::filesystem;

namespace {

TEST(ComposeCache, FolderComesFromTheCacheHomeOrHome) {
    struct Case {
        const char* xcomposecache;
        const char* xdg_cache_home;
        const char* home;
        bool root;
        std::optional<fs::path> folder;
    };
    const Case cases[] = {
        {nullptr, "/c", "/h", false, fs::path("/c/zand/compose")},
        {nullptr, nullptr, "/h", false, fs::path("/h/.cache/zand/compose")},
        // A relative cache home is ignored, as the base-directory rules say.
        {nullptr, "rel", "/h", false, fs::path("/h/.cache/zand/compose")},
        {nullptr, "", "/h", false, fs::path("/h/.cache/zand/compose")},
        {nullptr, nullptr, nullptr, false, std::nullopt},
        {nullptr, nullptr, "h", false, std::nullopt},
        // The user's own folder stands, even an empty value.
        {"/mine", "/c", "/h", false, std::nullopt},
        {"", "/c", "/h", false, std::nullopt},
        // libX11 keeps no tables for root.
        {nullptr, "/c", "/h", true, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compose_cache_folder(c.xcomposecache, c.xdg_cache_home, c.home, c.root), c.folder)
            << (c.xdg_cache_home ? c.xdg_cache_home : "-") << " " << (c.home ? c.home : "-");
}

// Runs `check` in a child process as an ordinary user (nobody when the tests
// run as root) with HOME in a fresh folder of that user's, connected to the
// X server first when asked (the server's cookie is root's); the child's exit
// status is the number of the first failed step, 0 when all held.
int as_user_with_fresh_home(int (*check)(const fs::path& home, Display* display), bool connect = false) {
    fs::path home = fs::temp_directory_path() / ("zand-compose-" + std::to_string(::getpid()));
    fs::create_directories(home);
    bool root = ::geteuid() == 0;
    if (root && ::chown(home.c_str(), 65534, 65534) != 0) return 100;
    pid_t child = ::fork();
    if (child == 0) {
        Display* display = connect ? XOpenDisplay(nullptr) : nullptr;
        if (connect && !display) ::_exit(103);
        if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(101);
        ::setenv("HOME", home.c_str(), 1);
        ::unsetenv("XDG_CACHE_HOME");
        ::unsetenv("XCOMPOSECACHE");
        ::_exit(check(home, display));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    fs::remove_all(home);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 102;
}

TEST(ComposeCache, AUserGetsAPrivateFolderOnlyUntilSdlHasStarted) {
    EXPECT_EQ(as_user_with_fresh_home([](const fs::path& home, Display*) {
                  use_compose_cache();
                  fs::path folder = home / ".cache/zand/compose";
                  const char* value = std::getenv("XCOMPOSECACHE");
                  if (!value || folder != value) return 1;
                  struct stat st {};
                  if (::stat(folder.c_str(), &st) != 0 || (st.st_mode & 0777) != 0700) return 2;
                  stop_using_compose_cache();
                  if (std::getenv("XCOMPOSECACHE")) return 3;
                  return 0;
              }),
              0);
}

TEST(ComposeCache, AFolderOthersCanWriteToIsNotUsed) {
    EXPECT_EQ(as_user_with_fresh_home([](const fs::path& home, Display*) {
                  fs::path folder = home / ".cache/zand/compose";
                  fs::create_directories(folder);
                  fs::permissions(folder, fs::perms::all);
                  use_compose_cache();
                  return std::getenv("XCOMPOSECACHE") ? 1 : 0;
              }),
              0);
}

TEST(ComposeCache, TheUsersOwnVariableStays) {
    EXPECT_EQ(as_user_with_fresh_home([](const fs::path&, Display*) {
                  ::setenv("XCOMPOSECACHE", "/theirs", 1);
                  use_compose_cache();
                  stop_using_compose_cache();
                  const char* value = std::getenv("XCOMPOSECACHE");
                  return value && std::string(value) == "/theirs" ? 0 : 1;
              }),
              0);
}

TEST(ComposeCache, RootIsLeftAlone) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    fs::path home = fs::temp_directory_path() / ("zand-compose-root-" + std::to_string(::getpid()));
    const char* old_home = std::getenv("HOME");
    std::string saved = old_home ? old_home : "";
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XCOMPOSECACHE");
    use_compose_cache();
    EXPECT_EQ(std::getenv("XCOMPOSECACHE"), nullptr);
    EXPECT_FALSE(fs::exists(home));
    stop_using_compose_cache();
    if (old_home) ::setenv("HOME", saved.c_str(), 1);
}

// What a local input method makes of a few compose and dead-key sequences,
// typed on spare keycodes mapped to the keys they need; empty when the input
// method cannot be opened.
std::vector<std::string> composed(Display* display) {
    const KeySym keys[] = {XK_Multi_key, XK_o, XK_quotedbl, XK_dead_acute, XK_e, XK_minus, XK_period, XK_a};
    constexpr int KEYS = int(std::size(keys));
    int min_code = 0, max_code = 0;
    XDisplayKeycodes(display, &min_code, &max_code);
    int first = max_code - KEYS + 1;
    XChangeKeyboardMapping(display, first, 1, const_cast<KeySym*>(keys), KEYS);
    XSync(display, False);
    auto code = [&](KeySym key) { return unsigned(first + int(std::find(keys, keys + KEYS, key) - keys)); };

    XIM im = XOpenIM(display, nullptr, nullptr, nullptr);
    if (!im) return {};
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    XIC ic = XCreateIC(im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, window,
                       XNFocusWindow, window, nullptr);
    std::vector<std::string> texts;
    const std::vector<std::vector<KeySym>> sequences = {
        {XK_Multi_key, XK_o, XK_quotedbl}, {XK_dead_acute, XK_e}, {XK_Multi_key, XK_minus, XK_minus, XK_period}, {XK_a}};
    for (const auto& sequence : sequences) {
        std::string text;
        for (KeySym key : sequence) {
            XEvent event{};
            event.xkey.type = KeyPress;
            event.xkey.display = display;
            event.xkey.window = window;
            event.xkey.root = DefaultRootWindow(display);
            event.xkey.keycode = code(key);
            event.xkey.same_screen = True;
            // A finished sequence comes back as a key event of its own.
            XPutBackEvent(display, &event);
            while (XPending(display)) {
                XNextEvent(display, &event);
                if (event.type != KeyPress || XFilterEvent(&event, None)) continue;
                char buffer[32];
                KeySym symbol = 0;
                Status status = 0;
                int n = Xutf8LookupString(ic, &event.xkey, buffer, sizeof buffer, &symbol, &status);
                text.append(buffer, size_t(std::max(n, 0)));
            }
        }
        texts.push_back(text);
    }
    XDestroyIC(ic);
    XCloseIM(im);
    XDestroyWindow(display, window);
    return texts;
}

// The parsed table libX11 keeps in the folder composes as the compose file
// it came from: typed through a fresh table, through the kept one and with
// no folder at all, the sequences give the same texts.
TEST(ComposeCache, AKeptTableComposesAsTheFileDoes) {
    int status = as_user_with_fresh_home(
        [](const fs::path& home, Display* display) {
            if (!std::setlocale(LC_ALL, "C.UTF-8") || !XSupportsLocale()) return 50;
            XSetLocaleModifiers("@im=none");
            fs::path folder = home / "compose";
            fs::create_directories(folder);
            fs::permissions(folder, fs::perms::owner_all);
            ::setenv("XCOMPOSECACHE", folder.c_str(), 1);
            const std::vector<std::string> expected = {"\u00f6", "\u00e9", "\u2013", "a"};
            if (composed(display) != expected) return 1;
            if (fs::is_empty(folder)) return 2;
            if (composed(display) != expected) return 3;
            ::unsetenv("XCOMPOSECACHE");
            if (composed(display) != expected) return 4;
            return 0;
        },
        true);
    if (status == 50) GTEST_SKIP() << "no C.UTF-8 locale for X";
    EXPECT_EQ(status, 0);
}

} // namespace
