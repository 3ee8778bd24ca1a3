// Revealing an item: the file manager on a private bus gets ShowItems; every
// failure opens the item's folder with a stub opener that writes down its
// argument.

#include "zand-platform/desktop/file_manager.h"
#include "zand-platform/testing/scoped_env.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-platform/tests/support/bus_fakes.h"
#include "zand-platform/tests/support/private_bus.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

using namespace zand::platform;
using namespace zand::platform::testing;
using zand::test_support::ScopedEnv;

namespace {

namespace fs = std::filesystem;

// Gives each test its own bus and a shell script as the opener. The script's only trace is the
// record file, so that file tells whether the fallback ran and with which argument.
class Reveal : public ::testing::Test {
  protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so the tests may use bus without
        // checking it.
        if (auto why = PrivateBus::unavailable()) GTEST_SKIP() << *why;
        bus.emplace();
        // The script writes a .part file and renames it, so record never exists half written and
        // opened() can read it at once. Each argument ends in a newline, as the expected folders
        // do.
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << record.string() << ".part'\nmv '"
                              << record.string() << ".part' '" << record.string() << "'\n";
        fs::permissions(opener, fs::perms::owner_all);
    }
    // The opener's argument once it has run; none when it never did within
    // a generous bound.
    std::optional<std::string> opened() {
        // 4000 sleeps of 5 ms make at least 20 seconds.
        for (int i = 0; i < 4000; ++i) {
            if (fs::exists(record)) {
                std::ifstream in(record);
                std::stringstream text;
                text << in.rdbuf();
                return text.str();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return std::nullopt;
    }

    // Declared first: the initialisers of opener and record use it.
    zand::test_support::TempDir dir;
    fs::path opener = dir / "opener";
    fs::path record = dir / "opened";
    std::optional<PrivateBus> bus;
};

} // namespace

TEST_F(Reveal, TheFileManagerIsAskedToShowTheItem) {
    FakeFileManager manager(bus->address());
    ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus->address().c_str());
    reveal_in_file_manager_dbus("/a b", opener.string());
    EXPECT_EQ(manager.wait_for_shown(1), (std::vector<FakeFileManager::Shown>{{{"file:///a%20b"}, ""}}));
    EXPECT_FALSE(fs::exists(record));
}

TEST_F(Reveal, EveryFailureOpensTheFolder) {
    struct Case {
        const char* what;
        bool manager_refuses; // else no file manager at all
        bool bus_reachable;
        fs::path path;
        const char* folder;
    };
    // The folder expected is the item's parent; the root, which has none above it, stands for
    // itself.
    const Case cases[] = {
        {"an error reply", true, true, "/srv/a b/notes.txt", "/srv/a b\n"},
        {"no file manager", false, true, "/srv/x", "/srv\n"},
        {"no bus", false, false, "/srv/y/z", "/srv/y\n"},
        {"the root", false, false, "/", "/\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A record left by the case before would satisfy opened() with the old folder.
        fs::remove(record);
        // Lives for one pass only, so the refusing manager is gone before the case that has none.
        std::optional<FakeFileManager> manager;
        if (c.manager_refuses) manager.emplace(bus->address(), "org.example.Error.Busy");
        const std::string address = c.bus_reachable ? bus->address() : bus->dead_address();
        ScopedEnv env("DBUS_SESSION_BUS_ADDRESS", address.c_str());
        reveal_in_file_manager_dbus(c.path, opener.string());
        EXPECT_EQ(opened(), c.folder);
        if (manager) {
            // The opened folder alone would not tell a refused request from one never sent.
            EXPECT_EQ(manager->wait_for_shown(1).size(), 1u);
        }
    }
}

TEST_F(Reveal, AnOpenerThatCannotStartIsOnlyLogged) {
    // With the bus unreachable the call has to fall back to the opener, which does not exist
    // either.
    ScopedEnv env("DBUS_SESSION_BUS_ADDRESS", bus->dead_address().c_str());
    ::testing::internal::CaptureStderr();
    reveal_in_file_manager_dbus("/srv/x", (dir / "no-such-opener").string());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "zand: 无法打开文件管理器：No such file or directory\n");
}
