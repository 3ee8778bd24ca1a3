// The terminal panel's operations that commands call and that are not built
// yet: each records its call (app/stand_ins.h).

#include "zand-app/app/app.h"
#include "zand-app/terminal/terminal_ops.h"
#include "zand-pty/wire_types.h"

namespace zand::app {

void App::goto_failed_command(bool next) {
    stand_ins.record("goto_failed_command", {next});
}

} // namespace zand::app

namespace zand::app {

void scan_error_locations(App& app, uint16_t id, uint64_t first_line, std::vector<TerminalRow> rows) {
    app.stand_ins.record("scan_error_locations", {id, int64_t(first_line), int64_t(rows.size())});
}

} // namespace zand::app
