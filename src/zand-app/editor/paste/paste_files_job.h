#pragma once
// The file tree's paste of copied entries, run off the main thread: each
// path copied into the target folder under a free name, in order, stopping
// at the first failure.

#include "zand-app/app/state/user_event.h"

#include <filesystem>
#include <vector>

namespace zand::app {

// The copies made, in order; after a failure also its text
// ("editor-paste-failed"), the copies made before it kept on disk.
PasteResult paste_files_job(std::vector<std::filesystem::path> paths, std::filesystem::path target);

} // namespace zand::app
