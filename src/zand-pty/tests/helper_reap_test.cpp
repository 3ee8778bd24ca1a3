// The loop's reaping and closing steps, in process: a child's process group is
// signalled while the child is unreaped and never after (once reaped, its id
// may name an unrelated group).
#include "zand-pty/helper.h"

#include "zand-platform/child_process.h"
#include "zand-platform/invariant.h"
#include "zand-platform/pipe.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <vector>

namespace zand::pty {
namespace {

// Whether `pid` is no child of ours left to reap (here: reaped already).
bool reaped(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno == ECHILD;
}

struct GroupSignal {
    pid_t group;
    bool leader_reaped; // when it was sent
};

std::vector<GroupSignal> g_group_signals;

// Records every group signal sent through the platform while it lives.
class GroupSignalRecorder {
  public:
    GroupSignalRecorder() {
        g_group_signals.clear();
        platform::set_process_event_hook(&record);
    }
    ~GroupSignalRecorder() { platform::set_process_event_hook(nullptr); }
    GroupSignalRecorder(const GroupSignalRecorder&) = delete;
    GroupSignalRecorder& operator=(const GroupSignalRecorder&) = delete;

    std::vector<GroupSignal> to(pid_t group) const {
        std::vector<GroupSignal> out;
        for (const GroupSignal& s : g_group_signals)
            if (s.group == group) out.push_back(s);
        return out;
    }

  private:
    static void record(platform::ProcessEvent event, pid_t id) {
        if (event == platform::ProcessEvent::GroupKilled) g_group_signals.push_back({id, reaped(id)});
    }
};

platform::ChildProcess spawn(std::vector<std::string> args) {
    platform::ProcessCommand command;
    command.program = "/bin/sh";
    command.args = std::move(args);
    command.stdin_mode = command.stdout_mode = command.stderr_mode = platform::StdioMode::Null;
    auto child = platform::ChildProcess::spawn(command);
    ZAND_INVARIANT(child.has_value(), "/bin/sh could not be started");
    return std::move(*child);
}

// A child leading its own group that has exited and waits, unreaped, for the
// helper's step to reap it.
pid_t exited_group_leader() {
    platform::ChildProcess child = spawn({"-c", "exit 3"});
    pid_t pid = child.pid();
    child.detach();
    siginfo_t info{};
    while (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    return pid;
}

TEST(HelperReap, AnExitedChildsGroupIsHungUpBeforeTheReapNeverAfter) {
    pid_t leader = exited_group_leader();
    HelperState state;
    TerminalSession session(Term::new_term(80, 24, 0));
    auto pipe = platform::make_pipe();
    ASSERT_TRUE(pipe.has_value());
    session.master = std::move(pipe->read); // reads end of file, as a master whose slave is gone
    pipe->write.reset();
    session.child = leader;
    state.sessions.emplace(1, std::move(session));

    GroupSignalRecorder recorder;
    reap_children(state);
    EXPECT_TRUE(reaped(leader));
    EXPECT_FALSE(state.sessions.at(1).master.valid());
    auto hang_ups = recorder.to(leader);
    EXPECT_FALSE(hang_ups.empty()) << "what is left of the group was not hung up";
    for (const GroupSignal& s : hang_ups)
        EXPECT_FALSE(s.leader_reaped) << "a group signal followed the reap of its leader";
    auto exited = decode_helper_message(std::string_view(state.output).substr(4));
    ASSERT_TRUE(exited.has_value());
    EXPECT_EQ(*exited, (HelperMessage{HelperMessage::Exited{1, 3}}));
}

TEST(HelperReap, AClosedTerminalsGroupGetsTheDeadlinesKillOnlyBeforeItsLeaderIsReaped) {
    // The closed shell exited at once; the job it had in the foreground lingers
    // past the 500 ms, so its group and the shell's get their SIGKILLs.
    platform::ChildProcess foreground = spawn({"-c", "exec sleep 30"});
    pid_t leader = exited_group_leader();
    HelperState state;
    HelperTime closed = HelperClock::now();
    state.closing.push_back({foreground.pid(), closed + CLOSE_KILL_DELAY, {}, leader, false});

    GroupSignalRecorder recorder;
    finish_closing(state, closed);
    ASSERT_EQ(state.closing.size(), 1u) << "the foreground group still runs";
    finish_closing(state, closed + CLOSE_KILL_DELAY);
    EXPECT_TRUE(reaped(leader));
    auto kills = recorder.to(leader);
    EXPECT_FALSE(kills.empty()) << "what is left of the shell's group was not killed";
    for (const GroupSignal& s : kills)
        EXPECT_FALSE(s.leader_reaped) << "a group signal followed the reap of its leader";
    EXPECT_EQ(recorder.to(foreground.pid()).size(), 1u);

    // Once the foreground job is gone the record goes.
    auto status = foreground.wait();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL);
    finish_closing(state, closed + CLOSE_KILL_DELAY);
    EXPECT_TRUE(state.closing.empty());
}

} // namespace
} // namespace zand::pty
