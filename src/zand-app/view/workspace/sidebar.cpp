// Stub: the sidebar frame lands here.

#include "zand-app/view/workspace/sidebar.h"

#include "zand-app/app/app.h"

namespace zand::app {

// Gives the sidebar fixed answers and paints nothing: the title model is default-constructed, the
// badge initials are "Z" whatever the name, the badge colour index is 0, and the pictogram centre
// is the baseline passed in.
SidebarTitle sidebar_title_model(const App&) {
    return {};
}
void draw_sidebar(App&, render::Canvas&) {}
void draw_sidebar_title(App&, render::Canvas&, const SidebarTitle&, float) {}
std::string badge_initials(std::string_view) {
    return "Z";
}
uint8_t folder_badge_color_index(std::span<const config::FolderBadge>, const std::filesystem::path&) {
    return 0;
}
void draw_empty_state(App&, render::Canvas&, const render::Rect&, const render::Rect&, std::string_view,
                      std::string_view) {}
float pictogram_centre(const App&, float baseline, float) {
    return baseline;
}

} // namespace zand::app
