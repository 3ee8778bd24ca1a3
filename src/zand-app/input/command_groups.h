#pragma once
// The command executor's actions, one function per group of the command
// table (input/commands_*.cpp). Each returns whether the command acted.

#include "zand-app/input/state/commands.h"

namespace zand::app {

struct App;

bool run_general_command(App& app, Command command);
bool run_file_command(App& app, Command command);
bool run_edit_command(App& app, Command command);
bool run_find_command(App& app, Command command);
bool run_tree_command(App& app, Command command);
bool run_view_command(App& app, Command command);

} // namespace zand::app
