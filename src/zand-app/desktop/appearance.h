#pragma once
// The desktop's light or dark preference, read from the portal's settings
// and followed for the rest of the process. Each window decides whether its
// theme follows it (an automatic theme does).

#include "zand-shell/shell.h"

namespace zand::app {

// Starts the watcher once per process; later calls do nothing.
void start_appearance_watch(shell::LoopProxy proxy);

// The watcher's body: posts UserEvent::SystemAppearance for the first value
// and for every change, and returns when there is no bus or no portal, or
// when the bus goes.
void appearance_watch_thread(shell::LoopProxy proxy);

} // namespace zand::app
