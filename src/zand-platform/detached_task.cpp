#include "zand-platform/detached_task.h"

#include "zand-platform/thread.h"

#include <memory>
#include <utility>

namespace zand::platform {

ErrorOr<void> spawn_detached_task(const ProcessCommand& command) {
    auto child = std::make_shared<ChildProcess>(TRY(ChildProcess::spawn(command)));
    auto waited = spawn_detached_thread("zand-detached", 0, [child]() mutable {
        ChildProcess owned = std::move(*child);
        child.reset();
        wait_child_and_close(std::move(owned));
    });
    // Without a thread to wait for it the program still runs: it is let go,
    // left for the process's end to reap, rather than killed or taking the
    // editor and its unsaved work down with it.
    if (!waited) child->detach();
    return {};
}

void wait_child_and_close(ChildProcess child) {
    child.stdin_pipe().reset();
    (void)child.wait();
    child.stdout_pipe().reset();
    child.stderr_pipe().reset();
}

} // namespace zand::platform
