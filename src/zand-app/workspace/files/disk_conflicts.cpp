// Disk conflicts: a document with unsaved changes whose file another program
// changed, compared, taken from disk or kept.

#include "zand-app/app/app.h"

namespace zand::app {

void App::resolve_disk_conflict(uint8_t) {}
void App::compare_conflict_sides(uint64_t) {}
void App::take_disk_version(uint64_t) {}
void App::apply_disk_version(uint64_t, editor::FileJobResult::DiskVersion) {}
void App::on_save_conflict_answer(uint64_t, uint32_t) {}

} // namespace zand::app
