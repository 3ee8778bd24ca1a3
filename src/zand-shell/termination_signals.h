#pragma once
// SIGTERM, SIGHUP and SIGINT (a `kill`, the end of a session, Ctrl+C in
// the terminal that started us) as requests to the event loop: their
// handler only writes the signal's number to a pipe, and a watcher thread
// hands it to `deliver`, which wakes the loop. The work of ending (the last
// backups, the session record) then runs on the main thread, never inside
// the handler.

#include "zand-platform/error.h"

#include <functional>
#include <memory>

namespace zand::shell {

class TerminationSignals {
  public:
    // Installs the handlers; `deliver` runs on the watcher thread.
    static platform::ErrorOr<std::unique_ptr<TerminationSignals>> install(std::function<void(int)> deliver);
    // Stops the watcher and gives the signals their default actions back.
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

  private:
    struct State;
    explicit TerminationSignals(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

} // namespace zand::shell
