#pragma once
// What the window tests ask of the X server: a mapped window's id, a pixel
// of an XWD dump, and the window manager's close.

#include "zand-platform/tests/run_command.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

// Last: Xlib's macros (None, True, Status) would clash with the headers above.
#include <X11/Xlib.h>

namespace zand::shell::test {

// The X window id of the mapped window with this title.
inline unsigned long x_window_id(const std::string& title) {
    std::string out = platform::test::run_command_output("xdotool search --sync --onlyvisible --name '^" +
                                                         title + "$' 2>/dev/null");
    return std::strtoul(out.c_str(), nullptr, 10);
}

inline uint32_t be32(const std::string& bytes, size_t at) {
    auto b = [&](size_t i) { return uint32_t(uint8_t(bytes[at + i])); };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

// The pixel at (x, y) of an XWD dump of a 32-bit window (file version 7).
inline std::optional<uint32_t> xwd_pixel(const std::string& dump, uint32_t x, uint32_t y) {
    if (dump.size() < 100) return std::nullopt;
    uint32_t header_size = be32(dump, 0);
    uint32_t byte_order = be32(dump, 28);
    uint32_t bits_per_pixel = be32(dump, 44);
    uint32_t bytes_per_line = be32(dump, 48);
    uint32_t ncolors = be32(dump, 76);
    if (bits_per_pixel != 32) return std::nullopt;
    size_t at = size_t(header_size) + size_t(ncolors) * 12 + size_t(y) * bytes_per_line + size_t(x) * 4;
    if (at + 4 > dump.size()) return std::nullopt;
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        uint32_t byte = uint8_t(dump[at + i]);
        value |= byte_order == 0 ? byte << (8 * i) : byte << (8 * (3 - i));
    }
    return value;
}

inline void send_delete_window(unsigned long window) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    XCloseDisplay(display);
}

} // namespace zand::shell::test
