#pragma once
// The note a failed step of a save leaves for the saved notice.

#include "zand-tools/format_error.h"
#include "zand-tools/formatter_presets.h"

#include <optional>
#include <string>

namespace zand::app {

// "format-save-step-failed" for a missing chosen tool, a run that could
// not be carried out or a tool that failed; none for reasons the user did
// not ask about on save (no tool configured or installed, nothing to do).
std::optional<std::string> format_save_step_message(tools::FormatTask task, const tools::FormatError& error);

} // namespace zand::app
