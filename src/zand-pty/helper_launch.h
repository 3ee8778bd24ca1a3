#pragma once
// What a terminal's program is started with: its environment (the editor's
// list, filtered, with the terminal's identity), the program chosen and found
// on the list's PATH, shell integration's variables and arguments, argument 0
// and the working folder. Pure functions over the Open message's data.

#include "zand-pty/helper_integration.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zand::pty {

using EnvList = std::vector<std::pair<std::string, std::string>>;

// Removes the first pair named exactly `name` and returns its value.
std::optional<std::string> take_env_var(EnvList& env, std::string_view name);
// Replaces any pair of that name by one at the end.
void set_env_var(EnvList& env, std::string_view name, std::string value);
const std::string* find_env_var(const EnvList& env, std::string_view name);

// Drops TERM, COLORTERM, TERM_PROGRAM, TERM_PROGRAM_VERSION and every ZAND_
// variable but ZAND_PROMPT; adds LC_CTYPE=C.UTF-8 when no locale variable is
// there, then the terminal's identity.
void filter_environment(EnvList& env);

// The Open message's program, else SHELL of the list, else the user's login
// shell, else /bin/sh.
std::string choose_program(const std::optional<std::string>& program, const EnvList& env);
// A name with a "/" as it is; else the first executable file on the list's
// PATH (or the default path when the list has none).
std::optional<std::string> resolve_program(const std::string& name, const EnvList& env);

// The part of a path after its last "/".
std::string_view file_name_of(std::string_view path);

// What a shell with integration is started with: the nonce and, per shell,
// ZDOTDIR (zsh), --rcfile and the login request (bash) or XDG_DATA_DIRS (fish).
void apply_integration(IntegrationShell shell, const std::string& folder, const std::string& nonce, EnvList& env,
                       std::vector<std::string>& arguments, bool& login);

// Argument 0 ("-" + the program's file name for a login shell, else the
// program as chosen), then the arguments.
std::vector<std::string> build_argv(const std::string& program, bool login, std::vector<std::string> arguments);

// The Open message's folder, else HOME of the list, else "/".
std::string choose_working_folder(const std::string& requested, const EnvList& env);

} // namespace zand::pty
