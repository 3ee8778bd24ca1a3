#pragma once
// The built zand-pty on pipes, spoken to through the shared codec, in a clean
// temporary HOME. Like the editor, the fixture keeps a picture of each
// terminal from the messages and answers every screen update with FrameShown
// (unless a test turns that off).

#include "zand-pty/protocol.h"

#include "zand-platform/child_process.h"
#include "zand-platform/poll.h"
#include "zand-platform/signals.h"
#include "zand-platform/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zand::pty::test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Generous bounds for things that take milliseconds: a test that hits one has
// found a hang, not a slow machine.
inline constexpr auto WAIT_LIMIT = 30s;

// The editor's picture of one terminal.
struct TerminalView {
    uint16_t columns = 0, rows = 0;
    std::vector<WireRow> screen;
    uint64_t first_held_line = 0, screen_line = 0;
    uint16_t cursor_row = 0, cursor_column = 0;
    std::vector<WireCommandBlock> blocks;
    std::vector<TerminalEvent> events;
    std::vector<std::string> foreground;
    std::optional<uint32_t> exit_status;
    std::vector<std::string> errors;
    size_t updates = 0;
    bool history_reset_seen = false;

    std::string row(size_t r) const { return r < screen.size() ? screen[r].text : std::string(); }
    // Every screen row's text, a line feed after each but the last non-empty one.
    std::string text() const {
        std::string out;
        size_t last = screen.size();
        while (last > 0 && screen[last - 1].text.empty())
            --last;
        for (size_t r = 0; r < last; ++r) {
            if (r) out += '\n';
            out += screen[r].text;
        }
        return out;
    }
    bool shows(std::string_view needle) const { return text().find(needle) != std::string::npos; }

    void apply(const HelperMessage::ScreenUpdate& u) {
        ++updates;
        history_reset_seen = history_reset_seen || u.history_reset;
        if (u.columns != columns || u.rows != rows) screen.assign(u.rows, WireRow{});
        columns = u.columns;
        rows = u.rows;
        // The screen moved up by the scroll count; the rows it exposed come with the update.
        size_t n = std::min<size_t>(u.scroll_count, screen.size());
        screen.erase(screen.begin(), screen.begin() + ptrdiff_t(n));
        screen.resize(rows);
        for (const auto& [index, row] : u.changed_rows)
            if (index < screen.size()) screen[index] = row;
        cursor_row = u.cursor_row;
        cursor_column = u.cursor_column;
        first_held_line = u.first_held_line;
        screen_line = u.screen_line;
    }
};

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string program_path() {
    return ZAND_PTY_PROGRAM;
}

class HelperProcess {
  public:
    enum class Inherit : uint8_t { Nothing, OpenDescriptors };
    // With OpenDescriptors the helper starts with descriptors 5 and 6 open and
    // not close-on-exec, as a careless parent would leave them.
    explicit HelperProcess(bool acknowledge_updates = true, Inherit inherit = Inherit::Nothing)
        : auto_ack(acknowledge_updates) {
        platform::ProcessCommand command;
        command.program = program_path();
        if (inherit == Inherit::OpenDescriptors) {
            command.program = "/bin/sh";
            command.args = {"-c", "exec 5</dev/null 6>/dev/null; exec \"$0\"", program_path()};
        }
        command.env = std::vector<platform::EnvVar>{{"HOME", home().string()}, {"PATH", test_path()}};
        // ASan's options (leak checking) reach the helper as they reach the tests.
        if (const char* asan = std::getenv("ASAN_OPTIONS")) command.env->push_back({"ASAN_OPTIONS", asan});
        command.stdin_mode = command.stdout_mode = command.stderr_mode = platform::StdioMode::Pipe;
        auto child = platform::ChildProcess::spawn(command);
        ZAND_INVARIANT(child.has_value(), "zand-pty could not be started");
        m_child.emplace(std::move(*child));
        ::fcntl(m_child->stderr_pipe().get(), F_SETFL, O_NONBLOCK);
        ::fcntl(m_child->stdin_pipe().get(), F_SETFL, O_NONBLOCK);
        // A helper that went away must fail the test, not end it by SIGPIPE.
        platform::ignore_sigpipe();
        wait_until([&] { return !messages.empty(); });
    }
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    static std::string test_path() {
        const char* p = std::getenv("PATH");
        return p ? p : "/usr/bin:/bin";
    }
    const std::filesystem::path& home() const { return m_home.path(); }
    pid_t pid() const { return m_child->pid(); }

    // The environment the editor would pass: the essentials of a desktop session.
    std::vector<std::pair<std::string, std::string>> environment() const {
        return {{"HOME", home().string()}, {"PATH", test_path()}, {"LANG", "C.UTF-8"}, {"USER", "zand"}};
    }
    EditorMessage::Open open_message(uint16_t id, std::optional<std::string> program,
                                     std::vector<std::string> arguments = {}) const {
        EditorMessage::Open o;
        o.id = id;
        o.program = std::move(program);
        o.arguments = std::move(arguments);
        o.environment = environment();
        o.scrollback = 1000;
        o.size = {80, 24, 800, 480};
        return o;
    }
    void open(uint16_t id, std::optional<std::string> program, std::vector<std::string> arguments = {}) {
        send({open_message(id, std::move(program), std::move(arguments))});
    }
    void type(uint16_t id, std::string text) { send({EditorMessage::Input{id, std::move(text), 0}}); }

    void send(EditorMessage m) {
        encode_editor_message(m_out, m);
        flush_out();
    }
    void send_bytes(std::string_view bytes) {
        m_out.append(bytes);
        flush_out();
    }
    void close_input() { m_child->stdin_pipe().reset(); }
    // The editor stops reading: the helper's next write fails.
    void close_output() {
        m_child->stdout_pipe().reset();
        m_output_ended = true;
    }

    // Reads and applies messages until `done` holds; false at the time limit
    // or when the helper's output ended first.
    bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = WAIT_LIMIT) {
        auto deadline = Clock::now() + limit;
        while (!done()) {
            if (Clock::now() >= deadline || m_output_ended) return done();
            pump(deadline);
        }
        return true;
    }
    // Reads whatever arrives for a while.
    void read_for(std::chrono::milliseconds d) {
        auto deadline = Clock::now() + d;
        while (Clock::now() < deadline && !m_output_ended)
            pump(deadline);
    }
    // Reads until the helper ends; its exit status, or nothing at the time limit.
    std::optional<int> wait_exit(std::chrono::milliseconds limit = WAIT_LIMIT) {
        auto deadline = Clock::now() + limit;
        while (!m_output_ended && Clock::now() < deadline)
            pump(deadline);
        while (Clock::now() < deadline) {
            auto status = m_child->try_wait();
            if (status && *status) {
                read_stderr();
                int s = **status;
                return WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
            }
            std::this_thread::sleep_for(5ms);
        }
        return std::nullopt;
    }

    TerminalView& view(uint16_t id) { return views[id]; }
    bool has_exited(uint16_t id) { return views[id].exit_status.has_value(); }

    bool auto_ack;
    std::vector<HelperMessage> messages;
    std::map<uint16_t, TerminalView> views;
    std::string stderr_text;

  private:
    void read_stderr() {
        char buf[4096];
        for (;;) {
            ssize_t n = ::read(m_child->stderr_pipe().get(), buf, sizeof buf);
            if (n > 0) {
                stderr_text.append(buf, size_t(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            return;
        }
    }

    // Writes what is queued for the helper, reading its output meanwhile so
    // that neither side can block the other. Messages that arrive while
    // writing queue their answers behind.
    void flush_out() {
        if (m_flushing) return;
        m_flushing = true;
        while (m_out_start < m_out.size() && m_child->stdin_pipe().valid()) {
            ssize_t n = ::write(m_child->stdin_pipe().get(), m_out.data() + m_out_start, m_out.size() - m_out_start);
            if (n > 0) {
                m_out_start += size_t(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) {
                pollfd fds[2] = {{m_child->stdin_pipe().get(), POLLOUT, 0}, {m_child->stdout_pipe().get(), POLLIN, 0}};
                if (m_output_ended) fds[1].fd = -1;
                auto ready = platform::poll_until(fds, Clock::now() + 100ms);
                if (ready && *ready > 0 && fds[1].revents) read_once();
                continue;
            }
            break; // the helper went away
        }
        m_out.clear();
        m_out_start = 0;
        m_flushing = false;
    }

    void pump(Clock::time_point deadline) {
        pollfd fd{m_child->stdout_pipe().get(), POLLIN, 0};
        auto ready = platform::poll_until(std::span(&fd, 1), deadline);
        if (ready && *ready > 0) read_once();
    }

    void read_once() {
        char buf[65536];
        ssize_t n = ::read(m_child->stdout_pipe().get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) return;
        if (n <= 0) {
            m_output_ended = true;
            return;
        }
        m_reader.append(std::string_view(buf, size_t(n)));
        auto broken = drain_helper_messages(m_reader, [&](HelperMessage m) { receive(std::move(m)); });
        ZAND_INVARIANT(!broken, "zand-pty sent a broken stream");
        flush_out();
    }

    void receive(HelperMessage m) {
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, HelperMessage::ScreenUpdate>) {
                    views[v.id].apply(v);
                    if (auto_ack) send({EditorMessage::FrameShown{v.id}});
                } else if constexpr (std::is_same_v<T, HelperMessage::Event>) {
                    views[v.id].events.push_back(v.event);
                } else if constexpr (std::is_same_v<T, HelperMessage::ForegroundProcess>) {
                    views[v.id].foreground.push_back(v.name);
                } else if constexpr (std::is_same_v<T, HelperMessage::Exited>) {
                    views[v.id].exit_status = v.status;
                } else if constexpr (std::is_same_v<T, HelperMessage::Error>) {
                    views[v.id].errors.push_back(v.message);
                } else if constexpr (std::is_same_v<T, HelperMessage::CommandBlocks>) {
                    views[v.id].blocks = v.blocks;
                }
            },
            m.value);
        messages.push_back(std::move(m));
    }

    test_support::TempDir m_home;
    std::optional<platform::ChildProcess> m_child;
    WireFrameReader m_reader;
    std::string m_out;
    size_t m_out_start = 0;
    bool m_flushing = false;
    bool m_output_ended = false;
};

} // namespace zand::pty::test
