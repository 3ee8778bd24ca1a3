// The helper's process: start-up, the poll loop, dispatch of editor messages,
// reaping, closing terminals and shutdown.
#include "zand-pty/helper.h"
#include "zand-pty/helper_diagnostics.h"

#include "zand-platform/child_process.h"
#include "zand-platform/fd_io.h"
#include "zand-platform/poll.h"
#include "zand-platform/signals.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace zand::pty {

using platform::Error;
using platform::ErrorOr;

namespace {

template <class... F> struct Overloaded : F... {
    using F::operator()...;
};

// How the loop ended.
struct LoopEnd {
    enum Kind : uint8_t { Normal, BrokenStream, IoError } kind = Normal;
    std::string text; // the stderr line after "zand-pty: "
};

// The exit status a wait status reports: the code, or 128 + the signal.
uint32_t exit_status_of(int status) {
    if (WIFSIGNALED(status)) return 128 + uint32_t(WTERMSIG(status));
    return uint32_t(WEXITSTATUS(status));
}

// Whether the child has exited, seen without reaping it: until the reap its
// id stays taken, so its group can still be signalled; after the reap the id
// may name an unrelated group, so no group signal ever follows a reap.
bool child_exited(pid_t child) {
    siginfo_t info{};
    int rc;
    do
        rc = ::waitid(P_PID, id_t(child), &info, WEXITED | WNOHANG | WNOWAIT);
    while (rc != 0 && errno == EINTR);
    return rc == 0 && info.si_pid == child; // a failing waitid counts as still running
}

// Reaps a child that has exited; its wait status.
int reap(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

void hang_up(pid_t child) {
    platform::signal_process_group(child, SIGHUP);
    ::kill(child, SIGHUP);
}

void close_session(HelperState& state, uint16_t id, HelperTime now) {
    auto node = state.sessions.extract(id);
    if (node.empty()) return;
    TerminalSession& s = node.mapped();
    if (!s.master.valid()) return; // reaped already: nothing left to signal
    pid_t foreground = ::tcgetpgrp(s.master.get());
    hang_up(s.child);
    std::optional<pid_t> group;
    if (foreground >= 1 && foreground != s.child) {
        platform::signal_process_group(foreground, SIGHUP);
        group = foreground;
    }
    state.closing.push_back({group, now + CLOSE_KILL_DELAY, std::move(s.master), s.child, false});
}

} // namespace

void finish_closing(HelperState& state, HelperTime now) {
    std::erase_if(state.closing, [&](ClosingTerminal& c) {
        if (c.kill_deadline && now >= *c.kill_deadline) {
            if (!c.reaped) {
                platform::signal_process_group(c.child, SIGKILL);
                ::kill(c.child, SIGKILL);
            }
            if (c.foreground_group) platform::signal_process_group(*c.foreground_group, SIGKILL);
            c.kill_deadline.reset();
        }
        bool foreground_gone = !c.foreground_group || ::kill(-*c.foreground_group, 0) != 0;
        // While the foreground group lingers before the deadline, an exited
        // child stays unreaped so that the deadline's SIGKILL can still reach
        // what is left of its group.
        if (!c.reaped && (foreground_gone || !c.kill_deadline) && child_exited(c.child)) {
            (void)reap(c.child);
            c.reaped = true;
        }
        return c.reaped && foreground_gone;
    });
}

void reap_children(HelperState& state) {
    for (auto& [id, s] : state.sessions) {
        if (!s.master.valid() || !child_exited(s.child)) continue;
        read_pty(s, state.read_buffer);
        // What is left of the child's group is hung up before the reap frees its id.
        platform::signal_process_group(s.child, SIGHUP);
        int status = reap(s.child);
        s.master.reset();
        s.pending_input.clear();
        encode_helper_message(state.output, {HelperMessage::Exited{id, exit_status_of(status)}});
    }
}

namespace {

// The earliest time something timed is due, if anything is.
std::optional<HelperTime> next_deadline(const HelperState& state, HelperTime now) {
    std::optional<HelperTime> earliest;
    auto consider = [&](HelperTime t) {
        if (!earliest || t < *earliest) earliest = t;
    };
    for (const ClosingTerminal& c : state.closing) {
        if (c.kill_deadline) consider(*c.kill_deadline);
        // Its going ends the record, or lets an exited child be reaped; no SIGCHLD tells.
        if (c.foreground_group) consider(now + FOREGROUND_GROUP_RECHECK);
    }
    for (const auto& [id, s] : state.sessions) {
        if (s.ready && s.sync_hold_start) consider(*s.sync_hold_start + SYNC_HOLD);
        if (s.foreground_check) consider(s.last_foreground_check ? *s.last_foreground_check + FOREGROUND_CHECK_INTERVAL : now);
    }
    return earliest;
}

// When poll must return: whole milliseconds to the deadline, at most 1,000,
// plus 1 (so a wait never ends just before its deadline).
std::optional<HelperTime> poll_deadline(std::optional<HelperTime> deadline, HelperTime now) {
    if (!deadline) return std::nullopt;
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - now);
    wait = std::clamp(wait, std::chrono::milliseconds(0), MAX_POLL_WAIT);
    return now + wait + std::chrono::milliseconds(1);
}

// One pass of the loop; an end when the loop must stop.
std::optional<LoopEnd> run_pass(HelperState& state, const platform::SigchldPipe& sigchld) {
    // 1: the poll set.
    std::vector<pollfd> fds{{STDIN_FILENO, POLLIN, 0}, {sigchld.fd(), POLLIN, 0}};
    std::vector<uint16_t> ids;
    for (const auto& [id, s] : state.sessions) {
        if (!s.master.valid()) continue;
        short events = s.pending_input.empty() ? 0 : POLLOUT;
        if (!s.hung_up) events |= POLLIN;
        if (events == 0) continue;
        fds.push_back({s.master.get(), events, 0});
        ids.push_back(id);
    }
    // 2–3: wait.
    HelperTime before = HelperClock::now();
    auto polled = platform::poll_until(fds, poll_deadline(next_deadline(state, before), before));
    if (!polled) return LoopEnd{LoopEnd::IoError, os_error_text(polled.error())};
    HelperTime now = HelperClock::now();

    // 4: editor messages.
    if (fds[0].revents != 0) {
        ssize_t n;
        do {
            n = ::read(STDIN_FILENO, state.read_buffer.data(), state.read_buffer.size());
        } while (n < 0 && errno == EINTR);
        if (n < 0) return LoopEnd{LoopEnd::IoError, os_error_text(Error::from_last_errno("read"))};
        if (n == 0) return LoopEnd{};
        state.input.append(std::string_view(state.read_buffer.data(), size_t(n)));
        auto broken = drain_editor_messages(
            state.input, [&](EditorMessage m) { dispatch_editor_message(state, std::move(m), now); });
        if (broken) return LoopEnd{LoopEnd::BrokenStream, wire_error_message(*broken)};
    }
    // 5: the self-pipe, emptied before reaping so that no exit goes unseen.
    bool children_changed = fds[1].revents != 0;
    if (children_changed) sigchld.drain();
    // 6: the masters.
    for (size_t i = 2; i < fds.size(); ++i) {
        auto it = state.sessions.find(ids[i - 2]);
        // A terminal closed (or closed and opened again) by this pass's messages is skipped.
        if (it == state.sessions.end() || it->second.master.get() != fds[i].fd) continue;
        if (fds[i].revents & (POLLIN | POLLERR | POLLHUP)) read_pty(it->second, state.read_buffer);
        if (fds[i].revents & POLLOUT) flush_pty_input(it->second);
    }
    // 7–8: children.
    if (children_changed) reap_children(state);
    finish_closing(state, now);
    // 9: what the editor has to learn, terminal by terminal.
    for (auto& [id, s] : state.sessions)
        terminal_output_pass(id, s, now, state.output);
    // 10.
    if (auto flushed = flush_output(state); !flushed) return LoopEnd{LoopEnd::IoError, os_error_text(flushed.error())};
    // 11: the last terminal is gone.
    if (state.started && state.sessions.empty() && state.closing.empty()) return LoopEnd{};
    return std::nullopt;
}

void shutdown(HelperState& state) {
    for (auto& [id, s] : state.sessions)
        if (s.master.valid()) hang_up(s.child);
    state.sessions.clear();
    state.closing.clear();
}

} // namespace

void ByteQueue::consume(size_t n) {
    m_start += n;
    if (m_start == m_bytes.size()) {
        clear();
    } else if (m_start > m_bytes.size() / 2) {
        m_bytes.erase(0, m_start);
        m_start = 0;
    }
}

void ByteQueue::clear() {
    m_bytes.clear();
    m_start = 0;
    if (m_bytes.capacity() > BUFFER_KEEP_CAPACITY) {
        m_bytes.shrink_to_fit();
        m_bytes.reserve(BUFFER_KEEP_CAPACITY);
    }
}

bool admit_input(TerminalSession& s, std::string_view data, uint64_t remaining) {
    bool accept;
    if (s.input_run == InputRun::None)
        accept = remaining <= PENDING_INPUT_LIMIT && remaining + data.size() + s.pending_input.size() <= PENDING_INPUT_LIMIT;
    else
        accept = s.input_run == InputRun::Admitting;
    if (remaining == 0)
        s.input_run = InputRun::None;
    else if (s.input_run == InputRun::None)
        s.input_run = accept ? InputRun::Admitting : InputRun::Refusing;
    if (!accept || !s.master.valid()) return false;
    s.pending_input.append(data);
    flush_pty_input(s);
    return true;
}

void dispatch_editor_message(HelperState& state, EditorMessage message, HelperTime now) {
    auto session = [&](uint16_t id) -> TerminalSession* {
        auto it = state.sessions.find(id);
        return it == state.sessions.end() ? nullptr : &it->second;
    };
    std::visit(Overloaded{
                   [&](EditorMessage::Open& m) { open_session(state, std::move(m)); },
                   [&](EditorMessage::Input& m) {
                       if (TerminalSession* s = session(m.id)) (void)admit_input(*s, m.data, m.remaining);
                   },
                   [&](EditorMessage::Resize& m) {
                       TerminalSession* s = session(m.id);
                       if (!s) return;
                       s->term.resize(m.size);
                       if (!s->master.valid()) return;
                       winsize ws{m.size.rows, m.size.columns, m.size.pixel_width, m.size.pixel_height};
                       ::ioctl(s->master.get(), TIOCSWINSZ, &ws);
                   },
                   [&](EditorMessage::FrameShown& m) {
                       if (TerminalSession* s = session(m.id)) s->ready = true;
                   },
                   [&](EditorMessage::RowsRequest& m) {
                       if (TerminalSession* s = session(m.id))
                           answer_rows_request(m.id, s->term, m.token, m.first_line, m.end_line, state.output);
                   },
                   [&](EditorMessage::Clear& m) {
                       if (TerminalSession* s = session(m.id)) s->term.clear_to_cursor_row();
                   },
                   [&](EditorMessage::Close& m) { close_session(state, m.id, now); },
                   [&](EditorMessage::Palette& m) {
                       state.palette = m.colors;
                       for (auto& [id, s] : state.sessions)
                           s.term.palette = m.colors;
                   },
               },
               message.value);
}

ErrorOr<void> flush_output(HelperState& state) {
    if (state.output.empty()) return {};
    TRY(platform::write_all(STDOUT_FILENO, state.output, "standard output"));
    state.output.clear();
    if (state.output.capacity() > BUFFER_KEEP_CAPACITY) {
        state.output.shrink_to_fit();
        state.output.reserve(BUFFER_KEEP_CAPACITY);
    }
    return {};
}

int helper_main() {
    mark_inherited_fds_cloexec();
    auto sigchld = platform::SigchldPipe::get();
    if (!sigchld) {
        print_diagnostic(os_error_text(sigchld.error()));
        return 1;
    }
    // Writing to an editor that went away fails with EPIPE instead of ending us.
    platform::ignore_sigpipe();

    HelperState state;
    encode_helper_message(state.output,
                          {HelperMessage::Hello{HELLO_MAGIC, PROTOCOL_VERSION, std::string(HELPER_VERSION)}});
    std::optional<LoopEnd> end;
    if (auto hello = flush_output(state); !hello) end = LoopEnd{LoopEnd::IoError, os_error_text(hello.error())};
    while (!end)
        end = run_pass(state, **sigchld);

    shutdown(state);
    if (end->kind == LoopEnd::Normal) return 0;
    print_diagnostic(end->text);
    return end->kind == LoopEnd::IoError ? 1 : 0;
}

} // namespace zand::pty
