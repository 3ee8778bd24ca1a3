#pragma once
// The Format page's formatter and fixer boxes: which languages they list,
// what each row says about its tool, and the choices made through them,
// kept in `format.commands` and `format.fixCommands`. Main thread only.

#include "zand-tools/formatter_presets.h"
#include "zand-tools/project_config.h"

#include <filesystem>
#include <string>
#include <vector>

namespace zand::app {

struct App;

// The folder whose project file and tools decide the rows: the window's
// folder, else the active file's folder, else "/".
std::filesystem::path formatter_project_folder(const App& app);

// The ids of the languages, in language-table order, that have a tool for
// `task`: a command in the settings or the project file, or a tool chosen
// automatically that is installed. Never waits for the login environment:
// while it is captured, an automatic tool that must be looked up does not
// count.
std::vector<std::string> formatter_languages_with_tool(App& app, tools::FormatTask task,
                                                       const tools::ProjectConfig& project);

// Whether some preset of `task` serves the language, so that the row's tool
// menu has something to offer besides a custom command.
bool preset_serves(tools::FormatTask task, std::string_view language_id);

} // namespace zand::app
