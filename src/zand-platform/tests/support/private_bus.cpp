/*
 * Starts a dbus-daemon for one test and learns the address to connect to. Construction writes a
 * configuration into the object's temporary folder, spawns the program found by the PATH search
 * and reads the address back from the daemon's standard output. Callers ask unavailable() first,
 * because construction treats a missing program as a broken invariant, not as a reason to skip.
 */
#include "zand-platform/tests/support/private_bus.h"

#include "zand-platform/invariant.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <unistd.h>

namespace zand::platform::testing {

namespace {

// On PATH, else where Debian puts it (tests may have put stubs alone on
// PATH).
std::optional<std::string> daemon_program() {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        // With "/stubs:tools" this gives "/stubs/dbus-daemon", then "tools/dbus-daemon", which the
        // leading slash test drops: a relative entry would depend on the working directory.
        const std::string candidate = std::string(rest.substr(0, colon)) + "/dbus-daemon";
        if (candidate.front() == '/' && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    if (::access("/usr/bin/dbus-daemon", X_OK) == 0) return "/usr/bin/dbus-daemon";
    return std::nullopt;
}

} // namespace

std::optional<std::string> PrivateBus::unavailable() {
    if (daemon_program()) return std::nullopt;
    return "dbus-daemon is not installed";
}

PrivateBus::PrivateBus() {
    const std::string config = (m_dir / "bus.conf").string();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the daemon is started to read it.
    std::ofstream(config)
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>session</type>\n"
           "  <listen>unix:path="
        << (m_dir / "bus").string()
        << "</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "    <allow own=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
    ProcessCommand command;
    std::optional<std::string> program = daemon_program();
    ZAND_INVARIANT(program.has_value(), "no dbus-daemon (callers skip first)");
    command.program = *program;
    command.args = {"--config-file=" + config, "--nofork", "--print-address"};
    command.stdin_mode = StdioMode::Null;
    command.stdout_mode = StdioMode::Pipe;
    // Its complaints about fd limits are noise here.
    command.stderr_mode = StdioMode::Null;
    auto daemon = ChildProcess::spawn(command);
    ZAND_INVARIANT(daemon.has_value(), "starting dbus-daemon");
    m_daemon.emplace(std::move(*daemon));
    // The daemon prints its address once it listens.
    std::string line;
    char c = 0;
    for (;;) {
        // Reads one byte at a time so that nothing after the newline is taken. End of file or an
        // error also ends the loop, so a daemon that exits without printing leaves the line empty
        // for the check below.
        ssize_t n = ::read(m_daemon->stdout_pipe().get(), &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || c == '\n') break;
        line += c;
    }
    ZAND_INVARIANT(!line.empty(), "dbus-daemon printed no address");
    m_address = line;
}

std::string PrivateBus::dead_address() const {
    return "unix:path=" + (m_dir / "no-bus").string();
}

} // namespace zand::platform::testing
