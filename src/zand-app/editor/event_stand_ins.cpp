// Stand-ins of the editor pane's event handlers.

#include "zand-app/app/app.h"
#include "zand-app/app/stand_in_text.h"

namespace zand::app {

void App::on_save_conflict_answer(uint64_t document, uint32_t answer) {
    stand_ins.record("on_save_conflict_answer", {int64_t(document), answer});
}

void App::on_paste_job_done(PasteResult result) {
    stand_ins.record("on_paste_job_done", joined_paths(result.paths) + " " + result.error.value_or("-"));
}

} // namespace zand::app
