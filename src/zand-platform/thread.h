#pragma once
// Threads of the editor: detached, named, with a chosen stack size; and the
// number of CPUs the process may use.

#include "zand-platform/error.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace zand::platform {

// A boxed run-once closure: whoever holds it owns it, running it consumes it.
using Job = std::move_only_function<void()>;

// Starts a detached thread that names itself `name` (the first 15 bytes; it
// shows in /proc/<pid>/task/<tid>/comm) and runs `job`. `stack_size` 0 takes
// the system's default. On failure the job is dropped unrun.
ErrorOr<void> spawn_detached_thread(std::string_view name, size_t stack_size, Job job);

// The CPUs this process may run on: its affinity mask, else the CPUs online;
// nothing when neither can be read (callers then pick their own count).
std::optional<size_t> available_parallelism();

} // namespace zand::platform
