#pragma once
// A child process that we own: started in a process group of its own, killed
// with that whole group and reaped when its owner lets go.

#include "zand-platform/unique_fd.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zand::platform {

// What a standard stream of the child is connected to.
enum class StdioMode : uint8_t { Inherit, Null, Pipe };

struct EnvVar {
    std::string name;
    std::string value;
    bool operator==(const EnvVar&) const = default;
};

// A copy of this process's environment, in its order (entries without "="
// left out).
std::vector<EnvVar> own_environment();

// A program and how to start it.
struct ProcessCommand {
    // A path, or a bare name looked up on the PATH of `env` (of our own
    // environment when `env` is absent).
    std::string program;
    // The arguments after the program; argv[0] is `program`.
    std::vector<std::string> args;
    // Where the child starts; empty: our working folder.
    std::filesystem::path cwd;
    // The child's whole environment; absent: a copy of ours.
    std::optional<std::vector<EnvVar>> env;
    StdioMode stdin_mode = StdioMode::Inherit;
    StdioMode stdout_mode = StdioMode::Inherit;
    StdioMode stderr_mode = StdioMode::Inherit;

    // Sets a variable of `env` (starting from a copy of ours when absent),
    // replacing one of the same name.
    void set_env(std::string_view name, std::string_view value);
};

// A started child. The process group's id is the child's pid. The child
// starts with SIGPIPE and every other signal at its default disposition, an
// empty signal mask, and no descriptor beyond 0–2.
//
// One owner, one thread: no method may run concurrently with another on the
// same object. Killing from other threads goes through a guard of the owner's
// own (the process runner's), never through this object.
class ChildProcess {
  public:
    // Starts the child. A failure keeps the errno and names the program.
    static ErrorOr<ChildProcess> spawn(const ProcessCommand& command);

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // An unreaped, undetached child is killed with its whole group (SIGKILL)
    // and reaped.
    ~ChildProcess();

    pid_t pid() const { return m_pid; }
    // Our ends of the piped streams (invalid for the others); take them with
    // std::move to hand them to other threads.
    UniqueFd& stdin_pipe() { return m_stdin; }
    UniqueFd& stdout_pipe() { return m_stdout; }
    UniqueFd& stderr_pipe() { return m_stderr; }

    // Sends `signal` to the whole group while the child is unreaped and not
    // detached; false (nothing sent) afterwards. Once the child is reaped its
    // group id may belong to an unrelated group.
    bool kill_group(int signal);
    // Waits for the child to end and reaps it: its wait status.
    ErrorOr<int> wait();
    // Reaps the child when it has ended: its wait status, or nothing while it
    // runs.
    ErrorOr<std::optional<int>> try_wait();
    // Lets the child outlive this object: never killed nor reaped by it.
    void detach();
    bool is_reaped() const { return m_reaped; }

  private:
    ChildProcess() = default;
    void finish();
    pid_t m_pid = -1;
    bool m_reaped = false;
    bool m_detached = false;
    std::string m_program;
    UniqueFd m_stdin, m_stdout, m_stderr;
};

// Sends `signal` to process group `pgid` (kill of -pgid) and tells the event
// hook. Callers make sure the group's leader is not reaped yet.
void signal_process_group(pid_t pgid, int signal);

// Kills and reaps, as tests observe them (a seam; no hook in normal runs). A
// group kill is reported after it was sent, a reap before it is made, so an
// order "Reaped, then GroupKilled" of one id shows a kill after the reap.
enum class ProcessEvent : uint8_t { GroupKilled, Reaped };
using ProcessEventHook = void (*)(ProcessEvent event, pid_t id);
void set_process_event_hook(ProcessEventHook hook);

} // namespace zand::platform
