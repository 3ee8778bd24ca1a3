// The formatters' commands, until they are built: each records its call
// (app/stand_ins.h).

#include "zand-app/app/app.h"

namespace zand::app {

void App::format_document() {
    stand_ins.record("format_document");
}
void App::format_selection() {
    stand_ins.record("format_selection");
}
void App::fix_document() {
    stand_ins.record("fix_document");
}

} // namespace zand::app
