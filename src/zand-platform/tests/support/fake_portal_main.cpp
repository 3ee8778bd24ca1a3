// A desktop portal for trying the editor by hand or from a window test: joins
// the bus named by DBUS_SESSION_BUS_ADDRESS, owns
// "org.freedesktop.portal.Desktop" and serves its appearance setting, and
// unless told otherwise a file chooser whose every dialog is cancelled.
//
//   zand_fake_portal [--color-scheme N] [--version N] [--no-file-chooser]

#include "zand-platform/tests/support/bus_fakes.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
    zand::platform::testing::FakePortal::Options options;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--no-file-chooser") {
            options.file_chooser = false;
        } else if ((arg == "--color-scheme" || arg == "--version") && i + 1 < argc) {
            unsigned long value = std::strtoul(argv[++i], nullptr, 10);
            (arg == "--version" ? options.settings_version : options.color_scheme) = uint32_t(value);
        } else {
            std::fprintf(stderr,
                         "usage: zand_fake_portal [--color-scheme N] [--version N] [--no-file-chooser]\n");
            return 2;
        }
    }
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address) {
        std::fprintf(stderr, "zand_fake_portal: DBUS_SESSION_BUS_ADDRESS is not set\n");
        return 1;
    }
    zand::platform::testing::FakePortal portal(address, options);
    // The name is ours now: whoever started us may go on.
    std::puts("ready");
    std::fflush(stdout);
    // Serves until the bus ends.
    portal.thread().wait_until_gone();
    return 0;
}
