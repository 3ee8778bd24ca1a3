// What follows a save, one function per moment: the parties that follow a
// file hear of it here, in their order, so the save code names none of them.

#include "zand-app/app/app.h"

namespace zand::app {

void App::after_file_written(uint64_t document) {
    blame_after_save(document);
}

void App::after_background_save(uint64_t document, bool written) {
    // A commit waiting for this file reads it only once it holds the text.
    commit_after_save(document, written);
    mark_resolved_after_save(document, written);
}

} // namespace zand::app
