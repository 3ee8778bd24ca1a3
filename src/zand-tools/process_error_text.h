#pragma once
// The user's words for a failed run of an external program.

#include "zand-platform/process_runner.h"

#include <string>

namespace zand::tools {

// The system's own description for a start failure; the catalogue's
// "editor-process-" message, in the current language, otherwise.
std::string process_error_text(const platform::ProcessError& error);

} // namespace zand::tools
