#pragma once
// The Git panel's commit message and the history view's filter: text
// fields the window keeps while the Git views that own them come later.
// Main thread only.

#include "zand-app/kit/text_field.h"

namespace zand::app {

struct GitTextFields {
    // Several lines; Enter breaks the line.
    TextField commit_message = [] {
        TextField field;
        field.accepts_line_breaks = true;
        return field;
    }();
    TextField history_filter;
};

} // namespace zand::app
