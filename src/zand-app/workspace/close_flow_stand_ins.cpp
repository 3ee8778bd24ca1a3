// The terminal panel's part of a close, until the panel exists: each records
// its call (app/stand_ins.h).

#include "zand-app/app/app.h"
#include "zand-app/workspace/close_flow.h"

namespace zand::app {

void close_all_terminals(App& app) {
    app.stand_ins.record("close_all_terminals");
}

void start_terminal_panel_hide(App& app, float from, uint32_t duration_ms) {
    app.stand_ins.record("start_terminal_panel_hide", {int64_t(from * 1000), duration_ms});
}

} // namespace zand::app
