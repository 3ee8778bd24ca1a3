#pragma once
// What is posted to the event loop: the process-level events the process
// handler acts on itself, and the rest, which go to a window. The events and
// jobs layer adds its variants here.

#include "zand-app/app/command_line.h"
#include "zand-platform/channel.h"
#include "zand-shell/shell.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zand::app {

// The update check's state as every window shows it: 0 to 8; states 4, 6, 7
// and 8 carry a text (a version, or the error).
struct UpdateStatus {
    uint8_t state = 1;
    std::string text;
    bool operator==(const UpdateStatus&) const = default;
};

struct UpdateNoteEvent {
    std::optional<std::string> note;
};
struct UpdateCheckDueEvent {};
struct UpdateStatusEvent {
    UpdateStatus status;
};
// A hand-off request with its one-shot answer: the listener stops waiting
// after 1.5 s (`recv_until_or_give_up`), and then the send is refused.
struct InstanceOpenEvent {
    std::vector<OpenRequestEntry> entries;
    platform::OneshotSender<bool> reply;
};
struct OpenPathsEvent {
    std::vector<std::string> paths;
};
// A periodic backup pass ended; the window takes its report.
struct BackupWrittenEvent {};
// Anything meant for a window; its kind is the window's business.
struct WindowUserEvent {
    uint32_t kind = 0;
};

struct UserEvent final : shell::UserPayload {
    using Body = std::variant<UpdateNoteEvent, UpdateCheckDueEvent, UpdateStatusEvent, InstanceOpenEvent,
                              OpenPathsEvent, BackupWrittenEvent, WindowUserEvent>;
    UserEvent(std::optional<uint32_t> window_, Body body_) : window(window_), body(std::move(body_)) {}
    // The addressed window; none: the focused one.
    std::optional<uint32_t> window;
    Body body;
};

inline bool post(const shell::LoopProxy& proxy, std::optional<uint32_t> window, UserEvent::Body body) {
    return proxy.send(std::make_unique<UserEvent>(window, std::move(body)));
}

} // namespace zand::app
