#pragma once
// What a window's key and input-method handling keeps between events. Main
// thread only.

#include "zand-shell/shell.h"

#include <string>

namespace zand::app {

struct InputState {
    // The modifiers as the shell last reported them.
    shell::Modifiers modifiers;
    // Input-method text being composed: at the caret of the views without a
    // field of their own, else in the focused field.
    std::string preedit_editor;
    std::string preedit_field;
};

} // namespace zand::app
