#pragma once
// The shell-integration scripts, compiled in from src/zand-pty/integration/.

#include <string_view>

namespace zand::pty {

extern const std::string_view ZSHENV_SCRIPT; // zsh/.zshenv
extern const std::string_view ZSH_SCRIPT;    // zsh/zand.zsh
extern const std::string_view BASH_SCRIPT;   // bash/zand.bash
extern const std::string_view FISH_SCRIPT;   // fish/fish/vendor_conf.d/zand.fish

} // namespace zand::pty
