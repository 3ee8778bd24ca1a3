// A terminal's child as the helper starts it, and the input it is given.
#include "helper_fixture.h"

#include <algorithm>
#include <fstream>

namespace zand::pty::test {
namespace {

// The screen's rows, without the empty ones.
std::vector<std::string> lines(const TerminalView& v) {
    std::vector<std::string> out;
    for (const WireRow& r : v.screen)
        if (!r.text.empty()) out.push_back(r.text);
    return out;
}

ptrdiff_t index_of(const std::vector<std::string>& v, const std::string& s) {
    auto it = std::find(v.begin(), v.end(), s);
    return it == v.end() ? -1 : it - v.begin();
}

TEST(HelperSession, AProgramSeesTheFilteredEnvironmentAndOnlyTheStandardDescriptors) {
    HelperProcess h(true, HelperProcess::Inherit::OpenDescriptors);
    auto open = h.open_message(1, "/usr/bin/env");
    open.size = {200, 60, 0, 0};
    open.environment = {{"TERM", "dumb"},
                        {"TERM_PROGRAM", "other"},
                        {"TERM_PROGRAM_VERSIONS", "kept"},
                        {"ZAND_SECRET", "1"},
                        {"ZAND_PROMPT", "0"},
                        {"ZANDX", "kept"},
                        {"LANG", ""},
                        {"PATH", HelperProcess::test_path()}};
    open.integration_folder = (h.home() / "integration").string();
    h.send({open});
    auto ls = h.open_message(2, "ls", {"-1", "/proc/self/fd"});
    h.send({ls});
    ASSERT_TRUE(h.wait_until([&] {
        return h.has_exited(1) && h.has_exited(2) && h.view(1).shows("TERM_PROGRAM_VERSION=") &&
               h.view(2).shows("3");
    }));
    std::vector<std::string> env = lines(h.view(1));
    EXPECT_EQ(env, (std::vector<std::string>{"TERM_PROGRAM_VERSIONS=kept", "ZAND_PROMPT=0", "ZANDX=kept", "LANG=",
                                             "PATH=" + HelperProcess::test_path(), "TERM=xterm-256color",
                                             "COLORTERM=truecolor", "TERM_PROGRAM=zand",
                                             "TERM_PROGRAM_VERSION=0.1.452"}));
    // 3 is the folder ls opened to list them.
    EXPECT_EQ(lines(h.view(2)), (std::vector<std::string>{"0", "1", "2", "3"}));
}

TEST(HelperSession, WithoutALocaleTheChildGetsUtf8CharacterHandling) {
    HelperProcess h;
    auto open = h.open_message(1, "/usr/bin/env");
    open.environment = {{"PATH", HelperProcess::test_path()}};
    h.send({open});
    ASSERT_TRUE(h.wait_until([&] { return h.has_exited(1) && h.view(1).shows("TERM="); }));
    EXPECT_GE(index_of(lines(h.view(1)), "LC_CTYPE=C.UTF-8"), 0);
}

TEST(HelperSession, ProgramChoiceArgumentZeroAndWorkingFolder) {
    HelperProcess h;
    // A shell under another name, asked what it was started as.
    auto bin = h.home() / "bin";
    std::filesystem::create_directories(bin);
    auto report = bin / "report";
    std::filesystem::create_symlink("/bin/sh", report);
    auto sub = h.home() / "sub";
    std::filesystem::create_directories(sub);

    // Found on the PATH of the message's environment, empty entries skipped.
    // Wide enough that no answer wraps, wherever the tests run.
    auto by_name = h.open_message(1, "report");
    by_name.environment = {{"PATH", "::" + bin.string()}};
    by_name.working_folder = sub.string();
    by_name.size.columns = 400;
    h.send({by_name});
    // No program: SHELL of the list, started as a login shell; no folder: HOME.
    auto login = h.open_message(2, std::nullopt);
    login.environment = {{"SHELL", report.string()}, {"HOME", sub.string()}};
    login.login = true;
    login.size.columns = 400;
    h.send({login});
    // A folder that does not exist leaves the child in the helper's folder.
    auto missing = h.open_message(3, report.string());
    missing.working_folder = (h.home() / "gone").string();
    missing.size.columns = 400;
    h.send({missing});
    std::string expected[] = {"argv0=report pwd=" + sub.string(), "argv0=-report pwd=" + sub.string(),
                              "argv0=" + report.string() + " pwd=" + std::filesystem::current_path().string()};
    for (uint16_t id = 1; id <= 3; ++id) {
        h.type(id, "echo \"argv0=$0 pwd=$(pwd)\"; exit\r");
        // The last screen update may come after the exit.
        EXPECT_TRUE(h.wait_until([&] { return h.has_exited(id) && h.view(id).shows(expected[id - 1]); }))
            << h.view(id).text();
    }
}

TEST(HelperSession, TheForegroundProcessIsReported) {
    HelperProcess h;
    h.open(1, "sleep", {"5"});
    ASSERT_TRUE(h.wait_until([&] { return !h.view(1).foreground.empty(); }));
    EXPECT_EQ(h.view(1).foreground[0], "sleep");
    h.send({EditorMessage::Close{1}});
    EXPECT_EQ(h.wait_exit(), 0);
}

// The child reports in raw mode (no line editing, no echo) what it received.
constexpr const char* RAW_READY = "stty raw -echo; printf 'ready\\r\\n'; ";

void send_run(HelperProcess& h, uint16_t id, char byte, size_t total) {
    constexpr size_t CHUNK = 1'048'576;
    for (size_t sent = 0; sent < total; sent += CHUNK) {
        size_t n = std::min(CHUNK, total - sent);
        h.send({EditorMessage::Input{id, std::string(n, byte), uint64_t(total - sent - n)}});
    }
}

TEST(HelperSession, AnInputRunIsAdmittedOrRefusedWhole) {
    HelperProcess h;
    h.open(1, "/bin/sh", {"-c", std::string(RAW_READY) + "head -c 10485760 | wc -c; sleep 30"});
    h.open(2, "/bin/sh", {"-c", std::string(RAW_READY) + "head -c 10 | od -An -c; sleep 30"});
    ASSERT_TRUE(h.wait_until([&] { return h.view(1).shows("ready") && h.view(2).shows("ready"); }));

    // 10 MiB: later chunks find the first ones still pending and are taken all the same.
    send_run(h, 1, 'a', 10'485'760);
    // 20 MiB: refused on its first chunk; the ten bytes after it are all the child gets.
    send_run(h, 2, 'b', 20'971'520);
    h.type(2, "ZZZZZZZZZZ");
    ASSERT_TRUE(h.wait_until([&] { return h.view(1).shows("10485760") && h.view(2).shows("Z"); }));
    EXPECT_EQ(h.view(2).row(1), "   Z   Z   Z   Z   Z   Z   Z   Z   Z   Z");
}

} // namespace
} // namespace zand::pty::test
