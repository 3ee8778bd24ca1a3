#pragma once
// The reader of standard input for the "-" document: a detached thread
// that turns what arrives into whole chars, sends the pieces to the window
// and wakes it after each one.

#include "zand-app/app/state/user_event.h"
#include "zand-platform/channel.h"
#include "zand-platform/error.h"
#include "zand-shell/shell.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace zand::app {

inline constexpr size_t STDIN_READ_SIZE = 65536;
inline constexpr uint64_t STDIN_LIMIT = 268435456;

struct StdinMessage {
    struct Text {
        std::string text;
    };
    // Sent once at the end: the text of why reading stopped early, none at
    // a normal end of input.
    struct Finished {
        std::optional<std::string> message;
    };
    std::variant<Text, Finished> value;
};

struct StdinReader {
    platform::Sender<StdinMessage> sender;
    // None: nothing is posted (tests and benchmarks that drain by hand).
    std::optional<shell::LoopProxy> proxy;
    EventTarget target;
    // The descriptor read; standard input normally.
    int fd = 0;
};

// Reads until the end of input, a read error or 256 MiB; stops at once when
// the window's receiving end is gone.
void read_stdin_job(StdinReader reader);

// Runs read_stdin_job on a detached thread of its own, which nobody waits
// for; the error when no thread could be started (the reader is dropped).
platform::ErrorOr<void> start_stdin_reader(StdinReader reader);

} // namespace zand::app
