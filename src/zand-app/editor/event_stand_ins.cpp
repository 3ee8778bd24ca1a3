// Stand-ins of the editor pane's event handlers.

#include "zand-app/app/app.h"

namespace zand::app {

void App::on_save_conflict_answer(uint64_t document, uint32_t answer) {
    stand_ins.record("on_save_conflict_answer", {int64_t(document), answer});
}

} // namespace zand::app
