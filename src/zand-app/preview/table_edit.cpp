// Edits of the Markdown table under the caret: rows and columns inserted
// and deleted, alignment, the whole table removed, and Tab and Enter
// walking its cells. Each edit is one undo step.

#include "zand-app/app/app.h"
#include "zand-app/preview/preview_panes.h"

namespace zand::app {

bool App::edit_markdown_table(std::string_view) {
    return false;
}
bool App::markdown_table_tab(uint8_t) {
    return false;
}
std::optional<std::vector<MenuEntry>> App::table_menu_items() const {
    return std::nullopt;
}

} // namespace zand::app
