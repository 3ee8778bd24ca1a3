// zand: the editor program.

#include "zand-app/app/entry.h"
#include "zand-platform/signals.h"
#include "zand-shell/compose_cache.h"

#include <iostream>

int main(int argc, char** argv) {
    zand::platform::ignore_sigpipe();
    // Before any thread starts: it sets a variable of the environment.
    zand::shell::use_compose_cache();
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return zand::app::run_zand(args, zand::shell::create_sdl_shell, std::cout, std::cerr);
}
