// Sessions: starting a terminal's child on a new pseudo-terminal, reading its
// output into the terminal, writing input to it, and reporting the foreground
// process.
#include "zand-pty/helper.h"
#include "zand-pty/helper_diagnostics.h"
#include "zand-pty/helper_launch.h"

#include "zand-platform/child_process.h"
#include "zand-platform/pipe.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace zand::pty {

using platform::Error;
using platform::ErrorOr;
using platform::UniqueFd;

namespace {

// Each true argument adds its flag to those already set; false leaves that flag as it is and does
// not clear it.
ErrorOr<void> set_fd_flags(int fd, bool cloexec, bool nonblocking) {
    if (cloexec) {
        int flags = ::fcntl(fd, F_GETFD);
        if (flags < 0 || ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC) < 0)
            return std::unexpected(Error::from_last_errno("fcntl"));
    }
    if (nonblocking) {
        int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0)
            return std::unexpected(Error::from_last_errno("fcntl"));
    }
    return {};
}

// The line discipline then erases whole UTF-8 chars, not single bytes.
ErrorOr<void> set_iutf8(int fd) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0) return std::unexpected(Error::from_last_errno("tcgetattr"));
    // Only this bit is added to the settings just read, so the terminal's other defaults stay.
    // start_child calls this before the fork, so the program finds it set from its first read.
    t.c_iflag |= IUTF8;
    if (::tcsetattr(fd, TCSANOW, &t) != 0) return std::unexpected(Error::from_last_errno("tcsetattr"));
    return {};
}

// Reads the child's errno after a failed execve: 4 bytes, or fewer when the
// pipe closed because execve succeeded.
size_t read_exec_errno(int fd, int& code) {
    unsigned char bytes[sizeof(int)];
    size_t got = 0;
    // Blocks until the child has either written its errno or lost its write end. The parent must
    // have closed its own copy of that end first, or the end of file would never come.
    while (got < sizeof bytes) {
        ssize_t n = ::read(fd, bytes + got, sizeof bytes - got);
        if (n > 0) {
            got += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    // A partial read leaves code untouched; the caller compares the returned count with
    // sizeof(int) before using it.
    if (got == sizeof bytes) std::memcpy(&code, bytes, sizeof code);
    return got;
}

// The child between fork and execve: async-signal-safe calls only, nothing
// allocated (every string was prepared before the fork).
[[noreturn]] void pty_child_exec(int slave, int error_fd, const char* folder, const char* path, char* const* argv,
                                 char* const* envp) {
    // The signal mask survives execve, so a signal blocked in the helper would stay blocked in the
    // program.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    // execve resets caught signals by itself but keeps ignored ones ignored, so the defaults are
    // restored by hand.
    for (int sig : {SIGPIPE, SIGCHLD, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU})
        ::sigaction(sig, &dfl, nullptr);
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    // The copies made by dup2 do not carry close-on-exec, so standard input, output and error
    // outlive execve although the slave itself is marked.
    for (int target = 0; target <= 2; ++target)
        ::dup2(slave, target);
    // A slave numbered 0 to 2 is itself one of the three standard streams and must stay open; only
    // a higher one is a spare.
    if (slave > 2)
        ::close(slave);
    else
        ::fcntl(slave, F_SETFD, 0); // dup2 onto itself keeps close-on-exec
    if (::chdir(folder) != 0) {
        // The program starts in the helper's folder.
    }
    // Whatever a library opened without close-on-exec stays with the helper.
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    ::execve(path, argv, envp);
    // Saved at once, because the write below may change errno. After it, _exit ends the child
    // without running the helper's exit handlers or flushing its copied stdio buffers.
    int code = errno;
    ssize_t written = ::write(error_fd, &code, sizeof code);
    (void)written;
    ::_exit(127);
}

// A running child and the master side of its pty. The descriptor closes with its owner, but the
// pid does not clean up after itself: the child still has to be waited for.
struct StartedChild {
    UniqueFd master;
    pid_t child = -1;
};

// execve takes C strings, so a NUL inside one would silently cut it short; start_child refuses
// such input before it opens anything.
bool has_nul(std::string_view s) {
    return s.find('\0') != std::string_view::npos;
}

// Opens the pty and runs the program on it. On failure nothing stays open and
// a child that could not exec has been reaped.
ErrorOr<StartedChild> start_child(const std::string& path, const std::vector<std::string>& argv, const EnvList& env,
                                  const std::string& folder, TerminalSize size) {
    bool nul = has_nul(path) || has_nul(folder);
    for (const std::string& a : argv)
        nul = nul || has_nul(a);
    std::vector<std::string> env_strings;
    env_strings.reserve(env.size());
    for (const auto& [name, value] : env) {
        nul = nul || has_nul(name) || has_nul(value);
        env_strings.push_back(name + "=" + value);
    }
    if (nul) return std::unexpected(Error::from_string("参数中包含 NUL 字符"));
    // These arrays point into argv and env_strings, so they are filled once env_strings is
    // complete, and both must stay unchanged until the fork. Each ends with the null pointer
    // execve requires.
    std::vector<char*> argv_ptrs, envp_ptrs;
    for (const std::string& a : argv)
        argv_ptrs.push_back(const_cast<char*>(a.c_str()));
    argv_ptrs.push_back(nullptr);
    for (std::string& e : env_strings)
        envp_ptrs.push_back(e.data());
    envp_ptrs.push_back(nullptr);

    winsize ws{size.rows, size.columns, size.pixel_width, size.pixel_height};
    int master_fd = -1, slave_fd = -1;
    if (::openpty(&master_fd, &slave_fd, nullptr, nullptr, &ws) != 0)
        return std::unexpected(Error::from_last_errno("openpty"));
    // Owned from here on, so every early return below closes both ends.
    UniqueFd master(master_fd), slave(slave_fd);
    TRY(set_fd_flags(master.get(), true, false));
    TRY(set_fd_flags(slave.get(), true, false));
    TRY(set_iutf8(slave.get()));
    platform::Pipe error_pipe = TRY(platform::make_pipe());

    pid_t pid = ::fork();
    if (pid < 0) return std::unexpected(Error::from_last_errno("fork"));
    if (pid == 0)
        pty_child_exec(slave.get(), error_pipe.write.get(), folder.c_str(), path.c_str(), argv_ptrs.data(),
                       envp_ptrs.data());
    // Both closes matter. An open slave here would keep the master from ever reporting the hang-up
    // read_pty looks for, and an open write end would make read_exec_errno wait forever.
    slave.reset();
    error_pipe.write.reset();
    auto reap = [pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    };
    int code = 0;
    // A full int means execve failed and the child is exiting, so it is reaped here; fewer bytes
    // mean there is no errno to report.
    if (read_exec_errno(error_pipe.read.get(), code) == sizeof code) {
        reap();
        return std::unexpected(Error::from_errno(code, "execve", path));
    }
    // read_pty and flush_pty_input loop until the master would block, so a blocking one would
    // stall the helper.
    if (auto ok = set_fd_flags(master.get(), false, true); !ok) {
        // The program is already running by now. Its setsid call made its pid the number of its
        // process group too, so the group is killed first, then the child itself.
        platform::signal_process_group(pid, SIGKILL);
        ::kill(pid, SIGKILL);
        reap();
        return std::unexpected(ok.error());
    }
    return StartedChild{std::move(master), pid};
}

// The name without trailing white space (the final line feed of a comm file).
std::string_view trim_end_white_space(std::string_view s) {
    // Steps back one whole UTF-8 character at a time, so multi-byte spaces go too: "vim \n"
    // becomes "vim", and a name of nothing but white space becomes empty.
    while (!s.empty()) {
        size_t len = platform::utf8_prev_len(s, s.size());
        if (!platform::is_white_space(platform::utf8_decode(s, s.size() - len).cp)) break;
        s.remove_suffix(len);
    }
    return s;
}

// The next entry of /proc/self/fd that names a descriptor of 3 or more.
std::optional<int> next_proc_fd(DIR* dir) {
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (name.starts_with('+')) name.remove_prefix(1);
        int fd = -1;
        auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), fd);
        // The whole name must be a number: "12" gives 12, while "12x" is skipped. Numbers below 3
        // are passed over, which leaves the standard streams alone.
        if (ec != std::errc() || end != name.data() + name.size() || fd < 3) continue;
        return fd;
    }
    return std::nullopt;
}

} // namespace

// The session enters the table only after its child has started, so each failure sends an Error
// message and leaves the table as it was.
void open_session(HelperState& state, EditorMessage::Open open) {
    uint16_t id = open.id;
    auto fail = [&](std::string text) {
        encode_helper_message(state.output, {HelperMessage::Error{id, std::move(text)}});
    };
    if (state.sessions.contains(id)) return fail(fmt::format("终端 {} 已存在", id));

    EnvList env = std::move(open.environment);
    // Comes first, because the choice of program, the PATH search and the working folder all read
    // the filtered list.
    filter_environment(env);
    std::string program = choose_program(open.program, env);
    std::optional<std::string> path = resolve_program(program, env);
    if (!path) return fail(fmt::format("未找到程序「{}」", platform::utf8_lossy(program)));

    std::vector<std::string> arguments = std::move(open.arguments);
    bool login = open.login;
    std::optional<std::string> nonce;
    const std::optional<std::string>& folder = open.integration_folder;
    // Integration applies only when the editor passed no arguments; a command line of its own is
    // run as given.
    if (folder && !folder->empty() && arguments.empty()) {
        if (auto shell = integration_shell_named(file_name_of(*path))) {
            // A failure here or with the nonce is only printed: the terminal still starts, without
            // integration and with no nonce in its Term.
            if (auto installed = install_integration(*folder, *shell); !installed) {
                print_diagnostic(fmt::format("无法写入 shell 集成脚本（{}）：{}", platform::utf8_lossy(*folder),
                                             os_error_text(installed.error())));
            } else if (auto made = session_nonce(); !made) {
                print_diagnostic(fmt::format("无法生成 shell 集成的随机数：{}", os_error_text(made.error())));
            } else {
                nonce = std::move(*made);
                apply_integration(*shell, *folder, *nonce, env, arguments, login);
            }
        }
    }
    // Must follow apply_integration, which takes the arguments and login by reference and may
    // change both.
    std::vector<std::string> argv = build_argv(program, login, std::move(arguments));
    std::string working_folder = choose_working_folder(open.working_folder, env);

    auto started = start_child(*path, argv, env, working_folder, open.size);
    if (!started)
        return fail(fmt::format("无法启动「{}」：{}", platform::utf8_lossy(program), os_error_text(started.error())));

    TerminalSession session(Term::new_term(open.size.columns, open.size.rows, open.scrollback));
    // new_term got only the columns and rows; the full size also carries the pixel dimensions.
    session.term.resize(open.size);
    session.term.palette = state.palette;
    session.term.nonce = std::move(nonce);
    session.master = std::move(started->master);
    session.child = started->child;
    state.sessions.emplace(id, std::move(session));
    state.started = true;
}

void read_pty(TerminalSession& s, std::span<char> buffer) {
    if (!s.master.valid()) return;
    size_t total = 0;
    // The cap is tested before each read, so a call can pass it by up to one buffer less a byte.
    // What remains is left for a later call.
    while (total < PTY_READ_CAP) {
        ssize_t n = ::read(s.master.get(), buffer.data(), buffer.size());
        if (n > 0) {
            s.osc_guard.feed(s.parser, s.term, std::string_view(buffer.data(), size_t(n)));
            total += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Linux reports EIO on the master once the last slave descriptor is closed. Any other
        // error, including a read that would block, just ends this call.
        if (n == 0 || errno == EIO) {
            // The slave side is gone: no one will read what is queued.
            s.hung_up = true;
            s.pending_input.clear();
        }
        return;
    }
}

void flush_pty_input(TerminalSession& s) {
    if (!s.master.valid()) return;
    while (!s.pending_input.empty()) {
        std::string_view bytes = s.pending_input.front();
        ssize_t n = ::write(s.master.get(), bytes.data(), bytes.size());
        if (n > 0) {
            // A short write removes only the bytes taken, so the rest goes out next, in order and
            // without repeats.
            s.pending_input.consume(size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return; // would block (the rest waits for POLLOUT), or failed
    }
}

void poll_foreground_process(uint16_t id, TerminalSession& s, HelperTime now, std::string& output) {
    if (!s.foreground_check) return;
    // The request flag stays set when the check comes too soon, so a later pass still makes it.
    if (s.last_foreground_check && now - *s.last_foreground_check < FOREGROUND_CHECK_INTERVAL) return;
    // Cleared and timed before the steps that can fail: a failed lookup is not repeated until
    // something asks again.
    s.foreground_check = false;
    s.last_foreground_check = now;
    if (!s.master.valid()) return;
    pid_t group = ::tcgetpgrp(s.master.get());
    if (group < 1) return;
    // The group's number is the pid of its leader, whose name is read. If the leader has exited
    // there is no such file, and the last group stays unchanged, so a later check can still report
    // this one.
    auto comm = read_file_bytes(fmt::format("/proc/{}/comm", group));
    if (!comm || !platform::utf8_is_valid(*comm)) return;
    if (s.last_foreground_group == group) return; // a new name under the same group is not news
    s.last_foreground_group = group;
    encode_helper_message(output, {HelperMessage::ForegroundProcess{id, std::string(trim_end_white_space(*comm))}});
}

void mark_inherited_fds_cloexec() {
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return;
    std::vector<int> fds;
    while (auto fd = next_proc_fd(dir))
        fds.push_back(*fd);
    ::closedir(dir);
    // The flags are changed after the listing is closed. The directory's own descriptor may be in
    // the list; if it is gone by now, F_GETFD fails and it is skipped.
    for (int fd : fds) {
        int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

} // namespace zand::pty
