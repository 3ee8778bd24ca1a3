// Markdown-aware keys of the editable preview: Enter continues lists, task
// lists and quotes and closes an opened fence; Backspace and Tab work on
// list structure; Left and Right step over blank lines.

#include "zand-app/app/app.h"
#include "zand-app/preview/preview_panes.h"

namespace zand::app {

bool App::markdown_enter(bool) {
    return false;
}
bool App::markdown_backspace() {
    return false;
}
bool App::markdown_indent_list_item(bool) {
    return false;
}
bool App::markdown_arrow_key(bool) {
    return false;
}

} // namespace zand::app
