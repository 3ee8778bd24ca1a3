// zand: the editor program.

#include "zand-app/app/entry.h"
#include "zand-platform/signals.h"

#include <iostream>

int main(int argc, char** argv) {
    zand::platform::ignore_sigpipe();
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return zand::app::run_zand(args, zand::shell::create_sdl_shell, std::cout, std::cerr);
}
