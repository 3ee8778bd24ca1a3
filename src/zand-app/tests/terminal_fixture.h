#pragma once
// Terminal tabs and a helper for window tests: tabs without a helper, and a
// connection with no process behind it whose outbox the test reads and whose
// inbox the test fills.

#include "zand-app/app/app.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/terminal/state/terminal_ops.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-config/settings.h"
#include "zand-pty/protocol.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zand::app {

// A style run from `column` whose cells link to link id `link` (0: none).
inline pty::StyleRun run_at(uint16_t column, uint16_t link = 0) {
    pty::StyleRun run;
    run.start_column = column;
    run.hyperlink = link;
    return run;
}

// Gives the window `n` tabs (ids 1 to n, 24 empty rows each); the first is
// active.
inline void give_terminal_tabs(App& app, size_t n) {
    app.terminal.tabs.clear();
    for (size_t i = 0; i < n; ++i) {
        TerminalTab tab;
        tab.id = uint16_t(i + 1);
        tab.rows.resize(24);
        tab.size = {80, 24, 0, 0};
        app.terminal.tabs.push_back(std::move(tab));
    }
    app.terminal.next_terminal_id = uint16_t(n);
    app.terminal.active = 0;
}

// The panel shown, fully, on `side`.
inline void show_terminal_at(App& app, TerminalSide side) {
    app.terminal.visible = true;
    app.settings.terminal.position =
        side == TerminalSide::Right ? config::TerminalPosition::Right : config::TerminalPosition::Bottom;
}

// A connection whose helper is the test.
inline pty::HelperConnection fake_helper_connection() {
    pty::HelperConnection c;
    c.outbox = std::make_shared<pty::HelperOutbox>();
    c.inbox = std::make_shared<pty::HelperInbox>();
    c.wake_pending = std::make_shared<std::atomic<bool>>(false);
    return c;
}

// Connects the window to a fake helper that has greeted.
inline void connect_fake_helper(App& app, bool ready = true) {
    app.terminal.connection = fake_helper_connection();
    app.terminal.helper_ready = ready;
}

// The frames written to the fake helper since the last call, decoded.
inline std::vector<pty::EditorMessage> take_sent(App& app) {
    std::vector<pty::EditorMessage> out;
    if (!app.terminal.connection) return out;
    std::string bytes;
    {
        std::lock_guard lock(app.terminal.connection->outbox->mutex);
        bytes.swap(app.terminal.connection->outbox->buffer);
    }
    pty::WireFrameReader reader;
    reader.append(bytes);
    auto error = pty::drain_editor_messages(reader, [&](pty::EditorMessage m) { out.push_back(std::move(m)); });
    EXPECT_FALSE(error.has_value());
    EXPECT_EQ(reader.buffered(), 0u);
    return out;
}

// The input written to the fake helper since the last call, joined.
inline std::string sent_input(App& app) {
    std::string out;
    for (pty::EditorMessage& m : take_sent(app))
        if (auto* in = std::get_if<pty::EditorMessage::Input>(&m.value)) out += in->data;
    return out;
}

// The raw bytes written since the last call.
inline std::string take_sent_bytes(App& app) {
    std::string bytes;
    std::lock_guard lock(app.terminal.connection->outbox->mutex);
    bytes.swap(app.terminal.connection->outbox->buffer);
    return bytes;
}

// Hands messages to the window as its helper would, then drains them.
inline void deliver(App& app, std::vector<pty::HelperMessage> messages) {
    {
        std::lock_guard lock(app.terminal.connection->inbox->mutex);
        for (pty::HelperMessage& m : messages) app.terminal.connection->inbox->queue.push_back(std::move(m));
    }
    app.handle_helper_message();
}
inline void deliver(App& app, pty::HelperMessage message) {
    std::vector<pty::HelperMessage> one;
    one.push_back(std::move(message));
    deliver(app, std::move(one));
}

} // namespace zand::app
