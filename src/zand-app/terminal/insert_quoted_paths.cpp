// A dropped or dragged path typed into the active terminal.

#include "zand-app/app/app.h"
#include "zand-app/terminal/quoted_paths.h"
#include "zand-app/terminal/state/terminal_panel.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace zand::app {

namespace {

// Who reads the typed word: the tab's foreground process once the helper has
// named it, else the shell the helper starts (SHELL, else the account's).
ShellSyntax reading_shell(const TerminalTab* tab) {
    if (tab && !tab->foreground.empty()) return shell_syntax_of(tab->foreground);
    if (const char* shell = std::getenv("SHELL"); shell && *shell) return shell_syntax_of(shell);
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_shell &&
        found->pw_shell[0] != '\0')
        return shell_syntax_of(found->pw_shell);
    return ShellSyntax::Posix; // the helper's /bin/sh
}

} // namespace

void App::insert_quoted_paths(const std::filesystem::path& path) {
    // The path's own bytes: a name that is not UTF-8 still names its file.
    send_terminal_input(quoted_path(path.native(), reading_shell(terminal.active_tab())));
}

} // namespace zand::app
