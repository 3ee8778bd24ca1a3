#pragma once
// A session bus of a test's own: a dbus-daemon started from a minimal
// configuration in a temporary folder (one unix socket there, everything
// allowed, no service folder, so nothing is ever activated), ended with the
// object.

#include "zand-platform/child_process.h"
#include "zand-platform/testing/temp_dir.h"

#include <optional>
#include <string>

namespace zand::platform::testing {

class PrivateBus {
  public:
    // Why no bus can be started here (no dbus-daemon), for GTEST_SKIP.
    static std::optional<std::string> unavailable();

    PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // "unix:path=…", for DBUS_SESSION_BUS_ADDRESS or a connection of its own.
    const std::string& address() const { return m_address; }
    // The address of a socket that nothing listens on.
    std::string dead_address() const;
    // Ends the daemon: every connection to it breaks.
    void stop() { m_daemon.reset(); }

  private:
    test_support::TempDir m_dir;
    std::optional<ChildProcess> m_daemon;
    std::string m_address;
};

} // namespace zand::platform::testing
