// Pointer handling of the Markdown preview: regions and their actions,
// presses with click counting, drags, the secondary press, selection, copy
// and the search document.

#include "zand-app/app/app.h"
#include "zand-app/preview/preview_panes.h"

namespace zand::app {

std::optional<size_t> MarkdownPreviewState::region_at(float, float) const {
    return std::nullopt;
}

bool MarkdownPreviewState::region_is_action(size_t) const {
    return false;
}

std::optional<uint64_t> App::preview_region_at(float x, float y) const {
    return previews->markdown_preview.region_at(x, y);
}

bool App::is_preview_action_region(uint64_t region) const {
    return previews->markdown_preview.region_is_action(size_t(region));
}

void App::markdown_preview_click(uint64_t) {}
void App::press_in_markdown_preview(float, float) {}
void App::drag_in_markdown_preview(float, float) {}
bool App::markdown_preview_context_press(float, float) {
    return false;
}
void App::reveal_preview_in_source() {}
void App::preview_select_all() {}
bool App::clear_preview_selection() {
    return false;
}
std::optional<std::string> App::copy_preview_selection() const {
    return std::nullopt;
}
editor::Document* App::preview_search_document() {
    return nullptr;
}
float App::preview_visible_height() const {
    return 0;
}
float App::preview_line_height() const {
    return 0;
}

} // namespace zand::app
