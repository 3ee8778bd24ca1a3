/*
 * Starts a program with posix_spawn in a process group of its own and controls it until it is
 * reaped, detached or destroyed. spawn resolves the program, records the stream redirections as
 * file actions, then builds attributes, arguments and environment before it starts the child.
 * Afterwards m_pid, m_reaped and m_detached decide whether a signal or a wait may still use the
 * pid. Both wait methods look at the ended child without reaping it first, so its pid stays
 * reserved until the event hook has been told. Destruction and move assignment go through finish,
 * which kills and reaps a child still owned.
 */
#include "zand-platform/child_process.h"

#include "zand-platform/executable_lookup.h"
#include "zand-platform/pipe.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zand::platform {

namespace {

std::atomic<ProcessEventHook> g_event_hook{nullptr};

// The hook is loaded once into a local, so a concurrent change to nullptr cannot fall between the
// test and the call.
void report(ProcessEvent event, pid_t id) {
    if (ProcessEventHook hook = g_event_hook.load(std::memory_order_acquire)) hook(event, id);
}

// The value of PATH the child would see.
std::optional<std::string_view> child_path_value(const ProcessCommand& command) {
    if (!command.env) {
        const char* path = std::getenv("PATH");
        return path ? std::optional<std::string_view>(path) : std::nullopt;
    }
    for (const EnvVar& var : *command.env)
        if (var.name == "PATH") return std::string_view(var.value);
    // An explicit environment without PATH does not fall back to ours: a bare program name then
    // fails in spawn with ENOENT.
    return std::nullopt;
}

// posix_spawn's attribute and action objects, destroyed on every path.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    // A copy would destroy the same two objects twice.
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// One standard stream: the child's end of a pipe is moved onto `target` in
// the child; ours is returned through `ours`.
ErrorOr<void> setup_stream(SpawnSetup& setup, int target, StdioMode mode, UniqueFd& child_end,
                           UniqueFd& ours) {
    switch (mode) {
    case StdioMode::Inherit:
        return {};
    case StdioMode::Null: {
        int flags = target == STDIN_FILENO ? O_RDONLY : O_WRONLY;
        if (int rc = posix_spawn_file_actions_addopen(&setup.actions, target, "/dev/null", flags, 0))
            return std::unexpected(Error::from_errno(rc, "posix_spawn_file_actions_addopen", "/dev/null"));
        return {};
    }
    case StdioMode::Pipe: {
        Pipe pipe = TRY(make_pipe());
        // The child reads its stdin and writes the other two streams, so the pipe's ends swap
        // roles for stdin.
        child_end = target == STDIN_FILENO ? std::move(pipe.read) : std::move(pipe.write);
        ours = target == STDIN_FILENO ? std::move(pipe.write) : std::move(pipe.read);
        // Keep the child's end clear of 0-2, which other redirections overwrite first.
        if (child_end.get() < 3) child_end = TRY(child_end.duplicate());
        // This only records the descriptor's number. The child's end must stay open until
        // posix_spawn has run, which is why the caller holds it.
        if (int rc = posix_spawn_file_actions_adddup2(&setup.actions, child_end.get(), target))
            return std::unexpected(Error::from_errno(rc, "posix_spawn_file_actions_adddup2"));
        return {};
    }
    }
    return {};
}

} // namespace

std::vector<EnvVar> own_environment() {
    std::vector<EnvVar> vars;
    for (char** e = environ; e && *e; ++e) {
        std::string_view entry(*e);
        // Splits at the first "=", so "A=b=c" gives the name "A" and the value "b=c".
        size_t eq = entry.find('=');
        if (eq == std::string_view::npos) continue;
        vars.push_back({std::string(entry.substr(0, eq)), std::string(entry.substr(eq + 1))});
    }
    return vars;
}

void ProcessCommand::set_env(std::string_view name, std::string_view value) {
    // A present `env` replaces the child's whole environment, so it has to start as a full copy;
    // otherwise setting one variable would drop all the others.
    if (!env) env = own_environment();
    for (EnvVar& var : *env) {
        if (var.name == name) {
            var.value = value;
            return;
        }
    }
    env->push_back({std::string(name), std::string(value)});
}

void set_process_event_hook(ProcessEventHook hook) {
    g_event_hook.store(hook, std::memory_order_release);
}

void signal_process_group(pid_t pgid, int signal) {
    // Zero would signal our own process group, and a negative id would turn into a positive pid
    // and hit a single process.
    if (pgid <= 0) return;
    ::kill(-pgid, signal);
    report(ProcessEvent::GroupKilled, pgid);
}

ErrorOr<ChildProcess> ChildProcess::spawn(const ProcessCommand& command) {
    std::string path = command.program;
    if (path.find('/') == std::string::npos) {
        auto path_value = child_path_value(command);
        auto found = path_value ? find_executable_in_path(*path_value, path) : std::nullopt;
        // Reports a failed lookup with the errno posix_spawn gives for a missing file, so callers
        // handle one case.
        if (!found) return std::unexpected(Error::from_errno(ENOENT, "posix_spawn", command.program));
        path = std::move(*found);
    }

    // Its pid is still -1, so on an early return below the destructor only closes the pipe ends
    // and kills nothing.
    ChildProcess child;
    child.m_program = command.program;
    SpawnSetup setup;
    // These close when spawn returns. If we kept the write end of the child's stdout open, a
    // reader of our end would never see end of file.
    UniqueFd child_ends[3];
    // File actions run in the child in the order they are added. The three redirections must
    // therefore precede the closing of descriptors from 3 up, which also closes the pipe ends they
    // copy from.
    TRY(setup_stream(setup, STDIN_FILENO, command.stdin_mode, child_ends[0], child.m_stdin));
    TRY(setup_stream(setup, STDOUT_FILENO, command.stdout_mode, child_ends[1], child.m_stdout));
    TRY(setup_stream(setup, STDERR_FILENO, command.stderr_mode, child_ends[2], child.m_stderr));
    // Whatever else is open in this process (a library that forgot
    // O_CLOEXEC) stays here.
    if (int rc = posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3))
        return std::unexpected(Error::from_errno(rc, "posix_spawn_file_actions_addclosefrom_np"));
    if (!command.cwd.empty()) {
        if (int rc = posix_spawn_file_actions_addchdir_np(&setup.actions, command.cwd.c_str()))
            return std::unexpected(
                Error::from_errno(rc, "posix_spawn_file_actions_addchdir_np", command.cwd.native()));
    }

    // A new group led by the child; every signal at its default (SIGPIPE,
    // which we ignore, above all) and none blocked.
    sigset_t all, none;
    sigfillset(&all);
    // The disposition of SIGKILL and SIGSTOP cannot be changed, so they are left out of the set to
    // reset.
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    sigemptyset(&none);
    posix_spawnattr_setflags(&setup.attr,
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // Zero makes the child's own pid its group id, which lets kill_group pass m_pid as the group.
    posix_spawnattr_setpgroup(&setup.attr, 0);
    posix_spawnattr_setsigmask(&setup.attr, &none);
    posix_spawnattr_setsigdefault(&setup.attr, &all);

    // The pointers borrow from `command`, which outlives the call. Two extra slots hold the
    // program name and the closing null.
    std::vector<char*> argv;
    argv.reserve(command.args.size() + 2);
    argv.push_back(const_cast<char*>(command.program.c_str()));
    for (const std::string& arg : command.args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    std::vector<std::string> env_entries;
    std::vector<char*> envp;
    char** env = environ;
    if (command.env) {
        env_entries.reserve(command.env->size());
        for (const EnvVar& var : *command.env)
            env_entries.push_back(var.name + "=" + var.value);
        // Pointers are taken only once all the strings are in place, since growth of the vector
        // would move them and leave earlier pointers dangling.
        for (std::string& entry : env_entries)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        // An `env` that is present but empty yields just the closing null, so the child gets no
        // variables rather than ours.
        env = envp.data();
    }

    pid_t pid = -1;
    // posix_spawn returns the error number itself and need not set errno, so `rc` is what gets
    // reported.
    if (int rc = posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attr, argv.data(), env))
        return std::unexpected(Error::from_errno(rc, "posix_spawn", command.program));
    child.m_pid = pid;
    return child;
}

// The source is left with pid -1, so its destructor does not kill the child that moved here.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1)), m_reaped(other.m_reaped), m_detached(other.m_detached),
      m_program(std::move(other.m_program)), m_stdin(std::move(other.m_stdin)),
      m_stdout(std::move(other.m_stdout)), m_stderr(std::move(other.m_stderr)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        // The child held so far is killed and reaped before its pid is overwritten, or nothing
        // would ever reap it.
        finish();
        m_pid = std::exchange(other.m_pid, -1);
        m_reaped = other.m_reaped;
        m_detached = other.m_detached;
        m_program = std::move(other.m_program);
        m_stdin = std::move(other.m_stdin);
        m_stdout = std::move(other.m_stdout);
        m_stderr = std::move(other.m_stderr);
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    finish();
}

void ChildProcess::finish() {
    if (m_pid <= 0 || m_reaped || m_detached) return;
    // Our pipe ends first: a child blocked on them must not outlive the kill.
    m_stdin.reset();
    m_stdout.reset();
    m_stderr.reset();
    // The kill goes before the wait, which would otherwise block until the child ended by itself.
    kill_group(SIGKILL);
    (void)wait();
}

bool ChildProcess::kill_group(int signal) {
    if (m_pid <= 0 || m_reaped || m_detached) return false;
    signal_process_group(m_pid, signal);
    return true;
}

ErrorOr<std::optional<int>> ChildProcess::try_wait() {
    if (m_pid <= 0 || m_detached) return std::unexpected(Error::from_errno(ECHILD, "waitpid", m_program));
    if (m_reaped) return std::unexpected(Error::from_errno(ECHILD, "waitpid", m_program));
    // Look first without reaping, so the reap is reported before it happens.
    siginfo_t info{};
    int rc;
    do
        rc = ::waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOHANG | WNOWAIT);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        Error error = Error::from_last_errno("waitid", m_program);
        // ECHILD means the pid is no longer our child, so marking it reaped stops later signals to
        // that id.
        if (error.code() == ECHILD) m_reaped = true;
        return std::unexpected(std::move(error));
    }
    // With WNOHANG, waitid also returns 0 while the child runs. The zeroed si_pid tells that case
    // from an ended child.
    if (info.si_pid == 0) return std::optional<int>();
    // The child has already ended, so this does not block; wait makes the report and the reap.
    return std::optional<int>(TRY(wait()));
}

ErrorOr<int> ChildProcess::wait() {
    if (m_pid <= 0 || m_detached || m_reaped)
        return std::unexpected(Error::from_errno(ECHILD, "waitpid", m_program));
    // WNOWAIT leaves the ended child unreaped, so its pid cannot be reused while the hook runs.
    // Only the waitpid below releases it. If waitid fails, `rc` stays negative and the shared
    // error branch handles it.
    siginfo_t info{};
    int rc;
    do
        rc = ::waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOWAIT);
    while (rc != 0 && errno == EINTR);
    int status = 0;
    if (rc == 0) {
        report(ProcessEvent::Reaped, m_pid);
        do
            rc = ::waitpid(m_pid, &status, 0);
        while (rc < 0 && errno == EINTR);
    }
    if (rc < 0) {
        Error error = Error::from_last_errno("waitpid", m_program);
        // Someone else reaped it: its group id can no longer be trusted.
        if (error.code() == ECHILD) m_reaped = true;
        return std::unexpected(std::move(error));
    }
    m_reaped = true;
    // This is the raw wait status, to be read with WIFEXITED, WEXITSTATUS and the like: exit code
    // 1 arrives as 256 on Linux.
    return status;
}

// There is no way back: from here on kill_group returns false and both wait methods fail with
// ECHILD. Pipe ends not yet taken still close with this object.
void ChildProcess::detach() {
    m_detached = true;
}

} // namespace zand::platform
