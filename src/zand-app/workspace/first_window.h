#pragma once
// The first window's documents from the command line, before the event loop
// exists: files become documents read at once (the caret at the requested
// line and column), a folder argument becomes the window's folder, argument
// errors are printed, a --wait with nothing to wait for ends the process,
// and a normal start restores the backups of unsaved work (a plain start
// with the last session's folder and tabs).

#include "zand-app/app/app.h"
#include "zand-app/app/state/command_line.h"
#include "zand-config/app_state.h"
#include "zand-editor/document.h"

#include <filesystem>
#include <optional>
#include <ostream>

namespace zand::app {

// The window's documents, or none when --wait found nothing that opens (the
// message printed; the process ends with status 1). `backups_dir` is the
// root of the backup sets; none restores no backup.
std::optional<WindowDocuments> build_first_window_documents(
    const CommandLine& command_line, const config::AppState& state, std::ostream& err,
    const std::optional<std::filesystem::path>& backups_dir = std::nullopt);

// Puts a single caret at the line (at most the last) and column (at most the
// line's length without its line break; none: 0), on either text kind.
void place_caret(editor::Document& doc, uint64_t line, std::optional<uint64_t> column);

} // namespace zand::app
