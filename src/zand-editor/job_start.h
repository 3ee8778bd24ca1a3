#pragma once
// Starting a document job: on the worker pool when the starter has a way to
// wake its loop (the job sends its result first, then wakes), else inline on
// the starter's thread, whose caller then drains the channel itself.

#include "zand-platform/main_wake.h"

#include "zand-platform/thread.h"

#include <functional>
#include <optional>

namespace zand::editor {

void start_job(platform::Job body, std::optional<platform::MainWake> wake);

} // namespace zand::editor
