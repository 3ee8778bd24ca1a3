#pragma once
// What the files of the window's life cycle share of the window, and no other
// room calls.

#include "zand-app/app/app.h"

namespace zand::app {

// The caret's blink phase now; the next change of phase, none while the
// caret is steady.
std::optional<Instant> blink_caret(App& app, Instant now);
// Whether the focused element shows a caret that blinks.
bool caret_can_blink(const App& app);
// The window is gone under the program (another client destroyed it):
// a close that asks nothing and keeps what the backups can keep.
void window_destroyed(App& app);
// app/window_controls.cpp: what a point (window pixels, as the pointer
// events give them) is to the window system, for systems that decide
// on a press before the program hears of it.
shell::WindowHit window_hit_at(const App& app, double x, double y);
void focus_lost(App& app);
// The active tab is a document whose text is on screen.
bool active_text_on_screen(const App& app);
bool load_hold_applies(const App& app, Instant now);
void show_hidden(App& app);
void bench_step(App& app, std::chrono::nanoseconds frame_time);

} // namespace zand::app
